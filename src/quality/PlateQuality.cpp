// Control-based plate quality figures.
#include "quality/PlateQuality.h"

#include <cmath>
#include <limits>

#include "compute/ParallelPlates.h"
#include "core/TextFormat.h"
#include "quality/QualityCells.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

// Judges each plate of a screen by its control wells and puts the verdicts into words, a printed
// table or CSV. AssessPlateQuality runs AssessPlate on every plate, which gathers the figures of
// both controls and the spread of the samples, then derives the ratios and the flags. The text
// functions only read the resulting entries, so they can be called in any order once these exist.
// An undefined figure travels as nan throughout: comparisons with it are false, so it raises no
// flag, and the cell writers show it as a dash or an empty field.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Collects every well of plate p that has exactly this role and leaves the statistics to
// Summarize. Nan readings are passed on to it, whereas SampleRobustSd drops them itself. Wells
// count from 1, the plate's values from 0.
ControlFigures FiguresOf(const Assay& assay, const WellRoles& roles, int p, WellRole role)
{
    std::vector<double> values;
    const double* plate = assay.Plate(p);
    for (int w = 1; w <= assay.Wells(); ++w)
        if (roles.at(p, w) == role)
            values.push_back(plate[w - 1]);
    const Summary s = Summarize(values);
    ControlFigures figures;
    figures.n = int(s.n);
    figures.mean = s.mean;
    figures.sd = s.sd;
    // The sign of the mean is kept: sd 5 gives 10 for a mean of 50 and -10 for a mean of -50.
    figures.cv = s.mean == 0.0 ? kNaN : 100.0 * s.sd / s.mean;
    return figures;
}

// 1.4826 times the median absolute deviation of the plate's measured sample
// wells; nan with fewer than two.
double SampleRobustSd(const Assay& assay, const WellRoles& roles, int p)
{
    std::vector<double> values;
    const double* plate = assay.Plate(p);
    for (int w = 1; w <= assay.Wells(); ++w)
        if (roles.IsSample(p, w) && !std::isnan(plate[w - 1]))
            values.push_back(plate[w - 1]);
    if (values.size() < 2)
        return kNaN;
    // The median is taken from a copy, so that the deviations below are computed from the readings
    // as collected.
    std::vector<double> copy = values;
    const double centre = MedianOf(copy);
    return kMadScale * MedianAbsoluteDeviation(values, centre);
}

}  // namespace

// Asks about the layout as a whole, not about a plate, so a single plate may still lack figures
// for one control. CPlateQuality calls it before it reads the assay.
bool HasControls(const WellRoles& roles)
{
    return roles.Has(WellRole::Negative) && roles.Has(WellRole::Positive);
}

namespace {

// The figures and flags of plate p.
PlateQuality AssessPlate(const Assay& assay, const WellRoles& roles, int p, double zPrimeThreshold,
                         HitSide side)
{
    PlateQuality q;
    q.plate = p;
    q.negative = FiguresOf(assay, roles, p, WellRole::Negative);
    q.positive = FiguresOf(assay, roles, p, WellRole::Positive);
    const double separation = std::fabs(q.positive.mean - q.negative.mean);
    const double spread = q.positive.sd + q.negative.sd;
    // Means of 100 and 20 with standard deviations of 5 each give 1 - 3 x 10 / 80 = 0.625. Equal
    // means, or a nan mean, fail the test and give nan instead of a division by zero.
    q.zPrime = separation > 0.0 ? 1.0 - 3.0 * spread / separation : kNaN;
    if (std::isnan(spread))
        q.zPrime = kNaN;
    const double variance = q.positive.sd * q.positive.sd + q.negative.sd * q.negative.sd;
    // Signed, unlike Z': it is negative when the positive control lies below the negative one.
    q.ssmd = variance > 0.0 ? (q.positive.mean - q.negative.mean) / std::sqrt(variance) : kNaN;
    q.signalToBackground = q.negative.mean == 0.0 ? kNaN : q.positive.mean / q.negative.mean;
    q.sampleSd = SampleRobustSd(assay, roles, p);
    const double difference = q.positive.mean - q.negative.mean;
    // Strictly below: a Z' equal to the threshold passes, and so does nan.
    q.lowZPrime = q.zPrime < zPrimeThreshold;
    // Equal means are not reversed, and HitSide::Both matches neither case.
    q.reversed = (side == HitSide::Low && difference > 0.0) || (side == HitSide::High && difference < 0.0);
    // With a sample sd of 4 the limit is 12: means 11 apart are inseparable, means 12 apart are
    // not. A sample sd of 0 or nan never sets this flag.
    q.inseparable = std::fabs(difference) < kSeparationSampleSds * q.sampleSd;
    q.flagged = q.lowZPrime || q.reversed || q.inseparable;
    return q;
}

}  // namespace

std::vector<PlateQuality> AssessPlateQuality(const Assay& assay, const WellRoles& roles,
                                             double zPrimeThreshold, HitSide side)
{
    // Sized before the blocks run: each plate writes only its own entry, so the blocks need no
    // lock and the result is in plate order however they are scheduled.
    std::vector<PlateQuality> plates(size_t(assay.P));
    // Each plate on its own, in blocks of plates on the shared pool.
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    ForPlateBlocks(blocks, [&](size_t k) {
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p)
            plates[size_t(p - 1)] = AssessPlate(assay, roles, p, zPrimeThreshold, side);
    });
    return plates;
}

