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
using testing::RecordingMessages;
using testing::RecordingProgressHost;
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
    // A plate with an infinite value would belong to no group (the assay
    // reader refuses it); well positions missing on a plate are left out.
    c.nonFinite = Outcome::Refused;
    c.exceptions = {{"missing values (nan)", Outcome::Works}};
    c.older = {{"plates_1_gr1.mtr", "an older group file that a failed run must leave as it is\n"}};
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        ApplicationSettings settings = testing::StartupSettings(dir.path().string());
        settings.InputPath = input;
        settings.InputName = FileNameOf(input);
        settings.KMeansMinGroups = 2;
        settings.KMeansMaxGroups = 2;
        RecordingProgressHost progress;
        ComputationContext context{settings, messages, progress, nullptr, nullptr};
        TwoGroups chooser;
        CKMeansAnalysis computation(context, chooser, SeedSource{7u});
        return computation.Run();
    };
    ReplayTable(c);
}

}  // namespace
}  // namespace orvelle
