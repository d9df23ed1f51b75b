// Faults of the disk under every computation: a working directory or chosen
// directory that cannot be written, does not exist, is mounted read-only or
// is full, and a chosen directory that vanishes before or during the run.
// A failed run returns 0 (so nothing is listed) after saying which file
// failed, leaves no temporary file, and destroys no file but its own result:
// corrected assays and group files replace an older file of their name only
// once complete.
//
// The read-only and full file systems are small tmpfs mounts, which need
// root with the right to mount; elsewhere those cases are skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "compute/ApproximateBackground.h"
#include "compute/EvaluateBackground.h"
#include "compute/MalformedInputs.h"
#include "compute/RemoveBackground.h"
#include "compute/SelectHits.h"
#include "compute/SigmaDistribution.h"
#include "compute/SyntheticAssay.h"
#include "compute/WellCorrection.h"
#include "core/TextFormat.h"
#include "io/Layout.h"
#include "kmeans/KMeansAnalysis.h"
#include "plates/Import.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ComputationRun;
using testing::ReadFile;
using testing::Streams;
using testing::TempDir;

namespace fs = std::filesystem;

constexpr const char* kOlder = "an older file that a failed run must leave as it is\n";

// A tmpfs mounted on a fresh directory, unmounted again at the end.
class ScratchMount {
public:
    ScratchMount(const std::string& path, const std::string& options) : path_(path)
    {
        fs::create_directories(path);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_)
            why_ = std::strerror(errno);
    }
    ~ScratchMount()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    bool MakeReadOnly()
    {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // Fills the file system up to `leave` bytes (rounded to whole pages).
    void Fill(size_t leave)
    {
        const std::string filler = path_ + "/filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(1 << 16, 'f');
        off_t size = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0)
                break;
            size += n;
        }
        if (leave > 0) {
            ASSERT_EQ(::ftruncate(fd, size > off_t(leave) ? size - off_t(leave) : 0), 0);
        }
        ::close(fd);
    }

    // Takes every free inode with empty files.
    void FillInodes()
    {
        for (int i = 0;; ++i) {
            const int fd = ::open((path_ + Format("/inode%d", i)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd < 0)
                break;
            ::close(fd);
        }
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

// A progress window that calls `action` at its step number `at` (counted
// over the whole run from 1): the seam through which a directory vanishes
// in the middle of a computation.
class ActingProgressHost final : public ProgressHost {
public:
    ActingProgressHost(int at, std::function<void()> action) : at_(at), action_(std::move(action)) {}
    std::unique_ptr<Progress> CreateProgress(int) override { return std::make_unique<Acting>(*this); }

private:
    class Acting final : public Progress {
    public:
        explicit Acting(ActingProgressHost& host) : host_(host) {}
        void Step() override
        {
            if (++host_.steps_ == host_.at_ && host_.action_)
                host_.action_();
        }

    private:
        ActingProgressHost& host_;
    };
    int at_;
    std::function<void()> action_;
    int steps_ = 0;
};

class TwoGroups final : public GroupsChooser {
public:
    int AskNumberOfGroups(int) override { return 2; }
};

// Where a run writes: the working directory (numbered results, k-means
// files), the file chosen in the save dialog and the directory of the well
// correction's reports.
struct Target {
    std::string workingDirectory;
    std::string chosen;
    std::string reports;
};

// The input files, in a directory of their own that no fault touches: the
// assay STEM.mtr and its evaluated background STEM_1.bgr.
struct Inputs {
    TempDir dir;
    std::string assay, background;
    explicit Inputs(const std::string& stem = "plates")
    {
        SyntheticAssayParameters p;
        p.plates = 40;  // k-means: enough plates, at most 500 wells
        p.rows = 20;
        p.columns = 20;
        p.seed = 11;
        p.edgeEffect = 15.0;
        assay = dir.Write(stem + ".mtr", SyntheticAssayText(MakeSyntheticAssay(p)));
        std::string text = "20 20";
        for (int r = 0; r < 20; ++r) {
            text += '\n';
            for (int c = 0; c < 20; ++c)
                text += Format("%f  ", 0.01 * (r - 10) * (c - 10));
        }
        background = dir.Write(stem + "_1.bgr", text);
    }
};

struct Computation {
    const char* name;
    bool chosen;  // writes the file chosen in the save dialog
    // The first file it writes, in the working directory or the chosen one,
    // for the default inputs; `fromBackground` when it reads the background
    // rather than the assay.
    std::string first;
    bool fromBackground;
    // Runs the computation on the inputs in `run`, whose working directory
    // is the target's.
    std::function<int(const Inputs&, const Target&, ComputationRun& run)> run;
};

template <class T>
int OnAssay(const Inputs& in, const Target&, ComputationRun& run)
{
    return run.RunOnAssay<T>(in.assay);
}

std::vector<Computation> Computations()
{
    return {
        {"background evaluation", false, "plates_1-LOG.bgr", false, OnAssay<CEvaluateBackground>},
        {"approximation", false, "plates_1_1.apr", true,
         [](const Inputs& in, const Target&, ComputationRun& run) {
             return run.RunOnResult<CApproximateBackground>(in.background);
         }},
        {"background removal", true, "corrected.mtr", false,
         [](const Inputs& in, const Target& t, ComputationRun& run) {
             run.settings.BackgroundPath = in.background;
             run.SetOutput(t.chosen);
             return run.RunOnAssay<CRemoveBackground>(in.assay);
         }},
        {"hit selection", false, "plates_1-LOG.hit", false, OnAssay<CSelectHits>},
        {"well correction", true, "corrected.mtr", false,
         [](const Inputs& in, const Target& t, ComputationRun& run) {
             run.SetOutput(t.chosen);
             return run.RunOnAssay<CWellCorrection>(in.assay, t.reports);
         }},
        {"sigma distribution", false, "plates_1-LOG.sgm", false, OnAssay<CSigmaDistribution>},
        {"k-means analysis", false, "plates_1.out", false,
         [](const Inputs& in, const Target&, ComputationRun& run) {
             run.settings.KMeansMinGroups = 2;
             run.settings.KMeansMaxGroups = 2;
             TwoGroups chooser;
             return run.RunOnAssay<CKMeansAnalysis>(in.assay, chooser, SeedSource{3u});
         }},
    };
}

// Every file below `root` (mount points included) with its bytes.
std::map<std::string, std::string> Tree(const std::string& root)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        if (it->is_regular_file())
            files[fs::relative(it->path(), root).string()] = ReadFile(it->path().string());
    return files;
}

bool HasTemporaryFile(const std::map<std::string, std::string>& files)
{
    for (const auto& [name, bytes] : files)
        if (fs::path(name).filename().string().rfind(".", 0) == 0)
            return true;
    return false;
}

struct Outcome {
    int result = -1;
    std::vector<std::string> warnings;
};

Outcome RunComputation(const Computation& c, const Inputs& in, const Target& t,
                       ProgressHost* progress = nullptr)
{
    ComputationRun run(t.workingDirectory, Streams::None);
    if (progress != nullptr)
        run.progressHost = progress;
    Outcome o;
    o.result = c.run(in, t, run);
    o.warnings = run.messages.warnings;
    return o;
}

// The inputs untouched and no temporary file left beside them.
void ExpectInputsIntact(const Inputs& in, const std::map<std::string, std::string>& before)
{
    const auto after = Tree(in.dir.path().string());
    EXPECT_FALSE(HasTemporaryFile(after));
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(after.count(name) ? after.at(name) : "<gone>", bytes) << name;
}

// The directory to write in cannot be written, as the path of a regular
// file's child or of a directory that does not exist.
TEST(DiskFaults, UnwritableOrMissingDirectoryIsRefusedWithTheCommonMessage)
{
    Inputs in;
    const std::string regular = in.dir.Write("file.txt", "a regular file\n");
    const struct {
        const char* what;
        std::string directory;
    } cases[] = {
        {"under a regular file", regular + "/sub"},
        {"missing", in.dir.File("missing/sub")},
    };
    for (const auto& fault : cases)
        for (const Computation& c : Computations()) {
            SCOPED_TRACE(std::string(c.name) + ", directory " + fault.what);
            const auto before = Tree(in.dir.path().string());
            // The reports of the well correction go elsewhere, so that its
            // chosen file is what fails.
            const Target t{fault.directory, fault.directory + "/corrected.mtr", in.dir.File("reports")};
            fs::create_directories(t.reports);
            const Outcome o = RunComputation(c, in, t);
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.warnings, std::vector<std::string>{kCannotWrite});
            fs::remove_all(t.reports);
            ExpectInputsIntact(in, before);
        }
}

