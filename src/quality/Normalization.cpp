// The plate normalisations.
#include "quality/Normalization.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "compute/ParallelPlates.h"
#include "core/TextFormat.h"
#include "quality/ControlSurface.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

// Puts the plates of an assay on a common scale by one of several methods, each described by a row
// of the table kMethods. NormalizePlates looks the method up and runs its plate function on blocks
// of plates in parallel; the control surface is the exception, since its span depends on all
// plates together. A plate function takes its statistics from the sample or control wells, refuses
// the plate with a message when they are undefined, and otherwise rescales all the plate's wells.
// The remaining functions look up the table by method or by name.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The measured values of plate p whose well has `role`; the others as nan,
// so that the vector keeps the plate's well order.
std::vector<double> ValuesWithRole(const Assay& assay, const WellRoles& roles, int p, WellRole role)
{
    // Starting from nan means that wells of another role and unmeasured wells look the same to the
    // statistics, which count only measured values.
    std::vector<double> values(size_t(assay.Wells()), kNaN);
    const double* plate = assay.Plate(p);
    for (int w = 1; w <= assay.Wells(); ++w)
        if (roles.at(p, w) == role)
            values[size_t(w - 1)] = plate[w - 1];
    return values;
}

// x becomes (x - centre) / scale on every well of plate p.
void Rescale(Assay& assay, int p, double centre, double scale)
{
    // Neither argument is checked here: the callers refuse a scale of 0 first. Unmeasured wells
    // stay nan through the arithmetic.
    double* plate = assay.Plate(p);
    for (int w = 0; w < assay.Wells(); ++w)
        plate[w] = (plate[w] - centre) / scale;
}

// The result is false in each case, so a plate function can set its message and fail in one return
// statement.
bool Refuse(std::string& error, int p, std::string_view why)
{
    error = Format("Plate %d %s", p, why);
    return false;
}

}  // namespace

// Sweeps medians out of rows and columns in turn. After each step a measured cell still equals
// overall + row effect + column effect + residual, because whatever leaves one term is added to
// another; a change to the order or signs must keep that sum. Unmeasured cells stay nan
// throughout. With maxIterations below 1 nothing is swept and the residuals are the plate itself.
MedianPolish PolishPlate(const PlateMatrix& plate, const MedianPolishOptions& options)
{
    const int R = plate.rows(), C = plate.columns();
    MedianPolish polish;
    polish.rowEffects.assign(size_t(R), 0.0);
    polish.columnEffects.assign(size_t(C), 0.0);
    polish.residuals = plate;
    PlateMatrix& z = polish.residuals;
    std::vector<double> line;
    // A row or column without any measured cell has no median: it sweeps nothing.
    auto medianOrZero = [](std::vector<double>& values) {
        const double m = MedianOf(values);
        return std::isnan(m) ? 0.0 : m;
    };
    double oldSum = 0.0;
    for (int iteration = 1; iteration <= options.maxIterations; ++iteration) {
        polish.iterations = iteration;
        for (int r = 1; r <= R; ++r) {
            // The median is taken on a copy, so the order of the cells in z cannot be affected.
            line.assign(z.row(r).begin(), z.row(r).end());
            const double delta = medianOrZero(line);
            for (int c = 1; c <= C; ++c)
                z.at(r, c) -= delta;
            polish.rowEffects[size_t(r - 1)] += delta;
        }
        // Moves the median of the column effects into the overall term. Effects of 1, 2 and 6
        // become -1, 0 and 4 while overall grows by 2, so overall + effect is unchanged for each
        // column. In the first iteration the effects are still 0 and this does nothing.
        line = polish.columnEffects;
        double delta = medianOrZero(line);
        for (double& effect : polish.columnEffects)
            effect -= delta;
        polish.overall += delta;
        for (int c = 1; c <= C; ++c) {
            line.clear();
            for (int r = 1; r <= R; ++r)
                line.push_back(z.at(r, c));
            const double cdelta = medianOrZero(line);
            for (int r = 1; r <= R; ++r)
                z.at(r, c) -= cdelta;
            polish.columnEffects[size_t(c - 1)] += cdelta;
        }
        // The same recentring for the row effects, which this iteration's row sweep has shifted.
        line = polish.rowEffects;
        delta = medianOrZero(line);
        for (double& effect : polish.rowEffects)
            effect -= delta;
        polish.overall += delta;

        double newSum = 0.0;
        for (double v : z.cells())
            if (!std::isnan(v))
                newSum += std::fabs(v);
        // Stops when the sum of absolute residuals has nearly settled: with a tolerance of 0.01,
        // going from 100 to 99.5 is a change of 0.5, below 0.995. A sum of 0 needs its own test,
        // since 0 < 0 is false; it occurs for a perfectly additive plate and for one without
        // measured cells. As oldSum starts at 0, a tolerance of 1 or less cannot end the first
        // iteration otherwise.
        polish.converged = newSum == 0.0 || std::fabs(newSum - oldSum) < options.tolerance * newSum;
        if (polish.converged)
            break;
        oldSum = newSum;
    }
    return polish;
}

