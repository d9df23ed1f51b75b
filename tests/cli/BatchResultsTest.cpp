// What orvelle-batch leaves when a run cannot give a usable result, is cut
// short by a signal, has nowhere to print, or runs beside others writing the
// same names: a failure says so with exit status 1, and every result file is
// either its older self or the complete output of one run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/CliSupport.h"
#include "core/TextFormat.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

extern char** environ;

namespace orvelle {
namespace {

using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

namespace fs = std::filesystem;

constexpr const char* kOlder = "an older file that a failed run must leave as it is\n";

// Starts orvelle-batch with `args`, its standard output on `out` and its
// standard error on `err` (descriptors of the test, or -1 for /dev/null).
pid_t Spawn(const std::vector<std::string>& args, int out, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const auto& [fd, target] : {std::pair{out, STDOUT_FILENO}, std::pair{err, STDERR_FILENO}}) {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions, fd, target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    }
    std::vector<std::string> all = {ORVELLE_BATCH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, ORVELLE_BATCH, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The files of a directory (names starting with a dot too), with their bytes.
std::map<std::string, std::string> Files(const std::string& directory)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(directory))
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}

bool HasTemporaryFile(const std::string& directory)
{
    for (const auto& entry : fs::directory_iterator(directory))
        if (entry.path().filename().string().rfind(".", 0) == 0)
            return true;
    return false;
}

void Generate(const TempDir& dir, const std::string& path, const std::string& options)
{
    const ToolRun gen = RunTool(dir, "generate " + options + " " + Quoted(path));
    ASSERT_EQ(gen.status, 0) << gen.err;
}

// Each row an attack on what success means: a result that is no result, or
// a printed path that reaches nobody. Files named in `kept` hold older bytes
// before the run and keep them; files in `absent` must not appear.
TEST(BatchResults, AFailureToDeliverAUsableResultIsAFailure)
{
    enum class Out { File, ClosedPipe, FullDisk };
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "{D}" stands for the test's directory
        Out out;
        std::string message;
        std::vector<std::string> kept, absent;
    };
    const std::string noOutput = "orvelle-batch: cannot write to standard output: ";
    const Case cases[] = {
        {"k-means with zero random starts",
         {"kmeans", "--start", "random", "--random-starts", "0", "--min-groups", "2", "--max-groups", "2",
          "--groups", "2", "--workdir", "{D}", "{D}/a.mtr"},
         Out::File,
         "No partition into 2 groups was found; no group files are written.",
         {"a_1_gr1.mtr"},
         {"a_1_gr2.mtr"}},
        {"approximation of a 2 x 3 background",
         {"approximate", "--workdir", "{D}", "{D}/small.bgr"},
         Out::File,
         "small.bgr: The background small.bgr is 2 x 3 (rows x columns): a surface of degree 4 needs at "
         "least "
         "5 rows and 5 columns, so it is not approximated.",
         {"small_1.apr"},
         {}},
        {"generate - into a closed pipe",
         {"generate", "--plates", "3000", "-"},
         Out::ClosedPipe,
         noOutput + std::strerror(EPIPE),
         {},
         {}},
        {"generate - onto a full disk",
         {"generate", "--plates", "3000", "-"},
         Out::FullDisk,
         noOutput + std::strerror(ENOSPC),
         {},
         {}},
        {"a result path into a closed pipe",
         {"hits", "--workdir", "{D}", "{D}/a.mtr"},
         Out::ClosedPipe,
         noOutput + std::strerror(EPIPE),
         {},
         {}},
        {"a result path onto a full disk",
         {"background", "--workdir", "{D}", "{D}/a.mtr"},
         Out::FullDisk,
         noOutput + std::strerror(ENOSPC),
         {},
         {}},
        {"a numbered result that is a symbolic link to the assay",
         {"background", "--workdir", "{D}", "{D}/a.mtr"},
         Out::File,
         "The result cannot be written to {D}/a_1-LOG.bgr: it is the input file {D}/a.mtr and would be "
         "destroyed.",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string d = dir.path().string();
        Generate(dir, dir.File("a.mtr"), "--plates 12 --rows 4 --columns 6 --seed 3");
        dir.Write("small.bgr", " 2  3\n0.1  -0.6  0.3  \n0.5  0.2  -0.4  ");
        for (const std::string& name : c.kept)
            dir.Write(name, kOlder);
        if (std::string(c.what).find("symbolic link") != std::string::npos)
            fs::create_symlink(dir.File("a.mtr"), dir.File("a_1-LOG.bgr"));
        const std::string assay = ReadFile(dir.File("a.mtr"));

        std::vector<std::string> args;
        for (std::string arg : c.args) {
            for (size_t at; (at = arg.find("{D}")) != std::string::npos;)
                arg.replace(at, 3, d);
            args.push_back(arg);
        }
        int out = -1;
        if (c.out == Out::ClosedPipe) {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);
            out = ends[1];
        } else if (c.out == Out::FullDisk) {
            out = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(out, 0);
        } else {
            out = ::open(dir.File("tool.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        const int err = ::open(dir.File("tool.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = Spawn(args, out, err);
        ::close(out);
        ::close(err);
        ASSERT_GT(pid, 0);
        const int status = WaitFor(pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);

        std::string message = c.message;
        for (size_t at; (at = message.find("{D}")) != std::string::npos;)
            message.replace(at, 3, d);
        const std::string printed = ReadFile(dir.File("tool.err"));
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
        for (const std::string& name : c.kept)
            EXPECT_EQ(ReadFile(dir.File(name)), kOlder) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(dir.File(name))) << name;
        EXPECT_EQ(ReadFile(dir.File("a.mtr")), assay);
        EXPECT_FALSE(HasTemporaryFile(d));
    }
}

// Ctrl-C or a batch system's SIGTERM in the middle of a run: the run ends by
// that signal, the older file of the result's name keeps its bytes and no
// temporary file stays. The run is held mid-way by its plate trace, which
// fills a pipe that nobody reads.
TEST(BatchResults, AnInterruptedRunLeavesTheOlderFileAndNoTemporaryFile)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        // 8000 trace lines of 11 bytes overflow the pipe's 64 KiB.
        Generate(dir, dir.File("a.mtr"), "--plates 8000 --rows 2 --columns 2 --seed 5");
        dir.Write("a.bgr", " 2  2\n0.1  0.2  \n0.3  0.4  ");
        dir.Write("corrected.mtr", kOlder);
        int trace[2];
        ASSERT_EQ(::pipe(trace), 0);
        const pid_t pid = Spawn({"remove-background", "--background", dir.File("a.bgr"), "--output",
                                 dir.File("corrected.mtr"), dir.File("a.mtr")},
                                -1, trace[1]);
        ::close(trace[1]);
        ASSERT_GT(pid, 0);
        // Until the run has started its result (a bound, not a measurement).
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!HasTemporaryFile(dir.path().string()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(HasTemporaryFile(dir.path().string()));
        ::kill(pid, signal);
        const int status = WaitFor(pid);
        ::close(trace[0]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(ReadFile(dir.File("corrected.mtr")), kOlder);
        EXPECT_FALSE(HasTemporaryFile(dir.path().string()));
    }
}

// A report interrupted while it computes leaves no work folder (copies of
// its inputs and the computations' results) in the temporary directory.
TEST(BatchResults, AnInterruptedReportLeavesNoWorkFolder)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        Generate(dir, dir.File("a.mtr"), "--plates 3000 --rows 16 --columns 24 --seed 5");
        const std::string temporary = dir.File("tmp");
        fs::create_directory(temporary);
        const char* before = std::getenv("TMPDIR");
        const std::string kept = before != nullptr ? before : "";
        ::setenv("TMPDIR", temporary.c_str(), 1);
        const pid_t pid = Spawn({"report", "-o", dir.File("r.html"), dir.File("a.mtr")}, -1, -1);
        if (before != nullptr)
            ::setenv("TMPDIR", kept.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ASSERT_GT(pid, 0);
        // Until the work folder holds a computation's result besides the
        // copy of the assay (a bound, not a measurement).
        auto working = [&] {
            std::error_code gone;  // a folder may go while it is looked at
            for (const auto& folder : fs::directory_iterator(temporary, gone))
                if (folder.path().filename().string().rfind("orvelle-report-", 0) == 0
                    && std::distance(fs::directory_iterator(folder.path(), gone), fs::directory_iterator())
                           > 1)
                    return true;
            return false;
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!working() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(working());
        ::kill(pid, signal);
        const int status = WaitFor(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        // (Qt makes its runtime folder there too, which stays.)
        for (const auto& entry : fs::directory_iterator(temporary))
            EXPECT_EQ(entry.path().filename().string().rfind("orvelle-report-", 0), std::string::npos)
                << entry.path();
        EXPECT_FALSE(fs::exists(dir.File("r.html")));
    }
}

// Twenty runs at once, each on its own assay of the same name, writing the
// same numbered result and the same corrected assay and reports into one
// directory: every file there is afterwards the complete output of one of
// the runs, as each run gives it alone. The corrected assay and the reports
// are larger than one write of the writer, so runs writing in place would
// tear them.
TEST(BatchResults, TwentyRunsIntoOneDirectoryLeaveNoTornFile)
{
    constexpr int kRuns = 20;
    TempDir dir;
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    std::vector<std::string> assays;
    for (int i = 0; i < kRuns; ++i) {
        const std::string folder = dir.File(Format("in%d", i));
        fs::create_directory(folder);
        assays.push_back(folder + "/a.mtr");
        Generate(dir, assays.back(), Format("--plates 400 --rows 16 --columns 24 --seed %d", i + 1));
    }
    auto commands = [](const std::string& assay, const std::string& to) {
        return std::vector<std::vector<std::string>>{
            {"background", "--workdir", to, assay},
            {"well-correction", "--reports-dir", to, "--output", to + "/wc.mtr", assay},
        };
    };
    // What each run writes alone.
    std::map<std::string, std::set<std::string>> complete;
    for (int i = 0; i < kRuns; ++i) {
        const std::string alone = dir.File(Format("alone%d", i));
        fs::create_directory(alone);
        for (const auto& args : commands(assays[size_t(i)], alone))
            ASSERT_EQ(WaitFor(Spawn(args, -1, -1)), 0);
        for (const auto& [name, bytes] : Files(alone))
            complete[name].insert(bytes);
    }
    ASSERT_EQ(complete.size(), 5u);

    std::vector<pid_t> running;
    for (int i = 0; i < kRuns; ++i)
        for (const auto& args : commands(assays[size_t(i)], shared))
            running.push_back(Spawn(args, -1, -1));
    for (const pid_t pid : running) {
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitFor(pid), 0);
    }
    const auto files = Files(shared);
    EXPECT_EQ(files.size(), complete.size());
    for (const auto& [name, bytes] : files) {
        ASSERT_EQ(complete.count(name), 1u) << name << " left behind";
        EXPECT_EQ(complete.at(name).count(bytes), 1u) << name << " is no run's complete output";
    }
}

// On a terminal the plate trace and the warnings share standard error with
// the progress bar: each of their lines starts on the bar's cleared line, and
// the bar comes back below it.
TEST(BatchResults, TraceLinesDoNotLandInsideTheProgressBar)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        cli::TerminalProgressHost host(stream, true);
        cli::TerminalMessages messages;
        messages.stream = host.TraceStream();
        std::unique_ptr<Progress> progress = host.CreateProgress(5);
        for (int plate = 1; plate <= 3; ++plate) {
            std::fputs(Format("Plate %4d\n", plate).c_str(), host.TraceStream());
            progress->Step();
        }
        messages.Warning("Plate    4 is a warning");
        progress->Step();
    }
    std::rewind(stream);
    std::string text;
    for (int c; (c = std::fgetc(stream)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(stream);
    const std::string clear = "\r\033[K";
    for (int plate = 1; plate <= 4; ++plate) {
        const std::string line = plate <= 3 ? Format("Plate %4d\n", plate)
                                            : std::string("orvelle-batch: Plate    4 is a warning\n");
        const size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        // Only the clearing stands between the bar and the trace line.
        EXPECT_EQ(text.compare(at - clear.size(), clear.size(), clear), 0) << text;
        EXPECT_EQ(text.compare(at + line.size(), 27, "\rComputation: please wait ["), 0) << text;
    }
    // The bar is cleared when the computation ends.
    EXPECT_EQ(text.substr(text.size() - clear.size()), clear);
}

}  // namespace
}  // namespace orvelle
