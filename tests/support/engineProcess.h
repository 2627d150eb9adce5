// A child process of the real engine program, driven through pipes as a front end drives it:
// lines written to its standard input, lines read from its standard output. Every read and every
// wait has a timeout, so a hang fails the test instead of blocking CI; the destructor kills and
// reaps a child that is still running. Standard error is inherited (sanitizer reports stay
// visible). One object per child; use it from one thread.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace engine_process {

using Millis = std::chrono::milliseconds;

#ifdef VORTAINE_ENGINE_PATH
// The program of the test's own level.
inline const std::string EnginePath = VORTAINE_ENGINE_PATH;
#endif

// Generous: the engine may run under sanitizers on a loaded machine.
inline constexpr Millis DefaultTimeout{20000};

class EngineProcess {
  public:
    // Starts `program` with `arguments`, in `workingDir` when it is not empty.
    explicit EngineProcess(std::string program, std::vector<std::string> arguments = {},
                           std::string workingDir = "");
    ~EngineProcess();
    EngineProcess(EngineProcess const&) = delete;
    EngineProcess& operator=(EngineProcess const&) = delete;

    // Writes the text and a line feed. False when the child no longer reads.
    bool send(std::string const& line);
    // Writes bytes exactly as given (no line feed added).
    bool sendRaw(std::string const& bytes);
    // Closes the child's standard input: its end of input.
    void closeInput();

    // The next line of output without its line feed; nullopt on timeout or end of output.
    std::optional<std::string> readLine(Millis timeout = DefaultTimeout);
    // Lines up to and including the first one for which `last` holds; nullopt on timeout or end
    // of output (what was read stays available through `pending`).
    std::optional<std::vector<std::string>> readUntil(std::function<bool(std::string const&)> last,
                                                      Millis timeout = DefaultTimeout);
    // readUntil for the first line that begins with `prefix`.
    std::optional<std::vector<std::string>> readUntilPrefix(std::string const& prefix,
                                                            Millis timeout = DefaultTimeout);
    // Everything until the end of output (the child closed its standard output).
    std::optional<std::string> readToEnd(Millis timeout = DefaultTimeout);
    // True when nothing arrives within `quiet`.
    bool silentFor(Millis quiet);

    // The exit status (or 128 + the signal), nullopt if it has not ended within the timeout.
    std::optional<int> waitExit(Millis timeout = DefaultTimeout);

    // Lines read by a readUntil that timed out.
    std::vector<std::string> const& pending() const { return pending_; }

  private:
    // Appends whatever arrives before the deadline to buffer_; false on timeout or end.
    bool fill(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    bool outputEnded_ = false;
    std::optional<int> status_;
    std::string buffer_;
    std::vector<std::string> pending_;
};

// The start of the "info string" line that "isready", "bench" and an "Eval_Dir" setting print
// when the evaluation files do not load: sessions without the files see one per load.
inline constexpr char EvalNotLoaded[] = "info string evaluation files not loaded: ";
inline bool isEvalNotLoaded(std::string const& line) { return line.rfind(EvalNotLoaded, 0) == 0; }

// True when a line read from the engine holds a raw control byte (below 0x20, or 0x7F): what a
// reply that repeats outside text must have escaped.
inline bool hasControlByte(std::string const& line) {
    for (char c : line) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// After an "isready": the lines before its "readyok", without the line of that isready's own
// load when the files did not load; nullopt on timeout.
std::optional<std::vector<std::string>> readToReadyok(EngineProcess& engine,
                                                      Millis timeout = DefaultTimeout);

// The whole engine conversation needs the program's start-up: "usi" and its block, options, and
// "isready". Sends the options (name, value) then "isready" and reads up to "readyok".
bool startSession(EngineProcess& engine,
                  std::vector<std::pair<std::string, std::string>> const& options);

} // namespace engine_process
