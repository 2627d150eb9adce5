// The real program, started as a front end would start it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

TEST(Startup, ProgramFillsItsTablesAndExitsCleanlyWithNothingOnStandardOutput) {
    // The quotes keep a path with spaces one shell word; /dev/null gives end of file at once, so
    // the program cannot wait for commands.
    std::string command = std::string("'") + VORTAINE_ENGINE_PATH + "' </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    // pclose returns a wait status, whose exit code means something only after WIFEXITED holds.
    int status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(output, "");
}

} // namespace
