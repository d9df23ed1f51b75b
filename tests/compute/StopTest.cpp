// A computation the user asks to stop: at whichever step the request comes,
// the run leaves either none of its results or all of them, never a part,
// and no temporary file.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "compute/EvaluateBackground.h"
#include "compute/SelectHits.h"
#include "compute/SyntheticAssay.h"
#include "compute/WellCorrection.h"
#include "kmeans/KMeansAnalysis.h"
#include "quality/QualityComputations.h"
#include "support/ComputationRun.h"

namespace orvelle {
namespace {

using testing::ComputationRun;
using testing::TempDir;

// The user asks to stop from step `stopAt` on (counted over the whole run).
class StoppingHost final : public ProgressHost {
public:
    // Steps count from 1, so a `stopAt` of 1 raises the request as soon as the first step is done.
    explicit StoppingHost(int stopAt) : stopAt_(stopAt) {}
    // Each bar counts into this one host, so a computation that opens several bars in turn has its
    // steps added up, and a request once raised also holds for later bars.
    std::unique_ptr<Progress> CreateProgress(int) override { return std::make_unique<Bar>(*this); }
    int steps = 0;

private:
    class Bar final : public Progress {
    public:
        explicit Bar(StoppingHost& host) : host_(host) {}
        void Step() override { ++host_.steps; }
        // The comparison is >= and not ==, so the request stays raised: with `stopAt_` 3 it is
        // false after 2 steps and true after 3, 4 and more, even if the computation steps several
        // times between two checks.
        bool StopRequested() const override { return host_.steps >= host_.stopAt_; }

    private:
        // A reference, so the host must outlive the bars it hands out.
        StoppingHost& host_;
    };
    int stopAt_;
};

class SplitInTwo final : public GroupsChooser {
public:
    int AskNumberOfGroups(int) override { return 2; }
};

// Names are relative to `directory`, which lets listings of two different temporary directories be
// compared. Subdirectories and their contents are included.
std::set<std::string> Listing(const std::string& directory)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(directory))
        names.insert(std::filesystem::relative(entry.path(), directory).string());
    return names;
}

// `start` returns 1 for a completed run; a stop leaves it as a ComputationStopped exception
// instead.
struct Computation {
    const char* name;
    // Runs it on `assay` with the context of `run`.
    std::function<int(ComputationRun& run, const std::string& assay)> start;
};

std::vector<Computation> Computations()
{
    return {
        {"background evaluation",
         [](ComputationRun& run, const std::string& assay) {
             return run.RunOnAssay<CEvaluateBackground>(assay);
         }},
        {"hit selection with its hit list",
         [](ComputationRun& run, const std::string& assay) {
             run.settings.InputPath = assay;
             run.settings.InputName = FileNameOf(assay);
             ComputationContext context{run.settings, run.messages, *run.progressHost, nullptr, nullptr};
             CSelectHits hits(context);
             // The hit list is set on the object before Run(), which is why this entry builds its
             // context by hand.
             hits.SetHitList(run.settings.WorkingDirectory + "/hits.csv");
             return hits.Run();
         }},
        {"well correction and its reports",
         [](ComputationRun& run, const std::string& assay) {
             run.SetOutput(run.settings.WorkingDirectory + "/corrected.mtr");
             return run.RunOnAssay<CWellCorrection>(assay, run.settings.WorkingDirectory);
         }},
        {"normalisation",
         [](ComputationRun& run, const std::string& assay) {
             return run.RunOnAssay<CNormalize>(assay, Normalization::ZScore, WellRoles{});
         }},
        {"k-means reports and group files",
         [](ComputationRun& run, const std::string& assay) {
             run.settings.KMeansMinGroups = 2;
             run.settings.KMeansMaxGroups = 3;
             SplitInTwo chooser;
             // The chooser's 2 lies within the 2 to 3 groups set above, and the fixed seed gives
             // the counted run and the stopped ones the same start.
             return run.RunOnAssay<CKMeansAnalysis>(assay, chooser, SeedSource{3u});
         }},
    };
}

// A first run without a stop gives the step count and the expected file names; then the
// computation is repeated once for each possible stop step.
TEST(StoppedComputation, LeavesNoneOfItsResultsOrAllOfThem)
{
    SyntheticAssayParameters q;
    q.plates = 6;
    q.rows = 4;
    q.columns = 6;
    const std::string text = SyntheticAssayText(MakeSyntheticAssay(q));
    for (const Computation& computation : Computations()) {
        SCOPED_TRACE(computation.name);
        // A whole run: its steps and its files.
        int steps = 0;
        std::set<std::string> whole;
        {
            TempDir dir;
            const std::string assay = dir.Write("plates.mtr", text);
            // Listed before the run, so that the input assay is not taken for a result.
            const std::set<std::string> inputs = Listing(dir.path().string());
            ComputationRun run(dir, testing::Streams::None);
            // A threshold out of reach: this run only counts steps.
            StoppingHost host(INT_MAX);
            run.progressHost = &host;
            ASSERT_EQ(computation.start(run, assay), 1);
            steps = host.steps;
            for (const std::string& name : Listing(dir.path().string()))
                if (inputs.count(name) == 0)
                    whole.insert(name);
        }
        // With no files, "none" and "all" would be the same set and the comparison below would
        // prove nothing.
        ASSERT_FALSE(whole.empty());
        int stopped = 0;
        for (int stopAt = 1; stopAt <= steps; ++stopAt) {
            SCOPED_TRACE(stopAt);
            // A fresh directory for each step, so files of an earlier run cannot hide or imitate a
            // leftover.
            TempDir dir;
            const std::string assay = dir.Write("plates.mtr", text);
            const std::set<std::string> inputs = Listing(dir.path().string());
            ComputationRun run(dir, testing::Streams::None);
            StoppingHost host(stopAt);
            run.progressHost = &host;
            bool stop = false;
            try {
                // A request may come too late to be noticed, for instance at the last step; the
                // run then has to succeed and leave every file.
                EXPECT_EQ(computation.start(run, assay), 1);
            } catch (const ComputationStopped&) {
                stop = true;
                ++stopped;
            }
            std::set<std::string> written;
            for (const std::string& name : Listing(dir.path().string()))
                if (inputs.count(name) == 0)
                    written.insert(name);
            // Compares names, not contents. Any additional name, such as a temporary file, fails
            // in both cases.
            EXPECT_EQ(written, stop ? std::set<std::string>{} : whole);
            // Nothing is said about a stop: the desktop says it once for the command.
            if (stop) {
                EXPECT_EQ(run.messages.all, std::vector<std::string>{});
            }
        }
        // Each of them can be stopped.
        EXPECT_GT(stopped, 0);
    }
}

}  // namespace
}  // namespace orvelle
