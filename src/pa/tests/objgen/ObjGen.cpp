/*
 * Turns a line-based text description into the bytes of a relocatable ELF object or an ar archive.
 * parse() feeds tokenized lines in order to a Parser, which fills a Description and checks it as
 * each object closes. build() then passes each object to buildObject(), which writes it through
 * libelf into an in-memory file, and wraps the results with buildArchive() when an archive is
 * wanted. Section and symbol numbers are never stored: the index methods of ObjectDesc compute
 * them from list order, so they and buildObject() must agree on one layout.
 */
#include "ObjGen.h"

#include <gelf.h>
#include <libelf.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>

#include "pa/Arch.h"

namespace qelgen {

namespace {

[[noreturn]] void fail(size_t line, const std::string &message)
{
    throw DescriptionError("line " + std::to_string(line) + ": " + message);
}

// findRow() applies this to both the wanted name and the table's name, so extra spaces in either
// don't prevent a match. Only spaces are squeezed, not tabs.
std::string squeezeBlanks(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Splits a line into words; "..." is one word; '#' outside quotes ends it.
std::vector<std::string> tokenize(std::string_view line, size_t lineNo)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string_view::npos)
                fail(lineNo, "unterminated string");
            // The quotes are dropped, and "" yields an empty word. A quote opens a string only at
            // the start of a word; in the middle of one it is an ordinary character.
            words.emplace_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#')
                ++i;
            words.emplace_back(line.substr(start, i - start));
        }
    }
    return words;
}

