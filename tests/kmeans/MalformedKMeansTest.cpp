// The table of damaged and unusual input files against the k-means run with
// its separation into group files: the clean assay gives its reports and two
// group files; every damaged one works the same, is refused with a message
// naming it, or cannot be opened, and an older group file keeps its bytes.
#include <gtest/gtest.h>

#include "compute/MalformedInputs.h"
#include "kmeans/KMeansAnalysis.h"

namespace orvelle {
namespace {

using namespace testing::malformed;
using testing::ComputationRun;
using testing::RecordingMessages;
using testing::TempDir;

class TwoGroups final : public GroupsChooser {
public:
    int AskNumberOfGroups(int) override { return 2; }
};

TEST(MalformedInput, KMeansAnalysisAndSeparation)
{
    Computation c;
    c.name = "k-means analysis";
    c.inputName = "plates.mtr";
    // A plate with an infinite value would belong to no group; a well
    // position missing on some plate is left out of the partitioning.
    c.nonFinite = Outcome::Refused;
    c.exceptions = {{"missing values (nan)", Outcome::Works}};
    c.older = {{"plates_1_gr1.mtr", "an older group file that a failed run must leave as it is\n"}};
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        return InItsOwnRun(dir, messages, [&](ComputationRun& run) {
            run.settings.KMeansMinGroups = 2;
            run.settings.KMeansMaxGroups = 2;
            TwoGroups chooser;
            return run.RunOnAssay<CKMeansAnalysis>(input, chooser, SeedSource{7u});
        });
    };
    ReplayTable(c);
}

}  // namespace
}  // namespace orvelle
