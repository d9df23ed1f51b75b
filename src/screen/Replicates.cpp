// Replicate agreement, hit reproducibility and the summarised assay.
#include "screen/Replicates.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"
#include "io/WellNames.h"
#include "quality/QualityComputations.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Pearson's correlation of values without nan, summed in their order.
double Pearson(const std::vector<double>& x, const std::vector<double>& y)
{
    const size_t n = x.size();
    // A single pair has no spread to correlate, and no pair at all would divide by zero in the
    // means.
    if (n < 2)
        return kNan;
    double sx = 0.0, sy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
    }
    const double mx = sx / static_cast<double>(n), my = sy / static_cast<double>(n);
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    // Written as a negated comparison so that a nan sum is turned away along with a zero one. A
    // side such as 3, 3, 3 has deviations of zero and would otherwise lead to 0 / 0.
    if (!(sxx > 0.0) || !(syy > 0.0))
        return kNan;
    // Rounding may carry a perfect agreement a hair beyond 1.
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

bool SameShape(const Assay& a, const Assay& b)
{
    return a.P == b.P && a.R == b.R && a.C == b.C;
}

std::string ShapeMessage(const Assay& a, const Assay& b)
{
    return Format("The replicates differ in shape: %d plates of %d x %d wells against %d plates of %d x %d.",
                  a.P, a.R, a.C, b.P, b.R, b.C);
}

void AddOverlap(HitOverlap& overlap, bool a, bool b)
{
    overlap.hitsA += a ? 1 : 0;
    overlap.hitsB += b ? 1 : 0;
    // A well counted here is also counted in both totals above, so `both` exceeds neither and the
    // shares of HitOverlap stay between 0 and 1.
    overlap.both += a && b ? 1 : 0;
}

// A number of the table: shortest form, "nan" for none.
std::string Cell(double value)
{
    std::string text;
    AppendShortest(text, value);
    return text;
}

}  // namespace

std::vector<double> Ranks(std::span<const double> values)
{
    // The positions are sorted rather than the values, so each rank can be written back to the
    // place its value came from. The values must hold no nan, which has no place in the order the
    // sort relies on; AgreementOf removes them first.
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) { return values[i] < values[j]; });
    std::vector<double> ranks(values.size());
    for (size_t first = 0; first < order.size();) {
        // For 7, 5, 5 the sorted positions are 1, 2, 0. The run of fives has first = 0 and last =
        // 2, giving (1 + 2) / 2 = 1.5 to both; then first = 2 and last = 3 give (3 + 3) / 2 = 3,
        // so the ranks are 3, 1.5, 1.5.
        size_t last = first + 1;
        while (last < order.size() && values[order[last]] == values[order[first]])
            ++last;
        // Ranks first + 1 .. last share their mean.
        const double rank = (static_cast<double>(first + 1) + static_cast<double>(last)) / 2.0;
        for (size_t k = first; k < last; ++k)
            ranks[order[k]] = rank;
        first = last;
    }
    return ranks;
}

Agreement AgreementOf(std::span<const double> a, std::span<const double> b)
{
    std::vector<double> x, y;
    // Where one side is longer, its surplus values have no partner and are ignored.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (!std::isnan(a[i]) && !std::isnan(b[i])) {
            x.push_back(a[i]);
            y.push_back(b[i]);
        }
    Agreement agreement;
    agreement.pairs = x.size();
    agreement.pearson = Pearson(x, y);
    // The ranks are taken after the incomplete pairs are gone, so both sides are ranked over the
    // same wells. Ranking first would let a value without a partner shift the ranks of the others.
    agreement.spearman = Pearson(Ranks(x), Ranks(y));
    return agreement;
}

