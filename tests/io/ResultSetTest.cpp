// A result of several files put in place as one. Cut short by a failure or a
// signal after any number of its files are in place, it leaves the whole
// older set or the whole new one, and no temporary or lock file; a note of a
// failure goes only where no file stands; a reader inside a gathering sees
// what the set holds so far.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::TempDir;

namespace fs = std::filesystem;

// Every entry of a directory, hidden ones too, with its bytes; a symbolic
// link shows as where it leads.
std::map<std::string, std::string> Entries(const TempDir& dir)
{
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        entries[name] = entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
                                           : ReadFile(entry.path().string());
    }
    return entries;
}

// The set of the tests: an assay replacing an older one, a plate list
// replacing the file its name links to, and a layout where none stood.
const char* const kNames[] = {"a.mtr", "a.plates.csv", "a.layout.csv"};

void MakeOlderSet(const TempDir& dir)
{
    dir.Write("a.mtr", "older assay\n");
    dir.Write("lists.csv", "older plate list\n");
    fs::create_symlink("lists.csv", dir.File("a.plates.csv"));
}

const std::map<std::string, std::string> kOlderSet = {
    {"a.mtr", "older assay\n"},
    {"a.plates.csv", "-> lists.csv"},
    {"lists.csv", "older plate list\n"},
};
const std::map<std::string, std::string> kNewSet = {
    {"a.mtr", "new assay\n"},
    {"a.plates.csv", "-> lists.csv"},
    {"lists.csv", "new plate list\n"},
    {"a.layout.csv", "new layout\n"},
};

// Writes the new set into `set`; false after a failure of the test.
bool GatherNewSet(const TempDir& dir, ResultSet& set)
{
    const char* const texts[] = {"new assay\n", "new plate list\n", "new layout\n"};
    for (int i = 0; i < 3; ++i) {
        ResultFile file;
        if (!file.Open(dir.File(kNames[i])))
            return false;
        file.File().Write(texts[i]);
        std::string error;
        if (!set.Add(file, error))
            return false;
    }
    return true;
}

// The commit's test seam: after `stopAfter` files are in place it fails
// the commit, or raises SIGTERM.
size_t stopAfter = 0;
bool raiseThere = false;
bool StopThere(size_t placed)
{
    if (placed != stopAfter)
        return true;
    if (raiseThere)
        ::raise(SIGTERM);
    return false;
}