namespace {

// Each of these normalises plate p alone; false, with the message naming
// the plate, when its statistics do not allow it.

bool ZScorePlate(Assay& assay, const WellRoles& roles, const MedianPolishOptions&, int p, std::string& error)
{
    // Mean and standard deviation come from the samples alone, but the controls are put on the
    // same scale.
    const Summary s = Summarize(ValuesWithRole(assay, roles, p, WellRole::Sample));
    if (s.n < 2)
        return Refuse(error, p, "has fewer than two measured sample wells: its z-scores are not defined");
    // Written as a negation so that a nan deviation is refused as well as 0.
    if (!(s.sd > 0.0))
        return Refuse(error, p, "has no spread among its sample wells: its z-scores are not defined");
    Rescale(assay, p, s.mean, s.sd);
    return true;
}

// Samples 1, 2, 3, 4 and 10 have median 3 and absolute deviations 2, 1, 0, 1 and 7, whose median
// is 1. The scale is then 1.4826, and the 10 becomes about 4.72 without having widened the scale
// itself.
bool RobustZPlate(Assay& assay, const WellRoles& roles, const MedianPolishOptions&, int p, std::string& error)
{
    std::vector<double> samples = ValuesWithRole(assay, roles, p, WellRole::Sample);
    const double median = MedianOf(samples);
    const double mad = MedianAbsoluteDeviation(ValuesWithRole(assay, roles, p, WellRole::Sample), median);
    // Tested before the deviation, so that a plate without samples is reported as such and not as
    // one without spread.
    if (std::isnan(median))
        return Refuse(error, p, "has no measured sample well: its robust z-scores are not defined");
    // The deviation is 0 as soon as more than half of the samples share one value, even if the
    // others differ.
    if (!(mad > 0.0))
        return Refuse(error, p,
                      "has a median absolute deviation of 0 among its sample wells: "
                      "its robust z-scores are not defined");
    Rescale(assay, p, median, kMadScale * mad);
    return true;
}

bool BScorePlate(Assay& assay, const WellRoles& roles, const MedianPolishOptions& options, int p,
                 std::string& error)
{
    // Two copies are needed: `sampleCells`, with the other wells masked as nan, fits the effects,
    // while `plate` keeps all measured values to be corrected by them. Strong controls therefore
    // cannot pull the row and column medians.
    PlateMatrix plate = ExtractPlate(assay, p);
    PlateMatrix sampleCells = plate;
    for (int r = 1; r <= assay.R; ++r)
        for (int c = 1; c <= assay.C; ++c)
            if (!roles.IsSample(p, (c - 1) * assay.R + r))
                sampleCells.at(r, c) = kNaN;
    const MedianPolish polish = PolishPlate(sampleCells, options);
    // Every measured well, controls too, gets its residual from the
    // effects fitted to the samples.
    for (int r = 1; r <= assay.R; ++r)
        for (int c = 1; c <= assay.C; ++c)
            plate.at(r, c) -=
                polish.overall + polish.rowEffects[size_t(r - 1)] + polish.columnEffects[size_t(c - 1)];
    // The deviation is taken about 0, not about the residuals' own median, as the polish has
    // already centred them. Only sample wells have residuals here, so the controls do not enter
    // the scale.
    const std::span<const double> residuals = polish.residuals.cells();
    const double mad = MedianAbsoluteDeviation(std::vector<double>(residuals.begin(), residuals.end()), 0.0);
    if (std::isnan(mad))
        return Refuse(error, p, "has no measured sample well: its B-scores are not defined");
    if (!(mad > 0.0))
        return Refuse(error, p,
                      "has a median absolute deviation of 0 in its median polish "
                      "residuals: its B-scores are not defined");
    for (double& v : plate.cells())
        v /= kMadScale * mad;
    // The work is done on copies until this point, so a refused plate keeps its original values.
    StorePlate(plate, assay, p);
    return true;
}

// The mean of the negative controls of plate p, when it has one.
bool NegativeMean(const Assay& assay, const WellRoles& roles, int p, Summary& negative, std::string& error)
{
    // `negative` is filled in either case, but its mean is of use only when the result is true.
    negative = Summarize(ValuesWithRole(assay, roles, p, WellRole::Negative));
    return negative.n != 0 || Refuse(error, p, "has no measured negative control (neg) well");
}

bool PercentOfControlPlate(Assay& assay, const WellRoles& roles, const MedianPolishOptions&, int p,
                           std::string& error)
{
    Summary negative;
    if (!NegativeMean(assay, roles, p, negative, error))
        return false;
    if (negative.mean == 0.0)
        return Refuse(error, p, "has a negative control mean of 0: no percent of control");
    // With a control mean of 200 the scale is 2, so a well of 50 becomes 25 %.
    Rescale(assay, p, 0.0, negative.mean / 100.0);
    return true;
}

bool PercentInhibitionPlate(Assay& assay, const WellRoles& roles, const MedianPolishOptions&, int p,
                            std::string& error)
{
    Summary negative;
    if (!NegativeMean(assay, roles, p, negative, error))
        return false;
    // Both control means are needed, as they fix the two ends of the scale; the negative ones were
    // checked first, so their absence is the one reported when both are missing.
    const Summary positive = Summarize(ValuesWithRole(assay, roles, p, WellRole::Positive));
    if (positive.n == 0)
        return Refuse(error, p, "has no measured positive control (pos) well");
    // Equal means would give a scale of 0 in the division below.
    if (positive.mean == negative.mean)
        return Refuse(error, p, "has equal negative and positive control means: no percent inhibition");
    // 0 % at the negative controls, 100 % at the positive ones.
    Rescale(assay, p, negative.mean, (positive.mean - negative.mean) / 100.0);
    // With means of 100 (neg) and 20 (pos) the scale is -0.8, and a well of 60 gives -40 / -0.8 =
    // 50 %. The sign of the scale makes this work whether the positive controls read lower or
    // higher.
    return true;
}

// Every normalisation, in the order the help, the dialog and the advisor
// list them. A new one is a row here, its plate function above and a test.
constexpr NormalizationMethod kMethods[] = {
    {
        .method = Normalization::ZScore,
        .name = "zscore",
        .title = "Z-score",
        .phrase = "z-score normalisation",
        .help = "(x - mean) / sample standard deviation",
        .assumption = "plates differ only in level and spread (mean, sd); nothing within a plate is removed",
        .needsControls = false,
        .advised = true,
        .logsByDefault = true,
        .normalizePlate = ZScorePlate,
    },
    {
        .method = Normalization::RobustZ,
        .name = "robust-z",
        .title = "Robust z-score",
        .phrase = "robust z-score normalisation",
        .help = "(x - median) / (1.4826 MAD)",
        .assumption =
            "plates differ only in level and spread (median, MAD, which hits do not carry); nothing "
            "within a plate is removed",
        .needsControls = false,
        .advised = true,
        .logsByDefault = true,
        .normalizePlate = RobustZPlate,
    },
    {
        .method = Normalization::BScore,
        .name = "bscore",
        .title = "B-score (median polish)",
        .phrase = "B-score normalisation",
        .help =
            "the residual of a two-way median polish of rows\nand columns / (1.4826 MAD of the residuals)",
        .assumption = "the error within each plate adds by row and by column (median polish), and actives "
                      "fill well under half of any row or column (it fails beyond about 20 % hits per plate)",
        .needsControls = false,
        .advised = true,
        .logsByDefault = true,
        .normalizePlate = BScorePlate,
    },
    {
        .method = Normalization::PercentOfControl,
        .name = "percent-of-control",
        .title = "Percent of control",
        .phrase = "percent of control normalisation",
        .help = "100 x / mean of the neg wells (needs a layout)",
        .assumption =
            "the negative controls of each plate carry its level; nothing within a plate is removed",
        .needsControls = true,
        .advised = false,
        .logsByDefault = false,
        .normalizePlate = PercentOfControlPlate,
    },
    {
        .method = Normalization::NormalizedPercentInhibition,
        .name = "normalized-percent-inhibition",
        .title = "Normalized percent inhibition",
        .phrase = "normalised percent inhibition",
        .help = "100 (mean neg - x) / (mean neg - mean pos)\n(needs a layout with neg and pos wells)",
        .assumption = "the negative and positive controls of each plate carry its level and its range; "
                      "nothing within a plate is removed",
        .needsControls = true,
        .advised = false,
        .logsByDefault = false,
        .normalizePlate = PercentInhibitionPlate,
    },
    {
        .method = Normalization::ControlSurface,
        .name = "control-surface",
        .title = "Control surface (loess of the negative controls)",
        .phrase = "control surface correction",
        .help = "x - a loess surface fitted to the plate's neg\nwells (needs a layout that scatters them "
                "over\nat "
                "least 3 rows and 3 columns of every plate)",
        .assumption = "the negative controls, scattered over each plate, carry the plate's spatial error as "
                      "the samples do, and a smooth (loess) surface through them describes it; it reads "
                      "nothing from the samples, so any share of actives is allowed, but the noise of the "
                      "controls is added",
        .needsControls = true,
        // The advisor weighs it last, and only where the layout scatters
        // negative controls enough for a surface.
        .advised = true,
        .logsByDefault = true,
        // Its span is chosen for the whole screen (NormalizePlates).
        .normalizePlate = nullptr,
    },
};

}  // namespace