// Returns nullopt instead of failing, so callers can use it to tell a number from a keyword.
// Decimal and 0x forms are accepted, with an optional minus sign and a magnitude up to 0xFFFFFFFF.
std::optional<int64_t> toNumber(const std::string &word)
{
    std::string_view s = word;
    bool negative = !s.empty() && s[0] == '-';
    if (negative)
        s.remove_prefix(1);
    int base = 10;
    // A bare "0x" is too short for this test, is read as decimal and is rejected at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Catches the empty word and a lone "-".
    if (s.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checking after each digit keeps the running value far below the int64_t limit, however
        // long the word is.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    return negative ? -value : value;
}

int64_t number(const std::string &word, size_t line)
{
    auto value = toNumber(word);
    if (!value)
        fail(line, "not a number: " + word);
    return *value;
}

// A value that fits a field of the given width, as unsigned or as two's
// complement; returns its low bits.
uint32_t fieldValue(int64_t value, unsigned width, size_t line)
{
    // With width 8 the accepted range is -128 to 255, and -1 comes back as 0xFF. With width 0 only
    // the value 0 passes.
    int64_t limit = int64_t(1) << width;
    if (value >= limit || value < -(limit / 2))
        fail(line, std::to_string(value) + " does not fit " + std::to_string(width) + " bits");
    return static_cast<uint32_t>(value & (limit - 1));
}

// A `func` still waiting for its `end`. Symbol and section are indexes, not pointers, because both
// vectors may reallocate while the function is open. `sized` records that the size was given
// explicitly and `end` must leave it alone.
struct OpenFunc {
    size_t symbol;
    size_t section;
    uint32_t start;
    bool sized;
};

// Collects directives into a Description. Call line() for each non-empty line in order, then
// finish() once, since the checks on the last object run only there.
class Parser {
public:
    explicit Parser(Description &d) : d_(d) {}

    void line(size_t lineNo, const std::vector<std::string> &w);
    void finish(size_t lineNo);

private:
    ObjectDesc &object();
    SectionDesc &section(size_t line);
    // The current end of the section. It stays 0 in a bss section, because emit() refuses contents
    // there.
    uint32_t offset(size_t line) { return static_cast<uint32_t>(section(line).bytes.size()); }
    void closeObject(size_t line);
    void addSymbol(size_t line, SymbolDesc s);
    void emit(size_t line, std::span<const uint8_t> bytes);
    void sectionDirective(size_t line, const std::vector<std::string> &w);
    void insnDirective(size_t line, const std::vector<std::string> &w);
    void relocDirective(size_t line, const std::vector<std::string> &w);
    // Options "word" or "word N" after position `from`.
    std::optional<int64_t> option(const std::vector<std::string> &w, size_t from, const char *name, size_t line,
                                  bool *flag = nullptr);

    Description &d_;
    // Index into the current object's sections, empty until a `section` line selects one and again
    // after each `object` line.
    std::optional<size_t> section_;
    // A stack: `end` closes the function opened last, so functions may nest.
    std::vector<OpenFunc> open_;
    // Runs parallel to the current object's relocs, so that a bad symbol found late is reported at
    // the line that named it.
    std::vector<size_t> relocLines_;
};

// Creates an unnamed object on first use, so a description may start with a section and leave out
// the `object` line.
ObjectDesc &Parser::object()
{
    if (d_.objects.empty())
        d_.objects.emplace_back();
    return d_.objects.back();
}

SectionDesc &Parser::section(size_t line)
{
    if (!section_)
        fail(line, "no section selected");
    return object().sections[*section_];
}

// With `flag` the word stands alone and *flag is written only when it is found; without it the
// next word must be a number. The first occurrence wins.
std::optional<int64_t> Parser::option(const std::vector<std::string> &w, size_t from, const char *name, size_t line,
                                      bool *flag)
{
    for (size_t i = from; i < w.size(); ++i) {
        if (w[i] != name)
            continue;
        if (flag) {
            *flag = true;
            return 1;
        }
        if (i + 1 >= w.size())
            fail(line, std::string(name) + " needs a value");
        return number(w[i + 1], line);
    }
    return std::nullopt;
}

// Runs when the next object starts or the text ends. Relocation symbols are checked only now
// because a relocation may name a function that is defined further down.
void Parser::closeObject(size_t line)
{
    if (!open_.empty())
        fail(line, "func " + object().symbols[open_.back().symbol].name + " has no end");
    if (d_.objects.empty())
        return;
    const ObjectDesc &o = d_.objects.back();
    for (size_t i = 0; i < o.relocs.size(); ++i) {
        const RelocDesc &r = o.relocs[i];
        try {
            // "-" stands for no symbol and needs no lookup.
            if (r.symbol != "-")
                o.symbolIndex(r.symbol);
        } catch (const std::invalid_argument &) {
            fail(relocLines_[i], "reloc against unknown symbol " + r.symbol);
        }
    }
    // The next object's relocations start again at index 0.
    relocLines_.clear();
}

void Parser::addSymbol(size_t line, SymbolDesc s)
{
    // Relocations find symbols by name, so a name must be unique within its object. Unnamed
    // symbols are exempt.
    for (const SymbolDesc &have : object().symbols)
        if (have.name == s.name && !s.name.empty())
            fail(line, "symbol " + s.name + " defined twice");
    object().symbols.push_back(std::move(s));
}

void Parser::emit(size_t line, std::span<const uint8_t> bytes)
{
    SectionDesc &s = section(line);
    if (s.type == SHT_NOBITS)
        fail(line, "no contents in a bss section");
    s.bytes.insert(s.bytes.end(), bytes.begin(), bytes.end());
}

void Parser::sectionDirective(size_t line, const std::vector<std::string> &w)
{
    if (w.size() < 2)
        fail(line, "section needs a name");
    ObjectDesc &o = object();
    // Naming a known section again switches back to it and appends there. Attributes are allowed
    // only the first time, so that a later line can't change them.
    for (size_t i = 0; i < o.sections.size(); ++i) {
        if (o.sections[i].name == w[1]) {
            if (w.size() > 2)
                fail(line, "section " + w[1] + " already described");
            section_ = i;
            return;
        }
    }
    SectionDesc s;
    s.name = w[1];
    // The third word may be a kind or already an option. In `section .x align 4` the kind becomes
    // "align", which the chain below accepts without applying a preset.
    std::string kind = w.size() > 2 && !toNumber(w[2]) ? w[2] : "progbits";
    if (kind == "code") {
        s.type = SHT_PROGBITS;
        s.flags = SHF_ALLOC | SHF_EXECINSTR;
        s.align = 2;
    } else if (kind == "data") {
        s.type = SHT_PROGBITS;
        s.flags = SHF_ALLOC | SHF_WRITE;
    } else if (kind == "debug" || kind == "progbits") {
        s.type = SHT_PROGBITS;
    } else if (kind == "bss") {
        s.type = SHT_NOBITS;
        s.flags = SHF_ALLOC | SHF_WRITE;
    } else if (kind != "rel" && kind != "align" && kind != "flags" && kind != "type" && kind != "size") {
        fail(line, "unknown section kind " + kind);
    }
    // Options come after the preset so that they override it. `flags` replaces the preset's flags
    // rather than adding to them.
    option(w, 2, "rel", line, &s.rel);
    if (auto v = option(w, 2, "align", line))
        s.align = static_cast<uint32_t>(*v);
    if (auto v = option(w, 2, "flags", line))
        s.flags = static_cast<uint32_t>(*v);
    if (auto v = option(w, 2, "type", line))
        s.type = static_cast<uint32_t>(*v);
    if (auto v = option(w, 2, "size", line))
        s.nobitsSize = static_cast<uint32_t>(*v);
    o.sections.push_back(std::move(s));
    section_ = o.sections.size() - 1;
}

void Parser::insnDirective(size_t line, const std::vector<std::string> &w)
{
    if (w.size() < 2)
        fail(line, "insn needs a row");
    const pa::QELOpcode *row = nullptr;
    auto table = pa::qelInstructionTable();
    // `@N` picks a row by its position in the table, any other word by its name. An empty name is
    // harmless to index, since a std::string yields '\0' at its end, and then finds its way to the
    // name lookup.
    if (w[1][0] == '@') {
        int64_t n = number(w[1].substr(1), line);
        if (n < 0 || n >= static_cast<int64_t>(table.size()))
            fail(line, "no row " + w[1]);
        row = &table[static_cast<size_t>(n)];
    } else {
        row = findRow(w[1]);
        if (!row)
            fail(line, "no instruction row \"" + w[1] + "\"");
    }
    // The directive and the row name are not operands, hence the 2.
    if (w.size() - 2 != row->numOperands)
        fail(line, std::string(row->name) + " takes " + std::to_string(row->numOperands) + " operands");
    std::vector<uint32_t> ops;
    // Each operand is a raw field value whose width is the number of bits in its mask. No scaling
    // is done, so -1 for a branch distance becomes a field of all ones.
    for (size_t i = 2; i < w.size(); ++i)
        ops.push_back(fieldValue(number(w[i], line),
                                 static_cast<unsigned>(__builtin_popcount(row->operandMasks[i - 2])), line));
    emit(line, encodeBytes(*row, ops));
}

void Parser::relocDirective(size_t line, const std::vector<std::string> &w)
{
    if (w.size() < 3)
        fail(line, "reloc needs a type and a symbol");
    RelocDesc r;
    // The relocation belongs to the selected section and by default applies at its current end, so
    // it is written before the instruction or data it covers.
    r.section = section(line).name;
    if (auto n = toNumber(w[1]))
        r.type = static_cast<uint32_t>(*n);
    else if (int t = relocTypeByName(w[1]); t >= 0)
        r.type = static_cast<uint32_t>(t);
    else
        fail(line, "unknown relocation type " + w[1]);
    r.symbol = w[2];
    r.offset = offset(line);
    // The addend is optional. `reloc R_QEL_CALL helper 2` takes 2 as the addend; in `reloc
    // R_QEL_16 main at 0` the fourth word is "at", so the addend keeps its default and 0 becomes
    // the offset.
    size_t i = 3;
    if (i < w.size() && w[i] != "at")
        r.addend = static_cast<int32_t>(number(w[i++], line));
    if (i < w.size()) {
        // "at" must be followed by exactly one word, which also rejects anything left over after
        // the addend.
        if (w[i] != "at" || i + 2 != w.size())
            fail(line, "reloc TYPE SYMBOL [ADDEND] [at OFFSET]");
        r.offset = static_cast<uint32_t>(number(w[i + 1], line));
    }
    object().relocs.push_back(std::move(r));
    // Pushed together with the relocation to keep both lists the same length.
    relocLines_.push_back(line);
}

// Needs at least one word; parse() skips blank and comment lines before calling.
void Parser::line(size_t lineNo, const std::vector<std::string> &w)
{
    const std::string &cmd = w[0];
    if (cmd == "archive") {
        d_.archive = true;
    } else if (cmd == "object") {
        if (w.size() < 2)
            fail(lineNo, "object needs a name");
        // Must come before the new object is added, because the checks look at the last object in
        // the list.
        closeObject(lineNo);
        ObjectDesc &o = d_.objects.emplace_back();
        o.name = w[1];
        bool class64 = false;
        option(w, 2, "class64", lineNo, &class64);
        o.elfClass = class64 ? ELFCLASS64 : ELFCLASS32;
        if (auto m = option(w, 2, "machine", lineNo))
            o.machine = static_cast<uint16_t>(*m);
        bool nosymtab = false;
        option(w, 2, "nosymtab", lineNo, &nosymtab);
        o.symtab = !nosymtab;
        section_.reset();
    } else if (cmd == "section") {
        sectionDirective(lineNo, w);
    } else if (cmd == "insn") {
        insnDirective(lineNo, w);
    } else if (cmd == "word" || cmd == "byte") {
        std::vector<uint8_t> bytes;
        for (size_t i = 1; i < w.size(); ++i) {
            // Words are stored low byte first: `word 0x1234` emits 34 12.
            uint32_t v = fieldValue(number(w[i], lineNo), cmd == "word" ? 16 : 8, lineNo);
            bytes.push_back(static_cast<uint8_t>(v));
            if (cmd == "word")
                bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
        emit(lineNo, bytes);
    } else if (cmd == "func" || cmd == "label") {
        if (w.size() < 2)
            fail(lineNo, cmd + " needs a name");
        bool local = false;
        option(w, 2, "local", lineNo, &local);
        SymbolDesc s;
        s.name = w[1];
        // section() fails when nothing is selected, which is why section_ can be dereferenced
        // further down.
        s.section = section(lineNo).name;
        s.value = offset(lineNo);
        s.info = static_cast<uint8_t>(
            GELF_ST_INFO(local ? STB_LOCAL : STB_GLOBAL, cmd == "func" ? STT_FUNC : STT_NOTYPE));
        if (auto v = option(w, 2, "other", lineNo))
            s.other = static_cast<uint8_t>(*v);
        // An explicit size is kept as given, even if it disagrees with the code; otherwise `end`
        // fills it in for a func, and a label keeps the default.
        auto size = option(w, 2, "size", lineNo);
        if (size)
            s.size = static_cast<uint32_t>(*size);
        addSymbol(lineNo, s);
        if (cmd == "func")
            open_.push_back({object().symbols.size() - 1, *section_, s.value, size.has_value()});
    } else if (cmd == "end") {
        if (open_.empty())
            fail(lineNo, "end without func");
        OpenFunc f = open_.back();
        open_.pop_back();
        // section_ is set here: an open func needed a section, and a new object can't start while
        // one is open.
        if (f.section != *section_)
            fail(lineNo, "end in another section than its func");
        if (!f.sized)
            object().symbols[f.symbol].size = offset(lineNo) - f.start;
    } else if (cmd == "extern") {
        if (w.size() != 2)
            fail(lineNo, "extern NAME");
        // No section is set, which buildObject() turns into an undefined symbol.
        SymbolDesc s;
        s.name = w[1];
        s.info = static_cast<uint8_t>(GELF_ST_INFO(STB_GLOBAL, STT_NOTYPE));
        addSymbol(lineNo, s);
    } else if (cmd == "symbol") {
        if (w.size() != 7)
            fail(lineNo, "symbol NAME SECTION|UND VALUE SIZE INFO OTHER");
        SymbolDesc s;
        s.name = w[1];
        if (w[2] != "UND") {
            // The section must have been described already, unlike a relocation's symbol, which
            // may come later.
            if (!object().sectionIndex(w[2]))
                fail(lineNo, "no section " + w[2]);
            s.section = w[2];
        }
        s.value = static_cast<uint32_t>(number(w[3], lineNo));
        s.size = static_cast<uint32_t>(number(w[4], lineNo));
        s.info = static_cast<uint8_t>(fieldValue(number(w[5], lineNo), 8, lineNo));
        s.other = static_cast<uint8_t>(fieldValue(number(w[6], lineNo), 8, lineNo));
        addSymbol(lineNo, s);
    } else if (cmd == "reloc") {
        relocDirective(lineNo, w);
    } else if (cmd == "descriptor") {
        if (w.size() != 2)
            fail(lineNo, "descriptor NAME");
        // The relocation goes first because it takes the current end as its offset, and the four
        // zero bytes for it are emitted right there. `descriptor main` then adds 4 + 4 + 10 = 18
        // bytes in total.
        relocDirective(lineNo, {"reloc", "R_QEL_32", w[1]});
        std::vector<uint8_t> bytes(4, 0);
        bytes.insert(bytes.end(), w[1].begin(), w[1].end());
        bytes.insert(bytes.end(), 10, 0);
        emit(lineNo, bytes);
    } else {
        fail(lineNo, "unknown directive " + cmd);
    }
}

void Parser::finish(size_t lineNo)
{
    closeObject(lineNo);
    // An empty description still yields one object, so build() has something to write.
    if (d_.objects.empty())
        d_.objects.emplace_back();
}

// The pointers refer to the object's own symbol list and hold only while that list is unchanged.
struct SymbolOrder {
    std::vector<const SymbolDesc *> locals, globals;
};

// ELF wants local symbols before all others in the table. Within each group the described order is
// kept, and any binding other than local counts as global here.
SymbolOrder symbolOrder(const ObjectDesc &o)
{
    SymbolOrder order;
    for (const SymbolDesc &s : o.symbols)
        (GELF_ST_BIND(s.info) == STB_LOCAL ? order.locals : order.globals).push_back(&s);
    return order;
}

// Reports libelf's most recent error, so call it directly after the failed call.
[[noreturn]] void elfFailure(const char *call)
{
    const char *msg = elf_errmsg(-1);
    throw std::runtime_error(std::string(call) + ": " + (msg ? msg : "failed"));
}

} // namespace

ObjectDesc::ObjectDesc() : machine(pa::kQelElfMachine) {}

// Counts from 1, because ELF reserves section 0; that leaves 0 free to mean "not found".
uint32_t ObjectDesc::sectionIndex(std::string_view name) const
{
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].name == name)
            return static_cast<uint32_t>(i + 1);
    return 0;
}

