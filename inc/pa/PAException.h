// Exceptions of the QEL outliner: every internal error carries the source
// position and the function that raised it; libelf failures also carry
// libelf's error number.
#pragma once
#include <stdexcept>
#include <string>

namespace pa {

class PAException : public std::runtime_error {
public:
    PAException(const std::string &message, const char *file, int line, const char *function);

    const std::string &file() const { return file_; }
    int line() const { return line_; }
    const std::string &function() const { return function_; }

    // The line the program reports: file "@" line ": " function ": " message.
    virtual std::string report() const;

private:
    std::string file_;
    int line_;
    std::string function_;
};

class ElfErrorExn : public PAException {
public:
    // what() is the name of the failing libelf call. Reads (and so clears)
    // libelf's error state.
    ElfErrorExn(const char *call, const char *file, int line, const char *function);

    int elfErrno() const { return elfErrno_; }
    std::string elfMessage() const;
    // As PAException::report, followed by " (" libelf's message ")".
    std::string report() const override;

private:
    int elfErrno_;
};

} // namespace pa

#define PA_THROW(message) throw ::pa::PAException((message), __FILE__, __LINE__, __func__)
#define PA_ELF_THROW(call) throw ::pa::ElfErrorExn((call), __FILE__, __LINE__, __func__)
// The same, on behalf of a named operation (from its helpers).
#define PA_THROW_IN(function, message) throw ::pa::PAException((message), __FILE__, __LINE__, (function))
#define PA_ELF_THROW_IN(function, call) throw ::pa::ElfErrorExn((call), __FILE__, __LINE__, (function))