namespace {

// Calls `hit(p, w, z)` for every hit, in plate order and down the columns:
// as the hit selection, each plate standardised over its sample wells
// after the log transformation when asked.
template <class Hit>
void ForEachHit(const Assay& assay, const WellRoles& roles, const HitCall& call, const Hit& hit)
{
    // The log transformation changes values in place, so it works on a copy; HitsOf relies on the
    // caller's assay still holding the original values.
    Assay values = assay;
    if (call.log)
        LogTransform(values, 1.0);
    PlateMatrix plate(values.R, values.C);
    for (int p = 1; p <= values.P; ++p) {
        ExtractPlate(values, p, plate);
        // This must come before the standardisation: afterwards the controls would already have
        // counted in the plate's scale, and every z-score on the plate would carry their
        // influence.
        ComputationWindow::LeaveOutNonSamples(roles, p, plate);
        StandardizePlate(plate);
        // Wells are numbered down the columns, so with columns as the outer loop the numbers
        // ascend. With 8 rows, row 2 of column 3 is (3 - 1) * 8 + 2 = 18.
        for (int c = 1; c <= values.C; ++c)
            for (int r = 1; r <= values.R; ++r) {
                const double z = plate.at(r, c);
                // Both comparisons are strict and false for nan, so a missing well is not a hit
                // and neither is a score exactly at the threshold. With sigma 1 in an inhibition
                // assay, -1.2 is a hit and -1.0 is not.
                if (call.inhibition ? z < -call.sigma : z > call.sigma)
                    hit(p, (c - 1) * values.R + r, z);
            }
    }
}

}  // namespace

std::vector<unsigned char> HitMarks(const Assay& assay, const WellRoles& roles, const HitCall& call)
{
    std::vector<unsigned char> marks(assay.values.size(), 0);
    ForEachHit(assay, roles, call, [&](int p, int w, double) {
        // The marks count from 0: well 18 of plate 2 with 96 wells a plate is marked at 96 + 17 =
        // 113.
        marks[size_t(p - 1) * size_t(assay.Wells()) + size_t(w - 1)] = 1;
    });
    return marks;
}

std::vector<HitEntry> HitsOf(const Assay& assay, const WellRoles& roles, const HitCall& call)
{
    std::vector<HitEntry> hits;
    ForEachHit(assay, roles, call, [&](int p, int w, double z) {
        // The value comes from the untouched assay and the score from the standardised copy, so
        // with the log transformation on, the two are on different scales.
        hits.push_back({p, w, assay.at(p, w), z, call.inhibition});
    });
    return hits;
}

std::string ReplicateHitList(const std::vector<HitEntry>& hits, const std::vector<PlateInfo>& plates,
                             int rows, const ReplicateValues& values)
{
    std::string csv = "plate,barcode,well,value,z,side";
    // The headings follow the order in which At returns its values, so each column stays with its
    // replicate. A screen with replicates 1 and 3 gets replicate_1 and replicate_3.
    for (const int replicate : values.Replicates())
        csv += Format(",replicate_%d", replicate);
    csv += '\n';
    for (const HitEntry& hit : hits) {
        // hit.plate is a position counted from 1, as ForEachHit gives it, and is used to look up
        // the plate's own number. Only the upper end is tested, so a list from elsewhere must not
        // hold plate 0.
        if (size_t(hit.plate) <= plates.size()) {
            AppendInt(csv, plates[size_t(hit.plate - 1)].plate);
            csv += ',';
            AppendTextCell(csv, plates[size_t(hit.plate - 1)].barcode);
        } else {
            AppendInt(csv, hit.plate);
            // The barcode cell stays empty but its comma is written, so the later columns keep
            // their places.
            csv += ',';
        }
        csv += ',' + WellNameOfNumber(hit.well, rows) + ',';
        AppendShortest(csv, hit.value);
        csv += ',';
        AppendShortest(csv, hit.z);
        csv += hit.low ? ",low" : ",high";
        // At returns one value per replicate even where the well is missing, so each line has as
        // many cells as the heading.
        for (const double value : values.At(hit.plate, hit.well)) {
            csv += ',';
            AppendShortest(csv, value);
        }
        csv += '\n';
    }
    return csv;
}

double HitOverlap::ReproducedA() const
{
    // The counts are converted before dividing, since whole-number division would turn every share
    // below 1 into 0. With 10 hits in A, 8 in B and 6 in both, A's share is 0.6 and B's 0.75.
    return hitsA == 0 ? kNan : static_cast<double>(both) / static_cast<double>(hitsA);
}

double HitOverlap::ReproducedB() const
{
    return hitsB == 0 ? kNan : static_cast<double>(both) / static_cast<double>(hitsB);
}

