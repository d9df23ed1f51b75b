// The systematic-error tests on constructed hit surfaces, their statistics
// checked against R's chisq.test and t.test on the same counts, and the hit
// selection that leaves missing and non-sample wells out.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "quality/SystematicError.h"

namespace orvelle {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A surface of R x C positions, each measured on `plates` plates, with the
// hits that `count(r, c)` gives.
HitSurface Surface(int R, int C, int plates, const std::function<int(int, int)>& count)
{
    HitSurface s{Grid<int>(R, C), Grid<int>(R, C, plates)};
    for (int r = 1; r <= R; ++r)
        for (int c = 1; c <= C; ++c)
            s.hits.at(r, c) = count(r, c);
    return s;
}

TEST(SystematicErrorTests, EvenHitsShowNoBias)
{
    const SystematicErrorTests t = TestHitSurface(Surface(8, 12, 40, [](int, int) { return 3; }));
    EXPECT_EQ(t.hits, 288);
    EXPECT_EQ(t.rows.chiSquare, 0.0);
    EXPECT_EQ(t.rows.df, 7.0);
    EXPECT_EQ(t.rows.p, 1.0);
    EXPECT_EQ(t.columns.p, 1.0);
    EXPECT_EQ(t.ring.p, 1.0);
    EXPECT_DOUBLE_EQ(t.edgeEnrichment, 1.0);
}

TEST(SystematicErrorTests, OneHotRowGivesATinyRowPValue)
{
    const SystematicErrorTests t =
        TestHitSurface(Surface(4, 6, 20, [](int r, int) { return r == 2 ? 8 : 1; }));
    EXPECT_NEAR(t.rows.chiSquare, 80.181818181818173, 1e-12);
    EXPECT_EQ(t.rows.df, 3.0);
    EXPECT_NEAR(t.rows.p, 2.8056656923832861e-17, 1e-28);
    EXPECT_EQ(t.columns.chiSquare, 0.0);
    EXPECT_EQ(t.columns.p, 1.0);
    EXPECT_NEAR(t.ring.t, -1.8082854292869877, 1e-12);
    EXPECT_NEAR(t.ring.df, 9.9564433525165015, 1e-10);
    EXPECT_NEAR(t.ring.p, 0.10081481018420631, 1e-12);
}

TEST(SystematicErrorTests, AHotRingIsEnrichedAtTheEdge)
{
    // Ring positions 4 or 6 hits, inner ones 1 or 2, alternating like a chessboard.
    const SystematicErrorTests t = TestHitSurface(Surface(8, 12, 50, [](int r, int c) {
        const bool odd = (r + c) % 2 == 1;
        return OnRing(r, c, 8, 12) ? (odd ? 6 : 4) : (odd ? 2 : 1);
    }));
    EXPECT_NEAR(t.edgeEnrichment, 1.7777777777777777, 1e-14);
    EXPECT_NEAR(t.rows.chiSquare, 54.44444444444445, 1e-12);
    EXPECT_NEAR(t.rows.p, 1.9207634729822316e-09, 1e-20);
    EXPECT_NEAR(t.columns.chiSquare, 32.666666666666664, 1e-12);
    EXPECT_NEAR(t.columns.p, 0.00059572323368458388, 1e-15);
    EXPECT_NEAR(t.ring.t, 19.322949665199612, 1e-10);
    EXPECT_NEAR(t.ring.df, 45.556756972717146, 1e-9);
    EXPECT_NEAR(t.ring.p, 1.3967240781271424e-23, 1e-33);
}

TEST(SystematicErrorTests, UndefinedFiguresAreNotANumber)
{
    // No hits at all: nothing is enriched; a plate of two rows has no inner wells.
    const SystematicErrorTests none = TestHitSurface(Surface(8, 12, 10, [](int, int) { return 0; }));
    EXPECT_EQ(none.hits, 0);
    EXPECT_EQ(none.rows.p, 1.0);
    EXPECT_TRUE(std::isnan(none.edgeEnrichment));
    const SystematicErrorTests flat = TestHitSurface(Surface(2, 6, 10, [](int, int c) { return c; }));
    EXPECT_TRUE(std::isnan(flat.ring.p));
    EXPECT_TRUE(std::isnan(TestHitSurface(Surface(1, 6, 10, [](int, int) { return 1; })).rows.p));
}

TEST(SystematicErrorTests, ShareOfAPartlyMissingRowFollowsItsMeasuredWells)
{
    // Row 1 measured on half as many plates, with half as many hits: no bias.
    HitSurface s = Surface(3, 4, 20, [](int r, int) { return r == 1 ? 1 : 2; });
    for (int c = 1; c <= 4; ++c)
        s.measured.at(1, c) = 10;
    const SystematicErrorTests t = TestHitSurface(s);
    EXPECT_NEAR(t.rows.chiSquare, 0.0, 1e-12);
    EXPECT_NEAR(t.ring.t, 0.0, 1e-12);
}

TEST(SystematicErrorTests, HitsComeFromMeasuredSamplesOnTheirSide)
{
    // One plate of 2 x 5 wells (down the columns): samples 0 0 0 0 0 0 +10
    // -10, a missing well and a far-off control; the samples have mean 0
    // and sd sqrt(200 / 7) = 5.35, so |z| = 1.87 for the two extremes.
    Assay assay{1, 2, 5, {0, 0, 0, 0, 0, 0, 10, -10, kNaN, 500}};
    WellRoles roles{1, 2, 5, std::vector<WellRole>(10, WellRole::Sample)};
    roles.roles[9] = WellRole::Positive;
    struct Case {
        HitSide side;
        std::vector<unsigned char> hits;
    } cases[] = {
        {HitSide::Low, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
        {HitSide::High, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {HitSide::Both, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const PlateHits hits = FindHits(assay, roles, {1.8, c.side});
        EXPECT_EQ(hits.hit, c.hits) << HitSideName(c.side);
        EXPECT_EQ(hits.measured, (std::vector<unsigned char>{1, 1, 1, 1, 1, 1, 1, 1, 0, 0}));
    }
    // The threshold is strict; without the layout the control would be a sample.
    EXPECT_EQ(FindHits(assay, roles, {10.0 / std::sqrt(200.0 / 7.0), HitSide::Both}).Count(), 0);
    EXPECT_EQ(FindHits(assay, {}, {1.8, HitSide::High}).hit[9], 1);

    // Well 7 lies in row 1, column 4 of the surface; well 10 (row 2, column 5) is a control.
    const HitSurface surface = SurfaceOf(FindHits(assay, roles, {1.8, HitSide::High}));
    EXPECT_EQ(surface.hits.at(1, 4), 1);
    EXPECT_EQ(surface.measured.at(2, 5), 0);
}

TEST(SystematicErrorTests, APlateWithoutSpreadScoresNoWell)
{
    Assay assay{2, 1, 3, {5, 5, 5, 1, 2, 30}};
    const PlateHits hits = FindHits(assay, {}, {1.0, HitSide::High});
    EXPECT_EQ(hits.measured, (std::vector<unsigned char>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(hits.Count(), 1);
}

}  // namespace
TEST(SystematicErrorTests, TheTableKeepsItsColumnsForLongNames)
{
    // A corrected assay's name can outgrow the 30 characters of the name
    // column; the table then widens it, so the numbers stay under their
    // headings. Short names keep the 30 characters.
    SystematicErrorTests tests;
    tests.hits = 82;
    const std::vector<std::string> names = {"screen.mtr", "screen_4-LOG_background-removal-long.mtr"};
    struct Case {
        std::vector<std::string> names;
        size_t hitsEnd;  // where the header's "hits" and every hit count end
    };
    for (const Case& c : {Case{{names[0]}, 30 + 11}, Case{names, names[1].size() + 2 + 11}}) {
        const int width = TestsNameWidth(c.names);
        const std::string header = TestsTableHeader(width);
        EXPECT_EQ(header.find("hits") + 4, c.hitsEnd);
        for (const std::string& name : c.names) {
            const std::string row = TestsTableRow(name, tests, width);
            EXPECT_EQ(row.find("82") + 2, c.hitsEnd) << row;
            EXPECT_EQ(row.size(), header.size()) << row;
        }
    }
}

}  // namespace orvelle