// The span points into a static table and stays valid for the whole run.
std::span<const NormalizationMethod> NormalizationMethods()
{
    return kMethods;
}

// A method that lacks a row is a programming error, hence the exception; names typed by a user go
// through NormalizationNamed, which returns null instead.
const NormalizationMethod& MethodOf(Normalization method)
{
    for (const NormalizationMethod& m : kMethods)
        if (m.method == method)
            return m;
    throw std::logic_error("a normalisation without its row in the table");
}

// The match is exact, including case.
const NormalizationMethod* NormalizationNamed(std::string_view name)
{
    for (const NormalizationMethod& m : kMethods)
        if (m.name == name)
            return &m;
    return nullptr;
}

std::string_view NormalizationName(Normalization method)
{
    return MethodOf(method).name;
}

std::string_view NormalizationTitle(Normalization method)
{
    return MethodOf(method).title;
}

bool NormalizationLogsByDefault(Normalization method)
{
    return MethodOf(method).logsByDefault;
}

// Gives the enumerator by value, for callers that do not need the row itself.
std::optional<Normalization> NormalizationByName(std::string_view name)
{
    const NormalizationMethod* m = NormalizationNamed(name);
    return m != nullptr ? std::optional<Normalization>(m->method) : std::nullopt;
}

// Built once, on the first call, in the order of the table, so a new row appears here without
// further change. Initialisation of a local static is thread-safe.
const std::vector<Normalization>& AllNormalizations()
{
    static const std::vector<Normalization> all = [] {
        std::vector<Normalization> methods;
        for (const NormalizationMethod& m : kMethods)
            methods.push_back(m.method);
        return methods;
    }();
    return all;
}