// The name of the result is taken by a directory in a writable directory.
TEST(DiskFaults, ResultNameTakenByADirectoryIsRefusedAndTheDirectoryStays)
{
    Inputs in;
    for (const Computation& c : Computations()) {
        SCOPED_TRACE(c.name);
        TempDir work;
        for (const char* name : {"corrected.mtr", "plates_1-LOG.bgr", "plates_1_1.apr", "plates_1-LOG.hit",
                                 "plates_1-LOG.sgm", "plates_1.out"})
            fs::create_directories(work.File(name) + "/inside");
        const Target t{work.path().string(), work.File("corrected.mtr"), in.dir.File("reports")};
        fs::create_directories(t.reports);
        const Outcome o = RunComputation(c, in, t);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.warnings, std::vector<std::string>{kCannotWrite});
        EXPECT_TRUE(Tree(work.path().string()).empty());
        EXPECT_TRUE(fs::is_directory(work.File("corrected.mtr") + "/inside"));
        fs::remove_all(t.reports);
    }
}

TEST(DiskFaults, ReadOnlyFileSystemIsRefusedAndOlderFilesStay)
{
    Inputs in;
    TempDir scratch;
    ScratchMount mount(scratch.File("ro"), "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.why() << ")";
    const std::string root = scratch.File("ro");
    // Older files of the names each computation writes.
    for (const char* name : {"corrected.mtr", "plates_1_gr1.mtr", "plates_1-LOG.bgr"})
        std::ofstream(root + "/" + name) << kOlder;
    ASSERT_TRUE(mount.MakeReadOnly());
    const auto olderFiles = Tree(root);
    for (const Computation& c : Computations()) {
        SCOPED_TRACE(c.name);
        const Target t{root, root + "/corrected.mtr", root};
        const Outcome o = RunComputation(c, in, t);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.warnings, std::vector<std::string>{kCannotWrite});
        EXPECT_EQ(Tree(root), olderFiles);
    }
}