uint32_t ObjectDesc::relocSectionIndex(std::string_view name) const
{
    uint32_t index = static_cast<uint32_t>(sections.size());
    for (const SectionDesc &s : sections) {
        bool has = false;
        for (const RelocDesc &r : relocs)
            has = has || r.section == s.name;
        if (has) {
            ++index;
            if (s.name == name)
                return index;
        }
    }
    return 0;
}

// The table holds the null symbol, one symbol per section, the locals, then the globals. With two
// sections, a local and a global, the local is 3 and the global 4. Change this only together with
// the table built in buildObject().
uint32_t ObjectDesc::symbolIndex(std::string_view name) const
{
    SymbolOrder order = symbolOrder(*this);
    uint32_t index = static_cast<uint32_t>(1 + sections.size());
    for (const auto *list : {&order.locals, &order.globals})
        for (const SymbolDesc *s : *list) {
            if (s->name == name)
                return index;
            ++index;
        }
    // A section's name stands for its section symbol, whose index equals the section index. A
    // described symbol of the same name takes precedence.
    if (uint32_t sec = sectionIndex(name))
        return sec;
    throw std::invalid_argument("no symbol " + std::string(name));
}

Description parse(std::string_view text)
{
    Description d;
    Parser parser(d);
    size_t lineNo = 0;
    // The second condition runs the loop once for empty text, so line numbers start at 1 even
    // there. A final newline doesn't count as a further line.
    while (!text.empty() || lineNo == 0) {
        ++lineNo;
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        auto words = tokenize(line, lineNo);
        if (!words.empty())
            parser.line(lineNo, words);
    }
    parser.finish(lineNo);
    return d;
}

