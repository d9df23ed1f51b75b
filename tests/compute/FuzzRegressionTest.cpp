// Replays every input that the fuzzers once found a fault with: through both
// readers, and those of the background removal (named "removal-...": an assay
// and a background parted by the first NUL byte) through the removal itself.
// Under the sanitizer build any overflow, leak or bad access fails here, and
// a reader that allocated for values its file cannot hold would run out of
// memory.
#include <gtest/gtest.h>

#include <filesystem>

#include "compute/RemoveBackground.h"
#include "io/AssayFile.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::TempDir;

void ReplayThroughReaders(const std::string& text)
{
    std::string error;
    {
        NumberScanner scanner(text);
        Assay assay;
        if (ReadAssayHeader(scanner, "f.mtr", assay, error))
            ReadAssayValues(scanner, "f.mtr", assay, error);
    }
    {
        NumberScanner scanner(text);
        SingleMatrix<float> matrix;
        int rows = 0, columns = 0;
        if (ReadSingleMatrixHeader(scanner, "f.bgr", rows, columns, error))
            ReadSingleMatrixValues(scanner, "f.bgr", rows, columns, matrix, error);
    }
}

// Runs the removal on the pair; a failure must have said why.
void ReplayThroughRemoval(const std::string& input)
{
    const size_t nul = input.find('\0');
    TempDir dir;
    testing::ComputationRun run(dir, testing::Streams::None);
    run.settings.BackgroundPath =
        dir.Write("plates_1.bgr", nul == std::string::npos ? "" : input.substr(nul + 1));
    run.SetOutput(dir.File("corrected.mtr"));
    if (run.RunOnAssay<CRemoveBackground>(dir.Write("plates.mtr", input.substr(0, nul))) == 0) {
        EXPECT_FALSE(run.messages.warnings.empty());
    }
}

TEST(FuzzRegressions, ReadersAndRemovalRefuseOrAcceptWithoutFault)
{
    const std::filesystem::path folder = std::filesystem::path(ORVELLE_SOURCE_DIR) / "fuzz" / "regressions";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        const std::string text = testing::ReadFile(entry.path().string());
        ReplayThroughReaders(text);
        if (entry.path().filename().string().rfind("removal-", 0) == 0)
            ReplayThroughRemoval(text);
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression inputs found in " << folder;
}

}  // namespace
}  // namespace orvelle
