// C to p1: walks the unit libclang parsed and writes records, types in p1's
// type strings and expressions in prefix order, every conversion C implies
// made explicit.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cfe.h"

namespace {

// Takes over the libclang string: its text is copied first and the CXString disposed after, so a
// caller must not dispose it again or keep the C pointer. A null C string comes back as "".
std::string str(CXString s)
{
    const char *c = clang_getCString(s);
    std::string r = c ? c : "";
    clang_disposeString(s);
    return r;
}

// Ends the whole translation by exception, so no partial text leaves the Writer. Being marked
// noreturn, it can close a switch case or a branch without a return after it.
[[noreturn]] void refuse(CXCursor at, const std::string &what)
{
    throw cfe_refusal_t{at, what};
}

// Collects the direct children alone, as the visitor answers Continue and never Recurse. The order
// is the one libclang visits in, and callers depend on it: they take operands, conditions and
// bodies by their position in this vector. The lambda captures nothing so that it can serve as a C
// callback; the vector travels through the client data.
std::vector<CXCursor> kids(CXCursor c)
{
    std::vector<CXCursor> v;
    clang_visitChildren(
        c,
        [](CXCursor k, CXCursor, CXClientData d) {
            static_cast<std::vector<CXCursor> *>(d)->push_back(k);
            return CXChildVisit_Continue;
        },
        &v);
    return v;
}

CXCursorKind kindOf(CXCursor c)
{
    return clang_getCursorKind(c);
}

// Looks through typedefs and other sugar. Tests on a type's kind go through here, as a typedef for
// an array or a pointer would otherwise show the kind of the typedef.
CXType canon(CXType t)
{
    return clang_getCanonicalType(t);
}

CXType typeOf(CXCursor c)
{
    return clang_getCursorType(c);
}

bool isArray(CXType t)
{
    const CXTypeKind k = canon(t).kind;
    return k == CXType_ConstantArray || k == CXType_IncompleteArray || k == CXType_VariableArray ||
           k == CXType_DependentSizedArray;
}

bool isPointer(CXType t)
{
    return canon(t).kind == CXType_Pointer;
}

bool isRecord(CXType t)
{
    return canon(t).kind == CXType_Record;
}

bool isAggregate(CXType t)
{
    return isArray(t) || isRecord(t);
}

bool isFunction(CXType t)
{
    const CXTypeKind k = canon(t).kind;
    return k == CXType_FunctionProto || k == CXType_FunctionNoProto;
}

// Removes parentheses only. Implicit conversions, which libclang shows as unexposed expressions,
// stay in place, so a caller that wants to see through them has to do so itself, as builtinName
// does.
CXCursor strip(CXCursor c)
{
    while (kindOf(c) == CXCursor_ParenExpr) {
        std::vector<CXCursor> k = kids(c);
        if (k.size() != 1)
            break;
        c = k[0];
    }
    return c;
}

// The first token of a cursor's text.
std::vector<std::string> tokensOf(CXTranslationUnit tu, CXCursor c)
{
    CXToken *toks = nullptr;
    unsigned n = 0;
    clang_tokenize(tu, clang_getCursorExtent(c), &toks, &n);
    std::vector<std::string> v;
    for (unsigned i = 0; i < n; i++)
        v.push_back(str(clang_getTokenSpelling(tu, toks[i])));
    clang_disposeTokens(tu, toks, n);
    return v;
}

// Relies on libclang numbering LT, GT, LE, GE, EQ and NE one after another, so a range test covers
// the six comparisons.
bool relational(int op)
{
    return op >= CXBinaryOperator_LT && op <= CXBinaryOperator_NE;
}

// Compound assignments are spelt with the "=" in front: a += b begins with "=+". Operators without
// an entry, such as plain assignment and the comma, give null; binary() deals with those two
// before it asks, and callers refuse the construct on null.
const char *binarySpelling(int op)
{
    switch (op) {
    case CXBinaryOperator_Mul: return "*";
    case CXBinaryOperator_Div: return "/";
    case CXBinaryOperator_Rem: return "%";
    case CXBinaryOperator_Add: return "+";
    case CXBinaryOperator_Sub: return "-";
    case CXBinaryOperator_Shl: return "<<";
    case CXBinaryOperator_Shr: return ">>";
    case CXBinaryOperator_LT: return "<";
    case CXBinaryOperator_GT: return ">";
    case CXBinaryOperator_LE: return "<=";
    case CXBinaryOperator_GE: return ">=";
    case CXBinaryOperator_EQ: return "==";
    case CXBinaryOperator_NE: return "!=";
    case CXBinaryOperator_And: return "&";
    case CXBinaryOperator_Xor: return "^";
    case CXBinaryOperator_Or: return "|";
    case CXBinaryOperator_LAnd: return "&&";
    case CXBinaryOperator_LOr: return "||";
    case CXBinaryOperator_MulAssign: return "=*";
    case CXBinaryOperator_DivAssign: return "=/";
    case CXBinaryOperator_RemAssign: return "=%";
    case CXBinaryOperator_AddAssign: return "=+";
    case CXBinaryOperator_SubAssign: return "=-";
    case CXBinaryOperator_ShlAssign: return "=<<";
    case CXBinaryOperator_ShrAssign: return "=>>";
    case CXBinaryOperator_AndAssign: return "=&";
    case CXBinaryOperator_XorAssign: return "=^";
    case CXBinaryOperator_OrAssign: return "=|";
    default: return nullptr;
    }
}

// The operator of a compound assignment without its "=".
int plainOf(int op)
{
    switch (op) {
    case CXBinaryOperator_MulAssign: return CXBinaryOperator_Mul;
    case CXBinaryOperator_DivAssign: return CXBinaryOperator_Div;
    case CXBinaryOperator_RemAssign: return CXBinaryOperator_Rem;
    case CXBinaryOperator_AddAssign: return CXBinaryOperator_Add;
    case CXBinaryOperator_SubAssign: return CXBinaryOperator_Sub;
    case CXBinaryOperator_ShlAssign: return CXBinaryOperator_Shl;
    case CXBinaryOperator_ShrAssign: return CXBinaryOperator_Shr;
    case CXBinaryOperator_AndAssign: return CXBinaryOperator_And;
    case CXBinaryOperator_XorAssign: return CXBinaryOperator_Xor;
    case CXBinaryOperator_OrAssign: return CXBinaryOperator_Or;
    default: return op;
    }
}

// The comparison that holds when op does not: for a < b it gives ">=". The default answers for NE,
// so the operator has to pass relational() before it is handed in.
const char *inverted(int op)
{
    switch (op) {
    case CXBinaryOperator_LT: return ">=";
    case CXBinaryOperator_GT: return "<=";
    case CXBinaryOperator_LE: return ">";
    case CXBinaryOperator_GE: return "<";
    case CXBinaryOperator_EQ: return "!=";
    default: return "==";
    }
}

// Folds an expression to an integer. False means that libclang could not fold it or that the
// result is of another kind, and then v and isUnsigned keep what they held. An unsigned result is
// carried in the same 64 bits, so one above the signed maximum reads as negative; isUnsigned tells
// the two apart.
bool evaluate(CXCursor c, long long &v, bool &isUnsigned)
{
    CXEvalResult r = clang_Cursor_Evaluate(c);
    if (!r)
        return false;
    const bool ok = clang_EvalResult_getKind(r) == CXEval_Int;
    if (ok) {
        isUnsigned = clang_EvalResult_isUnsignedInt(r);
        v = isUnsigned ? static_cast<long long>(clang_EvalResult_getAsUnsigned(r)) : clang_EvalResult_getAsLongLong(r);
    }
    clang_EvalResult_dispose(r);
    return ok;
}

// Where break and continue go from inside one enclosing statement. Labels are numbered from 1,
// which leaves 0 free to say that this entry takes no continue and that the search has to go on
// outwards.
struct loop_t {
    unsigned brk, cont; // cont 0 inside a switch
};

class Writer {
public:
    Writer(CXTranslationUnit tu, const cfe_job_t &job) : tu_(tu), job_(job) {}

    std::string run()
    {
        out_ = "Version 4.0\n";
        collectPragmas();
        for (CXCursor c : kids(clang_getTranslationUnitCursor(tu_)))
            topLevel(c);
        flushPragmas(~0u);
        return out_;
    }

private:
    CXTranslationUnit tu_;
    const cfe_job_t &job_;
    bool interruptDeclared_ = false;
    unsigned uses_ = 0; // "[t" uses of pragmas
    std::string out_;
    // File and line of the last position marker written. markerAt compares against them and stays
    // silent when nothing has moved.
    std::string file_;
    unsigned line_ = 0;
    // Running numbers for labels, "F" objects, "S" tags and string records. They are raised before
    // use and not reset between functions, so each number is given out once in the whole output.
    unsigned labels_ = 0, statics_ = 0, tags_ = 0, strings_ = 0;
    std::map<std::string, std::string> tagNames_;
    // A tag is open while its record is being built and written once it is done. Both are looked
    // at before a record is started, which stops a structure that points to itself from recursing
    // without end.
    std::set<std::string> tagsWritten_, tagsOpen_;
    std::map<std::string, std::string> names_;     // declaration to p1 name
    // declared_ holds names that already have a "[v" record or are just about to get one,
    // built-ins and static compound literals included. definedVars_ holds the objects whose record
    // was a definition, after which just an initial value can still be added.
    std::set<std::string> declared_, definedVars_; // p1 names with a record
    // The function being written.
    CXType result_{};
    // The label in front of the closing brace. Every return statement jumps to it, after handing
    // over its value if it has one.
    unsigned end_ = 0;
    std::vector<loop_t> loops_;
    std::map<std::string, unsigned> gotos_;
    std::set<std::string> localNames_;
    // Declaration records of automatic objects, each with the cursor that gives its position. They
    // are collected before the body is written and put out right after the opening brace and the
    // parameters.
    std::vector<std::pair<CXCursor, std::string>> autos_;

    // Pragmas of the main file: the "[p" record of each, written before
    // the first record of what follows it.
    struct pragma_t {
        unsigned offset;
        std::string record;
    };
    std::vector<pragma_t> pragmas_;
    size_t pragmasDone_ = 0;
    CXFile mainFile_ = nullptr;

