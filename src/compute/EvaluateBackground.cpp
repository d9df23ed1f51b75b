// Background evaluation (.bgr).
#include "compute/EvaluateBackground.h"

#include <algorithm>
#include <cmath>

#include "core/Grid.h"
#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/Layout.h"
#include "io/ResultName.h"

namespace orvelle {

int CEvaluateBackground::Compute()
{
    NumberedResult result;
    if (!OpenNumberedResult(".bgr", settings_.BgrCounter, result, true))
        return 0;
    NumberScanner& scanner = result.scanner;
    Assay& assay = result.assay;
    const int P = assay.P, R = assay.R, C = assay.C;

    PlateMatrix sum(R, C);
    // Per position, the plates on which the well is an outlier, and those on
    // which it is missing or holds no sample.
    Grid<int> outliers(R, C, 0);
    Grid<int> missing(R, C, 0);
    Step();

    WellRoles roles;
    if (!ReadLayoutAndValues(scanner, assay, roles))
        return 0;

    const double sigma = static_cast<double>(settings_.OutlierSigma);
    const bool removeOutliers = settings_.RemoveOutliers == 1;
    // The plates are standardised on the shared pool, each on its own: its
    // standardised values take the place of its values in the assay, which
    // nothing reads afterwards, and its marks hold its missing wells and its
    // outliers. The sums then run plate
    // after plate, in the same order as ever.
    // A well is missing when the assay has no value for it or the layout no
    // sample, never because its standardised value is nan: a plate whose
    // values all become outliers, or that holds one value throughout, is
    // standardised to 0 / 0, and that nan goes into the mean as it came.
    constexpr unsigned char kMissing = 1, kOutlier = 2;
    std::vector<Grid<unsigned char>> marks(size_t(P), Grid<unsigned char>(R, C, 0));
    ThreadPool::Shared().Run(size_t(P), [&](std::size_t k) {
        const int p = static_cast<int>(k) + 1;
        Grid<unsigned char>& plateMarks = marks[k];
        PlateMatrix standardized(R, C);
        ExtractPlate(assay, p, standardized);
        LeaveOutNonSamples(roles, p, standardized);
        for (int r = 1; r <= R; ++r)
            for (int c = 1; c <= C; ++c)
                if (std::isnan(standardized.at(r, c)))
                    plateMarks.at(r, c) = kMissing;
        StandardizePlate(standardized);
        if (removeOutliers) {
            for (int c = 1; c <= C; ++c)
                for (int r = 1; r <= R; ++r) {
                    double& z = standardized.at(r, c);
                    if (z < -sigma || z > sigma) {
                        z = 0.0;
                        plateMarks.at(r, c) = kOutlier;
                    }
                }
            StandardizePlate(standardized);
        }
        StorePlate(standardized, assay, p);
    });
    PlateMatrix standardized(R, C);
    for (int p = 1; p <= P; ++p) {
        ExtractPlate(assay, p, standardized);
        const Grid<unsigned char>& plateMarks = marks[size_t(p - 1)];
        for (int r = 1; r <= R; ++r)
            for (int c = 1; c <= C; ++c) {
                if (plateMarks.at(r, c) == kMissing) {
                    ++missing.at(r, c);
                } else {
                    outliers.at(r, c) += plateMarks.at(r, c) == kOutlier ? 1 : 0;
                    sum.at(r, c) += standardized.at(r, c);
                }
            }
    }

    Step();
    // The mean over the plates on which the position holds a sample; a
    // position missing on every plate has none (0 / 0).
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c) {
            double& mean = sum.at(r, c);
            if (missing.at(r, c) == P)
                mean = std::nan("");  // printed "nan", as a missing value is
            else if (P != 1)
                mean = mean / static_cast<double>(P - outliers.at(r, c) - missing.at(r, c));
        }

    Step();
    WriteSingleMatrixValues(result.output.File(), sum, "  ");
    Step();
    assay.values = {};
    Step();
    if (!CommitOutput(result.output))
        return 0;
    if (roles.empty())
        return 1;
    // The background's own layout: a position keeps the role it has on
    // every plate, so that the matrix window can mark the controls.
    WellRoles positions;
    positions.P = 1;
    positions.R = R;
    positions.C = C;
    positions.roles.assign(size_t(R) * size_t(C), WellRole::Sample);
    for (int w = 1; w <= R * C; ++w) {
        bool same = true;
        for (int p = 2; p <= P && same; ++p)
            same = roles.at(p, w) == roles.at(1, w);
        if (same)
            positions.roles[size_t(w - 1)] = roles.at(1, w);
    }
    std::string error;
    if (!WriteLayoutFile(LayoutPathOf(settings_.OutputPath), positions, error))
        return Fail(error);
    return 1;
}

}  // namespace orvelle
