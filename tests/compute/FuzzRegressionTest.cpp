// Replays every input that the fuzzers once found a fault with, through both
// readers: under the sanitizer build any overflow or bad access fails here.
#include <gtest/gtest.h>

#include <filesystem>

#include "compute/AssayFile.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

TEST(FuzzRegressions, ReadersRefuseOrAcceptWithoutFault)
{
    const std::filesystem::path folder = std::filesystem::path(ORVELLE_SOURCE_DIR) / "fuzz" / "regressions";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string text = testing::ReadFile(entry.path().string());
        std::string error;
        {
            NumberScanner scanner(text);
            Assay assay;
            if (ReadAssayHeader(scanner, "f.mtr", assay, error)
                && static_cast<long long>(assay.P) * assay.R * assay.C <= 1 << 24)
                ReadAssayValues(scanner, "f.mtr", assay, error);
        }
        {
            NumberScanner scanner(text);
            SingleMatrix<float> matrix;
            if (ReadSingleMatrixHeader(scanner, "f.bgr", matrix.rows, matrix.columns, error)
                && static_cast<long long>(matrix.rows) * matrix.columns <= 1 << 24)
                ReadSingleMatrixValues(scanner, "f.bgr", matrix, error);
        }
        ++replayed;
    }
    EXPECT_GT(replayed, 0) << "no regression inputs found in " << folder;
}

}  // namespace
}  // namespace orvelle