// A full disk: every write fails with ENOSPC. The run says which file could
// not be written completely and why; the older corrected assay or group file
// keeps its bytes, and no temporary file stays.
TEST(DiskFaults, FullDiskIsReportedNamingTheFileAndDestroysNothing)
{
    Inputs in;
    const std::string noSpace = std::strerror(ENOSPC);
    // The files that write several are also run with room for the first
    // ones: the k-means run with room for its .out report only and for both
    // reports, the well correction with its reports on another disk.
    struct Case {
        Computation c;
        size_t room;
        std::vector<std::string> failing;  // the files reported, in order
        bool reportsElsewhere = false;
    };
    std::vector<Case> cases;
    for (const Computation& c : Computations()) {
        std::vector<std::string> failing;
        const std::string name = c.name;
        if (name == "background evaluation")
            failing = {"plates_1-LOG.bgr"};
        else if (name == "approximation")
            failing = {"plates_1_1.apr"};
        else if (name == "background removal")
            failing = {"corrected.mtr"};
        else if (name == "hit selection")
            failing = {"plates_1-LOG.hit"};
        else if (name == "well correction")
            failing = {kWellLinesReport, kTrimmedPlatesReport, kStandardizedPlatesReport};
        else if (name == "sigma distribution")
            failing = {"plates_1-LOG.sgm"};
        else
            failing = {"plates_1.out"};
        cases.push_back({c, 0, failing});
    }
    cases.push_back({Computations().back(), 4096, {"plates_1.cls"}});
    cases.push_back({Computations().back(), 3 * 4096, {"plates_1_gr1.mtr"}});
    for (const Computation& c : Computations())
        if (std::string(c.name) == "well correction")
            cases.push_back({c, 0, {"corrected.mtr"}, true});

    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.c.name)
                     + Format(", %d bytes free%s", static_cast<int>(k.room),
                              k.reportsElsewhere ? ", reports elsewhere" : ""));
        TempDir scratch;
        const std::string root = scratch.File("full");
        ScratchMount mount(root, "size=1m");
        if (!mount.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.why() << ")";
        for (const char* name : {"corrected.mtr", "plates_1_gr1.mtr"})
            std::ofstream(root + "/" + name) << kOlder;
        mount.Fill(k.room);
        const auto before = Tree(in.dir.path().string());

        const Target t{root, root + "/corrected.mtr", k.reportsElsewhere ? scratch.File("reports") : root};
        fs::create_directories(t.reports);
        const Outcome o = RunComputation(k.c, in, t);
        EXPECT_EQ(o.result, 0);
        std::vector<std::string> expected;
        for (const std::string& name : k.failing)
            expected.push_back(Format("The result file %s could not be written completely: %s.",
                                      root + "/" + name, noSpace));
        EXPECT_EQ(o.warnings, expected);
        const auto after = Tree(root);
        EXPECT_FALSE(HasTemporaryFile(after));
        EXPECT_EQ(after.at("corrected.mtr"), kOlder);
        EXPECT_EQ(after.at("plates_1_gr1.mtr"), kOlder);
        EXPECT_EQ(after.count("plates_1_gr2.mtr"), 0u);
        ExpectInputsIntact(in, before);
    }
}

