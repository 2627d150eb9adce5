/*
 * Keeps the engine's settings as text in one table and turns a "setoption" line into a checked
 * assignment. init fills the table, and the constructor chosen by the argument types fixes each
 * option's type. setOption then finds an entry by name and assigns through the string operator,
 * which tests the text, stores it and last calls the handler, so a handler already sees the new
 * value. Numbers stay text and are parsed again at each integer read.
 */
#include "usi/options.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <limits>
#include <thread>

#include "board/generateMoves.h"
#include "evaluate/evalTables.h"
#include "search/history.h"
#include "search/syncCout.h"
#include "search/thread.h"
#include "search/tt.h"
#include "usi/commandLine.h"

// Empty until USI::init fills it; before that Options.at throws.
USI::OptionTable Options;

namespace USI {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The range from tab to carriage return also covers line feed, vertical tab and form feed,
// whatever the locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The hardware's thread count within the option's range; 0 (unknown) counts as 1.
int defaultThreadCount() {
    unsigned const n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 512u));
}

} // namespace

Option::Option(OptionHandler handler) : typeName_("button"), onChange_(handler) {}

// Without this overload a string literal would convert to bool and make a check option. The text
// must not be null, since strings are built from it.
Option::Option(char const* text, OptionHandler handler)
    : defaultText_(text), currentText_(text), typeName_("string"), onChange_(handler) {}

// currentText_ copies defaultText_, so the class has to go on declaring defaultText_ first:
// members are initialised in declaration order.
Option::Option(bool value, OptionHandler handler)
    : defaultText_(value ? "true" : "false"), currentText_(defaultText_), typeName_("check"),
      onChange_(handler) {}

Option::Option(int value, int minValue, int maxValue, OptionHandler handler)
    : defaultText_(std::to_string(value)), currentText_(defaultText_), typeName_("spin"),
      minValue_(minValue), maxValue_(maxValue), onChange_(handler) {
    assert(minValue <= value && value <= maxValue);
}

Option& Option::operator=(std::string const& value) {
    bool const button = typeName_ == "button";
    if (!button && value.empty()) return *this;
    if (typeName_ == "check" && value != "true" && value != "false") return *this;
    if (typeName_ == "spin") {
        // Only the leading number is tested: "64 MB" is accepted as 64, and "abc" counts as 0,
        // which passes where the bounds include 0.
        int64_t const n = leadingNumber(value);
        if (n < minValue_ || n > maxValue_) return *this;
    }
    if (!button) currentText_ = value;
    if (onChange_) onChange_(*this);
    return *this;
}

Option::operator int() const {
    // An accepted spin text lies within the int32 bounds, and so does the default.
    if (typeName_ == "spin") return static_cast<int>(leadingNumber(currentText_));
    return currentText_ == "true" ? 1 : 0;
}

bool CaseInsensitiveLess::operator()(std::string const& a, std::string const& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(lowerAscii(x)) <
               static_cast<unsigned char>(lowerAscii(y));
    });
}

int64_t leadingNumber(std::string const& text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated as a negative number, whose range holds the 64-bit minimum as well.
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int const digit = text[i] - '0';
        // True when n * 10 - digit would fall below Min. The division rounds towards zero, which
        // makes the limit exact: with n = -922337203685477580 a digit 8 still fits and gives Min
        // itself, while a digit 9 has the limit -922337203685477579 and saturates.
        if (n < (Min + digit) / 10) {
            n = Min;
            break;
        }
        n = n * 10 - digit;
    }
    if (negative) return n;
    // Min has no positive counterpart, so negating it would overflow; "9223372036854775808"
    // therefore yields the maximum.
    return n == Min ? std::numeric_limits<int64_t>::max() : -n;
}

std::ostream& operator<<(std::ostream& os, OptionTable const& table) {
    for (auto const& [name, option] : table) {
        os << "\noption name " << name << " type " << option.typeName();
        if (option.typeName() != "button") os << " default " << option.defaultText();
        if (option.typeName() == "spin")
            os << " min " << option.minValue() << " max " << option.maxValue();
    }
    return os;
}

void init(OptionTable& table) {
    // The right-hand sides are Option objects, so the implicit assignment copies the fields,
    // handler pointer included. The string operator, which would run the handler, is not involved.
    table["USI_Hash"] = Option(64, 1, 1048576, onHashSize);
    table["Clear_Hash"] = Option(onClearHash);
    table["Book_File"] = Option("book/20150503/book.bin");
    table["Best_Book_Move"] = Option(false);
    table["OwnBook"] = Option(false);
    table["Min_Book_Ply"] = Option(256, 0, 256);
    table["Max_Book_Ply"] = Option(256, 0, 256);
    table["Min_Book_Score"] = Option(-180, -32601, 32601);
    table["Eval_Dir"] = Option("20161007", onEvalDir);
    table["USI_Ponder"] = Option(false);
    table["Byoyomi_Margin"] = Option(0, 0, std::numeric_limits<int32_t>::max());
    table["Inc_Margin"] = Option(3000, 0, std::numeric_limits<int32_t>::max());
    table["MultiPV"] = Option(1, 1, MoveListCapacity);
    table["Skill_Level"] = Option(20, 0, 20);
    table["Slow_Mover"] = Option(89, 10, 1000);
    table["Minimum_Thinking_Time"] = Option(10, 0, std::numeric_limits<int32_t>::max());
    table["Threads"] = Option(defaultThreadCount(), 1, 512, onThreads);
    table["Move_Overhead"] = Option(30, 0, 5000);
    table["nodestime"] = Option(0, 0, 10000);
    table["PvInterval"] = Option(100, 0, 10000);
    table["Contempt"] = Option(0, -100, 100);
}

void onHashSize(Option const& option) { TT.resize(static_cast<unsigned long long>(int(option))); }

void onClearHash(Option const&) { Search::clear(); }

void loadEvaluation(std::string const& dir) {
    std::string problem;
    if (!Evaluater::readSynthesized(dir, &problem))
        std::cout << OutputLock << "info string " << escapeControlBytes(problem) << std::endl
                  << OutputUnlock;
}

void onEvalDir(Option const& option) { loadEvaluation(std::string(option)); }

void onThreads(Option const&) { Threads.readUSIOptions(); }

} // namespace USI

void setOption(std::istringstream& is) {
    // From "name Book_File value my  book.bin" the name becomes "Book_File" and the value "my
    // book.bin".
    std::string token, name, value;
    is >> token; // "name", whatever it says
    is >> name;  // begins the name even when it is the word "value"
    while (is >> token && token != "value") name += " " + token;
    while (is >> token) value += (value.empty() ? "" : " ") + token;
    // Looked up before at(), which would throw for an unknown name; a line without a name ends
    // here too.
    if (Options.count(name) == 0) {
        std::cout << "No such option: " << escapeControlBytes(name) << std::endl;
        return;
    }
    Options.at(name) = value;
}
