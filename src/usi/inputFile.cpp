/*
 * Checks that a name leads to a regular file before opening it, and returns an empty string on
 * success or a printable reason.
 */
#include "usi/inputFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "usi/commandLine.h"

std::string openRegularFile(std::ifstream& file, std::string const& name, std::ios::openmode mode) {
    std::string const shown = escapeControlBytes(name);
    // c_str() ends at the first NUL, so stat would test a shorter name.
    if (name.find('\0') != std::string::npos) return shown + " does not exist";
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
        int const error = errno;
        if (error == ENOENT || error == ENOTDIR) return shown + " does not exist";
        return shown + " cannot be opened: " + std::generic_category().message(error);
    }
    if (!S_ISREG(st.st_mode)) return shown + " is not a regular file";
    // Cleared so that a failed open cannot report an error left by an earlier call.
    errno = 0;
    file.open(name, mode);
    if (file.is_open()) return {};
    int const error = errno;
    std::string reason = shown + " cannot be opened";
    if (error != 0) reason += ": " + std::generic_category().message(error);
    return reason;
}
