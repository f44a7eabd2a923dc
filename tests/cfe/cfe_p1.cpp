// C to p1: walks the unit libclang parsed and writes records, types in p1's
// type strings and expressions in prefix order, every conversion C implies
// made explicit.
#include <cstdint>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cfe.h"

namespace {

std::string str(CXString s)
{
    const char *c = clang_getCString(s);
    std::string r = c ? c : "";
    clang_disposeString(s);
    return r;
}

[[noreturn]] void refuse(CXCursor at, const std::string &what)
{
    throw cfe_refusal_t{at, what};
}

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

bool relational(int op)
{
    return op >= CXBinaryOperator_LT && op <= CXBinaryOperator_NE;
}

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

struct loop_t {
    unsigned brk, cont; // cont 0 inside a switch
};

class Writer {
public:
    explicit Writer(CXTranslationUnit tu) : tu_(tu) {}

    std::string run()
    {
        out_ = "Version 4.0\n";
        for (CXCursor c : kids(clang_getTranslationUnitCursor(tu_)))
            topLevel(c);
        return out_;
    }

private:
    CXTranslationUnit tu_;
    std::string out_;
    std::string file_;
    unsigned line_ = 0;
    unsigned labels_ = 0, statics_ = 0, tags_ = 0, strings_ = 0;
    std::map<std::string, std::string> tagNames_;
    std::set<std::string> tagsWritten_, tagsOpen_;
    std::map<std::string, std::string> names_;     // declaration to p1 name
    std::set<std::string> declared_, definedVars_; // p1 names with a record
    // The function being written.
    CXType result_{};
    unsigned end_ = 0;
    std::vector<loop_t> loops_;
    std::map<std::string, unsigned> gotos_;
    std::set<std::string> localNames_;
    std::vector<std::pair<CXCursor, std::string>> autos_;