// The directory of the chosen file vanishes between the save dialog and the
// write, or while the computation runs (after its temporary file was made
// there): nothing is put in place, and the run says so.
TEST(DiskFaults, ChosenDirectoryThatVanishesLeavesNothingListed)
{
    Inputs in;
    for (const Computation& c : Computations()) {
        if (!c.chosen)
            continue;
        SCOPED_TRACE(c.name);
        {
            TempDir work;
            const std::string gone = work.File("gone");
            fs::create_directories(gone);
            fs::remove_all(gone);  // after the dialog, before the run
            const Outcome o =
                RunComputation(c, in, {work.path().string(), gone + "/corrected.mtr", work.path().string()});
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.warnings, std::vector<std::string>{kCannotWrite});
            EXPECT_TRUE(Tree(work.path().string()).empty());
        }
        {
            TempDir work;
            const std::string gone = work.File("gone");
            fs::create_directories(gone);
            // Once the files are open: the second step of the progress bar
            // comes after the headers are read in both computations.
            ActingProgressHost vanishing(2, [&] { fs::remove_all(gone); });
            const Outcome o = RunComputation(
                c, in, {work.path().string(), gone + "/corrected.mtr", work.path().string()}, &vanishing);
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.warnings,
                      std::vector<std::string>{Format("The result file %s could not be put in place: %s.",
                                                      gone + "/corrected.mtr", std::strerror(ENOENT))});
            EXPECT_FALSE(fs::exists(gone));
            EXPECT_FALSE(HasTemporaryFile(Tree(work.path().string())));
        }
    }
}

// Messages that remove a directory when the summary of a run is shown.
class VanishingAtSummary final : public Messages {
public:
    explicit VanishingAtSummary(std::string directory) : directory_(std::move(directory)) {}
    void Warning(std::string_view text) override { warnings.emplace_back(text); }
    void Information(std::string_view) override { fs::remove_all(directory_); }
    std::vector<std::string> warnings;

private:
    std::string directory_;
};

