// Hit selection per plate and the tests of the hit-distribution surface.
#include "quality/SystematicError.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "compute/ParallelPlates.h"
#include "core/CsvCells.h"
#include "core/TextFormat.h"
#include "quality/QualityCells.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Chi-square test of hits against an even hit rate: each group expects hits in proportion to its
// measured wells, so rows or columns that lost wells to controls or missing values are not taken
// for poor in hits. With 12 hits over groups of 40 and 20 measured wells, 8 and 4 are expected;
// observing 10 and 2 gives 4 / 8 + 4 / 4 = 1.5 on 1 degree of freedom.
GoodnessOfFit FitOfTotals(const std::vector<double>& observed, const std::vector<double>& measured)
{
    double hits = 0.0, wells = 0.0;
    for (size_t i = 0; i < observed.size(); ++i) {
        hits += observed[i];
        wells += measured[i];
    }
    GoodnessOfFit fit;
    int groups = 0;
    for (size_t i = 0; i < observed.size(); ++i) {
        // A group without measured wells would expect 0 hits and divide by it; it is left out of
        // the degrees of freedom too.
        if (measured[i] == 0.0)
            continue;
        ++groups;
        // Without hits every expectation is 0, so nothing is added, but the group still counts
        // towards df.
        if (hits == 0.0)
            continue;
        const double expected = hits * measured[i] / wells;
        const double d = observed[i] - expected;
        fit.chiSquare += d * d / expected;
    }
    fit.df = groups - 1;
    fit.p = groups < 2 ? kNaN : ChiSquareUpperTail(fit.chiSquare, fit.df);
    return fit;
}

}  // namespace

// Looks at the p-values only, which are nan where a test had too few groups or positions; the edge
// enrichment does not count as a test.
bool AnyTestDefined(const SystematicErrorTests& tests)
{
    return !std::isnan(tests.rows.p) || !std::isnan(tests.columns.p) || !std::isnan(tests.ring.p);
}

std::string_view HitSideName(HitSide side)
{
    switch (side) {
    case HitSide::Low:
        return "low";
    case HitSide::High:
        return "high";
    case HitSide::Both:
        return "both";
    }
    return {};
}

int PlateHits::Count() const
{
    int n = 0;
    // FindHits stores only 0 or 1 per well, so the sum is the count.
    for (unsigned char h : hit)
        n += h;
    return n;
}

// Scores each sample well against the mean and standard deviation of its own plate's samples, so a
// shift or scale common to a plate does not make hits. Both result arrays run plate by plate, then
// well by well, the layout SurfaceOf relies on.
PlateHits FindHits(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold)
{
    PlateHits result;
    result.P = assay.P;
    result.R = assay.R;
    result.C = assay.C;
    const size_t wells = size_t(assay.Wells());
    // Zero is the answer for wells the loop passes over: controls, missing values and whole plates
    // without spread stay unmeasured and without a hit.
    result.hit.assign(size_t(assay.P) * wells, 0);
    result.measured.assign(size_t(assay.P) * wells, 0);
    // Each plate on its own, in blocks of plates on the shared pool.
    const PlateBlocks blocks = SplitPlates(1, assay.P, assay.Wells());
    // Blocks share only result, and each writes the ranges of its own plates, so no locking is
    // needed; keep any scratch data inside the lambda, as samples is.
    ForPlateBlocks(blocks, [&](size_t k) {
        std::vector<double> samples(wells);
        for (int p = blocks.Begin(k); p < blocks.End(k); ++p) {
            const double* plate = assay.Plate(p);
            // Wells count from 1 in the roles but from 0 here. Setting the other wells to nan
            // keeps them out of the mean and spread and, further down, out of the scoring.
            for (size_t w = 0; w < wells; ++w)
                samples[w] = roles.IsSample(p, int(w) + 1) ? plate[w] : kNaN;
            const Summary s = Summarize(samples);
            // A plate without spread has no z-scores: none of its wells is scored.
            if (s.n < 2 || !(s.sd > 0.0))
                continue;
            // Plates count from 1, so with 384 wells plate 3 starts at 768.
            const size_t base = size_t(p - 1) * wells;
            for (size_t w = 0; w < wells; ++w) {
                if (std::isnan(samples[w]))
                    continue;
                result.measured[base + w] = 1;
                const double z = (samples[w] - s.mean) / s.sd;
                // Both comparisons are strict. With mean 100, sd 10 and a threshold of 3, a value
                // of 65 (z = -3.5) is a low hit, while 70 (z = -3) is none.
                const bool low = z<-threshold.z, high = z> threshold.z;
                result.hit[base + w] = threshold.side == HitSide::Low    ? low
                                       : threshold.side == HitSide::High ? high
                                                                         : (low || high);
            }
        }
    });
    return result;
}