// Nan entries are not dropped in the loop, so leaving out plates without a Z' rests on MedianOf.
double MedianZPrime(const std::vector<PlateQuality>& plates)
{
    std::vector<double> values;
    for (const PlateQuality& q : plates)
        values.push_back(q.zPrime);
    return MedianOf(values);
}

std::string PlateQualitySummary(const std::vector<PlateQuality>& plates, double zPrimeThreshold)
{
    int flagged = 0, lowZPrime = 0, withZPrime = 0, reversed = 0, inseparable = 0;
    for (const PlateQuality& q : plates) {
        flagged += q.flagged ? 1 : 0;
        withZPrime += std::isnan(q.zPrime) ? 0 : 1;
        lowZPrime += q.lowZPrime ? 1 : 0;
        reversed += q.reversed ? 1 : 0;
        inseparable += q.inseparable ? 1 : 0;
    }
    const int count = int(plates.size());
    std::string text;
    // An empty list also takes this branch, with 0 of 0 plates.
    if (withZPrime == count) {
        text += Format("%d of %d plates have a Z'-factor below %.*g (median Z'", lowZPrime, count, 6,
                       zPrimeThreshold);
        // Width 0 still yields one blank before the number, which is why the text above ends
        // without one.
        AppendTableCell(text, MedianZPrime(plates), 0);
        text += ")\n";
    } else if (withZPrime > 0) {
        text += Format("%d of the %d plates with a Z'-factor have one below %.*g (median Z'", lowZPrime,
                       withZPrime, 6, zPrimeThreshold);
        AppendTableCell(text, MedianZPrime(plates), 0);
        text +=
            Format("); on %d plates Z', SSMD and CV are not defined (fewer than two wells of a control)\n",
                   count - withZPrime);
    } else {
        text += Format(
            "Z', SSMD and CV are not defined on any of the %d plates (fewer than two wells of a control); "
            "no plate is flagged for want of them\n",
            count);
    }
    if (reversed > 0)
        text += Format(
            "%d of %d plates have reversed controls (the control means lie the wrong way round for the "
            "side of the hits)\n",
            reversed, count);
    if (inseparable > 0)
        text += Format(
            "%d of %d plates have controls that do not separate (|mean pos - mean neg| below %.*g robust "
            "standard deviations of the sample wells)\n",
            inseparable, count, 6, kSeparationSampleSds);
    // Every plate with a low Z' is flagged, so the counts differ only when another reason flagged
    // further plates. With 3 low plates, a reversed one among them adds no line; a reversed one
    // with a good Z' makes it 4 flagged.
    if (flagged != lowZPrime)
        text += Format("%d of %d plates are flagged\n", flagged, count);
    return text;
}

std::string PlateQualityTable(const std::vector<PlateQuality>& plates, double zPrimeThreshold)
{
    std::string text =
        "plate  neg mean    neg sd  neg cv%  pos mean    pos sd  pos cv%        Z'"
        "      SSMD       S/B\n";
    for (const PlateQuality& q : plates) {
        AppendInt(text, q.plate, 5);
        // The widths match the column headings above, so change both together.
        for (auto [value, width] : {std::pair{q.negative.mean, 10},
                                    {q.negative.sd, 10},
                                    {q.negative.cv, 9},
                                    {q.positive.mean, 10},
                                    {q.positive.sd, 10},
                                    {q.positive.cv, 9},
                                    {q.zPrime, 10},
                                    {q.ssmd, 10},
                                    {q.signalToBackground, 10}})
            AppendTableCell(text, value, width);
        if (q.flagged) {
            text += "  flagged";
            // A plate flagged for its Z' alone reads as it always has.
            if (q.reversed || q.inseparable) {
                // A plate with a low Z' and reversed controls reads "flagged (Z', reversed)";
                // without the low Z' it reads "flagged (reversed)".
                text += q.lowZPrime ? " (Z', " : " (";
                text += q.reversed && q.inseparable ? "reversed, no separation"
                        : q.reversed                ? "reversed"
                                                    : "no separation";
                text += ')';
            }
        }
        text += '\n';
    }
    return text + PlateQualitySummary(plates, zPrimeThreshold);
}

// The fields must follow the order of the header line. AppendCsvNumber writes its own leading
// comma and AppendInt does not, hence the separate commas before the two well counts.
std::string PlateQualityCsv(const std::vector<PlateQuality>& plates)
{
    std::string text =
        "plate,neg_n,neg_mean,neg_sd,neg_cv,pos_n,pos_mean,pos_sd,pos_cv,z_prime,ssmd,"
        "signal_to_background,flagged,sample_sd,low_z_prime,reversed,no_separation\n";
    for (const PlateQuality& q : plates) {
        AppendInt(text, q.plate);
        text += ',';
        AppendInt(text, q.negative.n);
        for (double v : {q.negative.mean, q.negative.sd, q.negative.cv})
            AppendCsvNumber(text, v);
        text += ',';
        AppendInt(text, q.positive.n);
        for (double v :
             {q.positive.mean, q.positive.sd, q.positive.cv, q.zPrime, q.ssmd, q.signalToBackground})
            AppendCsvNumber(text, v);
        text += q.flagged ? ",1" : ",0";
        AppendCsvNumber(text, q.sampleSd);
        for (bool b : {q.lowZPrime, q.reversed, q.inseparable})
            text += b ? ",1" : ",0";
        text += '\n';
    }
    return text;
}

}  // namespace orvelle