    // The "[p" record of "#pragma" and its words; "" for none.
    static std::string pragmaRecord(const std::vector<std::string> &w)
    {
        if (w.empty())
            return "";
        // Joins the words from one index on. With an empty glue it undoes splits made at blanks:
        // "warning disable 520, 1498" has the words "520," and "1498", which become "520,1498" and
        // give "[p n 520,1498 ]".
        auto rest = [&](size_t from, const std::string &glue) {
            std::string r;
            for (size_t i = from; i < w.size(); i++)
                r += (r.empty() ? "" : glue) + w[i];
            return r;
        };
        const std::string &k = w[0];
        if (k == "psect" && w.size() > 1)
            return "[p s " + rest(1, "") + " ]";
        // The words are joined with blanks and cut again, since commas may or may not have blanks
        // around them. "A = B, C = D" turns into "[p x A = B C = D ]", while "A=B,C=D" turns into
        // "[p x A=B C=D ]". strtok writes into the local string, which is why the pieces are
        // copied out.
        if (k == "config" && w.size() > 1) {
            // The settings one token each, without the commas between them.
            std::string settings = rest(1, " ");
            for (char &ch : settings)
                if (ch == ',')
                    ch = ' ';
            std::string r;
            for (const char *t = strtok(settings.data(), " "); t; t = strtok(nullptr, " "))
                r += std::string(t) + " ";
            return "[p x " + r + "]";
        }
        if (k == "switch" && w.size() == 2)
            return "[p w " + w[1] + " ]";
        if (k == "interrupt_level" && w.size() == 2)
            return "[p l " + w[1] + " ]";
        if (k == "addrqual" && w.size() == 2)
            return "[p addrqual " + w[1] + " ]";
        // The function named here gets the leading underscore that functions carry in the records:
        // "regsused isr wreg, status" gives "[p u _isr wreg,status ]".
        if (k == "regsused" && w.size() >= 2)
            return "[p u _" + w[1] + " " + rest(2, "") + " ]";
        if (k == "warning" && w.size() > 2) {
            static const std::map<std::string, std::string> states = {
                {"disable", "n"}, {"error", "e"}, {"warning", "g"}, {"enable", "y"}};
            auto it = states.find(w[1]);
            if (it != states.end())
                return "[p " + it->second + " " + rest(2, "") + " ]";
        }
        // The target's own: the code generator checks their arguments.
        if (k == "qv" && w.size() > 1 && (w[1] == "fioflags" || w[1] == "sivt"))
            return "[p z " + rest(1, " ") + " ]";
        return ""; // pragmas of clang's own, or unknown ones: ignored as clang does
    }
    void collectPragmas()
    {
        // Takes the main file from the first top-level declaration that lies in it. file is set
        // back to null after each miss, so that a value left after the loop means a find. A source
        // that declares nothing itself falls back to the input's name.
        CXFile file = nullptr;
        for (CXCursor c : kids(clang_getTranslationUnitCursor(tu_))) {
            clang_getExpansionLocation(clang_getCursorLocation(c), &file, nullptr, nullptr, nullptr);
            if (file && clang_Location_isFromMainFile(clang_getCursorLocation(c)))
                break;
            file = nullptr;
        }
        if (!file)
            file = clang_getFile(tu_, job_.input.c_str());
        mainFile_ = file;
        size_t size = 0;
        const char *text = file ? clang_getFileContents(tu_, file, &size) : nullptr;
        if (!text)
            return;
        // Lines inside skipped conditional blocks hold no pragmas.
        std::vector<std::pair<unsigned, unsigned>> skipped;
        if (CXSourceRangeList *list = clang_getSkippedRanges(tu_, file)) {
            for (unsigned i = 0; i < list->count; i++) {
                unsigned a, b;
                clang_getSpellingLocation(clang_getRangeStart(list->ranges[i]), nullptr, nullptr, nullptr, &a);
                clang_getSpellingLocation(clang_getRangeEnd(list->ranges[i]), nullptr, nullptr, nullptr, &b);
                skipped.push_back({a, b});
            }
            clang_disposeSourceRangeList(list);
        }
        // One turn for each line. end stops on the newline or at the end of the text, and the next
        // line starts one past it; an assembly block moves further, past its closing line.
        for (size_t at = 0; at < size;) {
            size_t end = at;
            while (end < size && text[end] != '\n')
                end++;
            std::string l(text + at, end - at);
            size_t p = l.find_first_not_of(" \t");
            bool inSkipped = false;
            for (auto &r : skipped)
                inSkipped = inSkipped || (at >= r.first && at <= r.second);
            if (!inSkipped && l.compare(0, 6, "/*#asm") == 0) {
                // A block of in-line assembly, hidden from clang.
                std::string rec;
                size_t next = end + 1;
                while (next < size) {
                    size_t e = next;
                    while (e < size && text[e] != '\n')
                        e++;
                    std::string body(text + next, e - next);
                    next = e + 1;
                    if (body.compare(0, 9, "#endasm*/") == 0)
                        break;
                    for (char &ch : body)
                        if (ch == '\t' || ch == '\r')
                            ch = ' ';
                    if (body.find_first_not_of(' ') != std::string::npos)
                        rec += (rec.empty() ? "" : "\n") + std::string("[; <\" ") + body + " \">";
                }
                if (!rec.empty())
                    pragmas_.push_back({static_cast<unsigned>(at), rec});
                at = next;
                continue;
            }
            if (!inSkipped && p != std::string::npos && l[p] == '#') {
                p = l.find_first_not_of(" \t", p + 1);
                if (p != std::string::npos && l.compare(p, 6, "pragma") == 0 &&
                    (p + 6 == l.size() || l[p + 6] == ' ' || l[p + 6] == '\t')) {
                    std::vector<std::string> words;
                    std::string word;
                    // Runs one step past the last character and sees a blank there, which closes a
                    // word that reaches the end of the line. A "//" leaves the loop early; the
                    // word it cut short is picked up after the loop.
                    for (size_t i = p + 6; i <= l.size(); i++) {
                        const char ch = i < l.size() ? l[i] : ' ';
                        if (ch == ' ' || ch == '\t' || ch == '\r') {
                            if (!word.empty())
                                words.push_back(word);
                            word.clear();
                        } else if (ch == '/' && i + 1 < l.size() && l[i + 1] == '/') {
                            break;
                        } else {
                            word += ch;
                        }
                    }
                    if (!word.empty())
                        words.push_back(word);
                    const std::string rec = pragmaRecord(words);
                    if (!rec.empty())
                        pragmas_.push_back({static_cast<unsigned>(at), rec});
                }
            }
            at = end + 1;
        }
    }
    // Writes the pragmas that stand before offset in the main file.
    void flushPragmas(unsigned offset)
    {
        while (pragmasDone_ < pragmas_.size() && pragmas_[pragmasDone_].offset < offset) {
            const pragma_t &p = pragmas_[pragmasDone_++];
            markerAt(clang_getLocationForOffset(tu_, mainFile_, p.offset));
            out_ += p.record + "\n";
        }
    }
    void flushPragmasBefore(CXCursor c)
    {
        if (pragmasDone_ >= pragmas_.size())
            return;
        CXFile f = nullptr;
        unsigned offset = 0;
        clang_getExpansionLocation(clang_getCursorLocation(c), &f, nullptr, nullptr, &offset);
        if (f && mainFile_ && clang_File_isEqual(f, mainFile_))
            flushPragmas(offset);
    }

    // Records and position markers.
    void marker(CXCursor c)
    {
        flushPragmasBefore(c);
        markerAt(clang_getCursorLocation(c));
    }
    void markerAt(CXSourceLocation at)
    {
        CXString f;
        unsigned line = 0, col = 0;
        clang_getPresumedLocation(at, &f, &line, &col);
        const std::string file = str(f);
        if (file.empty() || line == 0)
            return;
        if (file != file_)
            out_ += "\"" + std::to_string(line) + " " + file + "\n";
        else if (line != line_)
            out_ += "\"" + std::to_string(line) + "\n";
        file_ = file;
        line_ = line;
    }
    void record(CXCursor c, const std::string &text)
    {
        marker(c);
        out_ += text + "\n";
    }
    void statement(CXCursor c, const std::string &text) { record(c, "[e " + text + " ]"); }
    // Without a cursor no position is written. Labels and jumps that the translation adds use this
    // form and stay on the line of what came before them.
    void statement(const std::string &text) { out_ += "[e " + text + " ]\n"; }
    // Counts up before it answers, so 0 is never a real label; loop_t depends on that.
    unsigned label() { return ++labels_; }
    void defineLabel(unsigned n) { statement(":U " + std::to_string(n)); }
    void jump(unsigned n) { statement("$U " + std::to_string(n)); }

    // Declarations are told apart by where they are.
    static std::string where(CXCursor c)
    {
        // The canonical cursor stands for all redeclarations of one entity, so they share a key
        // made of file name and byte offset. Case statements and compound literals are keyed by
        // this function too.
        CXFile f;
        unsigned line, col, offset;
        clang_getSpellingLocation(clang_getCursorLocation(clang_getCanonicalCursor(c)), &f, &line, &col, &offset);
        return str(clang_getFileName(f)) + ":" + std::to_string(offset);
    }
    static bool externalLinkage(CXCursor c) { return clang_getCursorLinkage(c) == CXLinkage_External; }
    static std::string declKey(CXCursor c)
    {
        // What has external linkage is one object however often it is declared, inside a function
        // or out, so its name is the key. Anything else is keyed by its place, which keeps two
        // locals both called i apart.
        if (externalLinkage(c))
            return "g:" + str(clang_getCursorSpelling(c));
        return where(c);
    }

    // The -Q keywords and __interrupt of a declaration, from the
    // attributes that carry them.
    struct declAttrs_t {
        std::string letters;   // qualifier letters for the type
        std::string interrupt; // the arguments of __interrupt, or none
        bool isInterrupt = false;
    };
    // Reads annotations by their prefix: "cfe-q:" is followed by one qualifier letter,
    // "cfe-interrupt:" by the argument text. A letter given twice is kept once, and letters stay
    // in the order in which they first appear.
    static declAttrs_t declAttrs(CXCursor decl)
    {
        declAttrs_t a;
        for (CXCursor k : kids(decl)) {
            if (kindOf(k) != CXCursor_AnnotateAttr)
                continue;
            const std::string text = str(clang_getCursorSpelling(k));
            if (text.rfind("cfe-q:", 0) == 0 && a.letters.find(text[6]) == std::string::npos)
                a.letters += text.substr(6, 1);
            else if (text.rfind("cfe-interrupt:", 0) == 0) {
                a.isInterrupt = true;
                a.interrupt = text.substr(14);
            }
        }
        return a;
    }
    // The type field of a "[v": the type, its -Q letters first, then the
    // use of the __interrupt pragma.
    std::string declType(CXCursor decl, CXType t)
    {
        // Besides returning the field, this can append "[t" records to the output: the general one
        // once for the whole unit, and one with a fresh number for each interrupt declaration. A
        // caller must therefore have the field ready before it appends the "[v" record that refers
        // to it.
        const declAttrs_t a = declAttrs(decl);
        std::string text = "`" + a.letters + elementText(t);
        if (a.isInterrupt) {
            if (!interruptDeclared_) {
                out_ += "[t ~ __interrupt . k ]\n";
                interruptDeclared_ = true;
            }
            // Parentheses are tokens of their own, as commas are.
            std::string args;
            for (char ch : a.interrupt)
                if (ch == ',' || ch == '(' || ch == ')')
                    args += std::string(" ") + ch + " ";
                else if (ch != ' ')
                    args += ch;
            std::string spaced;
            for (size_t i = 0; i < args.size(); i++)
                if (args[i] != ' ' || (!spaced.empty() && spaced.back() != ' ' && i + 1 < args.size()))
                    spaced += args[i];
            const std::string id = "T" + std::to_string(++uses_);
            out_ += "[t " + id + " __interrupt " + spaced + " ]\n";
            text += " ~" + id;
        }
        return text;
    }

    // Types.
    static std::string quals(CXType t)
    {
        std::string q;
        if (clang_isConstQualifiedType(t))
            q += "C";
        if (clang_isVolatileQualifiedType(t))
            q += "V";
        return q;
    }
    // The type of an array's elements (every dimension), with the
    // qualifiers clang may keep on the array type itself.
    std::string elementText(CXType t)
    {
        bool isConst = false, isVolatile = false;
        // Looks at every dimension, both as written and in canonical form, since a const or
        // volatile can hang on an array type or on a typedef of one.
        for (CXType a = t; isArray(a); a = clang_getArrayElementType(canon(a))) {
            isConst = isConst || clang_isConstQualifiedType(a) || clang_isConstQualifiedType(canon(a));
            isVolatile = isVolatile || clang_isVolatileQualifiedType(a) || clang_isVolatileQualifiedType(canon(a));
        }
        const CXType e = innermost(t);
        std::string q;
        // Adds a letter only if the element's canonical type does not carry that qualifier
        // already, as type() would then write it a second time.
        if (isConst && !clang_isConstQualifiedType(canon(e)))
            q += "C";
        if (isVolatile && !clang_isVolatileQualifiedType(canon(e)))
            q += "V";
        const std::string inner = type(e);
        // Qualifier letters go in the order "C" then "V".
        if (q == "C" && inner[0] == 'V')
            return "CV" + inner.substr(1);
        return q + inner;
    }
    static CXType innermost(CXType t)
    {
        while (isArray(t))
            t = clang_getArrayElementType(canon(t));
        return t;
    }
    // Elements of an array type, every dimension multiplied; -1 for an
    // array of unknown size.
    long long elements(CXType t)
    {
        // Multiplies the dimensions from the outside in: int a[2][3] has 6 elements, int a[][3]
        // gives -1. Callers choose what an unknown size means to them, be it 0, 1 or a special
        // count, so the -1 must not reach a record.
        long long n = 1;
        while (isArray(t)) {
            const CXType c = canon(t);
            if (c.kind == CXType_VariableArray || c.kind == CXType_DependentSizedArray)
                refuse(at_, "a variable length array");
            if (c.kind == CXType_IncompleteArray)
                return -1;
            n *= clang_getArraySize(c);
            t = clang_getArrayElementType(c);
        }
        return n;
    }

    // Builds the type string from the canonical type, qualifiers in front of each level: const
    // unsigned int * gives "*Cui", and a pointer to a function returning int gives "*(i". An array
    // gives its element's type alone, because its count goes in a field of its own. A type without
    // a letter is refused at at_, so at_ must be current when this is called.
    std::string type(CXType t)
    {
        const CXType c = canon(t);
        switch (c.kind) {
        case CXType_Complex: refuse(at_, "_Complex");
        case CXType_Atomic: refuse(at_, "_Atomic");
        case CXType_VariableArray:
        case CXType_DependentSizedArray: refuse(at_, "a variable length array");
        case CXType_ConstantArray:
        case CXType_IncompleteArray: return type(clang_getArrayElementType(c));
        default: break;
        }
        std::string core;
        switch (c.kind) {
        case CXType_Void: core = "v"; break;
        case CXType_Char_S:
        case CXType_SChar: core = "c"; break;
        case CXType_Char_U:
        case CXType_UChar: core = "uc"; break;
        case CXType_Short: core = "s"; break;
        case CXType_UShort: core = "us"; break;
        case CXType_Int: core = "i"; break;
        case CXType_UInt: core = "ui"; break;
        case CXType_Long: core = "l"; break;
        case CXType_ULong: core = "ul"; break;
        // When the job has long long switched off, both signednesses use the letters of long.
        // convert() compares these letters and so sees no difference between the two types.
        case CXType_LongLong: core = job_.longLong ? "o" : "l"; break;
        case CXType_ULongLong: core = job_.longLong ? "uo" : "ul"; break;
        // The target's float, double and long double are all 32 bits wide.
        case CXType_Float: core = "f"; break;
        case CXType_Double:
        case CXType_LongDouble: core = "d"; break;
        case CXType_Bool: core = "a"; break;
        case CXType_Pointer: core = "*" + type(clang_getPointeeType(c)); break;
        case CXType_Record:
        case CXType_Enum: core = tag(c); break;
        case CXType_FunctionProto:
        case CXType_FunctionNoProto:
            // Only the result type is part of the string. Parameter types are added to the
            // declaration record separately, by parameterTypes.
            core = "(" + type(clang_getResultType(c));
            break;
        default: {
            // The 24-bit types are recognised by their spelling, which is what cfe_spellShortLong
            // makes of "short long". Qualifiers are taken off first so that const does not spoil
            // the comparison.
            const std::string s = str(clang_getTypeSpelling(clang_getUnqualifiedType(c)));
            if (s == "_BitInt(24)" || s == "signed _BitInt(24)")
                core = "m";
            else if (s == "unsigned _BitInt(24)")
                core = "um";
            else
                refuse(at_, "the type " + s);
        }
        }
        return quals(c) + core;
    }

