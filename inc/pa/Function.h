// Functions of the code model: their blocks, control-flow graph, register
// use and which instructions may be outlined.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "pa/Block.h"
#include "pa/CodeModel.h"

namespace pa {

class Function {
public:
    // Builds the function of symbol starting at VMA start from the blocks of
    // the map; a branch into a block splits it within section.
    Function(CodeModel &model, FuncSymbol &symbol, uint32_t start, Section &section, VMemMap &map);
    Function(const Function &) = delete;
    Function &operator=(const Function &) = delete;

    CodeModel &model() const { return *model_; }
    FuncSymbol &symbol() const { return *symbol_; }
    uint32_t start() const { return start_; }
    const std::vector<Block *> &blocks() const { return blocks_; }
    uint32_t usedRegisters() const { return usedRegisters_; }
    bool simpleReturnHandling() const { return simpleReturnHandling_; }
    bool stackUseAllowed() const { return stackUseAllowed_; }
    BasicBlock &entry() { return entry_; }
    BasicBlock &exit() { return exit_; }
    // ENTRY, EXIT, the real blocks, then the blocks split off; the index of
    // a block is its id.
    const std::vector<BasicBlock *> &cfg() const { return cfg_; }
    const std::vector<std::unique_ptr<Edge>> &edges() const { return edges_; }

    // Takes every block of the function out of outlining.
    void disableOutlining();
    void addBlock(BasicBlock *block);
    // A second edge between the same blocks only adds its flags.
    Edge *addEdge(BasicBlock *from, BasicBlock *to, uint8_t flags);

private:
    class GraphBuilder;

    void collectBlocks(const VMemMap &map);
    void computeUsedRegisters();
    void determineEligibleInstructions();
    // Target of a block's last branch (kUnknownTargetVMA when not known).
    uint32_t branchTarget(const BasicBlock &block, const InstIterator &last) const;

    CodeModel *model_;
    FuncSymbol *symbol_;
    uint32_t start_;
    std::vector<Block *> blocks_;
    uint32_t usedRegisters_ = 0;
    bool simpleReturnHandling_ = true;
    bool stackUseAllowed_ = false;
    uint8_t zero_ = 0;
    BasicBlock entry_;
    BasicBlock exit_;
    std::vector<BasicBlock *> cfg_;
    std::vector<std::unique_ptr<Edge>> edges_;
};

class FunctionMap {
public:
    FunctionMap(CodeModel &model, VMemMap &map) : model_(&model), map_(&map) {}

    // The registered function covering vma; raises pa::PAException if none.
    Function &Lookup(uint32_t vma) const;
    // As Lookup, building the function of the block at vma when needed.
    Function &LookupCreate(Section &section, uint32_t vma);
    // (OR of the used registers, AND of the simple-return flags) of the
    // functions covering the VMAs.
    std::pair<uint32_t, bool> registerUnion(const std::vector<uint32_t> &vmas) const;

    const std::map<uint32_t, std::unique_ptr<Function>> &functions() const { return functions_; }

private:
    Function *find(uint32_t vma) const;

    CodeModel *model_;
    VMemMap *map_;
    std::map<uint32_t, std::unique_ptr<Function>> functions_;
};

// The last instruction of a block; raises when the block is empty.
InstIterator getLastInstIterator(const BasicBlock &block);

} // namespace pa
