// The engine's options: the record of one option, the table of all of them ordered by name
// without regard to letter case, the rules by which a value text is accepted, the "option"
// lines of the usi reply, the registration of the 21 options with their handlers and the
// "setoption" command.
// Thread rules: only the command loop's thread writes the table (registration before the search
// threads exist, then "setoption" and the benchmark), and the handlers run on that thread.
// Search threads read registered options while a search runs; engine code therefore looks
// options up with Options.at("Name"), which never inserts, and reads them through the integer
// view int(Options.at("X")) or the string view std::string(Options.at("X")).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <sstream>
#include <string>

namespace USI {

class Option;
// Runs after every accepted assignment, on the command loop's thread.
using OptionHandler = void (*)(Option const&);

// One option. Copying copies all six fields and runs no handler (only registration does it).
class Option {
  public:
    // A button (also the default constructor).
    Option(OptionHandler handler = nullptr);
    // A string option.
    Option(char const* text, OptionHandler handler = nullptr);
    // A check option: "true" or "false".
    Option(bool value, OptionHandler handler = nullptr);
    // A spin option. Requires: minValue <= value <= maxValue.
    Option(int value, int minValue, int maxValue, OptionHandler handler = nullptr);

    // Assigns a value text: ignored when empty (except for a button), when a check value is
    // not exactly "true" or "false", or when a spin's leading number lies outside its bounds.
    // Otherwise the text is kept exactly as given (not for a button) and the handler runs, also
    // when the text did not change.
    Option& operator=(std::string const& value);
    Option& operator=(char const* value) { return *this = std::string(value); }

    // A spin: the leading number of the current text; any other type: 1 for exactly "true",
    // else 0.
    operator int() const;
    // The current text.
    operator std::string() const { return currentText_; }

    std::string const& defaultText() const { return defaultText_; }
    std::string const& currentText() const { return currentText_; }
    std::string const& typeName() const { return typeName_; }
    int32_t minValue() const { return minValue_; }
    int32_t maxValue() const { return maxValue_; }

  private:
    std::string defaultText_; // set only by the constructors; shown by the usi reply
    std::string currentText_;
    std::string typeName_; // "spin", "check", "string" or "button"
    int32_t minValue_ = 0; // bounds of a spin; 0 for the other types
    int32_t maxValue_ = 0;
    OptionHandler onChange_ = nullptr;
};

// Orders names by their characters mapped to lower case (only A to Z change), then by length:
// two names that differ only in letter case are one key.
struct CaseInsensitiveLess {
    bool operator()(std::string const& a, std::string const& b) const;
};

using OptionTable = std::map<std::string, Option, CaseInsensitiveLess>;

// The leading number of a text: leading white space and one sign allowed, reading stops at the
// first character that is no digit, 0 without a digit. Saturates at the 64-bit limits, so that
// a long number cannot wrap into an option's range.
int64_t leadingNumber(std::string const& text);

// The "option" lines of the usi reply in name order, each beginning with a line break and the
// last one without a line end. Shows the defaults, never the current values.
std::ostream& operator<<(std::ostream& os, OptionTable const& table);

// Registers the 21 options with their defaults; no handler runs.
void init(OptionTable& table);

// Loads the evaluation tables from `dir`, for "Eval_Dir", "isready" and "bench". A load that
// fails prints one "info string" line (through the output lock) that names the directory or
// file (control bytes escaped) and what is wrong; the tables in use then stay as they were, except
// after a read error midway, which leaves them zero (the line says so).
void loadEvaluation(std::string const& dir);

// The option handlers.
void onHashSize(Option const& option);  // resizes the transposition table
void onClearHash(Option const& option); // clears the table and every thread's statistics
void onEvalDir(Option const& option);   // reloads the evaluation tables from the directory
void onThreads(Option const& option);   // grows or shrinks the thread pool

// The text of the usi reply's "id author" line.
inline constexpr char AuthorText[] = "the vortaine developers";

} // namespace USI

// The one option table.
extern USI::OptionTable Options;

// The "setoption" command: `is` holds the rest of the line after the word "setoption". The
// first word is skipped, the name runs up to the word "value", the value is the rest; runs of
// white space become one blank. An unknown name prints "No such option: " and the name (control
// bytes escaped) to standard output and changes nothing; otherwise the value is assigned, also when
// it is empty (which presses a button).
void setOption(std::istringstream& is);
