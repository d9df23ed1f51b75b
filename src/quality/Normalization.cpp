// The plate normalisations.
#include "quality/Normalization.h"

#include <cmath>
#include <limits>
#include <utility>

#include "compute/ParallelPlates.h"
#include "core/TextFormat.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct NamedMethod {
    Normalization method;
    std::string_view name;
    std::string_view title;
    bool logsByDefault;
};

constexpr NamedMethod kMethods[] = {
    {Normalization::ZScore, "zscore", "Z-score", true},
    {Normalization::RobustZ, "robust-z", "Robust z-score", true},
    {Normalization::BScore, "bscore", "B-score (median polish)", true},
    {Normalization::PercentOfControl, "percent-of-control", "Percent of control", false},
    {Normalization::NormalizedPercentInhibition, "normalized-percent-inhibition",
     "Normalized percent inhibition", false},
};

// The measured values of plate p whose well has `role`; the others as nan,
// so that the vector keeps the plate's well order.
std::vector<double> ValuesWithRole(const Assay& assay, const WellRoles& roles, int p, WellRole role)
{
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
    double* plate = assay.Plate(p);
    for (int w = 0; w < assay.Wells(); ++w)
        plate[w] = (plate[w] - centre) / scale;
}

bool Refuse(std::string& error, int p, std::string_view why)
{
    error = Format("Plate %d %s", p, why);
    return false;
}

}  // namespace

std::string_view NormalizationName(Normalization method)
{
    for (const NamedMethod& m : kMethods)
        if (m.method == method)
            return m.name;
    return {};
}

std::string_view NormalizationTitle(Normalization method)
{
    for (const NamedMethod& m : kMethods)
        if (m.method == method)
            return m.title;
    return {};
}

bool NormalizationLogsByDefault(Normalization method)
{
    for (const NamedMethod& m : kMethods)
        if (m.method == method)
            return m.logsByDefault;
    return false;
}

std::optional<Normalization> NormalizationByName(std::string_view name)
{
    for (const NamedMethod& m : kMethods)
        if (m.name == name)
            return m.method;
    return std::nullopt;
}

const std::vector<Normalization>& AllNormalizations()
{
    static const std::vector<Normalization> all = [] {
        std::vector<Normalization> methods;
        for (const NamedMethod& m : kMethods)
            methods.push_back(m.method);
        return methods;
    }();
    return all;
}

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
            line.assign(z.row(r).begin(), z.row(r).end());
            const double delta = medianOrZero(line);
            for (int c = 1; c <= C; ++c)
                z.at(r, c) -= delta;
            polish.rowEffects[size_t(r - 1)] += delta;
        }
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
        line = polish.rowEffects;
        delta = medianOrZero(line);
        for (double& effect : polish.rowEffects)
            effect -= delta;
        polish.overall += delta;

        double newSum = 0.0;
        for (double v : z.cells())
            if (!std::isnan(v))
                newSum += std::fabs(v);
        polish.converged = newSum == 0.0 || std::fabs(newSum - oldSum) < options.tolerance * newSum;
        if (polish.converged)
            break;
        oldSum = newSum;
    }
    return polish;
}

namespace {

// Normalises plate p alone; false, with the message naming it, when its
// statistics do not allow it.
bool NormalizePlate(Assay& assay, const WellRoles& roles, Normalization method,
                    const MedianPolishOptions& options, int p, std::string& error)
{
    std::vector<double> samples = ValuesWithRole(assay, roles, p, WellRole::Sample);
    switch (method) {
    case Normalization::ZScore: {
        const Summary s = Summarize(samples);
        if (s.n < 2)
            return Refuse(error, p, "has fewer than two measured sample wells: its z-scores are not defined");
        if (!(s.sd > 0.0))
            return Refuse(error, p, "has no spread among its sample wells: its z-scores are not defined");
        Rescale(assay, p, s.mean, s.sd);
        break;
    }
    case Normalization::RobustZ: {
        const double median = MedianOf(samples);
        const double mad = MedianAbsoluteDeviation(ValuesWithRole(assay, roles, p, WellRole::Sample), median);
        if (std::isnan(median))
            return Refuse(error, p, "has no measured sample well: its robust z-scores are not defined");
        if (!(mad > 0.0))
            return Refuse(error, p,
                          "has a median absolute deviation of 0 among its sample wells: "
                          "its robust z-scores are not defined");
        Rescale(assay, p, median, kMadScale * mad);
        break;
    }
    case Normalization::BScore: {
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
        const std::span<const double> residuals = polish.residuals.cells();
        const double mad =
            MedianAbsoluteDeviation(std::vector<double>(residuals.begin(), residuals.end()), 0.0);
        if (std::isnan(mad))
            return Refuse(error, p, "has no measured sample well: its B-scores are not defined");
        if (!(mad > 0.0))
            return Refuse(error, p,
                          "has a median absolute deviation of 0 in its median polish "
                          "residuals: its B-scores are not defined");
        for (double& v : plate.cells())
            v /= kMadScale * mad;
        StorePlate(plate, assay, p);
        break;
    }
    case Normalization::PercentOfControl:
    case Normalization::NormalizedPercentInhibition: {
        const Summary negative = Summarize(ValuesWithRole(assay, roles, p, WellRole::Negative));
        if (negative.n == 0)
            return Refuse(error, p, "has no measured negative control (neg) well");
        if (method == Normalization::PercentOfControl) {
            if (negative.mean == 0.0)
                return Refuse(error, p, "has a negative control mean of 0: no percent of control");
            Rescale(assay, p, 0.0, negative.mean / 100.0);
            break;
        }
        const Summary positive = Summarize(ValuesWithRole(assay, roles, p, WellRole::Positive));
        if (positive.n == 0)
            return Refuse(error, p, "has no measured positive control (pos) well");
        if (positive.mean == negative.mean)
            return Refuse(error, p, "has equal negative and positive control means: no percent inhibition");
        // 0 % at the negative controls, 100 % at the positive ones.
        Rescale(assay, p, negative.mean, (positive.mean - negative.mean) / 100.0);
        break;
    }
    }
    return true;
}

}  // namespace

bool NormalizePlates(Assay& assay, const WellRoles& roles, Normalization method,
                     const MedianPolishOptions& options, std::string& error)
{
    // Each plate is normalised on its own, so the plates are shared out in
    // blocks among the workers. A block stops at its first plate that cannot
    // be normalised; the first such plate of the assay is the one reported.
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    std::vector<std::string> refusals(blocks.count);
    ForPlateBlocks(blocks, [&](std::size_t k) {
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p)
            if (!NormalizePlate(assay, roles, method, options, p, refusals[k]))
                return;
    });
    for (std::string& refusal : refusals)
        if (!refusal.empty()) {
            error = std::move(refusal);
            return false;
        }
    return true;
}

}  // namespace orvelle
