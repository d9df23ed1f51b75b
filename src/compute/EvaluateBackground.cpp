// Background evaluation (.bgr).
#include "compute/EvaluateBackground.h"

#include <algorithm>
#include <cmath>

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
    std::vector<int> outliers(size_t(R) * size_t(C), 0);  // row after row, like the plate
    // Per position, the plates on which the well is missing or holds no sample.
    std::vector<int> missing(size_t(R) * size_t(C), 0);
    Step();

    WellRoles roles;
    if (!ReadLayout(assay, roles))
        return 0;
    if (!ReadValues(scanner, assay, 1.0))
        return 0;

    const double sigma = static_cast<double>(settings_.OutlierSigma);
    const bool removeOutliers = settings_.RemoveOutliers == 1;
    const size_t cells = size_t(R) * size_t(C);
    // The plates are standardised on the shared pool, each on its own: its
    // standardised values (row after row) take the place of its values in
    // the table, which nothing reads afterwards, and its marks (row after
    // row) hold its missing wells and its outliers. The sums then run plate
    // after plate, in the same order as ever.
    // A well is missing when the assay has no value for it or the layout no
    // sample, never because its standardised value is nan: a plate whose
    // values all become outliers, or that holds one value throughout, is
    // standardised to 0 / 0, and that nan goes into the mean as it came.
    constexpr unsigned char kMissing = 1, kOutlier = 2;
    std::vector<unsigned char> marks(size_t(P) * cells, 0);
    ThreadPool::Shared().Run(size_t(P), [&](std::size_t k) {
        const int p = static_cast<int>(k) + 1;
        unsigned char* plateMarks = marks.data() + k * cells;
        PlateMatrix standardized(R, C);
        ExtractPlate(assay, p, standardized);
        LeaveOutNonSamples(roles, p, standardized);
        for (size_t i = 0; i < cells; ++i)
            if (std::isnan(standardized.cells()[i]))
                plateMarks[i] = kMissing;
        StandardizePlate(standardized);
        if (removeOutliers) {
            for (int c = 1; c <= C; ++c)
                for (int r = 1; r <= R; ++r) {
                    double& z = standardized.at(r, c);
                    if (z < -sigma || z > sigma) {
                        z = 0.0;
                        plateMarks[size_t(r - 1) * size_t(C) + size_t(c - 1)] = kOutlier;
                    }
                }
            StandardizePlate(standardized);
        }
        std::copy(standardized.cells().begin(), standardized.cells().end(), assay.Plate(p));
    });
    for (int p = 1; p <= P; ++p) {
        const double* values = assay.Plate(p);
        const unsigned char* plateMarks = marks.data() + size_t(p - 1) * cells;
        for (size_t i = 0; i < cells; ++i) {
            if (plateMarks[i] == kMissing) {
                ++missing[i];
            } else {
                outliers[i] += plateMarks[i] == kOutlier ? 1 : 0;
                sum.cells()[i] += values[i];
            }
        }
    }

    Step();
    // The mean over the plates on which the position holds a sample; a
    // position missing on every plate has none (0 / 0).
    for (size_t i = 0; i < sum.size(); ++i) {
        if (missing[i] == P)
            sum.cells()[i] = std::nan("");  // printed "nan", as a missing value is
        else if (P != 1)
            sum.cells()[i] = sum.cells()[i] / static_cast<double>(P - outliers[i] - missing[i]);
    }

    Step();
    WriteSingleMatrixValues(result.output.File(), sum.cells(), R, C, "  ");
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
