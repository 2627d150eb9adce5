// Opening a file that a command or an option names (the book, the benchmark's positions) and,
// when it cannot be read, the words that say why, for an "info string" line. Any thread; no
// shared state.
#pragma once

#include <fstream>
#include <string>

// Opens `name` into `file` when it names a regular file. Empty on success; otherwise `name`
// with its control bytes escaped, then "does not exist", "is not a regular file" or "cannot be
// opened: " and the system's reason. Anything but a regular file is refused unopened: a
// directory gives nothing to read and opening a pipe could block. A name holding a NUL names
// no file (the system would read only the part before it).
std::string openRegularFile(std::ifstream& file, std::string const& name, std::ios::openmode mode);
