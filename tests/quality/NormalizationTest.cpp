// The normalisations on plates small enough to work by hand, the median
// polish against R's stats::medpolish (fixtures made by
// medpolish-fixtures.R), and the wells every statistic leaves out.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "quality/Normalization.h"
#include "quality/Statistics.h"

namespace orvelle {
namespace {

// Feeds small plates written row by row through NormalizePlates and PolishPlate and compares the
// results with figures known beforehand. PlateOf and RolesOf turn the readable row order into the
// down-the-columns order of the assay, and Cell turns a row and column back into a well, so the
// three must agree on one index formula. NormalizePlates overwrites the assay it is given, so the
// tests build or copy a fresh one for each method or case. Refusals come back as false with a
// message in `error`, whereas the polish is checked directly against fixtures read from a text
// file.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One plate of R x C wells given row by row, as the assay stores it (down the columns).
Assay PlateOf(int R, int C, const std::vector<double>& rowByRow, int plates = 1)
{
    // The zeros only size the table; the loops below overwrite every well. Each plate gets the
    // same values.
    Assay assay{plates, R, C, ValueTable(size_t(plates) * size_t(R) * size_t(C), 0.0)};
    // On a 2 x 3 plate, row 1, column 2 is element 1 of rowByRow and goes to well (2 - 1) * 2 + 1
    // = 3. Wells count from 1, the vector from 0.
    for (int p = 1; p <= plates; ++p)
        for (int r = 1; r <= R; ++r)
            for (int c = 1; c <= C; ++c)
                assay.at(p, (c - 1) * R + r) = rowByRow[size_t(r - 1) * size_t(C) + size_t(c - 1)];
    return assay;
}

// The layout counterpart of PlateOf, for one plate only; a layout of more plates has to be put
// together by the caller.
WellRoles RolesOf(int R, int C, const std::vector<WellRole>& rowByRow)
{
    WellRoles roles{1, R, C, std::vector<WellRole>(size_t(R) * size_t(C))};
    // The roles vector is indexed from 0, hence the - 1 that PlateOf does not need: on a 2 x 3
    // plate, row 2, column 1 is element 3 of rowByRow and element 1 of roles.
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c)
            roles.roles[size_t((c - 1) * R + r - 1)] = rowByRow[size_t(r - 1) * size_t(C) + size_t(c - 1)];
    return roles;
}

// Reads plate 1 only; wells of later plates need assay.at with their own plate number.
double Cell(const Assay& assay, int r, int c)
{
    return assay.at(1, (c - 1) * assay.R + r);
}

// The expected values are written as unrounded quotients so that the tolerance can stay at 1e-12.
// The robust divisor 2.2239 is the MAD of 1.5 times 1.4826: the outlier 100 leaves it small, where
// a standard deviation would have grown with it.
TEST(Normalization, PlatesWorkedByHand)
{
    constexpr auto S = WellRole::Sample, N = WellRole::Negative, P = WellRole::Positive;
    struct Case {
        const char* name;
        Normalization method;
        std::vector<double> plate;  // 2 x 3, row by row
        std::vector<WellRole> roles;
        std::vector<double> expected;
    } cases[] = {
        // mean 3.5, sd sqrt(3.5)
        {"z-score",
         Normalization::ZScore,
         {1, 2, 3, 4, 5, 6},
         {},
         {-2.5 / std::sqrt(3.5), -1.5 / std::sqrt(3.5), -0.5 / std::sqrt(3.5), 0.5 / std::sqrt(3.5),
          1.5 / std::sqrt(3.5), 2.5 / std::sqrt(3.5)}},
        // median 3.5, |x - 3.5| = 2.5 1.5 .5 .5 1.5 96.5: MAD 1.5
        {"robust z with an outlier",
         Normalization::RobustZ,
         {1, 2, 3, 4, 5, 100},
         {},
         {-2.5 / 2.2239, -1.5 / 2.2239, -0.5 / 2.2239, 0.5 / 2.2239, 1.5 / 2.2239, 96.5 / 2.2239}},
        // neg mean 50
        {"percent of control",
         Normalization::PercentOfControl,
         {40, 60, 25, 10, 50, 5},
         {N, N, S, P, S, S},
         {80, 120, 50, 20, 100, 10}},
        // neg mean 50, pos mean 10: 100 (50 - x) / 40
        {"normalised percent inhibition",
         Normalization::NormalizedPercentInhibition,
         {40, 60, 30, 10, 50, 10},
         {N, N, S, P, S, P},
         {25, -25, 50, 100, 0, 100}},
    };
    for (const Case& c : cases) {
        Assay assay = PlateOf(2, 3, c.plate);
        // A case without roles passes an empty layout, under which all six wells count as samples.
        const WellRoles roles = c.roles.empty() ? WellRoles{} : RolesOf(2, 3, c.roles);
        std::string error;
        ASSERT_TRUE(NormalizePlates(assay, roles, c.method, {}, error)) << c.name << ": " << error;
        for (int r = 1; r <= 2; ++r)
            for (int col = 1; col <= 3; ++col)
                EXPECT_NEAR(Cell(assay, r, col), c.expected[size_t((r - 1) * 3 + col - 1)], 1e-12)
                    << c.name << " at row " << r << ", column " << col;
    }
}

// A well left out of the statistics is still rewritten: the control and the empty well are shifted
// and scaled like the samples, and only the missing well stays NaN.
TEST(Normalization, MissingAndControlWellsAreLeftOutOfThePlateStatistics)
{
    constexpr auto S = WellRole::Sample, N = WellRole::Negative, E = WellRole::Empty;
    // The samples 1, 2, 3 (mean 2, sd 1, median 2, MAD 1) with a missing
    // well, a far-off control and an empty well beside them.
    Assay plate = PlateOf(2, 3, {1, kNaN, 3, 1000, 2, -50});
    // Row by row the samples are 1, missing, 3 and, in the second row, 2; the control is 1000 and
    // the empty well -50.
    const WellRoles roles = RolesOf(2, 3, {S, S, S, N, S, E});
    for (Normalization method : {Normalization::ZScore, Normalization::RobustZ}) {
        Assay assay = plate;
        std::string error;
        ASSERT_TRUE(NormalizePlates(assay, roles, method, {}, error)) << error;
        // Mean and median are both 2 here, and sd and MAD both 1, so the two methods differ only
        // by the factor kMadScale.
        const double scale = method == Normalization::ZScore ? 1.0 : kMadScale;
        EXPECT_NEAR(Cell(assay, 1, 1), -1.0 / scale, 1e-12);
        EXPECT_TRUE(std::isnan(Cell(assay, 1, 2)));
        // The control is normalised by the samples' figures, not its own.
        EXPECT_NEAR(Cell(assay, 2, 1), 998.0 / scale, 1e-9);
        EXPECT_NEAR(Cell(assay, 2, 3), -52.0 / scale, 1e-12);
    }
}

// Each case spoils plate 2 in one way and expects a refusal that says why. The robust case 1, 5,
// 5, 5, 5, 9 does have a standard deviation, but its deviations from the median 5 are 4, 0, 0, 0,
// 0, 4, whose median is 0.
TEST(Normalization, RefusesPlatesWithoutTheFiguresItDividesBy)
{
    constexpr auto S = WellRole::Sample, N = WellRole::Negative, P = WellRole::Positive;
    struct Case {
        Normalization method;
        std::vector<double> plate;
        std::vector<WellRole> roles;
        // Part of the expected message. The case without any layout omits the plate number, since
        // plate 1 lacks controls there too.
        const char* message;
    } cases[] = {
        {Normalization::ZScore, {4, 4, 4, 4, 4, 4}, {}, "Plate 2 has no spread among its sample wells"},
        {Normalization::ZScore, {1, kNaN, kNaN, kNaN, kNaN, kNaN}, {}, "Plate 2 has fewer than two measured"},
        {Normalization::RobustZ, {1, 5, 5, 5, 5, 9}, {}, "Plate 2 has a median absolute deviation of 0"},
        {Normalization::BScore,
         {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN},
         {},
         "Plate 2 has no measured sample well"},
        {Normalization::PercentOfControl, {1, 2, 3, 4, 5, 6}, {}, "has no measured negative control"},
        {Normalization::PercentOfControl,
         {0, 2, 3, 4, 5, 6},
         {N, S, S, S, S, S},
         "negative control mean of 0"},
        {Normalization::NormalizedPercentInhibition,
         {7, 2, 3, 4, 5, 6},
         {N, S, S, S, S, S},
         "Plate 2 has no measured positive control"},
        {Normalization::NormalizedPercentInhibition,
         {7, 2, 3, 7, 5, 6},
         {N, S, S, P, S, S},
         "equal negative and positive control means"},
    };
    for (const Case& c : cases) {
        // Plate 1 is fine (and not additive, so its polish leaves residuals);
        // plate 2 is the case.
        Assay assay = PlateOf(2, 3, {10, 25, 30, 40, 50, 61}, 2);
        // Well w of a two-row plate lies in row (w - 1) % 2 + 1 and column (w - 1) / 2 + 1, so
        // well 4 is row 2, column 2.
        for (int w = 1; w <= 6; ++w)
            assay.at(2, w) = Cell(PlateOf(2, 3, c.plate), (w - 1) % 2 + 1, (w - 1) / 2 + 1);
        WellRoles roles;
        if (!c.roles.empty()) {
            const WellRoles one = RolesOf(2, 3, c.roles);
            // Plate 1 takes the case's layout first, and the same roles are then appended for
            // plate 2.
            roles = {2, 2, 3, one.roles};
            roles.roles.insert(roles.roles.end(), one.roles.begin(), one.roles.end());
            // Without these two overrides plate 1 could be refused first, and the message would
            // not name plate 2. Elements 0 and 2 are wells 1 and 3, with the values 10 and 25, so
            // the control means of plate 1 are neither 0 nor equal.
            roles.roles[0] = WellRole::Negative;  // plate 1 has its controls
            roles.roles[2] = WellRole::Positive;
        }
        std::string error;
        EXPECT_FALSE(NormalizePlates(assay, roles, c.method, {}, error)) << c.message;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// The fixtures of medpolish-fixtures.R, one polish per case.
struct PolishFixture {
    std::string name;
    PlateMatrix plate;
    MedianPolishOptions options;
    double overall = 0.0;
    // The residuals are kept in the order of PlateMatrix::cells(), in which the plate is read as
    // well.
    std::vector<double> rows, columns, residuals;
};

// R writes a missing value as NA, which std::stod does not parse. Any other token that is not a
// number, or the end of the file, makes std::stod throw and fails the test.
double ReadNumber(std::istream& in)
{
    std::string token;
    in >> token;
    return token == "NA" ? kNaN : std::stod(token);
}

// Reads whitespace-separated tokens in a fixed order: the case line, the cells, then the overall,
// row and column effects, each after a label that is dropped unchecked, and last the residuals
// without a label. A change in the order written by the R script has to be made here too.
std::vector<PolishFixture> ReadFixtures()
{
    // ORVELLE_TEST_DATA must be a string literal, because it is joined to the file name at compile
    // time. If the file cannot be opened, the loop does not run and the result is empty.
    std::ifstream in(ORVELLE_TEST_DATA "/medpolish.txt");
    std::vector<PolishFixture> fixtures;
    std::string word;
    while (in >> word) {
        // Shows when the reader has lost its place, for instance after a case with too many
        // numbers.
        EXPECT_EQ(word, "case");
        PolishFixture f;
        int R = 0, C = 0;
        in >> f.name >> R >> C >> f.options.tolerance >> f.options.maxIterations;
        f.plate = PlateMatrix(R, C);
        for (double& v : f.plate.cells())
            v = ReadNumber(in);
        in >> word;
        f.overall = ReadNumber(in);
        in >> word;
        for (int r = 0; r < R; ++r)
            f.rows.push_back(ReadNumber(in));
        in >> word;
        for (int c = 0; c < C; ++c)
            f.columns.push_back(ReadNumber(in));
        for (int i = 0; i < R * C; ++i)
            f.residuals.push_back(ReadNumber(in));
        fixtures.push_back(std::move(f));
    }
    return fixtures;
}

TEST(Normalization, MedianPolishAgreesWithR)
{
    const std::vector<PolishFixture> fixtures = ReadFixtures();
    // Without this count an unreadable file would give no fixtures, and the loop would pass
    // without comparing anything.
    ASSERT_EQ(fixtures.size(), 4u);
    for (const PolishFixture& f : fixtures) {
        const MedianPolish polish = PolishPlate(f.plate, f.options);
        EXPECT_NEAR(polish.overall, f.overall, 1e-12) << f.name;
        for (size_t r = 0; r < f.rows.size(); ++r)
            EXPECT_NEAR(polish.rowEffects[r], f.rows[r], 1e-12) << f.name << " row " << r + 1;
        for (size_t c = 0; c < f.columns.size(); ++c)
            EXPECT_NEAR(polish.columnEffects[c], f.columns[c], 1e-12) << f.name << " column " << c + 1;
        for (size_t i = 0; i < f.residuals.size(); ++i) {
            // NaN is not near anything, itself included, so missing cells need their own check:
            // they must stay missing in the residuals.
            if (std::isnan(f.residuals[i]))
                EXPECT_TRUE(std::isnan(polish.residuals.cells()[i])) << f.name << " cell " << i;
            else
                EXPECT_NEAR(polish.residuals.cells()[i], f.residuals[i], 1e-12) << f.name << " cell " << i;
        }
    }
}

TEST(Normalization, BScoreDividesThePolishResidualsByTheirScaledDeviation)
{
    // The textbook plate of the fixtures: residuals 1.875 -0.125 0 -3.125 /
    // 0 0 2.125 0 / -1 1 -3.875 1; the two middle ones of their sorted
    // absolute values are both 1.
    Assay assay = PlateOf(3, 4, {14, 15, 14, 7, 4, 7, 8, 2, 10, 15, 9, 10});
    std::string error;
    ASSERT_TRUE(NormalizePlates(assay, {}, Normalization::BScore, {}, error)) << error;
    // The median of these residuals is 0, so their absolute deviations are simply their absolute
    // values, with median 1.
    const double scale = kMadScale * 1.0;
    EXPECT_NEAR(Cell(assay, 1, 1), 1.875 / scale, 1e-12);
    EXPECT_NEAR(Cell(assay, 3, 3), -3.875 / scale, 1e-12);
    EXPECT_NEAR(Cell(assay, 2, 1), 0.0, 1e-12);
}

// The advisor runs a normalisation that needs controls only on a layout
// that has them, so the flag must say what the method reads: without a
// layout, on a plate whose samples are spread, exactly those that need
// controls refuse.
TEST(Normalization, OnlyTheMethodsThatNeedControlsRefuseAPlateWithoutThem)
{
    for (const NormalizationMethod& m : NormalizationMethods()) {
        // Built anew for each method, as the previous one may have overwritten it. The plate is
        // not additive, so the B-score finds a deviation above 0 and does not refuse for another
        // reason.
        Assay assay = PlateOf(3, 4, {14, 15, 14, 7, 4, 7, 8, 2, 10, 15, 9, 10});
        std::string error;
        EXPECT_EQ(NormalizePlates(assay, {}, m.method, {}, error), !m.needsControls)
            << m.name << ": " << error;
    }
}

// Going through AllNormalizations means that a method added to that list is checked for a name
// that the lookup knows.
TEST(Normalization, MethodNamesReadBack)
{
    for (Normalization method : AllNormalizations())
        EXPECT_EQ(NormalizationByName(NormalizationName(method)), method);
    // An unknown name gives an empty optional, not a default method; "z-score" is just a label
    // used for a case above.
    EXPECT_FALSE(NormalizationByName("z-score").has_value());
}

}  // namespace
}  // namespace orvelle
