// Well correction: the systematic error of each well position across the
// plates of an assay, such as a well that drifts over the run, is removed.
// Every plate is standardised; then, well by well, the standardised values on
// plates 1 to P are fitted by a straight line in the plate number, the line
// is subtracted and the residuals are standardised across the plates.
//
// Inputs: InputPath/InputName (the assay), UseLogTransform, RemoveOutliers,
// OutlierSigma. The corrected assay goes to OutputPath (OutputName is its
// file name), as chosen in the save-file dialog; it is written under a
// temporary name beside it and put in place only once complete. Three
// reports with fixed names go into the reports directory, the process's
// current directory unless the caller names another:
//   "WC.out"             per well: its number, intercept and slope
//   "NormMatrix.out"     per plate: the standardised values, with the
//                        outliers of plate 1 set to 0.0 when RemoveOutliers is 1
//   "NormMatrixRem.out"  per plate: the standardised values as they are
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "compute/ComputationWindow.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

inline constexpr const char* kWellLinesReport = "WC.out";
inline constexpr const char* kTrimmedPlatesReport = "NormMatrix.out";
inline constexpr const char* kStandardizedPlatesReport = "NormMatrixRem.out";

struct LineFit {
    double a = 0.0;  // intercept
    double b = 0.0;  // slope
};

// Fits y[x] = a + b x by least squares over the plates x = 1 .. n, n the
// size of `y` (y[0] holds plate 1), and replaces every y[x] by its residual
// y[x] - (x b + a). The sums run in increasing x; the sum of squares of x is
// an integer. Needs n of at least 2 (for n = 1 the divisor is 0). A plate
// marked in `leftOut` (one mark per plate, or none at all) takes no part in
// the fit; every other value does, a nan too.
LineFit Rem_LS_BGR(std::span<double> y, std::span<const unsigned char> leftOut = {});

// Standardises every plate of `assay` in place as the well correction does
// (with a layout, by its samples' statistics) and returns plate 1 as the
// wells' lines see it: with `trim`, a value beyond +-sigma counts as 0.
// `leftOut` receives, plate after plate in the assay's well order, a mark
// for each well the lines leave out: no value in the assay, or no sample in
// the layout. It stays empty when no well is left out.
std::vector<double> StandardizeForWellLines(Assay& assay, const WellRoles& roles, bool trim, double sigma,
                                            std::vector<unsigned char>& leftOut);

// The line of well w (1-based) over the plates and its corrected values, as
// the corrected assay holds them: `y` receives the values the line is fitted
// to (nan where the well is left out) turned into their standardised
// residuals, `corrected` one value per plate. `standardized`,
// `trimmedFirstPlate` and `leftOut` come from StandardizeForWellLines.
LineFit CorrectWell(const Assay& standardized, const std::vector<double>& trimmedFirstPlate,
                    const std::vector<unsigned char>& leftOut, int w, std::vector<double>& y,
                    std::vector<double>& corrected);

// One well position over the plates as the well correction sees it.
struct WellTrend {
    int well = 0;  // 1-based, numbered down the columns
    LineFit line;
    // Per plate (element 0 is plate 1): the standardised value the line is
    // fitted to, nan where the well is missing or holds no sample, and the
    // value the corrected assay holds.
    std::vector<double> fitted;
    std::vector<double> corrected;
};

// The well trends of one assay: its plates standardised once as the well
// correction does, with the log transformation and the trim of plate 1 that
// `settings` asks for (UseLogTransform, RemoveOutliers, OutlierSigma), so
// that the trend of any well is then had for the cost of that well alone.
class WellTrends {
public:
    // `assay` as read from its file, untransformed, with at least two plates.
    WellTrends(Assay assay, const WellRoles& roles, const ApplicationSettings& settings);

    int plates() const { return standardized_.P; }
    int wells() const { return standardized_.Wells(); }
    // The trend of well w (1 .. wells()): the same line and corrected values
    // as the well correction writes for it.
    WellTrend Of(int w) const;

private:
    Assay standardized_;
    std::vector<double> trimmedFirstPlate_;
    std::vector<unsigned char> leftOut_;
};

class CWellCorrection : public ComputationWindow {
public:
    // `reportsDirectory`: where the three reports are written; empty means
    // the process's current directory.
    explicit CWellCorrection(ComputationContext& context, std::string reportsDirectory = {})
        : ComputationWindow(context), reportsDirectory_(std::move(reportsDirectory))
    {
    }

    void SetReportsDirectory(std::string directory) { reportsDirectory_ = std::move(directory); }
    const std::string& ReportsDirectory() const { return reportsDirectory_; }

protected:
    int Compute() override;

private:
    std::string reportsDirectory_;
};

}  // namespace orvelle