    // A structure, union or enumeration: its tag, and its record the first
    // time it is complete.
    std::string tag(CXType t)
    {
        // The name is given at the first mention, even if the type is still incomplete, so that
        // pointers to it can be written. For struct node { struct node *next; } the member's type
        // leads back here while S1 is open; that inner call just returns "S1" and the outer one
        // goes on to write the record.
        CXCursor decl = clang_getTypeDeclaration(t);
        const std::string key = where(decl);
        auto it = tagNames_.find(key);
        if (it == tagNames_.end())
            it = tagNames_.emplace(key, "S" + std::to_string(++tags_)).first;
        const std::string name = it->second;
        CXCursor def = clang_getCursorDefinition(decl);
        if (!clang_Cursor_isNull(def) && !tagsWritten_.count(key) && !tagsOpen_.count(key)) {
            tagsOpen_.insert(key);
            writeTag(def, name);
            tagsOpen_.erase(key);
            tagsWritten_.insert(key);
        }
        return name;
    }

    // Writes the layout record and, after it, the record of source names in the same order. struct
    // p { short x; int b[4]; } gives "[s S1 `s 1 `i 4 ]" and "[n S1 p x b ]"; an unsigned
    // bit-field three bits wide adds " :3 `ui 1". Both are built aside and appended at the end,
    // because a member's type may write the record of another tag on the way.
    void writeTag(CXCursor def, const std::string &name)
    {
        const CXCursor saved = at_;
        at_ = def;
        std::string src = str(clang_getCursorSpelling(def));
        // For a type without a tag libclang can hand back a description in place of a name. Such
        // text has blanks in it, which no identifier has, so it is replaced by ".".
        if (clang_Cursor_isAnonymous(def) || src.empty() || src.find(' ') != std::string::npos)
            src = ".";
        std::string rec, names = "[n " + name + " " + src;
        if (kindOf(def) == CXCursor_EnumDecl) {
            // Enumerators are listed by value and closed with "..": enum { A = 1, B = 5 } gives
            // "[c S1 1 5 .. ]" with the names "[n S1 . A B ]".
            rec = "[c " + name;
            for (CXCursor k : kids(def))
                if (kindOf(k) == CXCursor_EnumConstantDecl) {
                    rec += " " + std::to_string(clang_getEnumConstantDeclValue(k));
                    names += " " + str(clang_getCursorSpelling(k));
                }
            rec += " .. ]";
        } else {
            rec = kindOf(def) == CXCursor_UnionDecl ? "[u " + name : "[s " + name;
            for (CXCursor k : kids(def)) {
                // Nested type declarations are children too but take no position. member() and
                // fieldsOf count fields in the same way, and their indices are only right as long
                // as all three skip the same things.
                if (kindOf(k) != CXCursor_FieldDecl)
                    continue;
                at_ = k;
                if (clang_Cursor_isBitField(k))
                    rec += " :" + std::to_string(clang_getFieldDeclBitWidth(k));
                const CXType ft = typeOf(k);
                const long long n = elements(ft);
                // A last member of unknown size is given the count 0.
                rec += " `" + elementText(ft) + " " + std::to_string(n < 0 ? 0 : n);
                // An unnamed bit-field only pads; the reader wants a name.
                const std::string member = str(clang_getCursorSpelling(k));
                names += " " + (member.empty() ? std::string(".") : member);
            }
            rec += " ]";
        }
        out_ += rec + "\n" + names + " ]\n";
        at_ = saved;
    }

    std::string typeText(CXType t) { return "`" + type(t); }

    // Constants and conversions.
    std::string constant(long long v, CXType t)
    {
        const std::string ts = type(clang_getUnqualifiedType(canon(t)));
        const std::string n = std::to_string(v);
        if (ts == "i")
            return n;
        return "-> " + n + " `" + ts;
    }
    // A floating constant: "." and its value, of type double.
    std::string floating(CXCursor c, CXType t)
    {
        CXEvalResult r = clang_Cursor_Evaluate(c);
        const bool ok = r && clang_EvalResult_getKind(r) == CXEval_Float;
        const double v = ok ? clang_EvalResult_getAsDouble(r) : 0;
        if (r)
            clang_EvalResult_dispose(r);
        // Infinities and values that are not numbers have no decimal form to write, so they are
        // refused together with constants that did not fold.
        if (!ok || !std::isfinite(v))
            refuse(c, "this floating constant");
        char text[40];
        // Nine significant digits tell any two 32-bit floating values apart. 1.5 is written
        // ".1.5", and 1.5f is "-> .1.5 `f".
        snprintf(text, sizeof text, ".%.9g", v);
        const std::string ts = unqualType(t);
        return ts == "d" ? text : "-> " + std::string(text) + " `" + ts;
    }
    std::string zero(CXType t)
    {
        if (isPointer(t))
            return "-> 0 " + typeText(clang_getUnqualifiedType(canon(t)));
        return constant(0, t);
    }
    std::string unqualType(CXType t) { return type(clang_getUnqualifiedType(canon(t))); }
    // Compares the p1 letters, not clang's types. Conversions that change nothing for the target,
    // such as dropping const or going from double to long double, thus vanish, and the expression
    // comes back as it was.
    std::string convert(const std::string &e, CXType from, CXType to)
    {
        const std::string ts = unqualType(to);
        if (unqualType(from) == ts)
            return e;
        return "-> " + e + " `" + ts;
    }

    // The size of a type as an expression of type wanted ("i" or "ui"):
    // cgzep18 folds "#" itself, as it alone knows the sizes of pointers.
    std::string sizeOf(CXType t, const char *wanted)
    {
        // An array is its element count times the size of its innermost element: int[3] in type
        // "ui" gives "* -> 3 `ui -> # `i `ui". An array of unknown size counts as 0 elements.
        if (isArray(t)) {
            const long long n = elements(t);
            return "* -> " + std::to_string(n < 0 ? 0 : n) + " `" + wanted + " " + sizeOf(innermost(t), wanted);
        }
        return "-> # " + typeText(clang_getUnqualifiedType(canon(t))) + " `" + wanted;
    }
    static bool byteSized(CXType t)
    {
        const CXTypeKind k = canon(t).kind;
        return k == CXType_Char_S || k == CXType_SChar || k == CXType_UChar || k == CXType_Char_U;
    }
    // The size of elements of type elem that the pointer expression at
    // points to. A pointer element is sized from that expression: the
    // pointer graph may have shrunk it below the size of its bare type.
    std::string elementSize(CXType elem, const std::string &at, const char *wanted)
    {
        if (!at.empty() && isPointer(innermost(elem)))
            return "-> # *U " + at + " `" + wanted;
        return sizeOf(elem, wanted);
    }
    // An index scaled to bytes of elem (elements at the pointer at).
    std::string scaled(const std::string &index, CXType elem, const std::string &at = "")
    {
        // Steps over single bytes need no multiplication. For int *p the index i becomes "* _i ->
        // # `i `i".
        if (byteSized(elem))
            return index;
        return "* " + index + " " + elementSize(elem, at, "i");
    }
    std::string asInt(CXCursor e)
    {
        const std::string ts = unqualType(typeOf(e));
        const std::string v = expr(e);
        return ts == "i" ? v : "-> " + v + " `i";
    }
    // Adds or subtracts an index counted in elements. p + i on an int pointer gives "+ _p * _i ->
    // # `i `i"; an index that folds to 0 gives back the pointer itself, so a[0] has no addition.
    // pointerType has to be the pointer's own type, since the size of the step is taken from what
    // it points to.
    std::string pointerPlus(const std::string &p, CXType pointerType, CXCursor index, bool minus)
    {
        const CXType elem = clang_getPointeeType(canon(pointerType));
        long long v;
        bool u;
        if (evaluate(index, v, u) && v == 0 && !clang_Cursor_hasAttrs(index))
            return p;
        return std::string(minus ? "- " : "+ ") + p + " " + scaled(asInt(index), elem, p);
    }

    // The address of an array's first element, for an expression of
    // array type.
    std::string arrayAddress(CXCursor c)
    {
        // An element or a dereference has its address at hand already, so that is returned instead
        // of taking the address of a load. For int m[2][3] the row m[1] gives "+ &U _m * 1 * -> 3
        // `i -> # `i `i".
        c = strip(c);
        switch (kindOf(c)) {
        case CXCursor_StringLiteral: return stringLabel(c);
        case CXCursor_ArraySubscriptExpr: return subscriptAddress(c);
        case CXCursor_UnaryOperator:
            if (clang_getCursorUnaryOperatorKind(c) == CXUnaryOperator_Deref)
                return expr(kids(c)[0]);
            break;
        case CXCursor_CompoundLiteralExpr: return compoundLiteral(c, true);
        default: break;
        }
        return "&U " + expr(c);
    }
    // C allows 2[a] as well as a[2]; whichever operand has pointer type is taken as the base.
    std::string subscriptAddress(CXCursor c)
    {
        std::vector<CXCursor> k = kids(c);
        CXCursor base = k[0], index = k[1];
        if (!isPointer(typeOf(base)))
            std::swap(base, index);
        return pointerPlus(expr(base), typeOf(base), index, false);
    }

    // String literals: a record, then its label.
    std::string stringLabel(CXCursor c)
    {
        // The "[a" record goes to the output at once, while the statement using the label is still
        // being put together, so it always lands ahead of that statement. Each visit to a literal
        // makes a new record with a new number.
        const std::vector<std::string> t = tokensOf(tu_, c);
        for (const std::string &s : t)
            if (!s.empty() && s[0] != '"')
                refuse(c, "a wide literal");
        const std::vector<unsigned char> bytes = literalBytes(c);
        const unsigned n = ++strings_;
        std::string rec = "[a " + std::to_string(n);
        // Bytes are written as signed numbers: 0xFF appears as -1.
        for (unsigned char b : bytes)
            rec += " " + std::to_string(static_cast<int>(static_cast<signed char>(b)));
        out_ += rec + " ]\n";
        return ":s " + std::to_string(n);
    }
    // The bytes of a literal, from its tokens (adjacent ones joined), to
    // the length of its type.
    std::vector<unsigned char> literalBytes(CXCursor c)
    {
        std::vector<unsigned char> bytes;
        for (const std::string &t : tokensOf(tu_, c)) {
            if (t.size() < 2 || t[0] != '"')
                continue;
            const std::vector<unsigned char> more = escapedBytes(t);
            bytes.insert(bytes.end(), more.begin(), more.end());
        }
        const long long n = elements(typeOf(c));
        // The type's length decides: "ab" of type char[3] gives 97 98 0. This adds the terminating
        // zero, fills up a longer array and cuts the terminator when the array has no room for it.
        bytes.resize(n < 0 ? bytes.size() + 1 : static_cast<size_t>(n), 0);
        return bytes;
    }
    // The bytes one string literal token stands for.
    static std::vector<unsigned char> escapedBytes(const std::string &t)
    {
        std::vector<unsigned char> bytes;
        {
            // Skips the quotes at both ends. The token "\x41\101\n" gives 65 65 10. A backslash
            // before a character with no meaning of its own, such as a quote or another backslash,
            // stands for that character.
            for (size_t i = 1; i + 1 < t.size(); i++) {
                if (t[i] != '\\') {
                    bytes.push_back(static_cast<unsigned char>(t[i]));
                    continue;
                }
                const char e = t[++i];
                static const char *const plain = "abfnrtv";
                static const char codes[] = {7, 8, 12, 10, 13, 9, 11};
                // strchr also finds the zero that ends its string, hence the extra test on e.
                if (const char *p = strchr(plain, e); p && e) {
                    bytes.push_back(static_cast<unsigned char>(codes[p - plain]));
                } else if (e == 'x') {
                    unsigned v = 0;
                    // Takes as many hex digits as follow and keeps the low eight bits. Octal
                    // escapes, below, stop after three digits.
                    while (i + 2 < t.size() && isxdigit(static_cast<unsigned char>(t[i + 1])))
                        v = v * 16 + static_cast<unsigned>(isdigit(static_cast<unsigned char>(t[i + 1]))
                                                               ? t[i + 1] - '0'
                                                               : (tolower(t[i + 1]) - 'a' + 10)),
                        i++;
                    bytes.push_back(static_cast<unsigned char>(v));
                } else if (e >= '0' && e <= '7') {
                    unsigned v = static_cast<unsigned>(e - '0');
                    for (int k = 0; k < 2 && i + 2 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '7'; k++)
                        v = v * 8 + static_cast<unsigned>(t[++i] - '0');
                    bytes.push_back(static_cast<unsigned char>(v));
                } else {
                    bytes.push_back(static_cast<unsigned char>(e));
                }
            }
        }
        return bytes;
    }

    // Names.
    std::string uniqueLocal(const std::string &name)
    {
        // A function's automatic objects are all declared at its top, so nested scopes share one
        // set of names. The first i is "_i", one that shadows it "_i_1", the next "_i_2".
        // File-scope names already declared are avoided too.
        std::string n = "_" + name;
        for (int i = 1; localNames_.count(n) || declared_.count(n); i++)
            n = "_" + name + "_" + std::to_string(i);
        localNames_.insert(n);
        return n;
    }
    std::string nameOf(CXCursor decl)
    {
        auto it = names_.find(declKey(decl));
        if (it != names_.end())
            return it->second;
        // A function or object declared only where it is used.
        declareGlobal(decl);
        it = names_.find(declKey(decl));
        return it != names_.end() ? it->second : "_" + str(clang_getCursorSpelling(decl));
    }
    void declareGlobal(CXCursor decl)
    {
        if (kindOf(decl) == CXCursor_FunctionDecl)
            functionDeclaration(decl);
        else if (kindOf(decl) == CXCursor_VarDecl)
            globalVar(decl, false);
    }