// The working directory of the k-means run vanishes while the summary is
// shown, after the .out report and the .cls table are in place together and
// before the group files are written: they cannot be, the run says so and
// writes none.
TEST(DiskFaults, WorkingDirectoryThatVanishesBeforeTheGroupFiles)
{
    Inputs in;
    TempDir work;
    const std::string gone = work.File("gone");
    fs::create_directories(gone);
    VanishingAtSummary messages(gone);
    ComputationRun run(gone, Streams::None);
    run.shownTo = &messages;
    EXPECT_EQ(Computations().back().run(in, {gone, "", ""}, run), 0);
    EXPECT_EQ(messages.warnings, std::vector<std::string>{kCannotWrite});
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(Tree(work.path().string()).empty());
}

// A result name that is one of the run's inputs, through a symbolic or a
// hard link, is refused before anything is created, naming both files: a
// result written there would replace the file still to be read.
TEST(DiskFaults, AResultNameThatLinksToAnInputIsRefused)
{
    const struct {
        const char* what;
        bool symbolic;
    } links[] = {{"symbolic link", true}, {"hard link", false}};
    Inputs in;
    for (const auto& link : links)
        for (const Computation& c : Computations()) {
            SCOPED_TRACE(std::string(c.name) + ", " + link.what);
            const auto before = Tree(in.dir.path().string());
            TempDir work;
            const std::string input = c.fromBackground ? in.background : in.assay;
            const std::string result = work.File(c.first);
            if (link.symbolic)
                fs::create_symlink(input, result);
            else
                fs::create_hard_link(input, result);
            const Target t{work.path().string(), work.File("corrected.mtr"), work.path().string()};
            const Outcome o = RunComputation(c, in, t);
            EXPECT_EQ(o.result, 0);
            ASSERT_EQ(o.warnings.size(), 1u) << ::testing::PrintToString(o.warnings);
            EXPECT_NE(o.warnings[0].find(c.first), std::string::npos) << o.warnings[0];
            EXPECT_NE(o.warnings[0].find(FileNameOf(input)), std::string::npos) << o.warnings[0];
            ExpectInputsIntact(in, before);
            // Nothing was created beside the link, and it still leads to the input.
            EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
            EXPECT_TRUE(fs::equivalent(result, input));
        }
}

// The layout and the plate list kept beside an input are read with it: a
// result name that links to one of them is refused as a link to the input
// itself is, by every computation, before anything is created.
TEST(DiskFaults, AResultNameThatLinksToAFileKeptBesideAnInputIsRefused)
{
    Inputs in;
    const std::string layout = "plate,well,role\n*,A01,neg\n*,B01,pos\n";
    std::string plates = "plate,barcode,source\n";
    for (int p = 1; p <= 40; ++p)
        plates += Format("%d,BC%02d,reader.csv\n", p, p);
    for (const std::string& input : {in.assay, in.background}) {
        in.dir.Write(FileNameOf(LayoutPathOf(input)), layout);
        in.dir.Write(FileNameOf(PlateListPathOf(input)), plates);
    }
    for (const bool plateList : {false, true})
        for (const Computation& c : Computations()) {
            const std::string input = c.fromBackground ? in.background : in.assay;
            const std::string side = plateList ? PlateListPathOf(input) : LayoutPathOf(input);
            SCOPED_TRACE(std::string(c.name) + ", " + FileNameOf(side));
            const auto before = Tree(in.dir.path().string());
            TempDir work;
            const std::string result = work.File(c.first);
            fs::create_symlink(side, result);
            const Target t{work.path().string(), work.File("corrected.mtr"), work.path().string()};
            const Outcome o = RunComputation(c, in, t);
            EXPECT_EQ(o.result, 0);
            ASSERT_EQ(o.warnings.size(), 1u) << ::testing::PrintToString(o.warnings);
            EXPECT_NE(o.warnings[0].find(c.first), std::string::npos) << o.warnings[0];
            EXPECT_NE(o.warnings[0].find(FileNameOf(side)), std::string::npos) << o.warnings[0];
            ExpectInputsIntact(in, before);
            EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 1);
            EXPECT_TRUE(fs::equivalent(result, side));
        }
}

