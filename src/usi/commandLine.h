// Small helpers for reading command text: shared by the command loop and the benchmark's file
// reader, on the command loop's thread.
#pragma once

#include <string>

// Front ends on other systems end their lines with CR LF; getline leaves the CR. Drops one
// trailing CR so that the last word of a line reads as sent.
inline void dropTrailingCR(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}