    // "v" after the storage letter marks a function of variable arguments.
    static std::string variadic(CXType ft)
    {
        const CXType c = canon(ft);
        return c.kind == CXType_FunctionProto && clang_isFunctionTypeVariadic(c) ? "v" : "";
    }
    std::string parameterTypes(CXType ft)
    {
        std::string s;
        // A function without a prototype adds nothing here.
        const int n = clang_getNumArgTypes(canon(ft));
        for (int i = 0; i < n; i++)
            s += "`" + type(clang_getArgType(canon(ft), static_cast<unsigned>(i)));
        return s;
    }
    // Enters the name on each call but writes the record once. int f(int *, long); gives "[v _f
    // `(i 0 e`*i`l ]"; the 0 marks a mere declaration, where function() writes 1.
    void functionDeclaration(CXCursor c)
    {
        at_ = c;
        const std::string name = "_" + str(clang_getCursorSpelling(c));
        names_[declKey(c)] = name;
        if (declared_.count(name))
            return;
        declared_.insert(name);
        const bool isStatic = clang_Cursor_getStorageClass(c) == CX_SC_Static;
        record(c, "[v " + name + " " + declType(c, typeOf(c)) + " 0 " + (isStatic ? "s" : "e") + variadic(typeOf(c)) +
                      parameterTypes(typeOf(c)) + " ]");
    }

    // A file-scope object, or a static or extern one inside a function.
    void globalVar(CXCursor c, bool definition)
    {
        at_ = c;
        // Checked before a name is entered or anything is written.
        if (clang_getCursorTLSKind(c) != CXTLS_None)
            refuse(c, "_Thread_local");
        const bool isStatic = !externalLinkage(c);
        const std::string key = declKey(c);
        std::string name;
        auto it = names_.find(key);
        if (it != names_.end())
            name = it->second;
        else
            name = isStatic ? "F" + std::to_string(++statics_) : "_" + str(clang_getCursorSpelling(c));
        // Entered before the initial value is built, so that an initializer which mentions the
        // object itself finds its name and does not declare it anew.
        names_[key] = name;
        const CXType t = typeOf(c);
        const CXCursor init = clang_Cursor_getVarDeclInitializer(c);
        const bool hasInit = !clang_Cursor_isNull(init);
        definition = definition || hasInit;
        // A definition can come twice in C: int x; writes "[v _x `i 1 e ]", and a later int x = 5;
        // adds just "[i _x 5 ]".
        if (definition && definedVars_.count(name)) {
            if (hasInit)
                record(c, "[i " + name + " " + initialValue(t, init) + " ]");
            return;
        }
        if (!definition && declared_.count(name))
            return;
        declared_.insert(name);
        const long long n = elements(t);
        // A declaration counts 0. A defined array whose size is unknown gets the special count and
        // leaves its length to the initial value.
        std::string count = !definition ? "0" : n < 0 ? "-> 0 `ux" : std::to_string(n);
        const std::string ts = declType(c, t);
        // Built before the declaration is appended, because the value may put out records of its
        // own, for strings or for functions it names. Those then stand before the object's record.
        const std::string value = hasInit ? initialValue(t, init) : "";
        std::string rec = "[v " + name + " " + ts + " " + count + " " + (isStatic ? "s" : "e");
        if (isStatic)
            rec += " _" + str(clang_getCursorSpelling(c));
        record(c, rec + " ]");
        if (definition)
            definedVars_.insert(name);
        if (hasInit)
            out_ += "[i " + name + " " + value + " ]\n";
    }

    // An unnamed bit-field takes no initial value.
    static bool unnamedField(CXCursor f) { return clang_Cursor_isBitField(f) && str(clang_getCursorSpelling(f)).empty(); }

    // Initial values. An initializer list is first laid out on the object
    // as C places its values (braces elided, designators followed), then
    // written as groups or as assignments.
    struct init_t {
        // One node of the value tree. A scalar or a string fills value, an aggregate fills parts.
        // The parts are sparse: an index that is not there had no value given and is zero, or is
        // left out of the group.
        CXCursor value = clang_getNullCursor(); // a scalar's value, or a char array's string
        std::map<long long, init_t> parts;      // elements, or members by index
        long long member = -1;                  // the union member given
        bool given() const { return !clang_Cursor_isNull(value) || !parts.empty(); }
    };
    static bool isList(CXCursor c) { return kindOf(strip(c)) == CXCursor_InitListExpr; }
    // The fields in order of declaration, which is the numbering of writeTag. init_t, frame_t and
    // the member indices in the output all use it.
    static std::vector<CXCursor> fieldsOf(CXType t)
    {
        std::vector<CXCursor> f;
        for (CXCursor k : kids(clang_getCursorDefinition(clang_getTypeDeclaration(canon(t)))))
            if (kindOf(k) == CXCursor_FieldDecl)
                f.push_back(k);
        return f;
    }
    static bool isUnion(CXType t)
    {
        return kindOf(clang_getCursorDefinition(clang_getTypeDeclaration(canon(t)))) == CXCursor_UnionDecl;
    }
    CXType partType(CXType t, long long i)
    {
        if (isArray(t))
            return clang_getArrayElementType(canon(t));
        return typeOf(fieldsOf(t).at(static_cast<size_t>(i)));
    }
    // The parts an aggregate takes one after another; -1 for no limit.
    long long partCount(CXType t)
    {
        if (isArray(t))
            return canon(t).kind == CXType_IncompleteArray ? -1 : clang_getArraySize(canon(t));
        return static_cast<long long>(fieldsOf(t).size());
    }
    // The next part that takes a value in order, from i on.
    long long nextPart(CXType t, long long i)
    {
        // Unnamed bit-fields are stepped over, so values written without a designator do not land
        // on padding. The result can be one past the last field.
        if (isArray(t))
            return i;
        const std::vector<CXCursor> f = fieldsOf(t);
        while (i < static_cast<long long>(f.size()) && unnamedField(f[static_cast<size_t>(i)]))
            i++;
        return i;
    }
    // One step on the way from a brace list's own object down to the part that is next. A path
    // starts with that object, and index is the part chosen at this level.
    struct frame_t {
        CXType type;
        long long index;
    };
    // Walks the path from root and creates the nodes that are missing. The reference stays good
    // while other parts are added, as map nodes do not move.
    init_t &nodeAt(init_t &root, const std::vector<frame_t> &path)
    {
        init_t *n = &root;
        for (const frame_t &f : path) {
            if (!isArray(f.type) && isUnion(f.type)) {
                // Another member of a union takes the place of the one before.
                if (n->member != f.index)
                    n->parts.clear();
                n->member = f.index;
            }
            n = &n->parts[f.index];
        }
        return *n;
    }
    // After a value: the part that follows, leaving the aggregates that
    // are full.
    void advance(std::vector<frame_t> &path)
    {
        // Steps on within the innermost aggregate and, when that is full, leaves it and steps on
        // in the one around it. With int a[2][2] = {1, 2, 3}, the value 2 fills a[0], so the path
        // drops back to a with index 1, and 3 goes to a[1][0]. A union is full after one value.
        // The outermost level is never left; layOut tests its index before placing the next value.
        for (;;) {
            frame_t &f = path.back();
            const bool unionDone = !isArray(f.type) && isUnion(f.type);
            f.index = unionDone ? partCount(f.type) : nextPart(f.type, f.index + 1);
            const long long n = partCount(f.type);
            if (path.size() == 1 || n < 0 || f.index < n)
                return;
            path.pop_back();
        }
    }
    // The values of one brace list laid on an object of type t.
    void layOut(init_t &node, CXType t, CXCursor list)
    {
        // Clears what was there, so a braced list for a part that already had values replaces them
        // entirely.
        node.value = clang_getNullCursor();
        node.parts.clear();
        std::vector<frame_t> path = {{t, nextPart(t, 0)}};
        for (CXCursor item : kids(strip(list))) {
            const CXCursor saved = at_;
            at_ = item;
            CXCursor v = item;
            // A designated item shows up as an unexposed expression of type void whose children
            // are the designators followed by the value.
            if (kindOf(item) == CXCursor_UnexposedExpr && canon(typeOf(item)).kind == CXType_Void) {
                // A designator chain, then the value.
                std::vector<CXCursor> d = kids(item);
                if (d.size() < 2)
                    refuse(item, "this designated initializer");
                v = d.back();
                d.pop_back();
                // The path is built afresh from the object this list belongs to. It stays in force
                // for the items after it, so { [2] = 5, 6 } puts 6 in element 3.
                path = {};
                CXType cur = t;
                for (CXCursor des : d) {
                    long long i = -1;
                    if (kindOf(des) == CXCursor_MemberRef && isRecord(cur)) {
                        const std::vector<CXCursor> f = fieldsOf(cur);
                        const CXCursor field = clang_getCursorReferenced(des);
                        for (size_t k = 0; k < f.size(); k++)
                            if (clang_equalCursors(f[k], field))
                                i = static_cast<long long>(k);
                    } else if (isArray(cur)) {
                        long long value;
                        bool u;
                        if (evaluate(des, value, u))
                            i = value;
                    }
                    // i is still -1 if the field was not found at this level or the index did not
                    // fold; a negative index ends here as well.
                    if (i < 0)
                        refuse(des, "this designated initializer");
                    path.push_back({cur, i});
                    cur = partType(cur, i);
                }
            }
            const long long n = partCount(path.front().type);
            if (path.size() == 1 && n >= 0 && path[0].index >= n)
                refuse(item, "an initializer of this form");
            place(node, path, v);
            at_ = saved;
        }
    }
    void place(init_t &root, std::vector<frame_t> &path, CXCursor v)
    {
        // Goes down until the part can take the value as it stands: a list, a string for an array,
        // or a scalar. Each turn that meets an aggregate adds one level, which is how left-out
        // braces are filled in. A whole structure given as an expression inside a list is refused.
        for (;;) {
            const frame_t f = path.back();
            const CXType s = partType(f.type, f.index);
            const CXCursor sv = strip(v);
            if (isList(sv)) {
                init_t &n = nodeAt(root, path);
                if (isAggregate(s)) {
                    layOut(n, s, sv);
                } else {
                    std::vector<CXCursor> k = kids(sv);
                    n.parts.clear();
                    // Braces around a scalar hold its value as the first child; empty braces leave
                    // it null, which is written as zero.
                    n.value = k.empty() ? clang_getNullCursor() : k[0];
                }
                break;
            }
            if (isAggregate(s)) {
                if (isArray(s) && kindOf(sv) == CXCursor_StringLiteral) {
                    nodeAt(root, path).value = sv;
                    break;
                }
                if (isRecord(s) && isRecord(typeOf(sv)))
                    refuse(sv, "an aggregate initialized from an expression");
                // Braces left out: the value starts the aggregate inside.
                path.push_back({s, nextPart(s, 0)});
                continue;
            }
            init_t &n = nodeAt(root, path);
            n.parts.clear();
            n.value = v;
            break;
        }
        advance(path);
    }
    // The whole initial value of an object of type t.
    init_t layOutAll(CXType t, CXCursor init)
    {
        // Sorts out the forms the outermost initializer can take; the values inside braces are
        // left to layOut. A scalar may be in braces as well, and then its first value is used.
        init_t root;
        if (isAggregate(t) && isList(init))
            layOut(root, t, init);
        else if (isAggregate(t) && isArray(t) && kindOf(strip(init)) == CXCursor_StringLiteral)
            root.value = strip(init);
        else if (isAggregate(t))
            refuse(strip(init), "an aggregate initialized from an expression");
        else if (isList(init)) {
            std::vector<CXCursor> k = kids(strip(init));
            if (!k.empty())
                root.value = k[0];
        } else {
            root.value = init;
        }
        return root;
    }
    std::string scalarValue(CXType t, const init_t *n)
    {
        // A part without a node and one without a value both become a zero of the part's type.
        if (!n || clang_Cursor_isNull(n->value))
            return zero(t);
        return convert(expr(n->value), typeOf(n->value), t);
    }
    static const init_t *partOf(const init_t *n, long long i)
    {
        if (!n)
            return nullptr;
        auto it = n->parts.find(i);
        return it == n->parts.end() ? nullptr : &it->second;
    }
    // Elements of an array: its size, or for one of unknown size as many
    // as its value gives.
    long long arrayLength(CXType t, const init_t *n)
    {
        const long long size = partCount(t);
        if (size >= 0)
            return size;
        if (n && !clang_Cursor_isNull(n->value))
            return static_cast<long long>(literalBytes(n->value).size());
        // The map is sorted, so its last key is the highest index given: int a[] = { [4] = 1 } has
        // 5 elements.
        return n && !n->parts.empty() ? n->parts.rbegin()->first + 1 : 0;
    }

