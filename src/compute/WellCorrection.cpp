// Well correction: the corrected assay and its three reports.
#include "compute/WellCorrection.h"

#include <algorithm>
#include <cmath>

#include "compute/ParallelPlates.h"
#include "core/OrderedText.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"

namespace orvelle {

namespace {

// The sum of the squared plate numbers as an integer: it outgrows 64 bits
// for a few million plates.
__extension__ typedef unsigned __int128 SquareSum;

bool IsLeftOut(const std::vector<unsigned char>& leftOut, const Assay& assay, int p, int w)
{
    return !leftOut.empty() && leftOut[size_t(p - 1) * size_t(assay.Wells()) + size_t(w - 1)] != 0;
}

// The values of well w the line is fitted to, one per plate: plate 1 as
// trimmed, the others standardised; nan where the well is left out.
void LineValues(const Assay& standardized, const std::vector<double>& trimmedFirstPlate,
                const std::vector<unsigned char>& leftOut, int w, std::vector<double>& y)
{
    y.resize(size_t(standardized.P));
    for (int p = 1; p <= standardized.P; ++p) {
        const double v = p == 1 ? trimmedFirstPlate[size_t(w - 1)] : standardized.at(p, w);
        y[size_t(p - 1)] = IsLeftOut(leftOut, standardized, p, w) ? std::nan("") : v;
    }
}

}  // namespace

LineFit Rem_LS_BGR(std::span<double> y, std::span<const unsigned char> leftOut)
{
    const int n = int(y.size());
    double sx = 0.0, sy = 0.0, sxy = 0.0;
    SquareSum sxxInteger = 0;
    int present = 0;
    for (int i = 0; i < n; ++i) {
        if (!leftOut.empty() && leftOut[size_t(i)] != 0)
            continue;
        ++present;
        const double x = static_cast<double>(i + 1);
        sx += x;
        sy += y[i];
        sxxInteger += static_cast<SquareSum>(i + 1) * static_cast<SquareSum>(i + 1);
        sxy += x * y[i];
    }
    const double sxx = static_cast<double>(sxxInteger);
    const double count = static_cast<double>(present);
    const double d = count * sxx - sx * sx;
    LineFit fit;
    fit.a = (sy * sxx - sx * sxy) / d;
    fit.b = (count * sxy - sx * sy) / d;
    for (int i = 0; i < n; ++i)
        y[i] = y[i] - (static_cast<double>(i + 1) * fit.b + fit.a);
    return fit;
}

std::vector<double> StandardizeForWellLines(Assay& assay, const WellRoles& roles, bool trim, double sigma,
                                            std::vector<unsigned char>& leftOut)
{
    const size_t wells = size_t(assay.Wells());
    // Left out is decided on the values read, before the plate is
    // standardised: a plate standardised to 0 / 0 is nan throughout, and
    // that nan is carried into the lines it takes part in. The table of
    // wells left out is made only when some well is.
    auto isLeftOut = [&](int p, size_t w) {
        return std::isnan(assay.Plate(p)[w]) || !roles.IsSample(p, int(w) + 1);
    };
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    std::vector<unsigned char> blockLeavesOut(blocks.count, 0);
    ForPlateBlocks(blocks, [&](size_t k) {
        for (int p = blocks.Begin(k); p < blocks.End(k) && blockLeavesOut[k] == 0; ++p)
            for (size_t w = 0; w < wells; ++w)
                if (isLeftOut(p, w)) {
                    blockLeavesOut[k] = 1;
                    break;
                }
    });
    leftOut.clear();
    if (std::find(blockLeavesOut.begin(), blockLeavesOut.end(), 1) != blockLeavesOut.end())
        leftOut.assign(size_t(assay.P) * wells, 0);

    // Each plate is standardised on its own, so the plates are shared out
    // among the workers.
    ForPlateBlocks(blocks, [&](size_t k) {
        PlateMatrix plate(assay.R, assay.C);
        PlateMatrix samples;
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
            if (!leftOut.empty())
                for (size_t w = 0; w < wells; ++w)
                    leftOut[size_t(p - 1) * wells + w] = isLeftOut(p, w) ? 1 : 0;
            ExtractPlate(assay, p, plate);
            if (roles.empty()) {
                StandardizePlate(plate);
            } else {
                samples = plate;
                ComputationWindow::LeaveOutNonSamples(roles, p, samples);
                const PlateStatistics statistics = StandardizePlate(samples);
                for (size_t i = 0; i < plate.size(); ++i)
                    plate.cells()[i] = std::isnan(samples.cells()[i])
                                           ? (plate.cells()[i] - statistics.mean) / statistics.sd
                                           : samples.cells()[i];
            }
            StorePlate(plate, assay, p);
        }
    });
    std::vector<double> trimmedFirstPlate(size_t(assay.Wells()), 0.0);
    if (assay.P < 1)
        return trimmedFirstPlate;
    const double* first = assay.Plate(1);
    for (int w = 0; w < assay.Wells(); ++w) {
        const double v = first[w];
        // Strict on both sides: a value of exactly +-sigma stays.
        trimmedFirstPlate[size_t(w)] = trim && (v < -sigma || v > sigma) ? 0.0 : v;
    }
    return trimmedFirstPlate;
}