// As orvelle-batch does on a signal: clean up, then end by the signal.
extern "C" void CleanUpAndEnd(int signal)
{
    RemoveTemporaryResultFiles();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

// Waits for `pid` for at most a few seconds; after that it is killed and the
// test fails. The wait status, or -1.
int WaitWithWatchdog(pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return status;
        if (done < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the child did not end within 5 s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

TEST(ResultSet, ACommitCutShortLeavesTheWholeOlderSet)
{
    const struct {
        size_t after;  // files in place when it is cut short; 0: before the commit
        bool signal;   // a signal rather than a failure
    } cases[] = {
        {0, true}, {1, false}, {1, true}, {2, false}, {2, true}, {3, false}, {3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "after " << c.after << (c.signal ? " files, a signal" : " files, a failure"));
        TempDir dir;
        MakeOlderSet(dir);
        if (!c.signal) {
            ResultSet set;
            ASSERT_TRUE(GatherNewSet(dir, set));
            stopAfter = c.after;
            raiseThere = false;
            SetSetCommitSeam(StopThere);
            std::string error;
            EXPECT_FALSE(set.Commit(error));
            SetSetCommitSeam(nullptr);
            // The file that was put in place last is named.
            EXPECT_EQ(error, Format("The result file %s could not be put in place: %s.",
                                    dir.File(kNames[c.after - 1]), std::strerror(ECANCELED)));
            EXPECT_EQ(set.Size(), 0u);
        } else {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                struct sigaction cleanUp {};
                cleanUp.sa_handler = CleanUpAndEnd;
                sigemptyset(&cleanUp.sa_mask);
                sigaction(SIGTERM, &cleanUp, nullptr);
                ResultSet set;
                if (!GatherNewSet(dir, set))
                    ::_exit(3);
                if (c.after == 0)
                    ::raise(SIGTERM);
                stopAfter = c.after;
                raiseThere = true;
                SetSetCommitSeam(StopThere);
                std::string error;
                set.Commit(error);
                ::_exit(4);  // the signal should have ended it
            }
            const int status = WaitWithWatchdog(pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        }
        EXPECT_EQ(Entries(dir), kOlderSet);
    }
}

TEST(ResultSet, ACommitPutsEveryFileInPlaceAndLeavesNothingBeside)
{
    TempDir dir;
    MakeOlderSet(dir);
    ResultSet set;
    ASSERT_TRUE(GatherNewSet(dir, set));
    // Until the commit every name keeps its older file; only the temporary
    // files stand beside them.
    EXPECT_EQ(Entries(dir).size(), kOlderSet.size() + 3);
    std::string error;
    ASSERT_TRUE(set.Commit(error)) << error;
    EXPECT_EQ(Entries(dir), kNewSet);
    EXPECT_EQ(set.Size(), 0u);
}

// A set that is never committed, dropped or discarded, leaves the older set.
TEST(ResultSet, ASetNotCommittedLeavesTheOlderSet)
{
    for (const bool discard : {false, true}) {
        TempDir dir;
        MakeOlderSet(dir);
        {
            ResultSet set;
            ASSERT_TRUE(GatherNewSet(dir, set));
            if (discard)
                set.Discard();
        }
        EXPECT_EQ(Entries(dir), kOlderSet) << discard;
    }
}

// A note of a failure goes where no file stands and never replaces an
// older result, alone or in a set.
TEST(ResultSet, ANoteNeverReplacesAnOlderResult)
{
    for (const bool inSet : {false, true})
        for (const bool older : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (inSet ? "in a set" : "alone") << (older ? ", older file" : ""));
            TempDir dir;
            if (older)
                dir.Write("a_1.sgm", "older result\n");
            ResultSet set;
            ResultFile note;
            ASSERT_TRUE(note.Open(dir.File("a_1.sgm")));
            note.File().Write(" 8 12");
            std::string error;
            if (inSet) {
                ASSERT_TRUE(set.Add(note, error, true)) << error;
                ASSERT_TRUE(set.Commit(error)) << error;
            } else {
                ASSERT_TRUE(note.CommitNote(error)) << error;
            }
            EXPECT_EQ(Entries(dir),
                      (std::map<std::string, std::string>{{"a_1.sgm", older ? "older result\n" : " 8 12"}}));
        }
}

// Results committed inside a gathering join the set (a nested set too) and
// are read from it under their final names until it is put in place.
TEST(ResultSet, AGatheringCollectsCommitsAndShowsThemToReaders)
{
    TempDir dir;
    dir.Write("a.bgr", "older\n");
    ResultSet set;
    {
        ResultSet::Gathering gather(set);
        ResultFile background;
        ASSERT_TRUE(background.Open(dir.File("a.bgr")));
        background.File().Write(" 1  1\n7");
        std::string error;
        ASSERT_TRUE(background.Commit(error)) << error;
        ResultSet inner;
        ResultFile report;
        ASSERT_TRUE(report.Open(dir.File("WC.out")));
        report.File().Write("report\n");
        ASSERT_TRUE(inner.Add(report, error)) << error;
        ASSERT_TRUE(inner.Commit(error)) << error;
        EXPECT_EQ(set.Size(), 2u);
        EXPECT_EQ(ReadFile(dir.File("a.bgr")), "older\n");
        EXPECT_FALSE(fs::exists(dir.File("WC.out")));

        std::optional<InputText> staged = InputText::Open(dir.File("a.bgr"));
        ASSERT_TRUE(staged.has_value());
        NumberScanner scanner = staged->Scanner();
        long long value = 0;
        for (long long expected : {1, 1, 7}) {
            ASSERT_EQ(scanner.NextInt(value), NumberScanner::Status::Ok);
            EXPECT_EQ(value, expected);
        }
    }
    EXPECT_EQ(StagedPath(dir.File("a.bgr")), dir.File("a.bgr"));
    std::string error;
    ASSERT_TRUE(set.Commit(error)) << error;
    EXPECT_EQ(Entries(dir),
              (std::map<std::string, std::string>{{"a.bgr", " 1  1\n7"}, {"WC.out", "report\n"}}));
}

}  // namespace
}  // namespace orvelle