    // The static form of a value. A scalar stands alone, an aggregate in a group: int a[3] = {1,
    // 2} gives ":U .. 1 2 0 ..".
    std::string initialValue(CXType t, CXCursor init)
    {
        const init_t root = layOutAll(t, init);
        if (!isAggregate(t))
            return scalarValue(t, &root);
        return ":U .. " + content(t, &root) + "..";
    }
    // The content of an aggregate's group.
    std::string content(CXType t, const init_t *n)
    {
        if (isArray(t) && n && !clang_Cursor_isNull(n->value))
            return stringContent(t, n->value);
        std::string r;
        // Arrays list all their elements, zeros included, as they are told apart by position
        // alone. Arrays inside arrays run on in the same group, while a structure as element opens
        // a group of its own.
        if (isArray(t)) {
            const CXType e = clang_getArrayElementType(canon(t));
            const long long len = arrayLength(t, n);
            for (long long i = 0; i < len; i++) {
                const init_t *p = partOf(n, i);
                if (!isAggregate(e))
                    r += scalarValue(e, p) + " ";
                else if (isArray(e))
                    r += content(e, p);
                else
                    r += ":U .. " + content(e, p) + ".. ";
            }
            return r;
        }
        const std::vector<CXCursor> f = fieldsOf(t);
        // Members carry their index, so the ones without a value can be left out. For two ints x
        // and y, { .y = 3 } gives ":U .. :U 1 3 .. ..".
        for (size_t i = 0; n && i < f.size(); i++) {
            const init_t *p = partOf(n, static_cast<long long>(i));
            if (!p || !p->given())
                continue;
            const CXType mt = typeOf(f[i]);
            r += ":U " + std::to_string(i) + " " + (isAggregate(mt) ? content(mt, p) : scalarValue(mt, p) + " ") + ".. ";
        }
        return r;
    }
    std::string stringContent(CXType t, CXCursor lit)
    {
        std::vector<unsigned char> b = literalBytes(lit);
        long long n = elements(t);
        if (n < 0)
            n = static_cast<long long>(b.size());
        const CXType e = innermost(t);
        std::string r;
        // Runs to the length of the array: a shorter literal is filled up with zeros, a longer one
        // is cut.
        for (long long i = 0; i < n; i++)
            r += constant(i < static_cast<long long>(b.size()) ? static_cast<signed char>(b[i]) : 0, e) + " ";
        return r;
    }

    // The assignments that give an automatic object its initial value:
    // every part of an aggregate, zero where C gives no value.
    std::vector<std::string> initialAssignments(const std::string &lvalue, CXType t, CXCursor init)
    {
        // A structure from a structure: one assignment.
        if (isRecord(t) && !isList(init) && isRecord(typeOf(strip(init))))
            return {"= " + lvalue + " " + expr(init)};
        const init_t root = layOutAll(t, init);
        std::vector<std::string> out;
        assignPart(out, lvalue, t, &root);
        return out;
    }
    void assignInitial(CXCursor at, const std::string &lvalue, CXType t, CXCursor init)
    {
        for (const std::string &a : initialAssignments(lvalue, t, init))
            statement(at, a);
    }
    // The lvalue of element i of an array lvalue (every dimension flat).
    std::string elementAt(const std::string &array, CXType t, long long i)
    {
        const std::string base = "&U " + array;
        const CXType e = innermost(t);
        if (i == 0)
            return "*U " + base;
        return "*U + " + base + " " + scaled(std::to_string(i), e, base);
    }
    // Goes down to the scalars and adds one assignment for each, with the lvalue text growing on
    // the way: member 1 of _s is ". _s 1". Parts without a value still get a zero, since the
    // storage of an automatic object starts out undefined.
    void assignPart(std::vector<std::string> &out, const std::string &lvalue, CXType t, const init_t *n)
    {
        if (!isAggregate(t)) {
            out.push_back("= " + lvalue + " " + scalarValue(t, n));
            return;
        }
        if (isArray(t) && n && !clang_Cursor_isNull(n->value)) {
            const std::vector<unsigned char> b = literalBytes(n->value);
            const long long len = elements(t) < 0 ? static_cast<long long>(b.size()) : elements(t);
            for (long long i = 0; i < len; i++)
                out.push_back("= " + elementAt(lvalue, t, i) + " " +
                              constant(i < static_cast<long long>(b.size()) ? static_cast<signed char>(b[i]) : 0,
                                       innermost(t)));
            return;
        }
        if (isArray(t)) {
            const CXType e = clang_getArrayElementType(canon(t));
            const long long len = arrayLength(t, n);
            // A step from one element to the next is counted in innermost elements. In int a[2][3]
            // row 1 begins at element 3, so its address is "+ &U _a * 3 -> # `i `i".
            const long long per = elements(e);
            for (long long i = 0; i < len; i++) {
                std::string addr = "&U " + lvalue;
                if (i)
                    addr = "+ " + addr + " " + scaled(std::to_string(i * per), innermost(e), addr);
                // Elements below an array are reached through its address.
                assignPart(out, "*U " + addr, e, partOf(n, i));
            }
            return;
        }
        const std::vector<CXCursor> f = fieldsOf(t);
        const bool one = isUnion(t);
        // The members of a union share their storage, so exactly one is assigned: the one given a
        // value, else the first.
        const long long chosen = n && n->member >= 0 ? n->member : 0;
        for (size_t i = 0; i < f.size(); i++) {
            if (unnamedField(f[i]) || (one && static_cast<long long>(i) != chosen))
                continue;
            assignPart(out, ". " + lvalue + " " + std::to_string(i), typeOf(f[i]), partOf(n, static_cast<long long>(i)));
        }
    }

    // Expressions.
    CXCursor at_ = clang_getNullCursor();

    // The way into an expression. It sets at_ for the time of the call and puts the outer cursor
    // back after it, so that a later refusal in the enclosing construct is reported at the right
    // place.
    std::string expr(CXCursor c)
    {
        const CXCursor saved = at_;
        at_ = c;
        std::string r = exprOf(c);
        at_ = saved;
        return r;
    }

    // Returns the expression in prefix form: a + b is "+ _a _b". Building it can append records to
    // the output, for strings, tags or functions first met here, so the text must be complete
    // before the caller appends the record holding it.
    std::string exprOf(CXCursor c)
    {
        const CXType t = typeOf(c);
        std::vector<CXCursor> k = kids(c);
        switch (kindOf(c)) {
        case CXCursor_ParenExpr: return expr(k[0]);
        case CXCursor_IntegerLiteral:
        case CXCursor_CharacterLiteral: {
            const std::vector<std::string> toks = tokensOf(tu_, c);
            if (!toks.empty() && (toks[0][0] == 'L' || toks[0][0] == 'u' || toks[0][0] == 'U'))
                refuse(c, "a wide literal");
            long long v;
            bool u;
            if (!evaluate(c, v, u))
                refuse(c, "this constant");
            return constant(v, t);
        }
        case CXCursor_FloatingLiteral: return floating(c, t);
        case CXCursor_StringLiteral: return stringLabel(c);
        case CXCursor_DeclRefExpr: {
            CXCursor d = clang_getCursorReferenced(c);
            if (kindOf(d) == CXCursor_EnumConstantDecl)
                return constant(clang_getEnumConstantDeclValue(d), t);
            return nameOf(d);
        }
        case CXCursor_MemberRefExpr: return member(c, k);
        case CXCursor_ArraySubscriptExpr: return "*U " + subscriptAddress(c);
        case CXCursor_UnaryOperator: return unary(c, k[0]);
        case CXCursor_BinaryOperator: return binary(c, k[0], k[1]);
        case CXCursor_CompoundAssignOperator: return compound(c, k[0], k[1]);
        case CXCursor_ConditionalOperator:
            if (k.size() != 3)
                refuse(c, "the two-operand conditional");
            return "? " + condition(k[0]) + " : " + expr(k[1]) + " " + expr(k[2]);
        case CXCursor_CallExpr: return call(k);
        case CXCursor_CStyleCastExpr: {
            // A named type in the cast is a child as well and comes first, so the operand is the
            // last one.
            const CXCursor e = k.back();
            if (canon(t).kind == CXType_Void)
                return expr(e);
            return convert(expr(e), typeOf(e), t);
        }
        case CXCursor_UnaryExpr: return unaryExpr(c, k);
        case CXCursor_UnexposedExpr: return implicit(c, k);
        case CXCursor_CompoundLiteralExpr: return compoundLiteral(c, false);
        case CXCursor_StmtExpr: refuse(c, "a statement expression");
        case CXCursor_AddrLabelExpr: refuse(c, "a label address");
        case CXCursor_InitListExpr: refuse(c, "an initializer list here");
        default: refuse(c, "the expression " + str(clang_getCursorKindSpelling(kindOf(c))));
        }
    }

    // A compound literal: an object of its own, automatic in a function
    // body (given its value where the literal stands) and static elsewhere;
    // its value, or its address when address is set.
    std::map<std::string, std::string> literals_; // compound literal to its object
    // True just while a function's statements are written. Initial values of statics are built
    // before that, so a compound literal in one of them becomes a static object.
    bool inBody_ = false;
    // Registers the object under the literal's position and returns its declaration for autos_.
    // compoundLiteral finds the name again by that position.
    std::string literalObject(CXCursor c)
    {
        const CXType t = typeOf(c);
        const std::string name = uniqueLocal("cl");
        const long long n = elements(t);
        literals_[where(c)] = name;
        return "[v " + name + " `" + elementText(t) + " " + std::to_string(n < 0 ? 1 : n) + " a ]";
    }
    std::string compoundLiteral(CXCursor c, bool address)
    {
        const CXType t = typeOf(c);
        CXCursor init = clang_getNullCursor();
        for (CXCursor k : kids(c))
            if (clang_isExpression(kindOf(k)))
                init = k;
        if (clang_Cursor_isNull(init))
            refuse(c, "a compound literal");
        std::string object;
        auto it = literals_.find(where(c));
        if (inBody_ && it != literals_.end()) {
            object = it->second;
            const std::vector<std::string> assigns = initialAssignments(object, t, init);
            std::string chain;
            // The assignments are chained with commas ahead of the object, so the literal gets its
            // value each time it is reached: (int){5} is "; = _cl 5 _cl", and its address is "; =
            // _cl 5 &U _cl".
            for (const std::string &a : assigns)
                chain += "; " + a + " ";
            return chain + (address ? "&U " + object : object);
        }
        object = "F" + std::to_string(++statics_);
        declared_.insert(object);
        const long long n = elements(t);
        const std::string value = initialValue(t, init);
        out_ += "[v " + object + " `" + elementText(t) + " " + (n < 0 ? "-> 0 `ux" : std::to_string(n)) + " s ]\n";
        out_ += "[i " + object + " " + value + " ]\n";
        return address ? "&U " + object : object;
    }

    std::string implicit(CXCursor c, const std::vector<CXCursor> &k)
    {
        const CXType t = typeOf(c);
        if (k.empty())
            return zero(t); // a value left out of an initializer
        if (k.size() != 1 || canon(t).kind == CXType_Void)
            refuse(c, "a designated initializer");
        // va_arg is an unexposed expression with one child too, so it has to be told apart before
        // that child is taken for the operand of a conversion.
        if (isVaArg(c, k))
            return vaArg(c, k[0]);
        const CXCursor e = k[0];
        const CXType from = typeOf(e);
        // Arrays and functions turn into addresses here. The remaining implicit conversions go by
        // type, and those that leave it the same, such as loading a variable, add nothing.
        if (isArray(from) && isPointer(t))
            return arrayAddress(e);
        if (isFunction(from))
            return "&U " + expr(e);
        return convert(expr(e), from, t);
    }

    std::string member(CXCursor c, const std::vector<CXCursor> &k)
    {
        CXCursor field = clang_getCursorReferenced(c);
        if (k.empty())
            refuse(c, "this member access");
        const CXCursor base = k[0];
        const bool arrow = isPointer(typeOf(base));
        const CXType rec = arrow ? clang_getPointeeType(canon(typeOf(base))) : typeOf(base);
        const CXCursor def = clang_getCursorDefinition(clang_getTypeDeclaration(canon(rec)));
        // The index counts fields alone, as writeTag does. For p->y with y the second field the
        // result is ". *U _p 1".
        int idx = 0, found = -1;
        for (CXCursor f : kids(def)) {
            if (kindOf(f) != CXCursor_FieldDecl)
                continue;
            if (clang_equalCursors(f, field))
                found = idx;
            idx++;
        }
        if (found < 0)
            refuse(c, "an anonymous member");
        return ". " + (arrow ? "*U " + expr(base) : expr(base)) + " " + std::to_string(found);
    }

    // The step of ++ and -- on the object whose p1 text is v.
    std::string step(CXType t, const std::string &v)
    {
        // A pointer moves by the size of what it points to, so p++ on an int pointer gives "++ _p
        // * 1 -> # `i `i". Anything else moves by a 1 of its own type.
        if (isPointer(t))
            return scaled("1", clang_getPointeeType(canon(t)), v);
        return constant(1, t);
    }

    std::string unary(CXCursor c, CXCursor e)
    {
        const CXType t = typeOf(c);
        switch (clang_getCursorUnaryOperatorKind(c)) {
        // The postfix forms have operators of their own, as their value is the one before the
        // step. The prefix forms are written as compound assignments, whose value is the new one.
        case CXUnaryOperator_PostInc: { const std::string v = expr(e); return "++ " + v + " " + step(t, v); }
        case CXUnaryOperator_PostDec: { const std::string v = expr(e); return "-- " + v + " " + step(t, v); }
        case CXUnaryOperator_PreInc: { const std::string v = expr(e); return "=+ " + v + " " + step(t, v); }
        case CXUnaryOperator_PreDec: { const std::string v = expr(e); return "=- " + v + " " + step(t, v); }
        case CXUnaryOperator_AddrOf:
            if (kindOf(strip(e)) == CXCursor_CompoundLiteralExpr)
                return compoundLiteral(strip(e), true);
            if (isArray(typeOf(e)))
                return arrayAddress(e);
            if (isFunction(typeOf(e)))
                return "&U " + expr(e);
            return "&U " + expr(e);
        case CXUnaryOperator_Deref:
            // Dereferencing a function pointer names the function and loads nothing. call() puts
            // the "*U" in front when it needs it.
            if (isFunction(t))
                return expr(e);
            return "*U " + expr(e);
        case CXUnaryOperator_Plus: return expr(e);
        case CXUnaryOperator_Minus: {
            const CXCursor s = strip(e);
            long long v;
            bool u;
            // A negated literal becomes one negative constant, provided that the minus keeps the
            // literal's type. Otherwise the operator is written out around the converted operand.
            if ((kindOf(s) == CXCursor_IntegerLiteral || kindOf(s) == CXCursor_CharacterLiteral) &&
                unqualType(typeOf(s)) == unqualType(t) && evaluate(c, v, u))
                return constant(v, t);
            return "-U " + expr(e);
        }
        case CXUnaryOperator_Not: return "~ " + expr(e);
        // The operand is turned into a relation first, then negated and converted from a truth
        // value: !x is "-> ! != _x 0 `i".
        case CXUnaryOperator_LNot: return "-> ! " + condition(e) + " " + typeText(t);
        case CXUnaryOperator_Extension: return expr(e);
        default: refuse(c, "this operator");
        }
    }

