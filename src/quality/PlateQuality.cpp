// Control-based plate quality figures.
#include "quality/PlateQuality.h"

#include <cmath>
#include <limits>

#include "core/TextFormat.h"
#include "quality/Statistics.h"
#include "quality/TableText.h"

namespace orvelle {

namespace {

// Turns the control wells of each plate into figures of how well the negative and positive
// controls are told apart, and prints them as a table or CSV. AssessPlateQuality gathers the wells
// of each role through FiguresOf and derives the Z'-factor, SSMD and signal-to-background ratio
// from the two results. A figure that cannot be computed is carried as nan from there on, through
// the median and both text forms, instead of stopping the run. The threshold given to
// PlateQualityTable should be the one used in the assessment, because the table counts the stored
// flags and only quotes the threshold.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ControlFigures FiguresOf(const Assay& assay, const WellRoles& roles, int p, WellRole role)
{
    std::vector<double> values;
    const double* plate = assay.Plate(p);
    // Wells are numbered from 1, the plate's values from 0, hence the w - 1 below.
    for (int w = 1; w <= assay.Wells(); ++w)
        if (roles.at(p, w) == role)
            values.push_back(plate[w - 1]);
    const Summary s = Summarize(values);
    ControlFigures figures;
    figures.n = int(s.n);
    figures.mean = s.mean;
    figures.sd = s.sd;
    // A nan mean is not equal to 0, so it takes the second branch and still yields nan.
    figures.cv = s.mean == 0.0 ? kNaN : 100.0 * s.sd / s.mean;
    return figures;
}

}  // namespace

bool HasControls(const WellRoles& roles)
{
    // Asks about the layout as a whole; a single plate may still lack a kind of control.
    return roles.Has(WellRole::Negative) && roles.Has(WellRole::Positive);
}

std::vector<PlateQuality> AssessPlateQuality(const Assay& assay, const WellRoles& roles,
                                             double zPrimeThreshold)
{
    std::vector<PlateQuality> plates;
    for (int p = 1; p <= assay.P; ++p) {
        PlateQuality q;
        q.plate = p;
        q.negative = FiguresOf(assay, roles, p, WellRole::Negative);
        q.positive = FiguresOf(assay, roles, p, WellRole::Positive);
        const double separation = std::fabs(q.positive.mean - q.negative.mean);
        const double spread = q.positive.sd + q.negative.sd;
        // With means 100 and 20 and deviations 5 and 3, separation is 80 and spread 8, so Z' is 1
        // - 24 / 80 = 0.7. A nan separation fails the comparison and gives nan as well.
        q.zPrime = separation > 0.0 ? 1.0 - 3.0 * spread / separation : kNaN;
        if (std::isnan(spread))
            q.zPrime = kNaN;
        const double variance = q.positive.sd * q.positive.sd + q.negative.sd * q.negative.sd;
        // The sign is kept: positive controls below the negative ones give a negative SSMD.
        q.ssmd = variance > 0.0 ? (q.positive.mean - q.negative.mean) / std::sqrt(variance) : kNaN;
        q.signalToBackground = q.negative.mean == 0.0 ? kNaN : q.positive.mean / q.negative.mean;
        // Written as a negated >= so that a nan Z', which fails every comparison, is flagged too;
        // a plain < would let it pass.
        q.flagged = !(q.zPrime >= zPrimeThreshold);
        plates.push_back(q);
    }
    return plates;
}

double MedianZPrime(const std::vector<PlateQuality>& plates)
{
    std::vector<double> values;
    for (const PlateQuality& q : plates)
        values.push_back(q.zPrime);
    return MedianOf(values);
}

std::string PlateQualityTable(const std::vector<PlateQuality>& plates, double zPrimeThreshold)
{
    std::string text =
        "plate  neg mean    neg sd  neg cv%  pos mean    pos sd  pos cv%        Z'"
        "      SSMD       S/B\n";
    int flagged = 0;
    for (const PlateQuality& q : plates) {
        AppendInt(text, q.plate, 5);
        // The widths repeat those of the header columns above, so the two must change together.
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
            ++flagged;
        }
        text += '\n';
    }
    text += Format("%d of %d plates have a Z'-factor below %.*g (median Z'", flagged, int(plates.size()), 6,
                   zPrimeThreshold);
    AppendTableCell(text, MedianZPrime(plates), 0);
    text += ")\n";
    return text;
}

std::string PlateQualityCsv(const std::vector<PlateQuality>& plates)
{
    std::string text =
        "plate,neg_n,neg_mean,neg_sd,neg_cv,pos_n,pos_mean,pos_sd,pos_cv,z_prime,ssmd,"
        "signal_to_background,flagged\n";
    for (const PlateQuality& q : plates) {
        AppendInt(text, q.plate);
        text += ',';
        AppendInt(text, q.negative.n);
        // The loop writes no separators: commas are added here only before the integer columns,
        // and AppendCsvNumber has to bring its own.
        for (double v : {q.negative.mean, q.negative.sd, q.negative.cv})
            AppendCsvNumber(text, v);
        text += ',';
        AppendInt(text, q.positive.n);
        for (double v :
             {q.positive.mean, q.positive.sd, q.positive.cv, q.zPrime, q.ssmd, q.signalToBackground})
            AppendCsvNumber(text, v);
        text += q.flagged ? ",1\n" : ",0\n";
    }
    return text;
}

}  // namespace orvelle
