/*
 * Builds a control-flow graph for each function and marks which of its instructions must stay in
 * place when code is outlined. The Function constructor runs the steps in a fixed order: collect
 * blocks, build the graph, gather register use, then set the bits in insnBits, each step relying
 * on the one before. A set bit excludes that instruction, while outliningDisabled excludes a whole
 * block. Control flow that cannot be followed disables the entire function. FunctionMap creates
 * Function objects on demand and finds them again by address.
 */
#include "pa/Function.h"

#include <algorithm>
#include <sstream>

#include "pa/Arch.h"
#include "pa/InstSequence.h"
#include "pa/PAException.h"

namespace pa {

namespace {
bool isCall(uint32_t branchType)
{
    // The low byte holds the kind of branch; higher bits carry flags such as kBranchConditional
    // and must be masked off before comparing.
    return (branchType & 0xFF) == kBranchCall;
}

bool isJumpOrBranch(uint32_t branchType)
{
    return (branchType & 0xFF) == kBranchJump;
}

Address instructionAddress(const Block &block, const InstIterator &it)
{
    // The iterator's distance from the start of the block's data is the byte offset, which is
    // added to the block's own address.
    Address a = block.address();
    a.off += static_cast<uint32_t>(it.position() - block.data());
    return a;
}

uint32_t instructionVMA(const Block &block, const InstIterator &it)
{
    return block.vma() + static_cast<uint32_t>(it.position() - block.data());
}
} // namespace

// Walks the block from the front with last trailing one step behind, so the cost grows with the
// block's length. An empty block throws, as it has no last instruction.
InstIterator getLastInstIterator(const BasicBlock &block)
{
    if (block.size() == 0)
        PA_THROW("Empty BasicBlock");
    InstIterator it = block.instBegin(), last = it;
    for (; !it.atEnd(); ++it)
        last = it;
    return last;
}

// The control-flow graph of one function, built in two passes over its
// blocks; the second follows branch targets, splitting blocks they enter in
// the middle.
class Function::GraphBuilder {
public:
    GraphBuilder(Function &f, Section &section, VMemMap &map) : f_(f), section_(section), map_(map) {}
    void build();

private:
    bool resolve(BasicBlock *b, const InstIterator &last);
    bool relocationCheck(const BasicBlock &b, const InstIterator &last);
    BasicBlock *split(BasicBlock *t, uint32_t offset);
    bool inFunction(const Block *block) const;
    // Ids past the end of resolved_ count as not resolved, because splitting adds blocks after the
    // vector was last sized.
    bool isResolved(const BasicBlock *b) const { return b->id < resolved_.size() && resolved_[b->id]; }
    void markResolved(const BasicBlock *b)
    {
        if (resolved_.size() <= b->id)
            resolved_.resize(b->id + 1);
        resolved_[b->id] = true;
    }