bool CompareReplicates(const Assay& a, const Assay& b, const WellRoles& roles, const HitCall& call,
                       ReplicateComparison& comparison, std::string& error)
{
    // Everything below reads `b` and its marks with the plate and well numbers of `a`, so nothing
    // may be read before the shapes are known to match.
    if (!SameShape(a, b)) {
        error = ShapeMessage(a, b);
        return false;
    }
    const std::vector<unsigned char> hitsA = HitMarks(a, roles, call), hitsB = HitMarks(b, roles, call);
    const int wells = a.Wells();
    std::vector<double> screenA, screenB;
    // The lists are filled by appending, so they are emptied first to let a comparison be used
    // again. The channel and replicate numbers are not touched; setting them is up to the caller.
    comparison.plates.clear();
    comparison.plateHits.clear();
    comparison.screenHits = {};
    for (int p = 1; p <= a.P; ++p) {
        std::vector<double> plateA, plateB;
        HitOverlap hits;
        for (int w = 1; w <= wells; ++w) {
            if (!roles.IsSample(p, w))
                continue;
            // These are the values as the assays hold them: the log transformation and sigma of
            // `call` affect the hits but not the correlations.
            plateA.push_back(a.at(p, w));
            plateB.push_back(b.at(p, w));
            const size_t i = size_t(p - 1) * size_t(wells) + size_t(w - 1);
            AddOverlap(hits, hitsA[i] != 0, hitsB[i] != 0);
            AddOverlap(comparison.screenHits, hitsA[i] != 0, hitsB[i] != 0);
        }
        // One agreement and one overlap are added per plate, so entry p - 1 of both lists belongs
        // to plate p; ReplicateTable reads them by a common index.
        comparison.plates.push_back(AgreementOf(plateA, plateB));
        comparison.plateHits.push_back(hits);
        // The screen's agreement is computed from all the wells together and is not a mean of the
        // plates' figures, so differences between whole plates count in it as well.
        screenA.insert(screenA.end(), plateA.begin(), plateA.end());
        screenB.insert(screenB.end(), plateB.begin(), plateB.end());
    }
    comparison.screen = AgreementOf(screenA, screenB);
    return true;
}

std::string ReplicateTable(const std::vector<ReplicateComparison>& comparisons)
{
    std::string table =
        "channel,replicate_a,replicate_b,plate,pairs,pearson,spearman,hits_a,hits_b,hits_both,reproduced_a,"
        "reproduced_b\n";
    for (const ReplicateComparison& c : comparisons) {
        const auto line = [&](const std::string& plate, const Agreement& agreement, const HitOverlap& hits) {
            table += Format("%d,%d,%d,%s,%d,", c.channel, c.replicateA, c.replicateB, plate,
                            static_cast<long long>(agreement.pairs));
            table += Cell(agreement.pearson) + "," + Cell(agreement.spearman) + ",";
            table += Format("%d,%d,%d,", static_cast<long long>(hits.hitsA),
                            static_cast<long long>(hits.hitsB), static_cast<long long>(hits.both));
            table += Cell(hits.ReproducedA()) + "," + Cell(hits.ReproducedB()) + "\n";
        };
        line("all", c.screen, c.screenHits);
        // The plate column gives the position from 1, not a number from a plate list.
        for (size_t p = 0; p < c.plates.size(); ++p)
            line(std::to_string(p + 1), c.plates[p], c.plateHits[p]);
    }
    return table;
}

namespace {

constexpr struct {
    ReplicateSummary how;
    std::string_view name;
} kSummaryNames[] = {
    {ReplicateSummary::Mean, "mean"},
    {ReplicateSummary::Median, "median"},
    {ReplicateSummary::Min, "min"},
    {ReplicateSummary::Max, "max"},
    {ReplicateSummary::ClosestToZero, "closest-to-zero"},
    {ReplicateSummary::FurthestFromZero, "furthest-from-zero"},
};

}  // namespace

std::string_view ReplicateSummaryName(ReplicateSummary how)
{
    for (const auto& entry : kSummaryNames)
        if (entry.how == how)
            return entry.name;
    // A value outside the table gives an empty name.
    return {};
}

std::optional<ReplicateSummary> ReplicateSummaryNamed(std::string_view name)
{
    // Names must match exactly, upper and lower case included.
    for (const auto& entry : kSummaryNames)
        if (entry.name == name)
            return entry.how;
    return std::nullopt;
}