// Adds up, for each well position, its hits and its measured wells over all plates; the second
// count is what turns hits into rates when positions were not measured equally often.
HitSurface SurfaceOf(const PlateHits& hits)
{
    HitSurface surface{Grid<int>(hits.R, hits.C), Grid<int>(hits.R, hits.C)};
    const size_t wells = size_t(hits.R) * size_t(hits.C);
    for (int p = 0; p < hits.P; ++p)
        for (size_t w = 0; w < wells; ++w) {
            // Well w + 1 lies in row w mod R + 1, column w div R + 1.
            const int r = int(w % size_t(hits.R)) + 1, c = int(w / size_t(hits.R)) + 1;
            // For hits from FindHits this count cannot exceed the measured one beside it, because
            // a well is marked measured before it can be marked a hit.
            surface.hits.at(r, c) += hits.hit[size_t(p) * wells + w];
            surface.measured.at(r, c) += hits.measured[size_t(p) * wells + w];
        }
    return surface;
}

// Runs three tests on one surface: rows and columns compare hit totals through FitOfTotals, while
// the ring test is a Welch t-test that takes the hit rate of each position as one observation, so
// every measured position weighs the same there however many plates it was measured on.
SystematicErrorTests TestHitSurface(const HitSurface& surface)
{
    const int R = surface.hits.rows(), C = surface.hits.columns();
    SystematicErrorTests tests;
    std::vector<double> rowHits(size_t(R), 0.0), rowMeasured(size_t(R), 0.0);
    std::vector<double> columnHits(size_t(C), 0.0), columnMeasured(size_t(C), 0.0);
    std::vector<double> ringRates, innerRates;
    double ringHits = 0.0, ringMeasured = 0.0, allMeasured = 0.0;
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c) {
            const double h = surface.hits.at(r, c), m = surface.measured.at(r, c);
            tests.hits += surface.hits.at(r, c);
            rowHits[size_t(r - 1)] += h;
            rowMeasured[size_t(r - 1)] += m;
            columnHits[size_t(c - 1)] += h;
            columnMeasured[size_t(c - 1)] += m;
            allMeasured += m;
            // The totals above are unaffected by an unmeasured position, but its rate would be 0 /
            // 0.
            if (m == 0.0)
                continue;
            if (OnRing(r, c, R, C)) {
                ringHits += h;
                ringMeasured += m;
                ringRates.push_back(h / m);
            } else {
                innerRates.push_back(h / m);
            }
        }
    tests.rows = FitOfTotals(rowHits, rowMeasured);
    tests.columns = FitOfTotals(columnHits, columnMeasured);

    // Rates such as 3/40 are not exact in binary: positions that share one
    // rate must give a spread of exactly 0, not the rounding of its mean.
    auto summarizeRates = [](const std::vector<double>& rates) {
        Summary s = Summarize(rates);
        if (s.n >= 2
            && std::all_of(rates.begin(), rates.end(), [&](double v) { return v == rates.front(); })) {
            s.mean = rates.front();
            s.sd = 0.0;
        }
        return s;
    };
    const Summary ring = summarizeRates(ringRates), inner = summarizeRates(innerRates);
    WelchTest& welch = tests.ring;
    welch.ringMean = ring.mean;
    welch.innerMean = inner.mean;
    // A group of fewer than two positions has no standard deviation, so the test is undefined; the
    // means are still reported.
    if (ring.n < 2 || inner.n < 2) {
        welch.t = welch.df = welch.p = kNaN;
    } else {
        // The squared standard errors of the two mean rates.
        const double a = ring.sd * ring.sd / double(ring.n), b = inner.sd * inner.sd / double(inner.n);
        // The exact comparison works because summarizeRates returns a spread of exactly 0 for
        // equal rates. Both formulas in the last branch would divide by zero here.
        if (a + b == 0.0) {
            // Every position has the same rate within each group.
            welch.t = ring.mean == inner.mean ? 0.0 : std::copysign(INFINITY, ring.mean - inner.mean);
            welch.df = double(ring.n + inner.n - 2);
            welch.p = ring.mean == inner.mean ? 1.0 : 0.0;
        } else {
            welch.t = (ring.mean - inner.mean) / std::sqrt(a + b);
            // The Welch-Satterthwaite degrees of freedom, which allow the groups unequal spreads.
            // With a equal to b and 10 positions in each group they come to 4 / (2 / 9) = 18.
            welch.df = (a + b) * (a + b) / (a * a / double(ring.n - 1) + b * b / double(inner.n - 1));
            welch.p = StudentTwoSided(welch.t, welch.df);
        }
    }
    // The ring's share of the hits over its share of the measured wells: 30 of 100 hits on 200 of
    // 1000 wells gives 0.3 / 0.2 = 1.5, and 1 means no enrichment. It is nan where a share cannot
    // be formed or compared.
    tests.edgeEnrichment = tests.hits == 0 || ringMeasured == 0.0
                               ? kNaN
                               : (ringHits / double(tests.hits)) / (ringMeasured / allMeasured);
    return tests;
}

