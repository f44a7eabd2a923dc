#include "pa/PAException.h"

#include <libelf.h>

namespace pa {

namespace {
// Reports name the source file, not the build machine's directory layout.
std::string baseName(const char *path)
{
    std::string p = path ? path : "";
    auto slash = p.find_last_of("/\\");
    return slash == std::string::npos ? p : p.substr(slash + 1);
}
} // namespace

PAException::PAException(const std::string &message, const char *file, int line, const char *function)
    : std::runtime_error(message), file_(baseName(file)), line_(line), function_(function ? function : "")
{
}

std::string PAException::report() const
{
    return file_ + "@" + std::to_string(line_) + ": " + function_ + ": " + what();
}

ElfErrorExn::ElfErrorExn(const char *call, const char *file, int line, const char *function)
    : PAException(call, file, line, function), elfErrno_(elf_errno())
{
}

std::string ElfErrorExn::elfMessage() const
{
    // elf_errmsg(0) means "the current error", which is no longer ours.
    const char *text = elfErrno_ != 0 ? elf_errmsg(elfErrno_) : nullptr;
    return text ? text : "no error";
}

std::string ElfErrorExn::report() const
{
    return PAException::report() + " (" + elfMessage() + ")";
}

} // namespace pa
