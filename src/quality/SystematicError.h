// Tests for systematic error in the hits of a screen.
//
// A well is a hit on its plate when its value, standardised over the plate's
// measured sample wells, lies beyond the threshold on the chosen side. The
// hit-distribution surface counts, per well position, on how many plates the
// well is a hit. Without systematic error hits fall evenly over the
// positions; a row, a column or the plate's outer ring that collects more of
// them than its share shows a bias that the correction left (or made).
//
// Three tests of the surface: a chi-square goodness-of-fit test of the hits
// per row and of the hits per column against the even share, and a two-sided
// Welch t-test of the hit rates of the outer-ring positions against those of
// the inner positions; plus the edge enrichment, the ring's share of the
// hits divided by its share of the measured wells (1 without bias).
//
// Missing measurements (nan) and non-sample wells are never hits and do not
// count as measured; each even share is in proportion to the measured wells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Grid.h"
#include "io/AssayFile.h"
#include "io/WellRoles.h"

namespace orvelle {

enum class HitSide { Low, High, Both };

struct HitThreshold {
    double z = 3.0;
    HitSide side = HitSide::Low;
};

// "low", "high" or "both".
std::string_view HitSideName(HitSide side);

// The hits of every plate, in the assay's order (plate after plate, wells
// down the columns): 1 for a hit. `measured` is 1 for a sample well that was
// measured on a plate with a defined standard deviation.
struct PlateHits {
    int P = 0;
    int R = 0;
    int C = 0;
    std::vector<unsigned char> hit;
    std::vector<unsigned char> measured;
    int Count() const;
};

PlateHits FindHits(const Assay& assay, const WellRoles& roles, const HitThreshold& threshold);

// Per well position (row after row, like a .hit file): the plates on which it
// is a hit and the plates on which it was measured.
struct HitSurface {
    Grid<int> hits;
    Grid<int> measured;
};

HitSurface SurfaceOf(const PlateHits& hits);

struct GoodnessOfFit {
    double chiSquare = 0.0;
    double df = 0.0;
    double p = 1.0;  // nan when there is only one row (column) to compare
};

struct WelchTest {
    double ringMean = 0.0;   // mean hit rate per ring position
    double innerMean = 0.0;  // mean hit rate per inner position
    double t = 0.0;
    double df = 0.0;
    double p = 1.0;  // nan when a plate has no inner wells or too few positions
};

struct SystematicErrorTests {
    int hits = 0;
    GoodnessOfFit rows;
    GoodnessOfFit columns;
    WelchTest ring;
    double edgeEnrichment = 0.0;  // nan without hits or without ring wells
};

// True for a well position on the outer ring of the plate.
inline bool OnRing(int r, int c, int R, int C)
{
    return r == 1 || r == R || c == 1 || c == C;
}

SystematicErrorTests TestHitSurface(const HitSurface& surface);

// False when none of the row, column and ring tests has a p-value: no
// sample well was measured, or there is no row, column or ring to compare.
// Such a result shows no systematic error only because none can be sought.
bool AnyTestDefined(const SystematicErrorTests& tests);
// What is said of it.
inline constexpr const char* kCannotBeAssessed =
    "cannot be assessed: no test of systematic error is defined (no measured sample well, or no row, "
    "column or ring to compare)";

// The table of the tests: a header line and one line per assessed result,
// each the method's (or file's) name, hits, the statistics and p-values. The
// names take a column of `nameWidth` characters: 30, or as many as
// TestsNameWidth finds for the names of one table, so its columns line up.
inline constexpr int kTestsNameWidth = 30;
int TestsNameWidth(const std::vector<std::string>& names);
std::string TestsTableHeader(int nameWidth = kTestsNameWidth);
std::string TestsTableRow(std::string_view name, const SystematicErrorTests& tests,
                          int nameWidth = kTestsNameWidth);
// The same as CSV (C locale, p-values with enough digits to read back).
std::string TestsCsvHeader();
std::string TestsCsvRow(std::string_view name, const SystematicErrorTests& tests);

}  // namespace orvelle