bool NormalizePlates(Assay& assay, const WellRoles& roles, Normalization method,
                     const MedianPolishOptions& options, std::string& error)
{
    // This branch has to come before the lookup is used: the control surface's row has a null
    // plate function, which the loop below would call.
    if (method == Normalization::ControlSurface)
        return SubtractControlSurface(assay, roles, error);
    // Each plate is normalised on its own, so the plates are shared out in
    // blocks among the workers. A block stops at its first plate that cannot
    // be normalised; the first such plate of the assay is the one reported.
    const NormalizationMethod& normalize = MethodOf(method);
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    // One message slot per block, so that workers running at the same time do not write to the
    // same string.
    std::vector<std::string> refusals(blocks.count);
    ForPlateBlocks(blocks, [&](std::size_t k) {
        // The return ends this block only. The other blocks carry on, so after a failure the assay
        // can hold both normalised and untouched plates and is not fit for further use.
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p)
            if (!normalize.normalizePlate(assay, roles, options, p, refusals[k]))
                return;
    });
    // Reading the slots in block order makes the message independent of timing: if plate 6 in the
    // second block fails before plate 3 in the first, plate 3 is still the one named.
    for (std::string& refusal : refusals)
        if (!refusal.empty()) {
            error = std::move(refusal);
            return false;
        }
    return true;
}

}  // namespace orvelle