// Operands that are missing leave their field as it is in the match value, and surplus ones are
// ignored; callers check the count when it matters.
uint32_t encodeCode(const pa::QELOpcode &row, std::span<const uint32_t> operands)
{
    uint32_t code = row.match;
    for (size_t i = 0; i < operands.size() && i < row.numOperands; ++i)
        code |= pa::scatterBits(operands[i], row.operandMasks[i]);
    return code;
}

// The upper half of a 32-bit code comes first, and each 16-bit word is stored low byte first:
// 0x12345678 becomes 34 12 78 56. Decode() puts the words together in the same order.
std::vector<uint8_t> encodeBytes(const pa::QELOpcode &row, std::span<const uint32_t> operands)
{
    uint32_t code = encodeCode(row, operands);
    std::vector<uint16_t> words;
    if (row.width == 32)
        words = {static_cast<uint16_t>(code >> 16), static_cast<uint16_t>(code)};
    else
        words = {static_cast<uint16_t>(code)};
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
    }
    return bytes;
}

// Returns a pointer into the instruction table, or null. If several rows share a name, the first
// is taken.
const pa::QELOpcode *findRow(std::string_view name)
{
    std::string want = squeezeBlanks(name);
    for (const pa::QELOpcode &row : pa::qelInstructionTable())
        if (squeezeBlanks(row.name) == want)
            return &row;
    return nullptr;
}

