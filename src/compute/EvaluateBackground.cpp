// Background evaluation (.bgr).
#include "compute/EvaluateBackground.h"

#include <cmath>

#include "core/TextFormat.h"
#include "compute/ResultName.h"
#include "plates/Layout.h"

namespace orvelle {

int CEvaluateBackground::Compute()
{
    NumberedResult result;
    if (!OpenNumberedResult(".bgr", settings_.BgrCounter, result))
        return 0;
    NumberScanner& scanner = result.scanner;
    Assay& assay = result.assay;
    const int P = assay.P, R = assay.R, C = assay.C;

    PlateMatrix plate(R, C);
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
    for (int p = 1; p <= P; ++p) {
        ExtractPlate(assay, p, plate);
        LeaveOutNonSamples(roles, p, plate);
        StandardizePlate(plate);
        if (settings_.RemoveOutliers == 1) {
            for (int c = 1; c <= C; ++c)
                for (int r = 1; r <= R; ++r) {
                    double& z = plate.at(r, c);
                    if (z < -sigma || z > sigma) {
                        z = 0.0;
                        ++outliers[size_t(r - 1) * size_t(C) + size_t(c - 1)];
                    }
                }
            StandardizePlate(plate);
        }
        for (size_t i = 0; i < plate.values.size(); ++i) {
            if (std::isnan(plate.values[i]))
                ++missing[i];
            else
                sum.values[i] += plate.values[i];
        }
    }

    Step();
    // The mean over the plates on which the position holds a sample; a
    // position missing on every plate has none (0 / 0).
    for (size_t i = 0; i < sum.values.size(); ++i) {
        if (missing[i] == P)
            sum.values[i] = std::nan("");  // printed "nan", as a missing value is
        else if (P != 1)
            sum.values[i] = sum.values[i] / static_cast<double>(P - outliers[i] - missing[i]);
    }

    Step();
    WriteSingleMatrixValues(result.output.File(), sum.values, R, C, "  ");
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