LineFit CorrectWell(const Assay& standardized, const std::vector<double>& trimmedFirstPlate,
                    const std::vector<unsigned char>& leftOut, int w, std::vector<double>& y,
                    std::vector<double>& corrected)
{
    const int P = standardized.P;
    LineValues(standardized, trimmedFirstPlate, leftOut, w, y);
    corrected.resize(size_t(P));
    // The plates on which this well is left out; none when the assay has no
    // missing value and no layout.
    std::vector<unsigned char> wellLeftOut;
    if (!leftOut.empty()) {
        wellLeftOut.resize(size_t(P));
        for (int p = 1; p <= P; ++p)
            wellLeftOut[size_t(p - 1)] = IsLeftOut(leftOut, standardized, p, w) ? 1 : 0;
    }
    const LineFit fit = Rem_LS_BGR(y, wellLeftOut);
    const PlateStatistics residuals = StandardizeValues(y, wellLeftOut);
    for (int p = 1; p <= P; ++p) {
        const double fitted = static_cast<double>(p) * fit.b + fit.a;
        corrected[size_t(p - 1)] = (standardized.at(p, w) - fitted - residuals.mean) / residuals.sd;
    }
    return fit;
}

WellTrends::WellTrends(Assay assay, const WellRoles& roles, const ApplicationSettings& settings)
    : standardized_(std::move(assay))
{
    if (settings.UseLogTransform == 1)
        LogTransform(standardized_, 1.0);
    trimmedFirstPlate_ = StandardizeForWellLines(standardized_, roles, settings.RemoveOutliers == 1,
                                                 static_cast<double>(settings.OutlierSigma), leftOut_);
}

WellTrend WellTrends::Of(int w) const
{
    WellTrend trend;
    trend.well = w;
    LineValues(standardized_, trimmedFirstPlate_, leftOut_, w, trend.fitted);
    std::vector<double> residuals;
    trend.line = CorrectWell(standardized_, trimmedFirstPlate_, leftOut_, w, residuals, trend.corrected);
    return trend;
}

