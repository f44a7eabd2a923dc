// Builds the code model of generated objects the way an outlining pass
// reads its work files: per object its symbols, then its relocations, then
// its code sections with function symbols, one VMA counter for everything.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "pa/Arch.h"
#include "pa/Block.h"
#include "pa/CodeModel.h"
#include "pa/Elf.h"
#include "pa/Function.h"

namespace patest {

struct Region {
    pa::Address address;
    uint32_t vma;
    uint32_t length;
    bool skip;
    bool isData;
};

class LoadedModel {
public:
    pa::CodeModel model;
    pa::VMemMap vmem;
    pa::FunctionMap functions{model, vmem};
    std::vector<std::unique_ptr<pa::Section>> sections;
    std::vector<Region> regions;
    uint32_t vmaEnd = 0;

    LoadedModel() { model.setOutput(out); }

    void load(const std::vector<std::string> &paths, const std::vector<std::string> &ignored = {})
    {
        uint32_t fileNumber = 1;
        for (const std::string &path : paths) {
            pa::ElfFile file(path, O_RDONLY, fileNumber);
            for (uint32_t objNumber = 0; file.currentName(); file.next(), ++objNumber)
                loadObject(pa::ElfObject(file, objNumber), ignored);
            ++fileNumber;
        }
    }

    // The symbol of that name; a function symbol when there is one (the
    // name may also be an undefined symbol of another object).
    pa::FuncSymbol &symbol(const char *name) const
    {
        pa::FuncSymbol *found = nullptr;
        for (const auto &[address, s] : model.symbols()) {
            if (s->name && std::strcmp(s->name, name) == 0 && (!found || (s->isFunction && !found->isFunction)))
                found = s.get();
        }
        if (!found) {
            ADD_FAILURE() << "no symbol " << name;
            throw std::invalid_argument(name);
        }
        return *found;
    }
    uint32_t vmaOf(const char *name) const
    {
        const pa::FuncSymbol &s = symbol(name);
        return s.sectionVMA + s.value;
    }
    pa::Function &function(const char *name) { return functions.Lookup(vmaOf(name)); }
    // The basic block that starts at the VMA.
    pa::BasicBlock *blockAt(uint32_t vma) const
    {
        pa::Block *b = vmem.floor(vma);
        return b && b->vma() == vma && b->isBasicBlock() ? static_cast<pa::BasicBlock *>(b) : nullptr;
    }
    // Every CFG block of a function printed, one a line.
    std::string graph(const pa::Function &f) const
    {
        std::ostringstream s;
        for (const pa::BasicBlock *b : f.cfg())
            s << *b << "\n";
        return s.str();
    }
    std::string output() const { return out.str(); }

private:
    void loadObject(const pa::ElfObject &object, const std::vector<std::string> &ignored)
    {
        model.setIgnoredFunctions(ignored);
        for (const pa::SymbolEntry &entry : pa::SymbolIterator(object))
            model.addFuncSymbol(object, entry);
        for (const pa::RelocationEntry &entry : pa::RelocationIterator(object))
            model.addRelocation(object, entry);
        for (const pa::ElfSection &s : pa::SectionIterator(object, 1)) {
            pa::Address at{object.fileNumber(), object.objectNumber(), s.index, 0};
            if (s.shdr->sh_type != SHT_PROGBITS || !(s.shdr->sh_flags & SHF_EXECINSTR) || s.shdr->sh_size == 0 ||
                !model.sectionHasFunctions(at))
                continue;
            model.assignSectionVMA(at, vmaEnd);
            std::span<const uint8_t> bytes = object.GetData(s);
            auto section = std::make_unique<pa::Section>(&model);
            for (pa::CodeRegionWalker w(bytes.data(), static_cast<uint32_t>(bytes.size()), model, at); w.start;
                 pa::forwardCodeBlock(w)) {
                regions.push_back({w.address, vmaEnd, w.length, w.skip, w.isData});
                std::unique_ptr<pa::Block> block;
                if (w.isData)
                    block = std::make_unique<pa::DataBlock>(w.start, w.length, &model, w.address, vmaEnd);
                else if (!w.skip)
                    block = std::make_unique<pa::BasicBlock>(w.start, w.length, &model, w.address, vmaEnd);
                if (block)
                    vmem.add(section->add(std::move(block)));
                vmaEnd += w.length;
            }
            // Building functions splits blocks, so walk a snapshot.
            std::vector<pa::Block *> blocks;
            for (const auto &b : section->blocks())
                blocks.push_back(b.get());
            for (pa::Block *b : blocks) {
                if (b->isBasicBlock())
                    functions.LookupCreate(*section, b->vma());
            }
            sections.push_back(std::move(section));
        }
    }

    std::ostringstream out;
};

// Each test loads generated objects into a fresh model; target options are
// reset afterwards.
class ModelTest : public ScratchTest {
protected:
    void TearDown() override
    {
        pa::Arch::instance().Init({});
        ScratchTest::TearDown();
    }
    // One object (or archive) "t.o" from a description.
    LoadedModel &load(std::string_view description, const std::vector<std::string> &ignored = {})
    {
        m.load({make("t.o", description)}, ignored);
        return m;
    }
    // An Address in section 1 of object 0 of file 1.
    static pa::Address text(uint32_t off) { return {1, 0, 1, off}; }

    LoadedModel m;
};

} // namespace patest