double SummarizeValues(std::span<const double> values, ReplicateSummary how)
{
    // Missing values are taken out first: one nan would make the whole mean nan and upset the
    // comparisons of the other summaries. For nan, -2, 1 the mean is -0.5, the value closest to
    // zero 1 and the furthest -2.
    std::vector<double> measured;
    for (double v : values)
        if (!std::isnan(v))
            measured.push_back(v);
    // Past this point there is at least one value, which the division of the mean and the
    // dereferenced minima and maxima below depend on.
    if (measured.empty())
        return kNan;
    switch (how) {
    case ReplicateSummary::Mean: {
        double sum = 0.0;
        for (double v : measured)
            sum += v;
        return sum / static_cast<double>(measured.size());
    }
    case ReplicateSummary::Median:
        return MedianOf(measured);
    case ReplicateSummary::Min:
        return *std::min_element(measured.begin(), measured.end());
    case ReplicateSummary::Max:
        return *std::max_element(measured.begin(), measured.end());
    case ReplicateSummary::ClosestToZero:
        // Magnitudes serve only for the comparison, and the value returned keeps its sign.
        // min_element keeps the first of equals, so -2, 2, 5 gives -2.
        return *std::min_element(measured.begin(), measured.end(),
                                 [](double x, double y) { return std::fabs(x) < std::fabs(y); });
    case ReplicateSummary::FurthestFromZero:
        // max_element also returns the first of equal largest values, so -5, 2, 5 gives -5.
        return *std::max_element(measured.begin(), measured.end(),
                                 [](double x, double y) { return std::fabs(x) < std::fabs(y); });
    }
    return kNan;
}

bool SummarizeReplicates(const std::vector<const Assay*>& replicates, ReplicateSummary how, Assay& summary,
                         std::string& error)
{
    // Tested before front(), which needs at least one element. The pointers themselves must not be
    // null, as they are dereferenced without a test.
    if (replicates.empty()) {
        error = "There is no replicate to summarise.";
        return false;
    }
    const Assay& first = *replicates.front();
    for (const Assay* replicate : replicates)
        if (!SameShape(first, *replicate)) {
            error = ShapeMessage(first, *replicate);
            return false;
        }
    // The result is reset before the values are read, so `summary` must not be one of the
    // replicates.
    summary = Assay();
    summary.P = first.P;
    summary.R = first.R;
    summary.C = first.C;
    summary.values.resize(first.values.size());
    std::vector<double> well(replicates.size());
    // Equal shapes put a well at the same index in every replicate, so one flat index covers all
    // plates and wells.
    for (size_t i = 0; i < first.values.size(); ++i) {
        // Every entry of `well` is overwritten on each round, so the one buffer serves all wells.
        for (size_t k = 0; k < replicates.size(); ++k)
            well[k] = replicates[k]->values[i];
        summary.values[i] = SummarizeValues(well, how);
    }
    return true;
}

bool ReplicateValues::Read(const Screen& screen, int channel, std::string& error)
{
    // A second call replaces what the first one read. After a failure the object may hold the
    // replicates read up to that point, so its contents count only when Read returns true.
    numbers_.clear();
    assays_.clear();
    for (const ScreenAssay& entry : screen.assays) {
        if (entry.channel != channel)
            continue;
        Assay assay;
        if (!ReadAssayFile(entry.assay, assay, error))
            return false;
        if (!assays_.empty() && !SameShape(assays_.front(), assay)) {
            error = ShapeMessage(assays_.front(), assay);
            return false;
        }
        // Number and assay are added together, and only once the assay is read and its shape
        // accepted, so entry k of one list belongs to entry k of the other. Their order is that of
        // screen.assays.
        numbers_.push_back(entry.replicate);
        assays_.push_back(std::move(assay));
    }
    if (assays_.empty()) {
        error = Format("The screen %s holds no assay of channel %d.", screen.name, channel);
        return false;
    }
    return true;
}

std::vector<double> ReplicateValues::At(int plate, int well) const
{
    std::vector<double> values;
    // A plate or well outside the assay gives nan instead of a read out of bounds, and each
    // replicate still adds its entry.
    for (const Assay& assay : assays_)
        values.push_back(plate >= 1 && plate <= assay.P && well >= 1 && well <= assay.Wells()
                             ? assay.at(plate, well)
                             : kNan);
    return values;
}

}  // namespace orvelle
