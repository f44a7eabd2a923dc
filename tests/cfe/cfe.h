// The test front end: C read by libclang, written as the p1 that cgzep18
// reads. Never installed; tests and benchmarks copy it in as "p1" and
// "clang".
#pragma once
#include <clang-c/Index.h>

#include <string>
#include <vector>

// What a run is asked to do, after its options.
struct cfe_job_t {
    std::string input;              // C source, or preprocessed text
    std::string output;             // the p1 file
    std::string depfile;            // -MF, empty for none
    std::string deptarget;          // -MT: the make target, else the output
    bool depSystem = false;         // -MD: system headers in the rule too
    bool c99 = false;
    bool werror = false, nowarn = false;
    bool longLong = false;          // long long is 64-bit "o", else the 32-bit "l"
    std::vector<std::string> clangArgs; // -D -U -I -isystem -include for the parse
    std::vector<std::string> qualifiers; // -Q keywords: letter, prefix, message, keyword
};

// A construct the front end refuses, at the cursor where it was met.
struct cfe_refusal_t {
    CXCursor at;
    std::string what;
};

// The p1 text of a parsed unit; throws cfe_refusal_t.
std::string cfe_writeP1(CXTranslationUnit tu, const cfe_job_t &job);

// True when clang's "shift count >= width of type" at a compound shift is
// about the narrow object, not the int it is shifted as: x >>= 8 of a byte.
bool cfe_promotedShiftFits(CXTranslationUnit tu, CXSourceLocation at);

// The -Q keywords as macros for clang: each an attribute carrying its letter.
std::vector<std::string> cfe_qualifierMacros(const cfe_job_t &job);

// The arguments of every parse: the 16-bit target with 8-bit signed char.
std::vector<std::string> cfe_targetArgs(bool c99, const std::string &target);

// #asm ... #endasm blocks made comments that clang skips and the writer
// reads back as in-line assembly; lines stay where they were.
std::string cfe_hideAsmBlocks(const std::string &text);

// "short long" (with signed, unsigned and int) spelt as clang's 24-bit
// integer; lines and every other character stay where they were.
std::string cfe_spellShortLong(const std::string &text);