// Searches the codes 0 to 255 by name. Since 0 is among the codes searched, failure is reported as
// -1.
int relocTypeByName(std::string_view name)
{
    for (uint32_t code = 0; code < 256; ++code)
        if (pa::relocTypeNamed(code) && pa::relocTypeName(code) == name)
            return static_cast<int>(code);
    return -1;
}

std::vector<uint8_t> buildObject(const ObjectDesc &o)
{
    // libelf requires this call before any other.
    if (elf_version(EV_CURRENT) == EV_NONE)
        elfFailure("elf_version");
    // libelf writes to a file descriptor, so an anonymous in-memory file receives the object and
    // no path is needed.
    int fd = memfd_create("qelgen", MFD_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::string("memfd_create: ") + strerror(errno));
    // Releases both handles on every way out, including the exceptions below. The ELF handle ends
    // before its descriptor is closed.
    struct Closer {
        int fd;
        Elf *elf = nullptr;
        ~Closer()
        {
            if (elf)
                elf_end(elf);
            close(fd);
        }
    } closer{fd};
    Elf *e = closer.elf = elf_begin(fd, ELF_C_WRITE, nullptr);
    if (!e)
        elfFailure("elf_begin");
    if (!gelf_newehdr(e, o.elfClass))
        elfFailure("gelf_newehdr");

    // Section names first: their table must be complete before it is handed over.
    std::vector<const SectionDesc *> relocated;
    // Walks the sections in the order relocSectionIndex() counts them, so position and index
    // agree.
    for (const SectionDesc &s : o.sections)
        if (o.relocSectionIndex(s.name))
            relocated.push_back(&s);
    // Offset 0 of an ELF string table is the empty name, hence the leading NUL.
    std::string shstr(1, '\0');
    auto addName = [&shstr](const std::string &name) {
        size_t offset = shstr.size();
        shstr += name;
        shstr += '\0';
        return static_cast<GElf_Word>(offset);
    };
    std::vector<GElf_Word> userNames, relocNames;
    for (const SectionDesc &s : o.sections)
        userNames.push_back(addName(s.name));
    for (const SectionDesc *s : relocated)
        relocNames.push_back(addName((s->rel ? ".rel" : ".rela") + s->name));
    // These names are added only when the tables are written.
    GElf_Word symtabName = o.symtab ? addName(".symtab") : 0, strtabName = o.symtab ? addName(".strtab") : 0;
    GElf_Word shstrName = addName(".shstrtab");

    // libelf keeps pointers to the section contents until elf_update(), so the buffers must live
    // that long. A deque doesn't move its elements when it grows at the end.
    std::deque<std::vector<uint8_t>> keep;
    auto newSection = [&](GElf_Word name, GElf_Word type, GElf_Xword flags, GElf_Xword align, GElf_Xword entsize,
                          GElf_Word link, GElf_Word info, Elf_Type dtype, std::vector<uint8_t> bytes,
                          size_t nobits) {
        Elf_Scn *scn = elf_newscn(e);
        if (!scn)
            elfFailure("elf_newscn");
        Elf_Data *data = elf_newdata(scn);
        if (!data)
            elfFailure("elf_newdata");
        std::vector<uint8_t> &kept = keep.emplace_back(std::move(bytes));
        // A bss section has a size but no bytes; its length comes from `nobits` instead of the
        // buffer.
        data->d_buf = type == SHT_NOBITS || kept.empty() ? nullptr : kept.data();
        data->d_size = type == SHT_NOBITS ? nobits : kept.size();
        data->d_type = dtype;
        // A section may state alignment 0, but the data block is given at least 1.
        data->d_align = align ? align : 1;
        data->d_version = EV_CURRENT;
        GElf_Shdr sh;
        if (!gelf_getshdr(scn, &sh))
            elfFailure("gelf_getshdr");
        sh.sh_name = name;
        sh.sh_type = type;
        sh.sh_flags = flags;
        sh.sh_addralign = align;
        sh.sh_entsize = entsize;
        sh.sh_link = link;
        sh.sh_info = info;
        // gelf_getshdr() filled a copy, so the changes take effect only once written back.
        if (!gelf_update_shdr(scn, &sh))
            elfFailure("gelf_update_shdr");
        return data;
    };

    // Computed ahead because relocation sections link to the symbol table before it exists. With
    // four sections that all have relocations it is 4 + 4 + 1 = 9.
    uint32_t symtabIndex = static_cast<uint32_t>(o.sections.size() + relocated.size() + 1);
    // The order of the newSection() calls fixes the section numbers: described sections,
    // relocation sections, symbol table, its strings, section names. The computed indexes depend
    // on it.
    for (size_t i = 0; i < o.sections.size(); ++i) {
        const SectionDesc &s = o.sections[i];
        newSection(userNames[i], s.type, s.flags, s.align, 0, 0, 0, ELF_T_BYTE, s.bytes, s.nobitsSize);
    }
    for (size_t i = 0; i < relocated.size(); ++i) {
        const SectionDesc &s = *relocated[i];
        Elf_Type t = s.rel ? ELF_T_REL : ELF_T_RELA;
        // The entry size depends on the ELF class, so libelf is asked for it.
        size_t entsize = gelf_fsize(e, t, 1, EV_CURRENT);
        size_t count = 0;
        for (const RelocDesc &r : o.relocs)
            count += r.section == s.name;
        // The buffer is allocated at full size first, as the entries are written into it in place.
        // The link names the symbol table, and the info field the section being relocated.
        Elf_Data *data = newSection(relocNames[i], s.rel ? SHT_REL : SHT_RELA, SHF_INFO_LINK, 4, entsize,
                                    o.symtab ? symtabIndex : 0, o.sectionIndex(s.name), t,
                                    std::vector<uint8_t>(count * entsize), 0);
        int n = 0;
        for (const RelocDesc &r : o.relocs) {
            if (r.section != s.name)
                continue;
            GElf_Xword sym = r.symbol == "-" ? 0 : o.symbolIndex(r.symbol);
            bool ok;
            if (s.rel) {
                // A REL entry has no addend field, so the described addend is not written here.
                // libelf converts the entry to the object's class and reports failure if a value
                // doesn't fit.
                GElf_Rel rel{r.offset, GELF_R_INFO(sym, r.type)};
                ok = gelf_update_rel(data, n++, &rel);
            } else {
                GElf_Rela rela{r.offset, GELF_R_INFO(sym, r.type), r.addend};
                ok = gelf_update_rela(data, n++, &rela);
            }
            if (!ok)
                elfFailure("gelf_update_rel");
        }
    }

    std::string strtab(1, '\0');
    // Unnamed symbols share offset 0, the empty string, instead of adding one each.
    auto addString = [&strtab](const std::string &s) {
        if (s.empty())
            return GElf_Word(0);
        size_t offset = strtab.size();
        strtab += s;
        strtab += '\0';
        return static_cast<GElf_Word>(offset);
    };
    SymbolOrder order = symbolOrder(o);
    // Value-initialized, which leaves entry 0 as the all-zero null symbol that ELF requires. The
    // section symbols follow, each at the index of its section.
    std::vector<GElf_Sym> syms(1 + o.sections.size());
    for (size_t i = 0; i < o.sections.size(); ++i) {
        syms[i + 1].st_info = GELF_ST_INFO(STB_LOCAL, STT_SECTION);
        syms[i + 1].st_shndx = static_cast<GElf_Half>(i + 1);
    }
    // Has to append in the order symbolIndex() counts, or relocations would point to the wrong
    // symbols.
    for (const auto *list : {&order.locals, &order.globals})
        for (const SymbolDesc *s : *list) {
            GElf_Sym g{};
            g.st_name = addString(s->name);
            g.st_value = s->value;
            g.st_size = s->size;
            g.st_info = s->info;
            g.st_other = s->other;
            g.st_shndx = s->section.empty() ? SHN_UNDEF : static_cast<GElf_Half>(o.sectionIndex(s->section));
            syms.push_back(g);
        }
    if (o.symtab) {
        size_t symsize = gelf_fsize(e, ELF_T_SYM, 1, EV_CURRENT);
        // ELF stores the index of the first non-local symbol in the table's info field. Four
        // sections and one local give 1 + 4 + 1 = 6.
        uint32_t firstGlobal = static_cast<uint32_t>(1 + o.sections.size() + order.locals.size());
        Elf_Data *symdata = newSection(symtabName, SHT_SYMTAB, 0, o.elfClass == ELFCLASS64 ? 8 : 4, symsize,
                                       symtabIndex + 1, firstGlobal, ELF_T_SYM,
                                       std::vector<uint8_t>(syms.size() * symsize), 0);
        for (size_t i = 0; i < syms.size(); ++i)
            if (!gelf_update_sym(symdata, static_cast<int>(i), &syms[i]))
                elfFailure("gelf_update_sym");
        // Must directly follow the symbol table, which links to symtabIndex + 1.
        newSection(strtabName, SHT_STRTAB, 0, 1, 0, 0, 0, ELF_T_BYTE, {strtab.begin(), strtab.end()}, 0);
    }
    newSection(shstrName, SHT_STRTAB, 0, 1, 0, 0, 0, ELF_T_BYTE, {shstr.begin(), shstr.end()}, 0);

    GElf_Ehdr eh;
    if (!gelf_getehdr(e, &eh))
        elfFailure("gelf_getehdr");
    // Set before elf_update(), which converts the contents to this byte order when it writes the
    // file.
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_type = ET_REL;
    eh.e_machine = o.machine;
    eh.e_version = EV_CURRENT;
    // The section names come after the symbol table and its strings. Without a symbol table they
    // take the slot it would have had.
    eh.e_shstrndx = static_cast<GElf_Half>(o.symtab ? symtabIndex + 2 : symtabIndex);
    if (!gelf_update_ehdr(e, &eh))
        elfFailure("gelf_update_ehdr");
    // Lays out and writes the whole file; until now libelf has only held descriptions and
    // pointers.
    if (elf_update(e, ELF_C_WRITE) < 0)
        elfFailure("elf_update");

    struct stat st;
    if (fstat(fd, &st) != 0)
        throw std::runtime_error("fstat failed");
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    // pread() takes its own offset, so it doesn't matter where writing left the file position. A
    // short read counts as failure.
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("reading the built object failed");
    return bytes;
}