// Where no new file can be made beside the result (a directory that admits
// no new entry though it holds a writable older file of the name, a file
// system without a free inode) or the name is taken by a FIFO, the run is
// refused with the common message at once: the older file is never written
// in place and a FIFO is never opened.
TEST(DiskFaults, NoRoomForANewFileBesideTheResultKeepsTheOlderFile)
{
    enum class Fault { ReadOnlyDirectory, NoFreeInode, Fifo };
    const struct {
        const char* what;
        Fault fault;
    } cases[] = {
        {"read-only directory holding a writable older file", Fault::ReadOnlyDirectory},
        {"file system without a free inode", Fault::NoFreeInode},
        {"a FIFO at the result's name", Fault::Fifo},
    };
    Inputs in;
    for (const auto& k : cases)
        for (const Computation& c : Computations()) {
            SCOPED_TRACE(std::string(c.name) + ", " + k.what);
            TempDir scratch;
            std::string root = scratch.path().string();
            std::unique_ptr<ScratchMount> mount;
            if (k.fault == Fault::NoFreeInode) {
                root = scratch.File("inodes");
                mount = std::make_unique<ScratchMount>(root, "size=1m,nr_inodes=16");
                if (!mount->mounted())
                    GTEST_SKIP() << "no tmpfs can be mounted here (" << mount->why() << ")";
            }
            const std::string result = root + "/" + c.first;
            if (k.fault == Fault::Fifo) {
                ASSERT_EQ(::mkfifo(result.c_str(), 0600), 0);
            } else {
                std::ofstream(result) << kOlder;
                ::chmod(result.c_str(), 0644);
            }
            if (k.fault == Fault::NoFreeInode)
                mount->FillInodes();
            if (k.fault == Fault::ReadOnlyDirectory)
                ::chmod(root.c_str(), 0555);
            Outcome o;
            {
                // Root could create files in a read-only directory anyway.
                testing::malformed::PermissionsApply permissions;
                const std::string probe = root + "/probe";
                const int fd =
                    k.fault == Fault::Fifo ? -1 : ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd >= 0) {
                    ::close(fd);
                    ::unlink(probe.c_str());
                    ::chmod(root.c_str(), 0755);
                    std::cout << "[ NOTE     ] new files can still be made here (root keeps its rights); "
                              << "case not shown\n";
                    continue;
                }
                o = RunComputation(c, in, {root, result, root});
            }
            ::chmod(root.c_str(), 0755);
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.warnings, std::vector<std::string>{kCannotWrite});
            if (k.fault == Fault::Fifo) {
                struct stat info {};
                ASSERT_EQ(::stat(result.c_str(), &info), 0);
                EXPECT_TRUE(S_ISFIFO(info.st_mode));
            } else {
                EXPECT_EQ(ReadFile(result), kOlder);
            }
            EXPECT_FALSE(HasTemporaryFile(Tree(root)));
        }
}