    Function &f_;
    Section &section_;
    VMemMap &map_;
    // Blocks whose last control transfer has been followed; a block split
    // off inherits the state of the block it came from.
    std::vector<bool> resolved_;
    // The end of the function's last real block before any split.
    uint32_t lastEnd_ = 0;
};

void Function::GraphBuilder::build()
{
    // Entry and exit take ids 0 and 1, so real blocks start at index 2 in every loop over cfg_. Id
    // and index in cfg_ stay equal.
    f_.addBlock(&f_.entry_);
    f_.addBlock(&f_.exit_);
    for (Block *b : f_.blocks_) {
        if (b->isBasicBlock())
            f_.addBlock(static_cast<BasicBlock *>(b));
    }
    size_t realCount = f_.cfg_.size() - 2;
    f_.addEdge(&f_.entry_, realCount ? f_.cfg_[2] : &f_.exit_, Edge::kFallThrough);
    if (realCount)
        lastEnd_ = f_.cfg_.back()->endVMA();

    // This pass has to finish before any split. Until then cfg_ is in address order and cfg_[i +
    // 1] is the block that follows; split appends at the end and breaks that order. It also leaves
    // a first half without a control transfer, which this pass would disable.
    for (size_t i = 2; i < f_.cfg_.size(); ++i) {
        BasicBlock *b = f_.cfg_[i];
        InstIterator last = getLastInstIterator(*b);
        if (!last->isControlTransfer()) {
            // Code running into whatever follows: nothing of it may move.
            b->insnBits.clear();
            b->outliningDisabled = true;
            continue;
        }
        // A conditional branch may not be taken and a call comes back, so both continue in the
        // next block. Other transfers get no fall-through edge.
        uint32_t type = last->GetBranchType();
        if ((type & kBranchConditional) || isCall(type))
            f_.addEdge(b, i + 1 < f_.cfg_.size() ? f_.cfg_[i + 1] : &f_.exit_, Edge::kFallThrough);
    }

    // The list grows while this runs.
    for (size_t i = 2; i < f_.cfg_.size(); ++i) {
        BasicBlock *b = f_.cfg_[i];
        if (isResolved(b))
            continue;
        // Marked before resolve runs, so if the block splits itself, the new half inherits the
        // mark and its branch is not followed again.
        markResolved(b);
        InstIterator last = getLastInstIterator(*b);
        if (!last->isControlTransfer())
            continue;
        uint32_t type = last->GetBranchType();
        if (isCall(type))
            continue;
        if ((type & 0xFF) == kBranchReturn) {
            f_.addEdge(b, &f_.exit_, 0);
        } else if (isJumpOrBranch(type)) {
            if (!resolve(b, last))
                return;
        } else {
            // A control transfer of any other kind has no known successors, so the graph cannot be
            // trusted and the whole function is given up.
            f_.disableOutlining();
            return;
        }
    }
}

bool Function::GraphBuilder::inFunction(const Block *block) const
{
    for (size_t i = 2; i < f_.cfg_.size(); ++i) {
        if (f_.cfg_[i] == block)
            return true;
    }
    return false;
}

// False when the function was disabled and the graph is finished.
bool Function::GraphBuilder::resolve(BasicBlock *b, const InstIterator &last)
{
    CodeModel &model = f_.model();
    uint32_t target = f_.branchTarget(*b, last);
    if (target == kUnknownTargetVMA)
        return relocationCheck(*b, last);

    // A target outside every basic block (code that was skipped, such as an
    // ignored function) cannot be followed, like a jump out of the function.
    Block *t = map_.floor(target);
    if (!t || !t->containsVMA(target) || !t->isBasicBlock()) {
        if (model.verbose())
            model.out() << "dst_bb not found in crt function; relocation, tailcall?\n";
        return relocationCheck(*b, last);
    }
    // A target inside a conditional block gets no edge and causes no split, yet the function stays
    // enabled.
    InstSequence seq(target, 1, map_);
    if (seq.begin().inConditionalBlock())
        return true;
    BasicBlock *tb = seq.block();
    if (inFunction(tb)) {
        if (target == tb->vma()) {
            f_.addEdge(b, tb, 0);
            return true;
        }
        // Example: a block at 0x100 ends in a branch to 0x104. It is split at offset 4, and the
        // branch now sits in the new block n, so b must become n. The edge then runs from n to
        // itself, not from the first half.
        BasicBlock *n = split(tb, target - tb->vma());
        if (b == tb)
            b = n;
        f_.addEdge(b, n, 0);
        return true;
    }
    FuncSymbol *g = model.functionContaining(tb->address());
    // A jump into another function counts as leaving this one only from the block at the
    // function's very end. From anywhere else it has to pass relocationCheck.
    if (g && b->endVMA() == lastEnd_) {
        if (model.verbose()) {
            model.out() << "Jump from function " << (f_.symbol().name ? f_.symbol().name : "") << " to function "
                        << (g->name ? g->name : "") << ". Tailcall?\n";
        }
        f_.addEdge(b, &f_.exit_, 0);
        return true;
    }
    if (model.verbose())
        model.out() << "dst_bb not found in crt function; relocation, tailcall?\n";
    return relocationCheck(*b, last);
}

bool Function::GraphBuilder::relocationCheck(const BasicBlock &b, const InstIterator &last)
{
    // Looks at the first relocation on the branch. If it names a symbol the architecture accepts
    // as a jump target, the function stays enabled without a new edge; otherwise every block is
    // disabled and build stops.
    std::vector<Relocation *> relocs = f_.model().relocationsAt(instructionAddress(b, last));
    if (relocs.empty() || !relocs[0]->symbol || !Arch::instance().acceptsJumpToSymbol(relocs[0]->symbol->name)) {
        f_.disableOutlining();
        return false;
    }
    return true;
}

BasicBlock *Function::GraphBuilder::split(BasicBlock *t, uint32_t offset)
{
    BasicBlock *n = SplitBlock(section_, t, offset);
    // The map must know n, or later lookups of targets in the second half would still find t.
    map_.add(n);
    auto at = std::find(f_.blocks_.begin(), f_.blocks_.end(), t);
    // Placed right after t to keep blocks_ in address order. addBlock, in contrast, appends n to
    // cfg_, and must run before markResolved because it assigns the id.
    f_.blocks_.insert(at + 1, n);
    f_.addBlock(n);
    // n ends the way t did, and its last transfer is followed only once.
    n->outliningDisabled = t->outliningDisabled;
    if (isResolved(t))
        markResolved(n);
    // The outgoing edges now leave from n. The successors' preds lists hold the same Edge objects,
    // so changing from is enough to update both sides. Incoming edges stay with t, whose start has
    // not moved.
    for (Edge *e : t->succs)
        e->from = n;
    n->succs = std::move(t->succs);
    t->succs.clear();
    f_.addEdge(t, n, Edge::kFallThrough);
    return n;
}

Function::Function(CodeModel &model, FuncSymbol &symbol, uint32_t start, Section &section, VMemMap &map)
    : model_(&model), symbol_(&symbol), start_(start), entry_(&zero_, 1, &model, Address{}, 0),
      exit_(&zero_, 1, &model, Address{}, 0)
{
    collectBlocks(map);
    GraphBuilder(*this, section, map).build();
    computeUsedRegisters();
    stackUseAllowed_ = Arch::instance().stackUseAllowed(simpleReturnHandling_, usedRegisters_);
    determineEligibleInstructions();
}

void Function::collectBlocks(const VMemMap &map)
{
    // Needs a block that starts exactly at start_; without one blocks_ stays empty and entry is
    // linked straight to exit. The end is computed in 64 bits so that a function at the top of the
    // address space does not wrap.
    auto it = map.map().find(start_);
    uint64_t end = uint64_t{start_} + symbol_->size;
    for (; it != map.end() && it->first < end; ++it)
        blocks_.push_back(it->second);
}

void Function::addBlock(BasicBlock *block)
{
    block->id = static_cast<uint32_t>(cfg_.size());
    cfg_.push_back(block);
}

Edge *Function::addEdge(BasicBlock *from, BasicBlock *to, uint8_t flags)
{
    // Keeps at most one edge per pair of blocks and searches the shorter list for it. A
    // conditional branch to the very next block therefore adds its flags to the fall-through edge
    // and makes no second one.
    if (from->succs.size() <= to->preds.size()) {
        for (Edge *e : from->succs) {
            if (e->to == to) {
                e->flags |= flags;
                return e;
            }
        }
    } else {
        for (Edge *e : to->preds) {
            if (e->from == from) {
                e->flags |= flags;
                return e;
            }
        }
    }
    // edges_ owns the edges through unique_ptr, so the raw pointers in succs and preds stay valid
    // when the vector grows.
    edges_.push_back(std::make_unique<Edge>(Edge{from, to, flags}));
    Edge *e = edges_.back().get();
    from->succs.push_back(e);
    to->preds.push_back(e);
    return e;
}

void Function::disableOutlining()
{
    if (cfg_.empty())
        PA_THROW("disableOutlining() called on empty CFG");
    for (BasicBlock *b : cfg_) {
        b->insnBits.clear();
        b->outliningDisabled = true;
    }
}

uint32_t Function::branchTarget(const BasicBlock &block, const InstIterator &last) const
{
    std::vector<Relocation *> relocs = model_->relocationsAt(instructionAddress(block, last));
    return last->GetTargetVMA(instructionVMA(block, last), relocs);
}

// Collects the registers used by the enabled blocks, sizes insnBits to one bit per instruction,
// and decides whether the return address is handled simply. Disabled blocks contribute nothing.
void Function::computeUsedRegisters()
{
    const Arch &arch = Arch::instance();
    bool haveSave = false;
    bool saveSimple = true;
    uint32_t otherMasks = 0;
    BasicBlock *first = nullptr;
    for (size_t i = 2; i < cfg_.size(); ++i) {
        BasicBlock *b = cfg_[i];
        if (b->outliningDisabled)
            continue;
        bool isFirst = i == 2;
        if (b->size() == 0)
            PA_THROW_IN(isFirst ? "getUsedRegsLRSave" : "getUsedRegs", "Empty BasicBlock");
        uint32_t index = 0, saveIndex = 0;
        for (InstIterator it = b->instBegin(); !it.atEnd(); ++it, ++index) {
            uint32_t mask = it->implicitRegisters();
            usedRegisters_ |= mask;
            if (!isFirst) {
                otherMasks |= mask;
            } else if (arch.savesReturnAddress(mask)) {
                // If the first block saves the return address more than once, the last save
                // decides both the index and whether it is simple.
                haveSave = true;
                saveIndex = index;
                saveSimple = it->saveIsSimple();
            }
        }
        b->insnBits.clear();
        b->insnBits.resize(index);
        if (isFirst) {
            first = b;
            if (haveSave && saveSimple) {
                // Everything up to and including the save stays in place: with saveIndex 2, bits
                // 0, 1 and 2 are set.
                for (uint32_t bit = 0; bit <= saveIndex; ++bit)
                    b->insnBits.set(bit);
            }
        }
    }
    simpleReturnHandling_ = !haveSave || saveSimple;
    // A save of the return address in any later block rules out simple handling, so the bits
    // reserved in the first block are released. Their number must be restored, because
    // determineEligibleInstructions throws on an empty insnBits.
    if (simpleReturnHandling_ && arch.savesReturnAddress(otherMasks)) {
        simpleReturnHandling_ = false;
        if (first) {
            uint32_t bits = first->insnBits.size();
            first->insnBits.clear();
            first->insnBits.resize(bits);
        }
    }
}

void Function::determineEligibleInstructions()
{
    const Arch &arch = Arch::instance();
    for (size_t i = 2; i < cfg_.size(); ++i) {
        BasicBlock *b = cfg_[i];
        if (b->outliningDisabled)
            continue;
        if (b->size() == 0 || b->insnBits.size() == 0)
            PA_THROW("Empty BasicBlock/insnBits");
        uint32_t count = b->insnBits.size();
        uint32_t index = 0;
        for (InstIterator it = b->instBegin(); !it.atEnd() && index < count; ++it, ++index) {
            const QELInstruction &insn = *it;
            bool last = index + 1 == count;
            if (last && insn.isControlTransfer()) {
                uint32_t type = insn.GetBranchType();
                // A final transfer stays in place unless it is a jump back to the start of its own
                // block, which can move together with the whole loop.
                if (!isJumpOrBranch(type) || branchTarget(*b, it) != b->vma()) {
                    b->insnBits.set(index);
                    continue;
                }
                if (index == 0)
                    continue;
            } else {
                uint32_t mask = insn.implicitRegisters();
                // Stack pointer use depends on stackUseAllowed_, so the constructor must set that
                // before this method runs.
                if (arch.neverEligible(mask) || (arch.usesStackPointer(mask) && !stackUseAllowed_)) {
                    b->insnBits.set(index);
                    continue;
                }
            }
            // An instruction that a relocation or symbol refers to must keep its address. The
            // first one is exempt from this check.
            if (index != 0) {
                Address a = instructionAddress(*b, it);
                if (!model_->referencesTo(a).empty() || model_->countSymbolsAt(a) != 0)
                    b->insnBits.set(index);
            }
        }
    }
}

Function *FunctionMap::find(uint32_t vma) const
{
    // upper_bound gives the first function starting after vma, so the one before it is the
    // candidate. With functions at 0x100 (size 0x20) and 0x200, 0x110 finds the first, while 0x130
    // lies past its end at 0x120 and gives null.
    auto it = functions_.upper_bound(vma);
    if (it == functions_.begin())
        return nullptr;
    Function *f = std::prev(it)->second.get();
    return uint64_t{vma} < uint64_t{f->start()} + f->symbol().size ? f : nullptr;
}

Function &FunctionMap::Lookup(uint32_t vma) const
{
    if (Function *f = find(vma))
        return *f;
    std::ostringstream message;
    message << "No function found for VMA = 0x" << std::hex << vma;
    PA_THROW(message.str());
}

Function &FunctionMap::LookupCreate(Section &section, uint32_t vma)
{
    if (Function *f = find(vma))
        return *f;
    Block *block = map_->floor(vma);
    if (!block || !block->containsVMA(vma))
        PA_THROW("VMA not found in VMemMap");
    FuncSymbol *symbol = model_->functionContaining(block->address());
    if (!symbol)
        PA_THROW("Function not found for Block");
    // The symbol value is an offset like the block's, so the difference between the block's VMA
    // and offset converts it. With value 0x40 and a block at offset 0x60 and VMA 0x8060, start is
    // 0x8040.
    uint32_t start = symbol->value + (block->vma() - block->address().off);
    // A block whose last instruction runs past its function's end is not
    // covered by it, but belongs to it all the same.
    auto known = functions_.find(start);
    if (known != functions_.end())
        return *known->second;
    auto f = std::make_unique<Function>(*model_, *symbol, start, section, *map_);
    return *functions_.emplace(start, std::move(f)).first->second;
}

std::pair<uint32_t, bool> FunctionMap::registerUnion(const std::vector<uint32_t> &vmas) const
{
    // Merges over the given functions: registers are united, and one function without simple
    // return handling makes the result false. An empty list gives 0 and true; an address without a
    // known function throws in Lookup.
    uint32_t registers = 0;
    bool simple = true;
    for (uint32_t vma : vmas) {
        const Function &f = Lookup(vma);
        registers |= f.usedRegisters();
        simple = simple && f.simpleReturnHandling();
    }
    return {registers, simple};
}

} // namespace pa