    std::string binary(CXCursor c, CXCursor l, CXCursor r)
    {
        const CXType t = typeOf(c);
        const int op = clang_getCursorBinaryOperatorKind(c);
        if (op == CXBinaryOperator_Assign)
            return "= " + expr(l) + " " + expr(r);
        if (op == CXBinaryOperator_Comma)
            return "; " + expr(l) + " " + expr(r);
        // A comparison used as a value: a < b is "-> < _a _b `i". condition() handles these
        // operators itself and does not send them back here, which keeps the two functions from
        // calling each other for ever.
        if (relational(op) || op == CXBinaryOperator_LAnd || op == CXBinaryOperator_LOr)
            return "-> " + condition(c) + " " + typeText(t);
        if ((op == CXBinaryOperator_Add || op == CXBinaryOperator_Sub) && isPointer(typeOf(l)) &&
            isPointer(typeOf(r))) {
            const CXType elem = clang_getPointeeType(canon(typeOf(l)));
            const std::string lv = expr(l);
            // The difference is in bytes and is made an int before it is divided by the element
            // size: p - q on int pointers gives "/ -> - _p _q `i -> # `i `i". Byte-sized elements
            // need no division.
            const std::string diff = "-> - " + lv + " " + expr(r) + " `i";
            const std::string v = byteSized(elem) ? diff : "/ " + diff + " " + elementSize(elem, lv, "i");
            return convert(v, clang_getCanonicalType(t), t);
        }
        // i + p is written as p + i, since pointerPlus wants the pointer first.
        if (op == CXBinaryOperator_Add && isPointer(typeOf(r)))
            std::swap(l, r);
        if ((op == CXBinaryOperator_Add || op == CXBinaryOperator_Sub) && isPointer(typeOf(l)))
            return pointerPlus(expr(l), typeOf(l), r, op == CXBinaryOperator_Sub);
        const char *s = binarySpelling(op);
        if (!s)
            refuse(c, "this operator");
        return std::string(s) + " " + expr(l) + " " + expr(r);
    }

    std::string compound(CXCursor c, CXCursor l, CXCursor r)
    {
        const int op = clang_getCursorBinaryOperatorKind(c);
        const CXType lt = typeOf(l);
        const char *s = binarySpelling(op);
        if (!s)
            refuse(c, "this operator");
        if (isPointer(lt)) {
            const std::string lv = expr(l);
            return std::string(s) + " " + lv + " " + scaled(asInt(r), clang_getPointeeType(canon(lt)), lv);
        }
        const int plain = plainOf(op);
        const bool shift = plain == CXBinaryOperator_Shl || plain == CXBinaryOperator_Shr;
        // Division and remainder in a type of other signedness than the
        // object's: written out, as the short form works in the object's.
        if ((plain == CXBinaryOperator_Div || plain == CXBinaryOperator_Rem) && unqualType(typeOf(r)) != unqualType(lt) &&
            kindOf(strip(l)) == CXCursor_DeclRefExpr) {
            const std::string lv = expr(l);
            const CXType ct = typeOf(r);
            return "= " + lv + " " +
                   convert(std::string(binarySpelling(plain)) + " " + convert(lv, lt, ct) + " " + expr(r), ct, lt);
        }
        // A _Bool takes the truth of the whole result: its operand keeps the
        // type the operation is done in, never its own truth.
        const bool toBool = canon(lt).kind == CXType_Bool;
        // A shift count keeps its own type, since it does not take part in the conversions between
        // the operands. In the other cases the right side is brought to the object's type: s += i
        // with a short s is "=+ _s -> _i `s".
        const std::string rv = shift || toBool ? expr(r) : convert(expr(r), typeOf(r), lt);
        return std::string(s) + " " + expr(l) + " " + rv;
    }

    // The name of a callee that is one of clang's built-ins, else "".
    static std::string builtinName(CXCursor callee)
    {
        callee = strip(callee);
        while (kindOf(callee) == CXCursor_UnexposedExpr) {
            std::vector<CXCursor> inner = kids(callee);
            if (inner.size() != 1)
                return "";
            callee = strip(inner[0]);
        }
        // clang gives its own built-ins a placeholder type instead of a function type. A callee
        // with a proper function type is therefore an ordinary one, whatever its name.
        if (kindOf(callee) != CXCursor_DeclRefExpr || canon(typeOf(callee)).kind == CXType_FunctionProto ||
            canon(typeOf(callee)).kind == CXType_FunctionNoProto)
            return "";
        const std::string name = str(clang_getCursorSpelling(callee));
        return name.rfind("__builtin_", 0) == 0 ? name : "";
    }
    // The code generator's built-ins behind the variable argument list.
    std::string builtin(const char *name, const char *declaration)
    {
        // insert() reports whether the name is new, so the declaration is written at the first use
        // only.
        if (declared_.insert(name).second)
            out_ += std::string("[v ") + name + " " + declaration + " ]\n";
        return name;
    }
    // va_arg(ap, T): the built-in steps ap over a T and gives where it was;
    // the pointer goes in an argument wrapper, as the lowering reads it.
    std::string vaArg(CXCursor c, CXCursor ap)
    {
        const CXType t = clang_getUnqualifiedType(canon(typeOf(c)));
        const std::string f = builtin("___va_arg", "`(*v 0 ev");
        // For an ap written "_ap" and type int this gives "*U -> ( ___va_arg , (. _ap -> 0 `i
        // `*i": the returned pointer is converted to a pointer to T and loaded through.
        return "*U -> ( " + f + " , (. " + expr(ap) + " -> 0 " + typeText(t) + " `*" + type(t);
    }
    bool isVaArg(CXCursor c, const std::vector<CXCursor> &k)
    {
        if (k.size() != 1 || !isPointer(typeOf(k[0])))
            return false;
        // The source says va_arg, a macro, so the tokens at the place of use would not show the
        // built-in. Where the expression is spelt, inside the macro's definition, they do. 32
        // bytes are enough for the name.
        const std::vector<std::string> toks = tokensFromSpelling(c, 32);
        return !toks.empty() && toks[0] == "__builtin_va_arg";
    }

    std::string call(const std::vector<CXCursor> &k)
    {
        if (const std::string b = builtinName(k[0]); !b.empty()) {
            if (b == "__builtin_va_start")
                return "= " + expr(k[1]) + " ( " + builtin("___va_start", "`(*v 0 e") + " ..";
            if (b == "__builtin_va_end")
                return "";
            if (b == "__builtin_va_copy")
                return "= " + expr(k[1]) + " " + expr(k[2]);
        }
        CXCursor callee = strip(k[0]);
        // The function-to-pointer decay of a direct call says nothing.
        if (kindOf(callee) == CXCursor_UnexposedExpr) {
            std::vector<CXCursor> inner = kids(callee);
            if (inner.size() == 1 && isFunction(typeOf(inner[0])))
                callee = strip(inner[0]);
        }
        std::string f;
        // A direct call uses the function's name. Through a pointer, fp(1) and (*fp)(1) give the
        // same text, "( *U _fp 1".
        if (kindOf(callee) == CXCursor_DeclRefExpr && isFunction(typeOf(callee)))
            f = expr(callee);
        else if (kindOf(callee) == CXCursor_UnaryOperator && isFunction(typeOf(callee)))
            f = "*U " + expr(kids(callee)[0]);
        else
            f = "*U " + expr(callee);
        // Left-nested commas keep the arguments in order.
        const size_t n = k.size() - 1;
        // The commas come first, one fewer than there are arguments: f(a, b, c) is "( _f , , _a _b
        // _c", f(a) is "( _f _a", and f() is "( _f ..".
        std::string args = n == 0 ? ".." : "";
        for (size_t i = 1; i < n; i++)
            args += ", ";
        for (size_t i = 1; i < k.size(); i++)
            args += (i > 1 ? " " : "") + expr(k[i]);
        return "( " + f + " " + args;
    }

    // sizeof and _Alignof.
    std::string unaryExpr(CXCursor c, const std::vector<CXCursor> &k)
    {
        const CXType t = typeOf(c);
        const std::vector<std::string> toks = tokensOf(tu_, c);
        // Anything but sizeof, such as _Alignof, is left to clang and written as a number.
        if (toks.empty() || toks[0] != "sizeof") {
            long long v;
            bool u;
            if (!evaluate(c, v, u))
                refuse(c, "this operator");
            return constant(v, t);
        }
        for (CXCursor e : k)
            if (clang_isExpression(kindOf(e))) {
                // Pointers are sized from the object: see elementSize.
                const CXType et = typeOf(e);
                std::string v;
                if (isPointer(et))
                    v = "-> # " + expr(e) + " `ui";
                else if (isArray(et) && isPointer(innermost(et)) && elements(et) >= 0)
                    v = "* -> " + std::to_string(elements(et)) + " `ui " + elementSize(innermost(et), arrayAddress(e), "ui");
                else
                    v = sizeOf(et, "ui");
                return convert(v, clang_getCanonicalType(t), t);
            }
        // sizeof (type-name): the type from its tokens.
        std::string base;
        CXType named{};
        bool haveNamed = false;
        for (CXCursor e : k)
            if (kindOf(e) == CXCursor_TypeRef) {
                named = typeOf(e);
                haveNamed = true;
            }
        // Counts what the tokens between the outer parentheses hold. sizeof (int *[4]) has one
        // star and a dimension of 4, and gives "* -> 4 `ui -> # `*i `ui".
        int stars = 0;
        long long dims = 1;
        bool isUnsigned = false, isChar = false, isShort = false, isVoid = false, simple = true;
        int isFloat = 0;
        int longs = 0;
        for (size_t i = 2; i + 1 < toks.size(); i++) {
            const std::string &s = toks[i];
            if (s == "*")
                stars++;
            else if (s == "[" && i + 2 < toks.size() && toks[i + 2] == "]") {
                dims *= std::stoll(toks[i + 1], nullptr, 0);
                i += 2;
            } else if (s == "unsigned")
                isUnsigned = true;
            else if (s == "char")
                isChar = true;
            else if (s == "short")
                isShort = true;
            else if (s == "long")
                longs++;
            else if (s == "void")
                isVoid = true;
            else if (s == "float" || s == "double" || s == "_Bool")
                isFloat = s == "float" ? 1 : s == "double" ? 2 : 3;
            else if (s == "(" || s == ")")
                simple = false;
        }
        // Parentheses inside the type name, as in a function pointer or _BitInt(24), are beyond
        // this reading. The size is then the number clang works out.
        if (!simple || toks.size() < 4 || toks[1] != "(") {
            long long v;
            bool u;
            if (!evaluate(c, v, u))
                refuse(c, "this sizeof");
            return constant(v, t);
        }
        if (haveNamed)
            base = type(named);
        else if (isVoid)
            base = "v";
        else if (isFloat)
            base = isFloat == 1 ? "f" : isFloat == 2 ? "d" : "a";
        else if (isChar)
            base = isUnsigned ? "uc" : "c";
        else if (isShort && longs == 1)
            base = isUnsigned ? "um" : "m";
        else if (isShort)
            base = isUnsigned ? "us" : "s";
        else if (longs >= 2)
            base = std::string(isUnsigned ? "u" : "") + (job_.longLong ? "o" : "l");
        else if (longs == 1)
            base = isUnsigned ? "ul" : "l";
        else
            base = isUnsigned ? "ui" : "i";
        std::string size = "-> # `" + std::string(static_cast<size_t>(stars), '*') + base + " `ui";
        if (dims != 1)
            size = "* -> " + std::to_string(dims) + " `ui " + size;
        return convert(size, clang_getCanonicalType(t), t);
    }

