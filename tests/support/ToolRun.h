// Runs the built orvelle-batch from a test and collects what it printed.
#pragma once

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/Recording.h"

namespace orvelle::testing {

struct ToolRun {
    int status;       // the exit status, -1 when the tool did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// A path quoted for the shell.
inline std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Seconds one run of the tool may take in a test before it is stopped and
// the test fails: far more than any run here needs, even in a sanitizer
// build on two cores, and far less than the test's own timeout.
constexpr int kToolSeconds = 30;

// Runs orvelle-batch with the arguments (already quoted for the shell); its
// output is collected in files of the test's directory. A run that does not
// end within kToolSeconds is stopped and fails the test, naming it.
inline ToolRun RunTool(const TempDir& dir, const std::string& arguments)
{
    const std::string out = dir.File("tool.out"), err = dir.File("tool.err");
    const std::string command = "timeout --kill-after=5 " + std::to_string(kToolSeconds) + " "
                                + Quoted(ORVELLE_BATCH) + " " + arguments + " >" + Quoted(out) + " 2>"
                                + Quoted(err);
    const int status = std::system(command.c_str());
    const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exit == 124 || exit == 137)
        ADD_FAILURE() << "orvelle-batch " << arguments << " did not end within " << kToolSeconds
                      << " s and was stopped";
    return {exit, ReadFile(out), ReadFile(err)};
}

// One call of orvelle-batch and what it answers: its exit status, and a text
// that what it printed holds (standard output for status 0, standard error
// otherwise).
struct ToolAnswer {
    std::string arguments;
    int status;
    std::string text;
};

// Runs each case and checks its answer, naming the case where one is wrong;
// a refused call prints nothing on standard output. `alsoCheck`, when given,
// looks at each run after that (that it left no file behind, say).
inline void ExpectToolAnswers(const TempDir& dir, std::span<const ToolAnswer> cases,
                              const std::function<void(const ToolRun&)>& alsoCheck = {})
{
    for (const ToolAnswer& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& text = c.status == 0 ? run.out : run.err;
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        if (c.status != 0) {
            EXPECT_EQ(run.out, "");
        }
        if (alsoCheck)
            alsoCheck(run);
    }
}

// Waits for the process `pid` to end and returns its wait status; one that
// runs past kToolSeconds is killed and fails the test, naming `what`.
inline int WaitForExit(pid_t pid, const std::string& what)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kToolSeconds);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            return status;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << what << " did not end within " << kToolSeconds << " s and was killed";
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace orvelle::testing