// The temporary name does not grow with the result's: results whose names
// are as long as a file name may be (254 characters here) are written, and
// nothing else stays beside them.
TEST(DiskFaults, ResultsWithNamesOfFileSystemLengthAreWritten)
{
    // "_1-LOG.bgr" and "_1_gr1.mtr" make 254 characters of a 244-character stem.
    const std::string stem(244, 's');
    Inputs in(stem);
    const std::map<std::string, std::vector<std::string>> results = {
        {"background evaluation", {stem + "_1-LOG.bgr"}},
        {"approximation", {stem + "_1_1.apr"}},
        {"background removal", {std::string(250, 'c') + ".mtr"}},
        {"hit selection", {stem + "_1-LOG.hit"}},
        {"well correction",
         {std::string(250, 'c') + ".mtr", kWellLinesReport, kTrimmedPlatesReport, kStandardizedPlatesReport}},
        {"sigma distribution", {stem + "_1-LOG.sgm"}},
        {"k-means analysis", {stem + "_1.out", stem + "_1.cls", stem + "_1_gr1.mtr", stem + "_1_gr2.mtr"}},
    };
    for (const Computation& c : Computations()) {
        SCOPED_TRACE(c.name);
        TempDir work;
        const Target t{work.path().string(), work.File(std::string(250, 'c') + ".mtr"), work.path().string()};
        const Outcome o = RunComputation(c, in, t);
        EXPECT_EQ(o.result, 1) << ::testing::PrintToString(o.warnings);
        std::set<std::string> names;
        for (const auto& [name, bytes] : Tree(work.path().string()))
            names.insert(name);
        const std::vector<std::string>& expected = results.at(c.name);
        EXPECT_EQ(names, std::set<std::string>(expected.begin(), expected.end()));
    }
}

// A full disk part way through a result set: the files that fitted are not
// put in place without the rest. An import of three replicates and a well
// correction, each with room for none, some or most of their files, leave
// every older file of the set as it was and no temporary or lock file.
TEST(DiskFaults, AFullDiskPartWayThroughASetLeavesTheOlderSet)
{
    Inputs in;
    std::string table = "plate,replicate,well,value\n";
    for (int plate = 1; plate <= 12; ++plate)
        for (int replicate = 1; replicate <= 3; ++replicate)
            for (int well = 1; well <= 96; ++well)
                table += Format("%d,%d,%s%d,%d.25\n", plate, replicate,
                                std::string(1, char('A' + (well - 1) / 12)), (well - 1) % 12 + 1,
                                plate * 1000 + replicate * 100 + well);
    const std::string tablePath = in.dir.Write("screen.csv", table);
    const std::string noSpace = std::strerror(ENOSPC);
    const std::vector<Computation> computations = Computations();
    const Computation* correction = nullptr;
    for (const Computation& c : computations)
        if (std::string(c.name) == "well correction")
            correction = &c;
    ASSERT_NE(correction, nullptr);

    for (const bool import : {true, false})
        for (const size_t room : {size_t(0), size_t(4) * 4096, size_t(10) * 4096}) {
            SCOPED_TRACE(
                Format("%s, %d bytes free", import ? "import" : "well correction", static_cast<int>(room)));
            TempDir scratch;
            const std::string root = scratch.File("full");
            ScratchMount mount(root, "size=1m");
            if (!mount.mounted())
                GTEST_SKIP() << "no tmpfs can be mounted here (" << mount.why() << ")";
            const std::vector<std::string> older =
                import ? std::vector<std::string>{"screen_R1.mtr", "screen_R1.plates.csv",
                                                  "screen_R2.mtr", "screen_R2.plates.csv",
                                                  "screen_R3.mtr", "screen_R3.plates.csv"}
                       : std::vector<std::string>{"corrected.mtr", kWellLinesReport, kTrimmedPlatesReport,
                                                  kStandardizedPlatesReport};
            for (const std::string& name : older)
                std::ofstream(root + "/" + name) << kOlder;
            mount.Fill(room);
            const auto before = Tree(root);

            std::vector<std::string> messages;
            if (import) {
                ImportOptions options;
                options.outputBase = root + "/screen";
                SilentProgressHost progress;
                std::vector<std::string> written;
                std::string error;
                EXPECT_FALSE(ImportPlateData({tablePath}, options, progress, written, error));
                EXPECT_TRUE(written.empty());
                messages.push_back(error);
            } else {
                const Outcome o = RunComputation(*correction, in, {root, root + "/corrected.mtr", root});
                EXPECT_EQ(o.result, 0);
                messages = o.warnings;
            }
            ASSERT_FALSE(messages.empty());
            for (const std::string& message : messages)
                EXPECT_NE(message.find(noSpace), std::string::npos) << message;
            EXPECT_EQ(Tree(root), before);
        }
}

}  // namespace
}  // namespace orvelle
