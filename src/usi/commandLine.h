// Small helpers for reading command text: shared by the command loop and the benchmark's file
// reader, on the command loop's thread.
#pragma once

#include <string>

// Front ends on other systems end their lines with CR LF; getline leaves the CR. Drops one
// trailing CR so that the last word of a line reads as sent.
inline void dropTrailingCR(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The text with every control byte (below 0x20, and 0x7F) written as \xNN in lower-case hex,
// so that echoing a line keeps the output channel plain text; every other byte, printable
// ASCII, a backslash and the bytes of UTF-8 included, stays as it is.
inline std::string escapeControlBytes(std::string const& text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += Hex[byte >> 4];
            out += Hex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}