    // Conditions: the relational form that "$" tests.
    std::string condition(CXCursor c)
    {
        // Comparisons and the logical operators already are relations and stay as they are, with
        // the operands of && and || turned into conditions in turn. Everything else is compared
        // with zero: x && y < 3 gives "&& != _x 0 < _y 3", and !x gives "== _x 0".
        c = strip(c);
        const CXCursor saved = at_;
        at_ = c;
        std::string r;
        const CXCursorKind kind = kindOf(c);
        if (kind == CXCursor_BinaryOperator) {
            const int op = clang_getCursorBinaryOperatorKind(c);
            std::vector<CXCursor> k = kids(c);
            if (relational(op))
                r = std::string(binarySpelling(op)) + " " + expr(k[0]) + " " + expr(k[1]);
            else if (op == CXBinaryOperator_LAnd || op == CXBinaryOperator_LOr)
                r = std::string(binarySpelling(op)) + " " + condition(k[0]) + " " + condition(k[1]);
        } else if (kind == CXCursor_UnaryOperator && clang_getCursorUnaryOperatorKind(c) == CXUnaryOperator_LNot) {
            r = negated(kids(c)[0]);
        }
        if (r.empty())
            r = "!= " + expr(c) + " " + zero(typeOf(c));
        at_ = saved;
        return r;
    }
    // The opposite of condition(), for jumps taken when a test fails. A comparison gets the
    // inverse operator, two negations cancel, and && and || are wrapped in a "!" as a whole.
    std::string negated(CXCursor c)
    {
        c = strip(c);
        if (kindOf(c) == CXCursor_BinaryOperator) {
            const int op = clang_getCursorBinaryOperatorKind(c);
            std::vector<CXCursor> k = kids(c);
            if (relational(op))
                return std::string(inverted(op)) + " " + expr(k[0]) + " " + expr(k[1]);
            if (op == CXBinaryOperator_LAnd || op == CXBinaryOperator_LOr)
                return "! " + condition(c);
        }
        if (kindOf(c) == CXCursor_UnaryOperator && clang_getCursorUnaryOperatorKind(c) == CXUnaryOperator_LNot)
            return condition(kids(c)[0]);
        return "== " + expr(c) + " " + zero(typeOf(c));
    }
    // A condition known at compile time: 1 true, 0 false, -1 not known.
    int known(CXCursor c)
    {
        long long v;
        bool u;
        // Looks at literals alone, so while (1) is known but a constant expression such as 1 + 1
        // is not and gets an ordinary test.
        const CXCursor s = strip(c);
        if (kindOf(s) != CXCursor_IntegerLiteral && kindOf(s) != CXCursor_CharacterLiteral)
            return -1;
        return evaluate(s, v, u) ? v != 0 : -1;
    }
    // Jumps to label when c is false.
    void jumpUnless(CXCursor c, unsigned target)
    {
        // A condition that is known true needs no jump, one known false a plain jump. The code
        // that is then never reached is still written, since it may hold labels.
        const int k = known(c);
        if (k == 1)
            return;
        if (k == 0) {
            record(c, "[e $U " + std::to_string(target) + " ]");
            return;
        }
        statement(c, "$ " + negated(c) + " " + std::to_string(target));
    }

    // Statements.
    void stmt(CXCursor c)
    {
        at_ = c;
        std::vector<CXCursor> k = kids(c);
        switch (kindOf(c)) {
        case CXCursor_CompoundStmt:
            for (CXCursor s : k)
                stmt(s);
            return;
        case CXCursor_DeclStmt:
            for (CXCursor d : k)
                localInit(d);
            return;
        case CXCursor_NullStmt: return;
        case CXCursor_IfStmt: {
            // The label is needed on both ways: with an else it starts the second branch, without
            // one it follows the first. The jump to done keeps the first branch from running on
            // into the second.
            const unsigned otherwise = label();
            jumpUnless(k[0], otherwise);
            stmt(k[1]);
            if (k.size() > 2) {
                const unsigned done = label();
                jump(done);
                defineLabel(otherwise);
                stmt(k[2]);
                defineLabel(done);
            } else {
                defineLabel(otherwise);
            }
            return;
        }
        case CXCursor_WhileStmt: {
            // continue goes back to top, where the condition is tested again.
            const unsigned top = label(), done = label();
            defineLabel(top);
            jumpUnless(k[0], done);
            loops_.push_back({done, top});
            stmt(k[1]);
            loops_.pop_back();
            jump(top);
            defineLabel(done);
            return;
        }
        case CXCursor_DoStmt: {
            // continue must still reach the test at the bottom, so it goes to next and not to top.
            // A condition known false writes neither test nor jump, and the body runs once.
            const unsigned top = label(), next = label(), done = label();
            defineLabel(top);
            loops_.push_back({done, next});
            stmt(k[0]);
            loops_.pop_back();
            defineLabel(next);
            const int kn = known(k[1]);
            if (kn == 1)
                jump(top);
            else if (kn == -1)
                statement(k[1], "$ " + condition(k[1]) + " " + std::to_string(top));
            defineLabel(done);
            return;
        }
        case CXCursor_ForStmt: return forStmt(c, k);
        case CXCursor_SwitchStmt: return switchStmt(c, k);
        case CXCursor_CaseStmt:
        case CXCursor_DefaultStmt: {
            // switchStmt has given this statement its label before the body is written, so the
            // entry is there. With several labels in a row, case 1: case 2:, the inner one is the
            // statement of the outer.
            defineLabel(cases_.at(where(c)));
            stmt(k.back());
            return;
        }
        case CXCursor_BreakStmt:
            record(c, "[e $U " + std::to_string(loops_.back().brk) + " ]");
            return;
        case CXCursor_ContinueStmt:
            // From the innermost entry outwards, passing over switches, so that a continue inside
            // a switch reaches the loop around it.
            for (auto l = loops_.rbegin(); l != loops_.rend(); ++l)
                if (l->cont) {
                    record(c, "[e $U " + std::to_string(l->cont) + " ]");
                    return;
                }
            return;
        case CXCursor_ReturnStmt:
            // The value is handed over first and the jump comes after it; both are separate
            // statements.
            if (!k.empty())
                statement(c, ") " + convert(expr(k[0]), typeOf(k[0]), result_));
            record(c, "[e $U " + std::to_string(end_) + " ]");
            return;
        case CXCursor_GotoStmt:
            record(c, "[e $U " + std::to_string(gotoLabel(str(clang_getCursorSpelling(k[0])))) + " ]");
            return;
        case CXCursor_LabelStmt:
            defineLabel(gotoLabel(str(clang_getCursorSpelling(c))));
            stmt(k.back());
            return;
        case CXCursor_GCCAsmStmt: return inlineAsm(c);
        case CXCursor_MSAsmStmt: refuse(c, "this asm statement");
        default:
            if (clang_isExpression(kindOf(c))) {
                // The text can be empty, as for va_end, and then no statement is written.
                if (const std::string e = expr(c); !e.empty())
                    statement(c, e);
                return;
            }
            refuse(c, "the statement " + str(clang_getCursorKindSpelling(kindOf(c))));
        }
    }

    // The tokens of the file a cursor is spelt in, from where it starts on.
    std::vector<std::string> tokensFromSpelling(CXCursor c, size_t limit = 4096)
    {
        CXFile file;
        unsigned offset = 0;
        clang_getSpellingLocation(clang_getRangeStart(clang_getCursorExtent(c)), &file, nullptr, nullptr, &offset);
        size_t size = 0;
        if (!file || !clang_getFileContents(tu_, file, &size))
            return {};
        // The range is cut at the end of the file. The limit may also cut through a token, so
        // callers should rely on the tokens near the start.
        const unsigned end = static_cast<unsigned>(std::min<size_t>(size, offset + limit));
        CXSourceRange range = clang_getRange(clang_getLocationForOffset(tu_, file, offset),
                                             clang_getLocationForOffset(tu_, file, end));
        CXToken *toks = nullptr;
        unsigned n = 0;
        clang_tokenize(tu_, range, &toks, &n);
        std::vector<std::string> v;
        for (unsigned i = 0; i < n; i++)
            v.push_back(str(clang_getTokenSpelling(tu_, toks[i])));
        clang_disposeTokens(tu_, toks, n);
        return v;
    }

    // asm("text"): one "[;" record a line, the text between "<\"" and "\">".
    void inlineAsm(CXCursor c)
    {
        // The tokens from "asm" to its closing parenthesis; written by a
        // macro, they start in the macro's definition.
        std::vector<std::string> toks = tokensOf(tu_, c);
        if (toks.empty() || toks[0].find("asm") == std::string::npos)
            toks = tokensFromSpelling(c);
        std::string text;
        size_t i = 0;
        while (i < toks.size() && (toks[i] == "asm" || toks[i] == "__asm" || toks[i] == "__asm__" ||
                                   toks[i] == "volatile" || toks[i] == "__volatile__"))
            i++;
        if (i == 0 || i >= toks.size() || toks[i] != "(")
            refuse(c, "this asm statement");
        for (i++; i < toks.size() && toks[i] != ")"; i++) {
            if (toks[i] == ":")
                refuse(c, "asm with operands");
            if (toks[i][0] != '"')
                refuse(c, "this asm statement");
            // Adjacent literals run together into one text, as in C, with their escapes resolved;
            // a "\n" in them is what separates the lines below.
            for (unsigned char b : escapedBytes(toks[i]))
                text += static_cast<char>(b);
        }
        marker(c);
        size_t start = 0;
        // The test admits start equal to the size, which covers the part after the last newline.
        // Blank lines give no record, and tabs and carriage returns become spaces.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            for (char &ch : line)
                if (ch == '\t' || ch == '\r')
                    ch = ' ';
            if (line.find_first_not_of(' ') != std::string::npos)
                out_ += "[; <\" " + line + " \">\n";
            start = end + 1;
        }
    }

    // A goto and its label both ask here, and whichever comes first sets the number, so jumps
    // forward work. function() clears the map, as label names belong to one function.
    unsigned gotoLabel(const std::string &name)
    {
        auto it = gotos_.find(name);
        if (it == gotos_.end())
            it = gotos_.emplace(name, label()).first;
        return it->second;
    }

    // for: libclang leaves out the parts that are absent, so the parts are
    // told by where they lie against the semicolons in the parentheses.
    void forStmt(CXCursor c, const std::vector<CXCursor> &k)
    {
        CXToken *toks = nullptr;
        unsigned n = 0;
        clang_tokenize(tu_, clang_getCursorExtent(c), &toks, &n);
        std::vector<unsigned> semis;
        unsigned close = 0;
        int depth = 0;
        // Finds the two semicolons at the first level of parentheses and the bracket that closes
        // it. Semicolons or brackets nested deeper, as in a call, do not count.
        for (unsigned i = 0; i < n; i++) {
            const std::string s = str(clang_getTokenSpelling(tu_, toks[i]));
            unsigned off;
            clang_getSpellingLocation(clang_getTokenLocation(tu_, toks[i]), nullptr, nullptr, nullptr, &off);
            if (s == "(" && depth++ == 0)
                continue;
            if (s == ")" && --depth == 0) {
                close = off;
                break;
            }
            if (s == ";" && depth == 1)
                semis.push_back(off);
        }
        clang_disposeTokens(tu_, toks, n);
        CXCursor init = clang_getNullCursor(), cond = init, inc = init, body = init;
        for (CXCursor part : k) {
            unsigned off;
            clang_getSpellingLocation(clang_getCursorLocation(part), nullptr, nullptr, nullptr, &off);
            clang_getSpellingLocation(clang_getRangeStart(clang_getCursorExtent(part)), nullptr, nullptr, nullptr,
                                      &off);
            // In for (;; i++) the only part in the parentheses starts behind the second semicolon
            // and before the closing bracket, so it is the increment. What starts after the
            // bracket is the body.
            if (semis.size() == 2 && off < semis[0])
                init = part;
            else if (semis.size() == 2 && off < semis[1])
                cond = part;
            else if (off < close)
                inc = part;
            else
                body = part;
        }
        // The first part runs once and so stands before the top label. continue goes to next,
        // which makes the increment run before the jump back; without a condition there is no
        // test, and only the body can leave the loop.
        if (!clang_Cursor_isNull(init))
            stmt(init);
        const unsigned top = label(), next = label(), done = label();
        defineLabel(top);
        if (!clang_Cursor_isNull(cond))
            jumpUnless(cond, done);
        loops_.push_back({done, next});
        if (!clang_Cursor_isNull(body))
            stmt(body);
        loops_.pop_back();
        defineLabel(next);
        if (!clang_Cursor_isNull(inc))
            statement(inc, expr(inc));
        jump(top);
        defineLabel(done);
    }

    // From a case or default statement's position to its label. switchStmt fills it before it
    // writes the body, and stmt() looks the labels up as it comes to them.
    std::map<std::string, unsigned> cases_;

    // Looks through blocks, loops and branches, since a case may stand inside any of them, but not
    // into a nested switch, whose cases are its own.
    void collectCases(CXCursor c, std::vector<CXCursor> &found)
    {
        for (CXCursor s : kids(c)) {
            const CXCursorKind kind = kindOf(s);
            if (kind == CXCursor_SwitchStmt)
                continue;
            if (kind == CXCursor_CaseStmt || kind == CXCursor_DefaultStmt)
                found.push_back(s);
            if (clang_isStatement(kind) || kind == CXCursor_CaseStmt || kind == CXCursor_DefaultStmt)
                collectCases(s, found);
        }
    }

    void switchStmt(CXCursor c, const std::vector<CXCursor> &k)
    {
        const CXCursor value = k[0], body = k.back();
        std::vector<CXCursor> found;
        // A body without braces can be a case itself, and collectCases looks only at what is below
        // the cursor it is given.
        if (kindOf(body) == CXCursor_CaseStmt || kindOf(body) == CXCursor_DefaultStmt)
            found.push_back(body);
        collectCases(body, found);
        const unsigned done = label();
        // Without a default, a value that matches no case goes to the end of the switch.
        unsigned otherwise = done;
        std::string chain;
        int count = 0;
        for (CXCursor s : found) {
            const unsigned l = label();
            cases_[where(s)] = l;
            if (kindOf(s) == CXCursor_DefaultStmt) {
                otherwise = l;
                continue;
            }
            std::vector<CXCursor> sk = kids(s);
            // A plain case has its value and its statement as children; a range has one more.
            if (sk.size() > 2)
                refuse(s, "a case range");
            long long v;
            bool u;
            if (!evaluate(sk[0], v, u))
                refuse(sk[0], "this case label");
            chain += ", $ " + constant(v, typeOf(value)) + " " + std::to_string(l) + " ";
            count++;
        }
        (void)count;
        statement(c, "[\\ " + expr(value) + " " + chain + std::to_string(otherwise));
        loops_.push_back({done, 0});
        stmt(body);
        loops_.pop_back();
        defineLabel(done);
    }