    // Records and position markers.
    void marker(CXCursor c)
    {
        CXString f;
        unsigned line = 0, col = 0;
        clang_getPresumedLocation(clang_getCursorLocation(c), &f, &line, &col);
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
    void statement(const std::string &text) { out_ += "[e " + text + " ]\n"; }
    unsigned label() { return ++labels_; }
    void defineLabel(unsigned n) { statement(":U " + std::to_string(n)); }
    void jump(unsigned n) { statement("$U " + std::to_string(n)); }

    // Declarations are told apart by where they are.
    static std::string where(CXCursor c)
    {
        CXFile f;
        unsigned line, col, offset;
        clang_getSpellingLocation(clang_getCursorLocation(clang_getCanonicalCursor(c)), &f, &line, &col, &offset);
        return str(clang_getFileName(f)) + ":" + std::to_string(offset);
    }
    static bool externalLinkage(CXCursor c) { return clang_getCursorLinkage(c) == CXLinkage_External; }
    static std::string declKey(CXCursor c)
    {
        if (externalLinkage(c))
            return "g:" + str(clang_getCursorSpelling(c));
        return where(c);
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
        case CXType_LongLong:
        case CXType_ULongLong: refuse(at_, "long long");
        case CXType_Float: refuse(at_, "float");
        case CXType_Double: refuse(at_, "double");
        case CXType_LongDouble: refuse(at_, "long double");
        case CXType_Bool: refuse(at_, "_Bool");
        case CXType_Pointer: core = "*" + type(clang_getPointeeType(c)); break;
        case CXType_Record:
        case CXType_Enum: core = tag(c); break;
        case CXType_FunctionProto:
        case CXType_FunctionNoProto:
            if (clang_isFunctionTypeVariadic(c))
                refuse(at_, "a variadic function");
            core = "(" + type(clang_getResultType(c));
            break;
        default: {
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

    void writeTag(CXCursor def, const std::string &name)
    {
        const CXCursor saved = at_;
        at_ = def;
        std::string src = str(clang_getCursorSpelling(def));
        if (clang_Cursor_isAnonymous(def) || src.empty() || src.find(' ') != std::string::npos)
            src = ".";
        std::string rec, names = "[n " + name + " " + src;
        if (kindOf(def) == CXCursor_EnumDecl) {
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
                if (kindOf(k) != CXCursor_FieldDecl)
                    continue;
                at_ = k;
                if (clang_Cursor_isBitField(k))
                    refuse(k, "a bit-field");
                const CXType ft = typeOf(k);
                const long long n = elements(ft);
                rec += " `" + type(innermost(ft)) + " " + std::to_string(n < 0 ? 0 : n);
                names += " " + str(clang_getCursorSpelling(k));
            }
            rec += " ]";
        }
        out_ += rec + "\n" + names + " ]\n";
        at_ = saved;
    }

    std::string typeText(CXType t) { return "`" + type(t); }

    // Constants and conversions.
    static bool evaluate(CXCursor c, long long &v, bool &isUnsigned)
    {
        CXEvalResult r = clang_Cursor_Evaluate(c);
        if (!r)
            return false;
        const bool ok = clang_EvalResult_getKind(r) == CXEval_Int;
        if (ok) {
            isUnsigned = clang_EvalResult_isUnsignedInt(r);
            v = isUnsigned ? static_cast<long long>(clang_EvalResult_getAsUnsigned(r))
                           : clang_EvalResult_getAsLongLong(r);
        }
        clang_EvalResult_dispose(r);
        return ok;
    }
    std::string constant(long long v, CXType t)
    {
        const std::string ts = type(clang_getUnqualifiedType(canon(t)));
        const std::string n = std::to_string(v);
        if (ts == "i")
            return n;
        return "-> " + n + " `" + ts;
    }
    std::string zero(CXType t)
    {
        if (isPointer(t))
            return "-> 0 " + typeText(clang_getUnqualifiedType(canon(t)));
        return constant(0, t);
    }
    std::string unqualType(CXType t) { return type(clang_getUnqualifiedType(canon(t))); }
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
    // An index scaled to bytes of elem.
    std::string scaled(const std::string &index, CXType elem)
    {
        if (byteSized(elem))
            return index;
        return "* " + index + " " + sizeOf(elem, "i");
    }
    std::string asInt(CXCursor e)
    {
        const std::string ts = unqualType(typeOf(e));
        const std::string v = expr(e);
        return ts == "i" ? v : "-> " + v + " `i";
    }
    std::string pointerPlus(const std::string &p, CXType pointerType, CXCursor index, bool minus)
    {
        const CXType elem = clang_getPointeeType(canon(pointerType));
        long long v;
        bool u;
        if (evaluate(index, v, u) && v == 0 && !clang_Cursor_hasAttrs(index))
            return p;
        return std::string(minus ? "- " : "+ ") + p + " " + scaled(asInt(index), elem);
    }

    // The address of an array's first element, for an expression of
    // array type.
    std::string arrayAddress(CXCursor c)
    {
        c = strip(c);
        switch (kindOf(c)) {
        case CXCursor_StringLiteral: return stringLabel(c);
        case CXCursor_ArraySubscriptExpr: return subscriptAddress(c);
        case CXCursor_UnaryOperator:
            if (clang_getCursorUnaryOperatorKind(c) == CXUnaryOperator_Deref)
                return expr(kids(c)[0]);
            break;
        case CXCursor_CompoundLiteralExpr: refuse(c, "a compound literal");
        default: break;
        }
        return "&U " + expr(c);
    }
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
        const std::vector<std::string> t = tokensOf(tu_, c);
        for (const std::string &s : t)
            if (!s.empty() && s[0] != '"')
                refuse(c, "a wide literal");
        const std::vector<unsigned char> bytes = literalBytes(c);
        const unsigned n = ++strings_;
        std::string rec = "[a " + std::to_string(n);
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
            for (size_t i = 1; i + 1 < t.size(); i++) {
                if (t[i] != '\\') {
                    bytes.push_back(static_cast<unsigned char>(t[i]));
                    continue;
                }
                const char e = t[++i];
                static const char *const plain = "abfnrtv";
                static const char codes[] = {7, 8, 12, 10, 13, 9, 11};
                if (const char *p = strchr(plain, e); p && e) {
                    bytes.push_back(static_cast<unsigned char>(codes[p - plain]));
                } else if (e == 'x') {
                    unsigned v = 0;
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
        const long long n = elements(typeOf(c));
        bytes.resize(n < 0 ? bytes.size() + 1 : static_cast<size_t>(n), 0);
        return bytes;
    }

    // Names.
    std::string uniqueLocal(const std::string &name)
    {
        std::string n = "_" + name;
        for (int i = 1; localNames_.count(n) || declared_.count(n); i++)
            n = "_" + name + "_" + std::to_string(i);
        localNames_.insert(n);
        return n;
    }
    std::string nameOf(CXCursor decl)
    {
        if (kindOf(decl) == CXCursor_FunctionDecl && clang_isFunctionTypeVariadic(canon(typeOf(decl))))
            refuse(at_, "a variadic function");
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

    std::string parameterTypes(CXType ft)
    {
        std::string s;
        const int n = clang_getNumArgTypes(canon(ft));
        for (int i = 0; i < n; i++)
            s += "`" + type(clang_getArgType(canon(ft), static_cast<unsigned>(i)));
        return s;
    }
    void functionDeclaration(CXCursor c)
    {
        at_ = c;
        const std::string name = "_" + str(clang_getCursorSpelling(c));
        names_[declKey(c)] = name;
        if (declared_.count(name))
            return;
        declared_.insert(name);
        const bool isStatic = clang_Cursor_getStorageClass(c) == CX_SC_Static;
        record(c, "[v " + name + " " + typeText(typeOf(c)) + " 0 " + (isStatic ? "s" : "e") +
                      parameterTypes(typeOf(c)) + " ]");
    }

    // A file-scope object, or a static or extern one inside a function.
    void globalVar(CXCursor c, bool definition)
    {
        at_ = c;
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
        names_[key] = name;
        const CXType t = typeOf(c);
        const CXCursor init = clang_Cursor_getVarDeclInitializer(c);
        const bool hasInit = !clang_Cursor_isNull(init);
        definition = definition || hasInit;
        if (definition && definedVars_.count(name)) {
            if (hasInit)
                record(c, "[i " + name + " " + initialValue(t, init) + " ]");
            return;
        }
        if (!definition && declared_.count(name))
            return;
        declared_.insert(name);
        const long long n = elements(t);
        std::string count = !definition ? "0" : n < 0 ? "-> 0 `ux" : std::to_string(n);
        const std::string ts = typeText(innermost(t));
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

    // Initial values: a scalar's expression, or an aggregate's groups.
    struct items_t {
        std::vector<CXCursor> v;
        size_t at = 0;
        bool more() const { return at < v.size(); }
        CXCursor peek() const { return strip(v[at]); }
        CXCursor take() { return v[at++]; }
    };
    static bool isList(CXCursor c) { return kindOf(strip(c)) == CXCursor_InitListExpr; }
    items_t listOf(CXCursor c)
    {
        items_t it;
        for (CXCursor k : kids(strip(c))) {
            if (kindOf(k) == CXCursor_UnexposedExpr && canon(typeOf(k)).kind == CXType_Void)
                refuse(k, "a designated initializer");
            it.v.push_back(k);
        }
        return it;
    }
    std::string initialValue(CXType t, CXCursor init)
    {
        if (!isAggregate(t)) {
            if (isList(init)) {
                items_t it = listOf(init);
                return it.more() ? convert(expr(it.v[0]), typeOf(it.v[0]), t) : zero(t);
            }
            return convert(expr(init), typeOf(init), t);
        }
        return ":U .. " + content(t, init) + "..";
    }
    // The content of an aggregate's group from one initializer.
    std::string content(CXType t, CXCursor init)
    {
        CXCursor s = strip(init);
        if (kindOf(s) == CXCursor_StringLiteral && isArray(t))
            return stringContent(t, s);
        if (!isList(s))
            refuse(s, "an aggregate initialized from an expression");
        items_t it = listOf(s);
        std::string r = fill(t, it);
        if (it.more())
            refuse(it.peek(), "an initializer of this form");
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
        for (long long i = 0; i < n; i++)
            r += constant(i < static_cast<long long>(b.size()) ? static_cast<signed char>(b[i]) : 0, e) + " ";
        return r;
    }
    // Consumes what one aggregate takes, braces elided or not.
    std::string fill(CXType t, items_t &it)
    {
        std::string r;
        if (isArray(t)) {
            const CXType e = clang_getArrayElementType(canon(t));
            long long n = clang_getArraySize(canon(t));
            for (long long i = 0; n < 0 ? it.more() : i < n; i++)
                r += element(e, it, false);
            return r;
        }
        const CXCursor def = clang_getCursorDefinition(clang_getTypeDeclaration(canon(t)));
        const bool isUnion = kindOf(def) == CXCursor_UnionDecl;
        int idx = 0;
        for (CXCursor f : kids(def)) {
            if (kindOf(f) != CXCursor_FieldDecl)
                continue;
            if (!it.more())
                break;
            r += ":U " + std::to_string(idx) + " " + element(typeOf(f), it, true) + ".. ";
            idx++;
            if (isUnion)
                break;
        }
        return r;
    }
    // One element of an array (in its own group when a structure) or the
    // content of a member's group.
    std::string element(CXType e, items_t &it, bool member)
    {
        if (!isAggregate(e)) {
            if (!it.more())
                return zero(e) + " ";
            CXCursor v = it.take();
            if (isList(v))
                return initialValue(e, v) + " ";
            return convert(expr(v), typeOf(v), e) + " ";
        }
        std::string inner;
        if (!it.more()) {
            items_t none;
            inner = fill(e, none);
        } else if (isList(it.peek()) || (isArray(e) && kindOf(it.peek()) == CXCursor_StringLiteral)) {
            inner = content(e, it.take());
        } else {
            inner = fill(e, it);
        }
        if (isArray(e) || member)
            return inner;
        return ":U .. " + inner + ".. ";
    }

    // Statements that give an automatic aggregate its initial value.
    void assignInitial(CXCursor at, const std::string &lvalue, CXType t, CXCursor init)
    {
        if (!isAggregate(t)) {
            std::string v;
            if (isList(init)) {
                items_t it = listOf(init);
                v = it.more() ? convert(expr(it.v[0]), typeOf(it.v[0]), t) : zero(t);
            } else {
                v = convert(expr(init), typeOf(init), t);
            }
            statement(at, "= " + lvalue + " " + v);
            return;
        }
        CXCursor s = strip(init);
        if (kindOf(s) == CXCursor_StringLiteral) {
            const std::vector<unsigned char> b = literalBytes(s);
            const long long n = elements(t);
            for (long long i = 0; i < n; i++)
                statement(at, "= " + elementAt(lvalue, t, i) + " " +
                                  constant(i < static_cast<long long>(b.size()) ? static_cast<signed char>(b[i]) : 0,
                                           innermost(t)));
            return;
        }
        if (!isList(s))
            refuse(s, "an aggregate initialized from an expression");
        items_t it = listOf(s);
        assignFill(at, lvalue, t, it);
    }
    // The lvalue of element i of an array lvalue (every dimension flat).
    std::string elementAt(const std::string &array, CXType t, long long i)
    {
        const std::string base = "&U " + array;
        const CXType e = innermost(t);
        if (i == 0)
            return "*U " + base;
        return "*U + " + base + " " + scaled(std::to_string(i), e);
    }
    void assignFill(CXCursor at, const std::string &lvalue, CXType t, items_t &it)
    {
        if (isArray(t)) {
            const CXType e = clang_getArrayElementType(canon(t));
            const long long n = clang_getArraySize(canon(t));
            const long long per = elements(e);
            for (long long i = 0; i < n; i++) {
                std::string addr = "&U " + lvalue;
                if (i)
                    addr = "+ " + addr + " " + scaled(std::to_string(i * per), innermost(e));
                // Elements below an array are reached through its address.
                const std::string elem = isArray(e) ? "*U " + addr : "*U " + addr;
                assignElement(at, elem, e, it);
            }
            return;
        }
        const CXCursor def = clang_getCursorDefinition(clang_getTypeDeclaration(canon(t)));
        const bool isUnion = kindOf(def) == CXCursor_UnionDecl;
        int idx = 0;
        for (CXCursor f : kids(def)) {
            if (kindOf(f) != CXCursor_FieldDecl)
                continue;
            assignElement(at, ". " + lvalue + " " + std::to_string(idx), typeOf(f), it);
            idx++;
            if (isUnion)
                break;
        }
    }
    void assignElement(CXCursor at, const std::string &lvalue, CXType e, items_t &it)
    {
        if (!isAggregate(e)) {
            if (!it.more()) {
                statement(at, "= " + lvalue + " " + zero(e));
                return;
            }
            CXCursor v = it.take();
            assignInitial(at, lvalue, e, v);
            return;
        }
        if (it.more() && (isList(it.peek()) || (isArray(e) && kindOf(it.peek()) == CXCursor_StringLiteral))) {
            assignInitial(at, lvalue, e, it.take());
            return;
        }
        assignFill(at, lvalue, e, it);
    }

    // Expressions.
    CXCursor at_ = clang_getNullCursor();

    std::string expr(CXCursor c)
    {
        const CXCursor saved = at_;
        at_ = c;
        std::string r = exprOf(c);
        at_ = saved;
        return r;
    }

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
        case CXCursor_FloatingLiteral: refuse(c, "float");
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
            const CXCursor e = k.back();
            if (canon(t).kind == CXType_Void)
                return expr(e);
            return convert(expr(e), typeOf(e), t);
        }
        case CXCursor_UnaryExpr: return unaryExpr(c, k);
        case CXCursor_UnexposedExpr: return implicit(c, k);
        case CXCursor_CompoundLiteralExpr: refuse(c, "a compound literal");
        case CXCursor_StmtExpr: refuse(c, "a statement expression");
        case CXCursor_AddrLabelExpr: refuse(c, "a label address");
        case CXCursor_InitListExpr: refuse(c, "an initializer list here");
        default: refuse(c, "the expression " + str(clang_getCursorKindSpelling(kindOf(c))));
        }
    }

    std::string implicit(CXCursor c, const std::vector<CXCursor> &k)
    {
        const CXType t = typeOf(c);
        if (k.empty())
            return zero(t); // a value left out of an initializer
        if (k.size() != 1 || canon(t).kind == CXType_Void)
            refuse(c, "a designated initializer");
        const CXCursor e = k[0];
        const CXType from = typeOf(e);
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
        if (clang_Cursor_isBitField(field))
            refuse(c, "a bit-field");
        return ". " + (arrow ? "*U " + expr(base) : expr(base)) + " " + std::to_string(found);
    }

    std::string step(CXType t)
    {
        if (isPointer(t))
            return scaled("1", clang_getPointeeType(canon(t)));
        return constant(1, t);
    }

    std::string unary(CXCursor c, CXCursor e)
    {
        const CXType t = typeOf(c);
        switch (clang_getCursorUnaryOperatorKind(c)) {
        case CXUnaryOperator_PostInc: return "++ " + expr(e) + " " + step(t);
        case CXUnaryOperator_PostDec: return "-- " + expr(e) + " " + step(t);
        case CXUnaryOperator_PreInc: return "=+ " + expr(e) + " " + step(t);
        case CXUnaryOperator_PreDec: return "=- " + expr(e) + " " + step(t);
        case CXUnaryOperator_AddrOf:
            if (isArray(typeOf(e)))
                return arrayAddress(e);
            if (isFunction(typeOf(e)))
                return "&U " + expr(e);
            return "&U " + expr(e);
        case CXUnaryOperator_Deref:
            if (isFunction(t))
                return expr(e);
            return "*U " + expr(e);
        case CXUnaryOperator_Plus: return expr(e);
        case CXUnaryOperator_Minus: {
            const CXCursor s = strip(e);
            long long v;
            bool u;
            if ((kindOf(s) == CXCursor_IntegerLiteral || kindOf(s) == CXCursor_CharacterLiteral) &&
                unqualType(typeOf(s)) == unqualType(t) && evaluate(c, v, u))
                return constant(v, t);
            return "-U " + expr(e);
        }
        case CXUnaryOperator_Not: return "~ " + expr(e);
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
        if (relational(op) || op == CXBinaryOperator_LAnd || op == CXBinaryOperator_LOr)
            return "-> " + condition(c) + " " + typeText(t);
        if ((op == CXBinaryOperator_Add || op == CXBinaryOperator_Sub) && isPointer(typeOf(l)) &&
            isPointer(typeOf(r))) {
            const CXType elem = clang_getPointeeType(canon(typeOf(l)));
            const std::string diff = "-> - " + expr(l) + " " + expr(r) + " `i";
            const std::string v = byteSized(elem) ? diff : "/ " + diff + " " + sizeOf(elem, "i");
            return convert(v, clang_getCanonicalType(t), t);
        }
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
        if (isPointer(lt))
            return std::string(s) + " " + expr(l) + " " + scaled(asInt(r), clang_getPointeeType(canon(lt)));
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
        const std::string rv = shift ? expr(r) : convert(expr(r), typeOf(r), lt);
        return std::string(s) + " " + expr(l) + " " + rv;
    }

    std::string call(const std::vector<CXCursor> &k)
    {
        CXCursor callee = strip(k[0]);
        // The function-to-pointer decay of a direct call says nothing.
        if (kindOf(callee) == CXCursor_UnexposedExpr) {
            std::vector<CXCursor> inner = kids(callee);
            if (inner.size() == 1 && isFunction(typeOf(inner[0])))
                callee = strip(inner[0]);
        }
        std::string f;
        if (kindOf(callee) == CXCursor_DeclRefExpr && isFunction(typeOf(callee)))
            f = expr(callee);
        else if (kindOf(callee) == CXCursor_UnaryOperator && isFunction(typeOf(callee)))
            f = "*U " + expr(kids(callee)[0]);
        else
            f = "*U " + expr(callee);
        // Left-nested commas keep the arguments in order.
        const size_t n = k.size() - 1;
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
        if (toks.empty() || toks[0] != "sizeof") {
            long long v;
            bool u;
            if (!evaluate(c, v, u))
                refuse(c, "this operator");
            return constant(v, t);
        }
        for (CXCursor e : k)
            if (clang_isExpression(kindOf(e)))
                return convert(sizeOf(typeOf(e), "ui"), clang_getCanonicalType(t), t);
        // sizeof (type-name): the type from its tokens.
        std::string base;
        CXType named{};
        bool haveNamed = false;
        for (CXCursor e : k)
            if (kindOf(e) == CXCursor_TypeRef) {
                named = typeOf(e);
                haveNamed = true;
            }
        int stars = 0;
        long long dims = 1;
        bool isUnsigned = false, isChar = false, isShort = false, isVoid = false, simple = true;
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
                refuse(c, s);
            else if (s == "(" || s == ")")
                simple = false;
        }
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
        else if (isChar)
            base = isUnsigned ? "uc" : "c";
        else if (isShort && longs == 1)
            base = isUnsigned ? "um" : "m";
        else if (isShort)
            base = isUnsigned ? "us" : "s";
        else if (longs >= 2)
            refuse(c, "long long");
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
        const CXCursor s = strip(c);
        if (kindOf(s) != CXCursor_IntegerLiteral && kindOf(s) != CXCursor_CharacterLiteral)
            return -1;
        return evaluate(s, v, u) ? v != 0 : -1;
    }
    // Jumps to label when c is false.
    void jumpUnless(CXCursor c, unsigned target)
    {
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
            defineLabel(cases_.at(where(c)));
            stmt(k.back());
            return;
        }
        case CXCursor_BreakStmt:
            record(c, "[e $U " + std::to_string(loops_.back().brk) + " ]");
            return;
        case CXCursor_ContinueStmt:
            for (auto l = loops_.rbegin(); l != loops_.rend(); ++l)
                if (l->cont) {
                    record(c, "[e $U " + std::to_string(l->cont) + " ]");
                    return;
                }
            return;
        case CXCursor_ReturnStmt:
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
        case CXCursor_GCCAsmStmt:
        case CXCursor_MSAsmStmt: refuse(c, "asm");
        default:
            if (clang_isExpression(kindOf(c))) {
                statement(c, expr(c));
                return;
            }
            refuse(c, "the statement " + str(clang_getCursorKindSpelling(kindOf(c))));
        }
    }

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
            if (semis.size() == 2 && off < semis[0])
                init = part;
            else if (semis.size() == 2 && off < semis[1])
                cond = part;
            else if (off < close)
                inc = part;
            else
                body = part;
        }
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