namespace {
// The printed table: a name column, then right-aligned columns of this width.
constexpr int kCellWidth = 11;

// The heading must not be longer than kCellWidth, as the unsigned subtraction would wrap around to
// a huge count.
void AppendHeading(std::string& out, std::string_view heading)
{
    out.append(size_t(kCellWidth) - heading.size(), ' ');
    out += heading;
}
}  // namespace

// Pass the result to both TestsTableHeader and TestsTableRow, or the columns will not line up.
int TestsNameWidth(const std::vector<std::string>& names)
{
    // Two blanks at least between a name and the hits.
    size_t width = size_t(kTestsNameWidth);
    for (const std::string& name : names)
        width = std::max(width, name.size() + 2);
    return static_cast<int>(width);
}

std::string TestsTableHeader(int nameWidth)
{
    std::string line = "method";
    line.append(size_t(std::max(nameWidth, kTestsNameWidth)) - line.size(), ' ');
    // These headings stand in the order in which TestsTableRow appends its values; change both
    // together.
    for (std::string_view heading :
         {"hits", "row chi2", "row p", "col chi2", "col p", "ring t", "ring p", "edge enr"})
        AppendHeading(line, heading);
    line += '\n';
    return line;
}

std::string TestsTableRow(std::string_view name, const SystematicErrorTests& tests, int nameWidth)
{
    const size_t width = size_t(std::max(nameWidth, kTestsNameWidth));
    std::string line(name);
    // A name that fills the column still gets one blank, which pushes its row to the right but
    // keeps the name apart from the hits and the subtraction from wrapping.
    line.append(line.size() < width ? width - line.size() : 1, ' ');
    AppendInt(line, tests.hits, kCellWidth);
    for (double v : {tests.rows.chiSquare, tests.rows.p, tests.columns.chiSquare, tests.columns.p,
                     tests.ring.t, tests.ring.p, tests.edgeEnrichment})
        AppendTableCell(line, v, kCellWidth);
    line += '\n';
    return line;
}

std::string TestsCsvHeader()
{
    // The names match TestsCsvRow one for one: the name, the hits, then its twelve numbers in the
    // same order.
    return "name,hits,row_chi2,row_df,row_p,column_chi2,column_df,column_p,ring_mean_rate,"
           "inner_mean_rate,ring_t,ring_df,ring_p,edge_enrichment\n";
}

std::string TestsCsvRow(std::string_view name, const SystematicErrorTests& tests)
{
    std::string line;
    AppendCsvCell(line, name);
    line += ',';
    AppendInt(line, tests.hits);
    // Unlike the printed table, this row also carries the degrees of freedom and the two mean
    // rates.
    for (double v : {tests.rows.chiSquare, tests.rows.df, tests.rows.p, tests.columns.chiSquare,
                     tests.columns.df, tests.columns.p, tests.ring.ringMean, tests.ring.innerMean,
                     tests.ring.t, tests.ring.df, tests.ring.p, tests.edgeEnrichment})
        AppendCsvNumber(line, v);
    line += '\n';
    return line;
}

}  // namespace orvelle