// Writes the ar format with GNU-style names: the magic, an optional symbol index "/", an optional
// long name table "//", then the members. Sizes are settled before anything is written, because
// the index holds file offsets of members that come after it.
std::vector<uint8_t> buildArchive(const std::vector<ArchiveMember> &members)
{
    auto header = [](std::string &out, const std::string &name, size_t size) {
        // printf widths only pad and never cut, so a longer name or an 11-digit size would shift
        // the fields behind it.
        if (name.size() > 16 || size > 9999999999u)
            throw std::runtime_error("archive member too large: " + name);
        char h[128];
        snprintf(h, sizeof h, "%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644", size);
        // The field widths 16 + 12 + 6 + 6 + 8 + 10 and the two closing characters make 60 bytes;
        // the terminating NUL is left out.
        out.append(h, 60);
    };
    auto body = [](std::string &out, const std::string &data) {
        out += data;
        // Members start at even offsets. The padding byte is not counted in the header's size, so
        // offset sums have to use padded().
        if (data.size() % 2)
            out += '\n';
    };
    auto padded = [](size_t size) { return size + size % 2; };

    // Names longer than the header's field go to the "//" table.
    std::string longNames;
    std::vector<std::string> fields;
    for (const ArchiveMember &m : members) {
        // Fifteen characters and the closing "/" just fill the 16-byte field.
        if (m.name.size() <= 15) {
            fields.push_back(m.name + "/");
        } else {
            // The field holds the name's offset in the table. If the first long name has 20
            // characters, it gets "/0" and the next one "/22", since "/" and the newline add 2.
            fields.push_back("/" + std::to_string(longNames.size()));
            longNames += m.name + "/\n";
        }
    }
    size_t symbolCount = 0, symbolNames = 0;
    for (const ArchiveMember &m : members)
        for (const std::string &s : m.symbols) {
            ++symbolCount;
            symbolNames += s.size() + 1;
        }
    // A count, one offset per symbol, and the names with their NULs. For "main" and "foo" that is
    // 4 + 8 + 9 = 21 bytes.
    size_t indexSize = symbolCount ? 4 + 4 * symbolCount + symbolNames : 0;

    // Member offsets follow from the sizes of everything before them.
    size_t offset = 8 + (indexSize ? 60 + padded(indexSize) : 0) + (longNames.empty() ? 0 : 60 + padded(longNames.size()));
    // The format stores index numbers with the high byte first, whatever the byte order of the
    // objects.
    auto be32 = [](std::string &out, size_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    std::string index, indexNames;
    if (indexSize) {
        be32(index, symbolCount);
        for (const ArchiveMember &m : members) {
            for (const std::string &s : m.symbols) {
                // Symbols of one member share the offset of its header.
                be32(index, offset);
                indexNames += s + '\0';
            }
            // Members without symbols advance the offset too, or later entries would point too
            // early.
            offset += 60 + padded(m.bytes.size());
        }
        index += indexNames;
    }

    std::string out = "!<arch>\n";
    if (indexSize) {
        header(out, "/", index.size());
        body(out, index);
    }
    if (!longNames.empty()) {
        header(out, "//", longNames.size());
        body(out, longNames);
    }
    // Uses the same order and padding as the offset calculation above.
    for (size_t i = 0; i < members.size(); ++i) {
        header(out, fields[i], members[i].bytes.size());
        body(out, std::string(members[i].bytes.begin(), members[i].bytes.end()));
    }
    return {out.begin(), out.end()};
}

std::vector<uint8_t> build(const Description &d)
{
    // Several objects become an archive even without the `archive` directive; a single object
    // needs it to be wrapped.
    if (!d.archive && d.objects.size() == 1)
        return buildObject(d.objects[0]);
    std::vector<ArchiveMember> members;
    for (const ObjectDesc &o : d.objects) {
        ArchiveMember &m = members.emplace_back(ArchiveMember{o.name, buildObject(o), {}});
        // Only symbols a linker could take from this member go into the index, so locals and
        // undefined symbols are left out.
        for (const SymbolDesc &s : o.symbols)
            if (GELF_ST_BIND(s.info) != STB_LOCAL && !s.section.empty())
                m.symbols.push_back(s.name);
    }
    return buildArchive(members);
}

std::vector<uint8_t> build(std::string_view text)
{
    return build(parse(text));
}

void writeFile(const std::string &path, std::span<const uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out write errors still hidden in the buffer; a file that failed to open is
    // caught here as well.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace qelgen
