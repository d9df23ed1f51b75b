// Background removal per batch of plates.
#include "compute/BatchBackground.h"

#include <cmath>
#include <vector>

#include "compute/ParallelPlates.h"
#include "core/Grid.h"
#include "io/OutputGuard.h"

namespace orvelle {

// Estimates a positional background for each run of consecutive plates and subtracts it from those
// plates. Paths, header, value count and layout are checked before the values are read, so a bad
// request fails early. Each batch takes two passes: the first builds the mean grid from copies of
// its plates, the second corrects the plates themselves, so the grid must be complete before
// TransformPlates starts. The result goes to the output file, to keptAssay_ or to both.
int CRemoveBatchBackground::Compute()
{
    std::optional<InputText> assayText;
    if (!OpenInput(settings_.InputPath, assayText))
        return 0;
    const std::string outputPath = settings_.OutputPath;
    if (!SparesInputs(outputPath, {settings_.InputPath}))
        return 0;
    ResultFile output;
    if (!assayUnwritten_ && !OpenOutput(outputPath, output))
        return 0;
    NumberScanner scanner = assayText->Scanner();
    Assay assay;
    if (!ReadHeader(scanner, assay))
        return 0;
    if (!ValuesPresent(scanner, assay))
        return 0;
    WellRoles roles;
    if (!ReadLayout(assay, roles))
        return 0;
    if (!ReadValues(scanner, assay, 1.0))
        return 0;
    Step();
    const int P = assay.P, R = assay.R, C = assay.C;
    // Plates ahead of the first listed start form a batch of their own: with 12 plates, {5, 9}
    // becomes {1, 5, 9}, giving plates 1-4, 5-8 and 9-12.
    if (firstPlates_.empty() || firstPlates_.front() != 1)
        firstPlates_.insert(firstPlates_.begin(), 1);

    const double sigma = static_cast<double>(settings_.OutlierSigma);
    const bool removeOutliers = settings_.RemoveOutliers == 1;
    for (size_t b = 0; b < firstPlates_.size(); ++b) {
        const int first = firstPlates_[b];
        const int last = b + 1 < firstPlates_.size() ? firstPlates_[b + 1] - 1 : P;
        // A start listed twice, as in {1, 5, 5}, gives a batch from 5 to 4, which is skipped.
        if (first > last)
            continue;
        // The batch's evaluated background, as background evaluation reads
        // it from the whole screen: the plates standardised over their
        // samples, outliers set aside, and the mean over the plates on which
        // the position holds a sample that is no outlier.
        Grid<double> sum(R, C, 0.0);
        Grid<int> counted(R, C, 0);
        PlateMatrix standardized(R, C);
        for (int p = first; p <= last; ++p) {
            ExtractPlate(assay, p, standardized);
            LeaveOutNonSamples(roles, p, standardized);
            Grid<unsigned char> outlier(R, C, 0);
            StandardizePlate(standardized);
            if (removeOutliers) {
                for (int c = 1; c <= C; ++c)
                    for (int r = 1; r <= R; ++r) {
                        double& z = standardized.at(r, c);
                        // NaN fails both comparisons, so wells left out stay NaN. An outlier
                        // becomes 0, the plate's mean, and still counts in the second
                        // standardisation.
                        if (z < -sigma || z > sigma) {
                            z = 0.0;
                            outlier.at(r, c) = 1;
                        }
                    }
                StandardizePlate(standardized);
            }
            for (int r = 1; r <= R; ++r)
                for (int c = 1; c <= C; ++c) {
                    const double z = standardized.at(r, c);
                    if (std::isnan(z) || outlier.at(r, c) == 1)
                        continue;
                    sum.at(r, c) += z;
                    ++counted.at(r, c);
                }
        }
        // Values 0.5 and 1.0 beside a third plate's outlier give 1.5 / 2 = 0.75. A position with
        // no counted plate becomes NaN, and subtracting it makes that well NaN throughout the
        // batch.
        for (int r = 1; r <= R; ++r)
            for (int c = 1; c <= C; ++c)
                sum.at(r, c) = counted.at(r, c) == 0 ? std::nan("") : sum.at(r, c) / double(counted.at(r, c));
        TransformPlates(assay, first, last, [&](int, PlateMatrix& corrected) {
            StandardizePlate(corrected);
            for (int r = 1; r <= R; ++r)
                for (int c = 1; c <= C; ++c)
                    corrected.at(r, c) -= sum.at(r, c);
            StandardizePlate(corrected);
        });
        Step();
    }

    if (assayUnwritten_) {
        RoundAsWritten(assay);
        *keptAssay_ = std::move(assay);
        return 1;
    }
    WriteCorrectedAssayText(output.File(), assay, " ", "  ", NanText::AsComputed,
                            keptAssay_ != nullptr ? &assay : nullptr);
    Assay written = std::move(assay);
    if (!CommitOutput(output))
        return 0;
    // Handed over only after the commit, so a failed one leaves the caller's assay as it was.
    if (keptAssay_ != nullptr)
        *keptAssay_ = std::move(written);
    return 1;
}

}  // namespace orvelle
