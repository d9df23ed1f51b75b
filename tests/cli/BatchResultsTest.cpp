// What orvelle-batch leaves when a run cannot give a usable result, is cut
// short by a signal, has nowhere to print, or runs beside others writing the
// same names: a failure says so with exit status 1, and every result file is
// either its older self or the complete output of one run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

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
    return testing::WaitForExit(pid, "an orvelle-batch run of this test");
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

// Every file a command reads is an input, not only the assay: the layout and
// the plate list kept beside it, a layout named by an option, and the other
// assays named. A result
// that is one of them (named so, or a numbered name that is a symbolic link
// to it) is refused naming both files before anything is created, for each
// command that reads them. `link` is made a symbolic link to `input`;
// `absent` are results the run must not start.
TEST(BatchResults, AResultThatIsAFileTheCommandReadsIsRefused)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "{D}" stands for the test's directory
        std::string link, input;        // names in the test's directory
        std::string result;             // the result as the message names it
        std::vector<std::string> absent = {};
    };
    const Case cases[] = {
        {"background onto the layout",
         {"background", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1-LOG.bgr",
         "a.layout.csv",
         "{D}/a_1-LOG.bgr"},
        {"background's own layout onto the assay's",
         {"background", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1-LOG.layout.csv",
         "a.layout.csv",
         "{D}/a_1-LOG.layout.csv",
         {"a_1-LOG.bgr"}},
        {"hits onto the plate list",
         {"hits", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1-LOG.hit",
         "a.plates.csv",
         "{D}/a_1-LOG.hit"},
        {"hits of two assays, the first's result a link to the second",
         {"hits", "--workdir", "{D}", "{D}/a.mtr", "{D}/b.mtr"},
         "a_1-LOG.hit",
         "b.mtr",
         "{D}/a_1-LOG.hit"},
        {"the hit list named as the plate list",
         {"hits", "--workdir", "{D}", "--list", "{D}/a.plates.csv", "{D}/a.mtr"},
         "",
         "a.plates.csv",
         "{D}/a.plates.csv",
         {"a_1-LOG.hit"}},
        {"well correction onto the layout",
         {"well-correction", "--reports-dir", "{D}", "--output", "{D}/corrected.mtr", "{D}/a.mtr"},
         "corrected.mtr",
         "a.layout.csv",
         "{D}/corrected.mtr",
         {"WC.out"}},
        {"normalize onto the plate list",
         {"normalize", "--method", "zscore", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1-LOG_zscore.mtr",
         "a.plates.csv",
         "{D}/a_1-LOG_zscore.mtr"},
        {"assess's table onto the layout",
         {"assess", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1_errors.csv",
         "a.layout.csv",
         "{D}/a_1_errors.csv",
         {"a_1.hit"}},
        {"qc onto the layout named by --layout",
         {"qc", "--layout", "{D}/controls.csv", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1_qc.csv",
         "controls.csv",
         "{D}/a_1_qc.csv"},
        {"advise's table onto the plate list",
         {"advise", "--workdir", "{D}", "{D}/a.mtr"},
         "a_1_advice.csv",
         "a.plates.csv",
         "{D}/a_1_advice.csv"},
        {"export named as the plate list",
         {"export", "-o", "{D}/a.plates.csv", "{D}/a.mtr"},
         "",
         "a.plates.csv",
         "{D}/a.plates.csv"},
        {"render onto the layout",
         {"render", "--overview", "-o", "{D}/before.png", "{D}/a.mtr"},
         "before.png",
         "a.layout.csv",
         "{D}/before.png"},
        {"report onto the plate list",
         {"report", "-o", "{D}/report.html", "{D}/a.mtr"},
         "report.html",
         "a.plates.csv",
         "{D}/report.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string d = dir.path().string();
        Generate(dir, dir.File("a.mtr"), "--plates 12 --rows 4 --columns 6 --seed 3");
        dir.Write("b.mtr", ReadFile(dir.File("a.mtr")));
        const std::string roles = "plate,well,role\n*,A01,neg\n*,B01,neg\n*,C01,pos\n*,D01,pos\n";
        dir.Write("a.layout.csv", roles);
        dir.Write("controls.csv", roles);
        std::string plates = "plate,barcode,source\n";
        for (int p = 1; p <= 12; ++p)
            plates += Format("%d,BC%03d,reader.csv\n", p, p);
        dir.Write("a.plates.csv", plates);
        if (!c.link.empty())
            fs::create_symlink(dir.File(c.input), dir.File(c.link));
        const auto before = Files(d);

        std::string arguments;
        for (std::string arg : c.args) {
            for (size_t at; (at = arg.find("{D}")) != std::string::npos;)
                arg.replace(at, 3, d);
            arguments += " " + Quoted(arg);
        }
        TempDir outputs;
        const ToolRun run = RunTool(outputs, arguments);
        EXPECT_EQ(run.status, 1) << run.err;
        std::string result = c.result;
        result.replace(result.find("{D}"), 3, d);
        const std::string message = "The result cannot be written to " + result + ": it is the input file "
                                    + dir.File(c.input) + " and would be destroyed.";
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(dir.File(name))) << name;
        // Every older file keeps its bytes, the link still leads to its file,
        // and no temporary file is left.
        const auto after = Files(d);
        for (const auto& [name, bytes] : before)
            EXPECT_EQ(after.count(name) ? after.at(name) : "<gone>", bytes) << name;
        if (!c.link.empty()) {
            EXPECT_TRUE(fs::is_symlink(dir.File(c.link)));
        }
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

// Waits for every process, for a few seconds at most: what is still running
// then is killed and the test fails. The exit statuses, -1 for a killed one.
std::vector<int> WaitForAll(const std::vector<pid_t>& pids, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<int> statuses(pids.size(), -1);
    std::vector<bool> done(pids.size(), false);
    for (size_t left = pids.size(); left > 0;) {
        for (size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (!done[i] && ::waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                done[i] = true;
                statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                --left;
            }
        }
        if (left > 0 && std::chrono::steady_clock::now() > deadline) {
            for (size_t i = 0; i < pids.size(); ++i)
                if (!done[i]) {
                    ::kill(pids[i], SIGKILL);
                    WaitFor(pids[i]);
                }
            ADD_FAILURE() << left << " runs did not end within " << seconds << " s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return statuses;
}

// Twenty imports of three replicates to one name and twenty well corrections
// to one assay and its reports, all at once in one directory: the import's
// six files afterwards are one run's whole set, and so are the correction's
// four, never one run's assay beside another's plate list or reports.
TEST(BatchResults, TwentyRunsOfSetsIntoOneDirectoryLeaveOneRunsWholeSet)
{
    constexpr int kRuns = 20;
    TempDir dir;
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    std::vector<std::string> tables, assays;
    for (int i = 0; i < kRuns; ++i) {
        const std::string folder = dir.File(Format("in%d", i));
        fs::create_directory(folder);
        // Barcodes and values of each run its own, so its plate lists and
        // assays differ from every other run's.
        std::string table = "plate,barcode,replicate,well,value\n";
        for (int plate = 1; plate <= 12; ++plate)
            for (int replicate = 1; replicate <= 3; ++replicate)
                for (int well = 0; well < 96; ++well)
                    table += Format("%d,R%d-P%d,%d,%s%d,%d\n", plate, i, plate, replicate,
                                    std::string(1, char('A' + well / 12)), well % 12 + 1,
                                    i * 1000 + plate * 10 + replicate + well);
        tables.push_back(folder + "/screen.csv");
        std::ofstream(tables.back()) << table;
        assays.push_back(folder + "/a.mtr");
        Generate(dir, assays.back(), Format("--plates 40 --rows 8 --columns 12 --seed %d", i + 1));
    }
    auto commands = [&](int i, const std::string& to) {
        return std::vector<std::vector<std::string>>{
            {"import", "-o", to + "/screen", tables[size_t(i)]},
            {"well-correction", "--reports-dir", to, "--output", to + "/wc.mtr", assays[size_t(i)]},
        };
    };
    const std::set<std::string> importFiles = {
        "screen_R1.mtr",        "screen_R2.mtr",        "screen_R3.mtr", "screen_R1.plates.csv",
        "screen_R2.plates.csv", "screen_R3.plates.csv", "screen.screen"};
    const std::set<std::string> correctionFiles = {"wc.mtr", "WC.out", "NormMatrix.out", "NormMatrixRem.out"};

    // What each run writes alone.
    std::vector<std::map<std::string, std::string>> alone;
    for (int i = 0; i < kRuns; ++i) {
        const std::string folder = dir.File(Format("alone%d", i));
        fs::create_directory(folder);
        std::vector<pid_t> pids;
        for (const auto& args : commands(i, folder))
            pids.push_back(Spawn(args, -1, -1));
        EXPECT_EQ(WaitForAll(pids, 10), std::vector<int>(pids.size(), 0));
        alone.push_back(Files(folder));
        ASSERT_EQ(alone.back().size(), importFiles.size() + correctionFiles.size());
    }

    std::vector<pid_t> running;
    for (int i = 0; i < kRuns; ++i)
        for (const auto& args : commands(i, shared))
            running.push_back(Spawn(args, -1, -1));
    EXPECT_EQ(WaitForAll(running, 20), std::vector<int>(running.size(), 0));

    const auto files = Files(shared);
    EXPECT_EQ(files.size(), importFiles.size() + correctionFiles.size());
    for (const std::set<std::string>* set : {&importFiles, &correctionFiles}) {
        int whole = -1;
        for (int i = 0; i < kRuns && whole < 0; ++i)
            if (std::all_of(set->begin(), set->end(), [&](const std::string& name) {
                    return files.count(name) != 0 && files.at(name) == alone[size_t(i)].at(name);
                }))
                whole = i;
        EXPECT_GE(whole, 0) << *set->begin() << " and its set are no one run's whole set";
    }
}

// A long table of 3 replicates and 4 channels of `plates` plates of 96 wells,
// its values and barcodes marked by `run`.
std::string ScreenTable(int run, int plates)
{
    std::string table = "plate,barcode,replicate,channel,well,value\n";
    for (int plate = 1; plate <= plates; ++plate)
        for (int replicate = 1; replicate <= 3; ++replicate)
            for (int channel = 1; channel <= 4; ++channel)
                for (int well = 0; well < 96; ++well)
                    table += Format("%d,R%d-P%d,%d,%d,%s%d,%d\n", plate, run, plate, replicate, channel,
                                    std::string(1, char('A' + well / 12)), well % 12 + 1,
                                    run * 100000 + plate * 100 + replicate * 10 + channel + well);
    return table;
}

// An import of 12 assays with their plate lists, ended by SIGTERM at moments
// spread over its whole run, before, while and after it puts its files in
// place: the folder then holds the older import whole or the new one whole,
// and nothing beside it.
TEST(BatchResults, AnImportEndedAtAnyMomentLeavesTheOlderOrTheNewSet)
{
    TempDir dir;
    const std::string older = dir.Write("older.csv", ScreenTable(1, 6));
    const std::string newer = dir.Write("newer.csv", ScreenTable(2, 6));
    auto import = [&](const std::string& table, const std::string& to) {
        return Spawn({"import", "-o", to + "/screen", table}, -1, -1);
    };
    std::map<std::string, std::string> sets[2];
    std::chrono::steady_clock::duration took{};
    for (int i = 0; i < 2; ++i) {
        const std::string folder = dir.File(Format("alone%d", i));
        fs::create_directory(folder);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(WaitForAll({import(i == 0 ? older : newer, folder)}, 10), std::vector<int>{0});
        took = std::chrono::steady_clock::now() - start;
        sets[i] = Files(folder);
        // 12 assays, their plate lists and the screen file.
        ASSERT_EQ(sets[i].size(), 25u);
    }

    constexpr int kMoments = 40;
    int whole[2] = {0, 0};
    for (int moment = 0; moment <= kMoments; ++moment) {
        const std::string folder = dir.File(Format("round%d", moment));
        fs::create_directory(folder);
        for (const auto& [name, bytes] : sets[0])
            std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        const pid_t pid = import(newer, folder);
        ASSERT_GT(pid, 0);
        // Up to twice the time a run took alone, so that the last ones
        // come after it has ended even on a busy machine.
        std::this_thread::sleep_for(took * 2 * moment / kMoments);
        ::kill(pid, SIGTERM);
        WaitForAll({pid}, 10);
        const auto files = Files(folder);
        const bool isOlder = files == sets[0], isNewer = files == sets[1];
        std::string which;
        for (const auto& [name, bytes] : files)
            which += name
                     + (sets[0].count(name) != 0 && sets[0].at(name) == bytes   ? " older\n"
                        : sets[1].count(name) != 0 && sets[1].at(name) == bytes ? " new\n"
                                                                                : " neither\n");
        EXPECT_TRUE(isOlder || isNewer) << "ended after " << moment << "/" << kMoments << " of a run:\n"
                                        << which;
        ++whole[isNewer ? 1 : 0];
    }
    // The moments reach both ends of the run.
    EXPECT_GT(whole[0], 0);
    EXPECT_GT(whole[1], 0);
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
    // The bar tells the step; each drawing erases what a longer one left.
    for (const char* step : {"] starting\033[K", "] step 1 of 5", "] step 3 of 5", "] step 4 of 5"})
        EXPECT_NE(text.find(step), std::string::npos) << step << " in " << text;
    // The bar is cleared when the computation ends.
    EXPECT_EQ(text.substr(text.size() - clear.size()), clear);
}

// Each row a cause of a message that named the wrong thing, or of a run
// that claimed a result it did not deliver. The command runs in the test's
// directory ("{D}"), so a file named "-" would show there; it never may, nor
// a temporary file, nor the files in `absent`.
TEST(BatchResults, EachFailureNamesTheFileAndItsCause)
{
    enum class Setup {
        None,
        FifoAtResult,
        EveryWellMissing,
        DirectoryAtCorrection,
        QuotedLineBreak,
        ManyPlates,
        LargePlate,
        DashName
    };
    struct Case {
        const char* what;
        Setup setup;
        std::string arguments;  // for the shell, "{D}" the directory
        int status;
        std::string message;  // on standard error ("" for nothing)
        std::string out;      // what standard output starts with
        std::vector<std::string> absent;
        const char* never = nullptr;  // a text that must not be said
        bool littleMemory = false;    // run with 450 MB of address space
    };
    const Case cases[] = {
        {"a missing background is named, not the assay",
         Setup::None,
         "remove-background --background {D}/nope.bgr --output {D}/out.mtr {D}/a.mtr",
         1,
         "orvelle-batch: {D}/nope.bgr: No Input File Open: no such file\n",
         "",
         {"out.mtr"}},
        {"a missing assay is named once, with the cause",
         Setup::None,
         "normalize --method zscore --workdir {D} {D}/missing.mtr",
         1,
         "orvelle-batch: {D}/missing.mtr: No Input File Open: no such file\n",
         "",
         {"missing_1-LOG_zscore.mtr"}},
        {"a working directory that does not exist",
         Setup::None,
         "background --workdir {D}/nodir {D}/a.mtr",
         1,
         "orvelle-batch: {D}/nodir/a_1-LOG.bgr: Can't write in that directory: no such directory {D}/nodir\n",
         "",
         {"nodir"}},
        {"a FIFO at the result's name",
         Setup::FifoAtResult,
         "background --workdir {D} {D}/a.mtr",
         1,
         "orvelle-batch: {D}/a_1-LOG.bgr: Can't write in that directory: a FIFO, not a regular file\n",
         "",
         {}},
        {"a correction inside the advisor that cannot write its result",
         Setup::DirectoryAtCorrection,
         "advise --workdir {D} {D}/a.mtr",
         1,
         "orvelle-batch: {D}/a_2-LOG_robust-z.mtr: Can't write in that directory: a directory\n",
         "",
         {"a_3-LOG_bscore.mtr", "a_1-LOG.bgr", "a_1_advice.csv"},
         "Recommendation"},
        {"a quoted line break in a CSV cell",
         Setup::QuotedLineBreak,
         "import --wells 96 --workdir {D} {D}/q.csv",
         1,
         "q.csv, line 2: a quoted cell holds a line break",
         "",
         {"q.mtr", "q.plates.csv"},
         "not a well name"},
        {"--workdir beside an --output with a directory",
         Setup::None,
         "import --workdir {D} -o {D}/sub/b {D}/q.csv",
         2,
         "names its own directory",
         "",
         {"sub"}},
        {"a picture too large for render, which has no zoom",
         Setup::ManyPlates,
         "render --overview -o {D}/big.png {D}/many.mtr",
         1,
         "larger than 16384 pixels on a side.",
         "",
         {"big.png"},
         "zoom"},
        {"the report leaves out an overview beyond the picture limit, before drawing it",
         Setup::ManyPlates,
         "report -o {D}/r.html {D}/many.mtr",
         0,
         "",
         "{D}/r.html\n",
         {}},
        {"a picture whose pixels cannot be allocated",
         Setup::LargePlate,
         "render --scale 2 -o {D}/big.png {D}/big.mtr",
         1,
         "orvelle-batch: The picture big.png cannot be drawn: there is no memory for its 12280 x 12040 "
         "pixels.\n",
         "",
         {"big.png"},
         nullptr,
         true},
        {"a screen whose tests are all undefined",
         Setup::EveryWellMissing,
         "advise --workdir {D} {D}/gone.mtr",
         1,
         "gone.mtr cannot be normalised (zscore)",
         "method",
         {},
         "no test finds systematic error"},
        {"assess on a screen whose tests are all undefined",
         Setup::EveryWellMissing,
         "assess --workdir {D} {D}/gone.mtr",
         1,
         "gone.mtr: the screen cannot be assessed",
         "method",
         {}},
        {"generate --base inf",
         Setup::None,
         "generate --base inf {D}/x.mtr",
         2,
         "option --base needs a finite number, not inf",
         "",
         {"x.mtr"}},
        {"generate --noise nan",
         Setup::None,
         "generate --noise nan {D}/x.mtr",
         2,
         "option --noise needs a finite number, not nan",
         "",
         {"x.mtr"}},
        {"export to standard output",
         Setup::None,
         "export -o - {D}/a.mtr",
         0,
         "",
         "plate,barcode,well,row,column,role,value\n1,,A01,",
         {}},
        {"the hit list to standard output, without the result path",
         Setup::None,
         "hits --list - --workdir {D} {D}/a.mtr",
         0,
         "",
         "plate,barcode,well,value,z,side\n",
         {},
         "a_1-LOG.hit"},
        {"the report to standard output, its commands safe for a name with a dash",
         Setup::DashName,
         "report -o - -- -s.mtr",
         0,
         "",
         "<!DOCTYPE html>",
         {},
         "advise --hit-z 3 --outlier-sigma 3 -s.mtr"},
        {"a corrected assay is no table for standard output",
         Setup::None,
         "well-correction --output - {D}/a.mtr",
         2,
         "--output needs a file name: standard output (-)",
         "",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string d = dir.path().string();
        Generate(dir, dir.File("a.mtr"), "--plates 12 --rows 4 --columns 6 --seed 3");
        switch (c.setup) {
        case Setup::None:
            dir.Write("q.csv", "plate,well,value\n1,A01,5\n");
            break;
        case Setup::FifoAtResult:
            ASSERT_EQ(::mkfifo(dir.File("a_1-LOG.bgr").c_str(), 0600), 0);
            break;
        case Setup::DirectoryAtCorrection:
            fs::create_directory(dir.File("a_2-LOG_robust-z.mtr"));
            break;
        case Setup::QuotedLineBreak:
            dir.Write("q.csv", "plate,well,value\n1,\"A\n01\",5\n1,A02,6\n");
            break;
        case Setup::ManyPlates: {
            // 50,000 plates of one well: 500 rows of thumbnails, some 21,000
            // pixels high.
            std::string text = "50000 1 1\n";
            for (int p = 0; p < 50000; ++p)
                text += "1 ";
            dir.Write("many.mtr", text);
            break;
        }
        case Setup::LargePlate:
            Generate(dir, dir.File("big.mtr"), "--plates 1 --rows 300 --columns 300");
            break;
        case Setup::EveryWellMissing:
            dir.Write("gone.mtr", "3 2 2\nnan nan nan\nnan nan nan\nnan nan nan\nnan nan nan\n");
            break;
        case Setup::DashName:
            fs::copy_file(dir.File("a.mtr"), dir.File("-s.mtr"));
            break;
        }
        std::string arguments = c.arguments, message = c.message, expectedOut = c.out;
        for (std::string* text : {&arguments, &message, &expectedOut})
            for (size_t at; (at = text->find("{D}")) != std::string::npos;)
                text->replace(at, 3, d);
        if (c.littleMemory && kAddressSanitizer)
            continue;  // its shadow memory needs far more address space
        const std::string command = std::string(c.littleMemory ? "ulimit -v 450000; " : "") + "cd "
                                    + Quoted(d) + " && " + Quoted(ORVELLE_BATCH) + " " + arguments + " >"
                                    + Quoted(dir.File("tool.out")) + " 2>" + Quoted(dir.File("tool.err"));
        const int status = std::system(command.c_str());
        const std::string out = ReadFile(dir.File("tool.out")), err = ReadFile(dir.File("tool.err"));
        fs::remove(dir.File("tool.out"));
        fs::remove(dir.File("tool.err"));
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << err;
        if (c.message.empty()) {
            EXPECT_EQ(err, "");
        } else if (c.message.back() == '\n') {
            EXPECT_EQ(err, message);  // the whole message, the file named once
        } else {
            EXPECT_NE(err.find(message), std::string::npos) << err;
        }
        EXPECT_EQ(out.substr(0, expectedOut.size()), expectedOut);
        if (c.setup == Setup::ManyPlates && c.status == 0) {
            EXPECT_NE(ReadFile(dir.File("r.html")).find("The overview of many.mtr would be "),
                      std::string::npos);
            EXPECT_NE(ReadFile(dir.File("r.html")).find("This report leaves it out."), std::string::npos);
        }
        if (c.out.empty()) {
            EXPECT_EQ(out, "");
        }
        if (c.never != nullptr) {
            EXPECT_EQ(err.find(c.never), std::string::npos) << err;
            EXPECT_EQ(out.find(c.never), std::string::npos);
        }
        if (c.setup == Setup::EveryWellMissing && c.arguments.rfind("advise", 0) == 0) {
            EXPECT_NE(out.find("Recommendation: none can be given: the screen cannot be assessed"),
                      std::string::npos)
                << out;
        }
        if (c.setup == Setup::DashName) {
            EXPECT_NE(out.find("--outlier-sigma 3 ./-s.mtr\n"), std::string::npos);
        }
        for (const std::string& name : c.absent)
            EXPECT_FALSE(fs::exists(dir.File(name))) << name;
        EXPECT_FALSE(fs::exists(dir.File("-")));
        EXPECT_FALSE(HasTemporaryFile(d));
    }
}

// A full disk says nothing about the corrections: the advisor fails there
// (exit 1) instead of listing the correction as one that cannot be run and
// recommending another. The disk is a small tmpfs, which needs root with
// the right to mount; elsewhere the test is skipped.
TEST(BatchResults, AnAdvisorOnAFullDiskFailsInsteadOfRecommending)
{
    TempDir dir;
    const std::string full = dir.File("full");
    fs::create_directories(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{full};
    Generate(dir, full + "/a.mtr", "--plates 12 --rows 4 --columns 6 --seed 3");
    {
        const int fd = ::open((full + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    const ToolRun run = RunTool(dir, "advise --workdir " + Quoted(full) + " " + Quoted(full + "/a.mtr"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("a_1-LOG_zscore.mtr could not be written completely: "
                           + std::string(std::strerror(ENOSPC))),
              std::string::npos)
        << run.err;
    // The run stops at the first result it cannot write.
    EXPECT_EQ(run.err.find("robust-z"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("cannot be normalised"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");  // no table, no recommendation
    EXPECT_FALSE(fs::exists(full + "/a_1-LOG_zscore.mtr"));
    EXPECT_FALSE(fs::exists(full + "/a_1_advice.csv"));
    EXPECT_FALSE(HasTemporaryFile(full));
}

}  // namespace
}  // namespace orvelle