    // Locals: declared at the top of the body, given values where C gives
    // them.
    void collectLocals(CXCursor c)
    {
        // Walks the body before any of it is written. Statics, local externs, tags and prototypes
        // go straight to the output and so stand ahead of the function's own record; automatic
        // objects wait in autos_. The names entered here are the ones that nameOf and localInit
        // look up later.
        for (CXCursor s : kids(c)) {
            const CXCursorKind kind = kindOf(s);
            if (kind == CXCursor_VarDecl) {
                at_ = s;
                const CX_StorageClass sc = clang_Cursor_getStorageClass(s);
                if (sc == CX_SC_Static || sc == CX_SC_Extern) {
                    globalVar(s, sc == CX_SC_Static);
                } else {
                    if (clang_getCursorTLSKind(s) != CXTLS_None)
                        refuse(s, "_Thread_local");
                    const CXType t = typeOf(s);
                    const std::string ts = declType(s, t);
                    const std::string name = uniqueLocal(str(clang_getCursorSpelling(s)));
                    names_[declKey(s)] = name;
                    const long long n = elements(t);
                    autos_.push_back({s, "[v " + name + " " + ts + " " + std::to_string(n < 0 ? 1 : n) + " a ]"});
                    collectLocals(s); // compound literals of its initial value
                }
                continue;
            }
            if (kind == CXCursor_StructDecl || kind == CXCursor_UnionDecl || kind == CXCursor_EnumDecl) {
                if (clang_isCursorDefinition(s))
                    tag(typeOf(s));
                continue;
            }
            if (kind == CXCursor_FunctionDecl) {
                functionDeclaration(s);
                continue;
            }
            // The loop goes on below the literal afterwards, which finds literals nested in its
            // initial value.
            if (kind == CXCursor_CompoundLiteralExpr)
                autos_.push_back({s, literalObject(s)});
            if (kind == CXCursor_LambdaExpr || kind == CXCursor_BlockExpr)
                refuse(s, "a nested function");
            collectLocals(s);
        }
    }

    void localInit(CXCursor d)
    {
        if (kindOf(d) != CXCursor_VarDecl)
            return;
        const CX_StorageClass sc = clang_Cursor_getStorageClass(d);
        // globalVar has written the initial value of a static already, and it must not be set
        // again each time the declaration is reached.
        if (sc == CX_SC_Static || sc == CX_SC_Extern)
            return;
        const CXCursor init = clang_Cursor_getVarDeclInitializer(d);
        if (clang_Cursor_isNull(init))
            return;
        assignInitial(d, names_.at(declKey(d)), typeOf(d), init);
    }

    void function(CXCursor c)
    {
        at_ = c;
        const CXType ft = typeOf(c);
        const std::string name = "_" + str(clang_getCursorSpelling(c));
        names_[declKey(c)] = name;
        declared_.insert(name);
        // Starts a function with nothing left over from the one before. names_ and literals_ stay,
        // because their keys are unique in the whole unit.
        localNames_.clear();
        autos_.clear();
        gotos_.clear();
        cases_.clear();
        result_ = clang_getResultType(canon(ft));
        // The type fields and the locals are worked out before the function's record is written.
        // They can append records, and those have to come before the opening brace.
        const std::string ts = declType(c, ft);
        const std::string params = parameterTypes(ft);
        std::vector<CXCursor> body;
        std::vector<std::string> paramRecs;
        int np = clang_Cursor_getNumArguments(c);
        for (int i = 0; i < np; i++) {
            CXCursor p = clang_Cursor_getArgument(c, static_cast<unsigned>(i));
            std::string pn = str(clang_getCursorSpelling(p));
            // Parameters take their names before the locals do, so a local that hides one gets the
            // numbered name. An unnamed parameter is called after its position, "_arg0" for the
            // first.
            const std::string pname = uniqueLocal(pn.empty() ? "arg" + std::to_string(i) : pn);
            names_[declKey(p)] = pname;
            at_ = p;
            paramRecs.push_back("[v " + pname + " " + typeText(typeOf(p)) + " 1 P" + std::to_string(i) + " ]");
        }
        CXCursor block = clang_getNullCursor();
        for (CXCursor k : kids(c))
            if (kindOf(k) == CXCursor_CompoundStmt)
                block = k;
        collectLocals(block);
        const bool isStatic = clang_Cursor_getStorageClass(c) == CX_SC_Static;
        record(c, "[v " + name + " " + ts + " 1 " + (isStatic ? "s" : "e") + variadic(ft) + params + " ]");
        out_ += "{\n";
        for (const std::string &p : paramRecs)
            out_ += p + "\n";
        for (auto &a : autos_)
            record(a.first, a.second);
        // The body lies between two labels. int f(void) { return 3; } as the first function gives,
        // after its record and brace, ":U 1", ") 3", "$U 2" and ":U 2", each as a statement.
        const unsigned entry = label();
        end_ = label();
        defineLabel(entry);
        inBody_ = true;
        stmt(block);
        inBody_ = false;
        // What stands in the body after its last statement stays in it.
        if (!clang_Cursor_isNull(block) && pragmasDone_ < pragmas_.size()) {
            CXFile f = nullptr;
            unsigned offset = 0;
            clang_getExpansionLocation(clang_getRangeEnd(clang_getCursorExtent(block)), &f, nullptr, nullptr, &offset);
            if (f && mainFile_ && clang_File_isEqual(f, mainFile_))
                flushPragmas(offset);
        }
        defineLabel(end_);
        out_ += "}\n";
    }

    void topLevel(CXCursor c)
    {
        at_ = c;
        // What the system headers declare is written when it is used.
        if (clang_Location_isInSystemHeader(clang_getCursorLocation(c)) && !clang_isCursorDefinition(c))
            return;
        switch (kindOf(c)) {
        case CXCursor_FunctionDecl:
            if (clang_isCursorDefinition(c))
                function(c);
            else
                functionDeclaration(c);
            return;
        case CXCursor_VarDecl:
            // A file-scope object without extern is a (tentative) definition.
            globalVar(c, clang_isCursorDefinition(c) || clang_Cursor_getStorageClass(c) != CX_SC_Extern);
            return;
        case CXCursor_StructDecl:
        case CXCursor_UnionDecl:
        case CXCursor_EnumDecl:
            if (clang_isCursorDefinition(c))
                tag(typeOf(c));
            return;
        case CXCursor_UnexposedDecl: {
            const std::vector<std::string> toks = tokensOf(tu_, c);
            // Assembly at file scope comes as an unexposed declaration and is known by its first
            // token; others of that kind are dropped.
            if (!toks.empty() && toks[0].find("asm") != std::string::npos)
                inlineAsm(c);
            return;
        }
        case CXCursor_TypedefDecl:
            // A structure defined inside the typedef is written here. If it was met before, tag()
            // sees that and does not write it twice.
            for (CXCursor k : kids(c))
                if ((kindOf(k) == CXCursor_StructDecl || kindOf(k) == CXCursor_UnionDecl ||
                     kindOf(k) == CXCursor_EnumDecl) &&
                    clang_isCursorDefinition(k))
                    tag(typeOf(k));
            return;
        default: return;
        }
    }
};

} // namespace

// Each unit gets a Writer of its own, so numbers and names start fresh. A construct that can't be
// translated leaves as a cfe_refusal_t, and then there is no text.
std::string cfe_writeP1(CXTranslationUnit tu, const cfe_job_t &job)
{
    Writer w(tu, job);
    return w.run();
}

bool cfe_promotedShiftFits(CXTranslationUnit tu, CXSourceLocation at)
{
    // True just for a <<= or >>= found at this location, with a one-byte object on the left and a
    // constant count from 0 to 15. c <<= 10 on an unsigned char qualifies; a count of 16, a count
    // that is not constant or an int object does not.
    const CXCursor c = clang_getCursor(tu, at);
    if (kindOf(c) != CXCursor_CompoundAssignOperator)
        return false;
    const int op = clang_getCursorBinaryOperatorKind(c);
    const std::vector<CXCursor> k = kids(c);
    if ((op != CXBinaryOperator_ShlAssign && op != CXBinaryOperator_ShrAssign) || k.size() != 2)
        return false;
    // The operand is shifted as an int when it is narrower: 16 bits.
    const CXType lt = canon(typeOf(k[0]));
    long long count = 0;
    bool isUnsigned = false;
    return clang_Type_getSizeOf(lt) > 0 && clang_Type_getSizeOf(lt) < 2 && lt.kind != CXType_Pointer &&
           evaluate(k[1], count, isUnsigned) && count >= 0 && count < 16;
}

namespace {

// The directive word of a line "#word", or "".
std::string directiveOf(const std::string &line)
{
    // Blanks are allowed on both sides of the "#", so "  # asm" gives "asm". The word ends at the
    // first character that is not a letter.
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#')
        return "";
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos)
        return "";
    size_t e = p;
    while (e < line.size() && isalpha(static_cast<unsigned char>(line[e])))
        e++;
    return line.substr(p, e - p);
}

} // namespace

// Turns each block of assembly into a C comment, so that clang does not parse it, while
// collectPragmas can still find it in the text. Directive lines are replaced, not removed, and the
// lines between are copied unchanged, so line numbers stay the same.
std::string cfe_hideAsmBlocks(const std::string &text)
{
    std::string out;
    bool inAsm = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string line = text.substr(at, end - at);
        const std::string word = directiveOf(line);
        if (!inAsm && word == "asm") {
            out += "/*#asm";
            inAsm = true;
        } else if (inAsm && word == "endasm") {
            out += "#endasm*/";
            inAsm = false;
        } else {
            out += line;
        }
        // The newline is put back only where there was one, so a last line without it stays
        // without it.
        if (end < text.size())
            out += '\n';
        at = end + 1;
    }
    // A block that is still open at the end of the text is closed here, as the comment would
    // otherwise have no end.
    if (inAsm)
        out += "#endasm*/";
    return out;
}

std::string cfe_spellShortLong(const std::string &text)
{
    // Words of a run of type keywords, with where each lies.
    std::string out;
    size_t i = 0;
    const size_t n = text.size();
    auto isWord = [](char ch) { return isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    while (i < n) {
        const char ch = text[i];
        // Literals are copied whole, so that keywords inside them are left alone. A backslash
        // takes the next character with it, which keeps an escaped quote from ending the literal.
        // An unclosed one ends at the newline.
        if (ch == '"' || ch == '\'') {
            size_t j = i + 1;
            while (j < n && text[j] != ch && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            j = j < n ? j + 1 : n;
            out.append(text, i, j - i);
            i = j;
            continue;
        }
        // Comments are copied as they are too; a block comment without an end runs to the end of
        // the text.
        if (ch == '/' && i + 1 < n && (text[i + 1] == '*' || text[i + 1] == '/')) {
            const bool block = text[i + 1] == '*';
            size_t j = block ? text.find("*/", i + 2) : text.find('\n', i + 2);
            j = j == std::string::npos ? n : block ? j + 2 : j;
            out.append(text, i, j - i);
            i = j;
            continue;
        }
        if (ch == '#' ) {
            // A line marker or directive stays as it is.
            size_t b = out.size();
            // Only blanks may lie between the start of the line and the "#". They are looked for
            // in the output, where everything before this point has been copied.
            while (b > 0 && (out[b - 1] == ' ' || out[b - 1] == '\t'))
                b--;
            if (b == 0 || out[b - 1] == '\n') {
                size_t j = text.find('\n', i);
                j = j == std::string::npos ? n : j;
                out.append(text, i, j - i);
                i = j;
                continue;
            }
        }
        if (!isWord(ch)) {
            out += ch;
            i++;
            continue;
        }
        // A run of the words short, long, int, signed and unsigned.
        size_t j = i;
        std::vector<std::string> words;
        size_t runEnd = i;
        // Words may be parted by blanks and newlines only; anything else ends the run. runEnd
        // stays behind the last keyword, so the space before the declared name is not swallowed.
        while (true) {
            size_t s = j;
            while (s < n && (text[s] == ' ' || text[s] == '\t' || text[s] == '\n'))
                s++;
            size_t e = s;
            while (e < n && isWord(text[e]))
                e++;
            const std::string w = text.substr(s, e - s);
            if (w != "short" && w != "long" && w != "int" && w != "signed" && w != "unsigned")
                break;
            if (s > j && words.empty())
                break;
            words.push_back(w);
            j = e;
            runEnd = e;
        }
        int shorts = 0, longs = 0;
        bool isUnsigned = false;
        for (const std::string &w : words) {
            shorts += w == "short";
            longs += w == "long";
            isUnsigned = isUnsigned || w == "unsigned";
        }
        // The order of the words is free and int or signed may be among them: "unsigned short long
        // int x" becomes "unsigned _BitInt(24) x". Runs with another count of short or long are
        // not rewritten here.
        if (shorts == 1 && longs == 1) {
            std::string spelt = isUnsigned ? "unsigned _BitInt(24)" : "_BitInt(24)";
            const std::string original = text.substr(i, runEnd - i);
            // Newlines inside the replaced run are added behind the new spelling, so the lines
            // after it keep their numbers.
            for (char o : original)
                if (o == '\n')
                    spelt += '\n';
            out += spelt;
            i = runEnd;
            continue;
        }
        // Just one word is copied, even if a longer run was read; the scan goes on right behind
        // it.
        size_t e = i;
        while (e < n && isWord(text[e]))
            e++;
        out.append(text, i, e - i);
        i = e;
    }
    return out;
}