int CWellCorrection::Compute()
{
    std::optional<InputText> input;
    if (!OpenInput(settings_.InputPath, input))
        return 0;

    // The save-file dialog offers the checked assay itself, and a report of
    // a fixed name may happen to be it: opening either for writing would
    // empty the assay before it is read.
    const std::string outputPath = settings_.OutputPath;
    const std::string reportPaths[3] = {JoinPath(reportsDirectory_, kWellLinesReport),
                                        JoinPath(reportsDirectory_, kTrimmedPlatesReport),
                                        JoinPath(reportsDirectory_, kStandardizedPlatesReport)};
    if (!SparesInputs(outputPath, {settings_.InputPath}))
        return 0;
    for (const std::string& report : reportPaths)
        if (!SparesInputs(report, {settings_.InputPath}))
            return 0;

    // Each file replaces a file of its name only once all four are complete;
    // they are started in this order.
    // Without files (KeepAssayUnwritten) only the values are made.
    const bool files = !assayUnwritten_;
    ResultFile output;
    ResultFile reports[3];
    if (files) {
        if (!OpenOutput(outputPath, output))
            return 0;
        for (int i = 0; i < 3; ++i)
            if (!OpenOutput(reportPaths[i], reports[i]))
                return 0;
    }

    NumberScanner scanner = input->Scanner();
    Assay assay;
    if (!ReadHeader(scanner, assay))
        return 0;
    const int P = assay.P, R = assay.R, C = assay.C;
    const int wells = R * C;
    if (files)
        WriteCorrectedAssayHeader(output.File(), P, R, C, "  ");

    if (P < 2) {
        // The chosen file keeps the header, the reports stay empty: notes
        // that are left only where no older result stands.
        if (files && CommitNote(output))
            for (ResultFile& report : reports)
                if (!CommitNote(report))
                    break;
        return Fail(kTooFewPlates);
    }
    if (!ValuesPresent(scanner, assay))
        return 0;

    // TrimmedAssay differs from StandardizedAssay in plate 1 only, so only
    // that plate is held a second time.
    std::vector<double> trimmedFirstPlate;
    Step();

    WellRoles roles;
    if (!ReadLayoutAndValues(scanner, assay, roles))
        return 0;

    // StandardizedAssay takes the place of the input values, plate by plate.
    // With a layout, each plate's statistics come from its samples alone;
    // its other wells are standardised with them but take no part in the
    // wells' lines below, nor do the wells the assay has no value for.
    Assay& standardized = assay;
    std::vector<unsigned char> leftOut;
    trimmedFirstPlate = StandardizeForWellLines(standardized, roles, settings_.RemoveOutliers == 1,
                                                static_cast<double>(settings_.OutlierSigma), leftOut);
    Step();

    // The plates are formatted on the thread pool, in order. The two plate
    // reports differ in plate 1 only: every other plate is formatted once
    // and written into both.
    auto appendPlate = [wells](std::string& out, const double* values) {
        for (int w = 0; w < wells; ++w) {
            AppendFixed(out, values[w]);
            out += '\t';
        }
        out += '\n';
    };
    if (files)
        FormatInOrder(
            size_t(P), size_t(wells), 2,
            [&](size_t begin, size_t end, std::string* texts) {
                std::string& trimmedText = texts[0];
                std::string& standardizedText = texts[1];
                for (size_t p = begin; p < end; ++p) {
                    const double* values = standardized.Plate(int(p) + 1);
                    if (p == 0) {
                        appendPlate(trimmedText, trimmedFirstPlate.data());
                        appendPlate(standardizedText, values);
                    } else {
                        const size_t start = standardizedText.size();
                        appendPlate(standardizedText, values);
                        trimmedText.append(standardizedText, start);
                    }
                }
            },
            [&](const std::string* texts) {
                reports[1].File().Write(texts[0]);
                reports[2].File().Write(texts[1]);
            });

    // Each well's line and residual statistics come from TrimmedAssay and are
    // applied to StandardizedAssay; the corrected values of a well form one
    // line of the corrected assay. The wells are fitted and formatted on the
    // thread pool and written in their order.
    FormatInOrder(
        size_t(wells), size_t(P), 2,
        [&](size_t begin, size_t end, std::string* texts) {
            std::string& line = texts[0];
            std::string& corrected = texts[1];
            std::vector<double> y(size_t(P), 0.0);
            std::vector<double> values(size_t(P), 0.0);
            for (size_t i = begin; i < end; ++i) {
                const int w = int(i) + 1;
                const LineFit fit = CorrectWell(standardized, trimmedFirstPlate, leftOut, w, y, values);
                AppendInt(line, w);
                line += '\t';
                AppendFixed(line, fit.a, 12);
                line += '\t';
                AppendFixed(line, fit.b, 12);
                line += '\n';

                // The well's standardised values are read by its own line
                // alone, now fitted: with the values kept, the corrected
                // values as read back take their place.
                AppendCorrectedAssayLine(
                    corrected, P, [&values](int p) { return values[size_t(p - 1)]; }, "\t",
                    NanText::AsComputed, keptAssay_ != nullptr,
                    [&](int p, double value) {
                        values[size_t(p - 1)] = value;
                        standardized.at(p, w) = value;
                    });
            }
        },
        [&](const std::string* texts) {
            if (!files)
                return;
            reports[0].File().Write(texts[0]);
            output.File().Write(texts[1]);
        });
    Step();

    Assay written = std::move(assay);
    assay = {};
    if (!files) {
        *keptAssay_ = std::move(written);
        return 1;
    }
    // The corrected assay and the three reports land as one set.
    ResultSet results;
    {
        ResultSet::Gathering gather(results);
        bool written = true;
        for (ResultFile& report : reports)
            written = CommitOutput(report) && written;
        if (!written || !CommitOutput(output))
            return 0;  // nothing is put in place
    }
    if (!CommitOutputs(results))
        return 0;
    if (keptAssay_ != nullptr)
        *keptAssay_ = std::move(written);
    return 1;
}

}  // namespace orvelle
