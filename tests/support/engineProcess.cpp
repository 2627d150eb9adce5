/*
 * Starts a program by fork and exec with pipes on its standard input and output and talks to it
 * line by line. Output passes through fill, which moves bytes from the pipe into buffer_; the
 * reading calls take lines or the whole rest from there, so text that one call leaves is seen by
 * the next. waitExit drains output in the same way and stores the exit status, which the
 * destructor checks before it kills the child.
 */
#include "support/engineProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace engine_process {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped to what poll takes: 0 after the deadline, never a negative value, which would wait
// forever.
int millisUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, 1 << 30));
}

} // namespace

EngineProcess::EngineProcess(std::string program, std::vector<std::string> arguments,
                             std::string workingDir) {
    // A child that has stopped reading must make send fail, not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    // Index 0 of each pipe is the read end. Close-on-exec keeps these descriptors out of the
    // started program, except for the copies dup2 makes; if the child held the write end of its
    // own input, closeInput would not give it an end of input.
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        // Runs before exec, so a relative program path counts from workingDir. The codes 126 and
        // 127 reach the test through waitExit.
        if (!workingDir.empty() && ::chdir(workingDir.c_str()) != 0) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
}

EngineProcess::~EngineProcess() {
    closeInput();
    if (!status_ && pid_ > 0) {
        // Give a well-behaved child a moment to end on its end of input, then end it.
        if (!waitExit(Millis(2000))) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            ::waitpid(pid_, &st, 0);
        }
    }
    if (fromChild_ >= 0) ::close(fromChild_);
}

bool EngineProcess::sendRaw(std::string const& bytes) {
    if (toChild_ < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(toChild_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool EngineProcess::send(std::string const& line) { return sendRaw(line + "\n"); }

void EngineProcess::closeInput() {
    if (toChild_ >= 0) ::close(toChild_);
    // With -1 a second call does nothing and sendRaw reports false.
    toChild_ = -1;
}

bool EngineProcess::fill(Clock::time_point deadline) {
    if (outputEnded_) return false;
    pollfd p{fromChild_, POLLIN, 0};
    for (;;) {
        // The remaining time is computed again after an interrupted call, so signals do not extend
        // the wait.
        const int r = ::poll(&p, 1, millisUntil(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        break;
    }
    char chunk[4096];
    ssize_t n;
    do n = ::read(fromChild_, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    // 0 is the end of output, and an error is treated alike; from then on fill returns false at
    // once.
    if (n <= 0) {
        outputEnded_ = true;
        return false;
    }
    buffer_.append(chunk, size_t(n));
    return true;
}

std::optional<std::string> EngineProcess::readLine(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const size_t eol = buffer_.find('\n');
        if (eol != std::string::npos) {
            std::string line = buffer_.substr(0, eol);
            buffer_.erase(0, eol + 1);
            return line;
        }
        // An unfinished line stays in buffer_, where a later readLine or readToEnd still finds it.
        if (!fill(deadline)) return std::nullopt;
    }
}

std::optional<std::vector<std::string>>
EngineProcess::readUntil(std::function<bool(std::string const&)> last, Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    pending_.clear();
    for (;;) {
        // The lines share one deadline. Once it has passed, the time left is 0 or less, yet lines
        // already buffered are still returned.
        auto line = readLine(std::chrono::duration_cast<Millis>(deadline - Clock::now()));
        if (!line) return std::nullopt;
        pending_.push_back(*line);
        if (last(*line)) {
            std::vector<std::string> lines;
            lines.swap(pending_);
            return lines;
        }
    }
}

std::optional<std::vector<std::string>> EngineProcess::readUntilPrefix(std::string const& prefix,
                                                                       Millis timeout) {
    return readUntil([&](std::string const& l) { return l.rfind(prefix, 0) == 0; }, timeout);
}

std::optional<std::string> EngineProcess::readToEnd(Millis timeout) {
    const auto deadline = Clock::now() + timeout;
    while (fill(deadline)) {
    }
    if (!outputEnded_) return std::nullopt;
    std::string all;
    all.swap(buffer_);
    return all;
}

bool EngineProcess::silentFor(Millis quiet) {
    if (!buffer_.empty()) return false;
    // Half a line counts as output, while the end of output counts as silence.
    return !fill(Clock::now() + quiet) && buffer_.empty();
}

std::optional<int> EngineProcess::waitExit(Millis timeout) {
    // A child can be reaped only once, so its status is kept for later calls.
    if (status_) return status_;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            // A child ended by signal 9 gives 128 + 9 = 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (Clock::now() >= deadline) return std::nullopt;
        // No event to wait on for a child's end without a signal handler; drain its output
        // meanwhile so that it never blocks on a full pipe.
        if (!fill(Clock::now() + Millis(5))) {
            // After the end of output fill no longer waits, so this pause keeps the loop from
            // spinning.
            if (outputEnded_) ::usleep(1000);
        }
    }
}

std::optional<std::vector<std::string>> readToReadyok(EngineProcess& engine, Millis timeout) {
    auto lines = engine.readUntil([](std::string const& l) { return l == "readyok"; }, timeout);
    if (!lines) return std::nullopt;
    lines->pop_back();
    // Only the line directly before readyok is dropped; earlier ones of the same kind stay in the
    // result.
    if (!lines->empty() && isEvalNotLoaded(lines->back())) lines->pop_back();
    return lines;
}

bool startSession(EngineProcess& engine,
                  std::vector<std::pair<std::string, std::string>> const& options) {
    for (auto const& [name, value] : options)
        if (!engine.send("setoption name " + name + " value " + value)) return false;
    if (!engine.send("isready")) return false;
    return engine.readUntil([](std::string const& l) { return l == "readyok"; }).has_value();
}

} // namespace engine_process