    std::map<std::string, unsigned> cases_;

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
        if (kindOf(body) == CXCursor_CaseStmt || kindOf(body) == CXCursor_DefaultStmt)
            found.push_back(body);
        collectCases(body, found);
        const unsigned done = label();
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
                    const std::string ts = typeText(innermost(t));
                    const std::string name = uniqueLocal(str(clang_getCursorSpelling(s)));
                    names_[declKey(s)] = name;
                    const long long n = elements(t);
                    autos_.push_back({s, "[v " + name + " " + ts + " " + std::to_string(n < 0 ? 1 : n) + " a ]"});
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
        localNames_.clear();
        autos_.clear();
        gotos_.clear();
        cases_.clear();
        result_ = clang_getResultType(canon(ft));
        const std::string ts = typeText(ft);
        const std::string params = parameterTypes(ft);
        std::vector<CXCursor> body;
        std::vector<std::string> paramRecs;
        int np = clang_Cursor_getNumArguments(c);
        for (int i = 0; i < np; i++) {
            CXCursor p = clang_Cursor_getArgument(c, static_cast<unsigned>(i));
            std::string pn = str(clang_getCursorSpelling(p));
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
        record(c, "[v " + name + " " + ts + " 1 " + (isStatic ? "s" : "e") + params + " ]");
        out_ += "{\n";
        for (const std::string &p : paramRecs)
            out_ += p + "\n";
        for (auto &a : autos_)
            record(a.first, a.second);
        const unsigned entry = label();
        end_ = label();
        defineLabel(entry);
        stmt(block);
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
            else if (!clang_isFunctionTypeVariadic(canon(typeOf(c))))
                functionDeclaration(c); // a variadic one is refused where it is used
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
        case CXCursor_TypedefDecl:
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

std::string cfe_writeP1(CXTranslationUnit tu)
{
    Writer w(tu);
    return w.run();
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
        if (ch == '"' || ch == '\'') {
            size_t j = i + 1;
            while (j < n && text[j] != ch && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            j = j < n ? j + 1 : n;
            out.append(text, i, j - i);
            i = j;
            continue;
        }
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
        if (shorts == 1 && longs == 1) {
            std::string spelt = isUnsigned ? "unsigned _BitInt(24)" : "_BitInt(24)";
            const std::string original = text.substr(i, runEnd - i);
            for (char o : original)
                if (o == '\n')
                    spelt += '\n';
            out += spelt;
            i = runEnd;
            continue;
        }
        size_t e = i;
        while (e < n && isWord(text[e]))
            e++;
        out.append(text, i, e - i);
        i = e;
    }
    return out;
}
