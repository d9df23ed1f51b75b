// The advisor's evidence: the false-hit estimate worked by hand, the tests
// of the values on a planted row effect below the hit threshold, and the
// hits beyond the positional bias.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quality/BiasEvidence.h"

namespace orvelle {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(BiasEvidence, FalseHitsFromTheMirroredTailAndTheNormalOne)
{
    // Mean 0 and sd sqrt(7.5): at z 1 the threshold is -2.7386, so -5 is the
    // one hit; its mirror image about the centre 0 (the mean of the wells
    // between the thresholds) counts the 5 on the other side. The robust sd
    // is 1.4826 x 0.75.
    const Assay plate{1, 1, 8, {-5, -1, -0.5, 0, 0, 0.5, 1, 5}};
    const double cut = std::sqrt(7.5), robust = kMadScale * 0.75;
    const double normal = 8.0 * NormalLowerTail(-cut / robust);
    struct Case {
        HitSide side;
        double mirrored, normal;
    } cases[] = {
        {HitSide::Low, 1.0, normal},
        {HitSide::High, 1.0, normal},
        {HitSide::Both, kNaN, 2.0 * normal},
    };
    for (const Case& c : cases) {
        const FalseHitEstimate e = EstimateFalseHits(plate, {}, {1.0, c.side});
        EXPECT_EQ(std::isnan(e.mirrored), std::isnan(c.mirrored)) << HitSideName(c.side);
        if (!std::isnan(c.mirrored)) {
            EXPECT_EQ(e.mirrored, c.mirrored);
        }
        EXPECT_NEAR(e.normal, c.normal, 1e-12) << HitSideName(c.side);
        EXPECT_NEAR(e.estimate, c.side == HitSide::Both ? c.normal : 1.0, 1e-12);
    }
    // The mirror's centre is the mean of the wells between the thresholds
    // (-0.6 / 7), not the median: the median -0.7 sits off the centre here,
    // and mirrored about it the threshold -1.7376 would count four wells.
    const Assay offCentre{1, 1, 9, {-3, -1.2, -0.9, -0.8, -0.7, 0.9, 1, 1.1, 2.2}};
    const FalseHitEstimate mirroredAboutTheMiddle = EstimateFalseHits(offCentre, {}, {1.0, HitSide::Low});
    EXPECT_EQ(mirroredAboutTheMiddle.mirrored, 1.0);
    EXPECT_EQ(mirroredAboutTheMiddle.estimate, 1.0);
    // A heavy tail on the other side is counted, though the normal null
    // expects almost nothing there.
    const Assay heavy{1, 1, 10, {-9, -1, -0.5, 0, 0, 0, 0.5, 1, 8, 9}};
    const FalseHitEstimate e = EstimateFalseHits(heavy, {}, {1.0, HitSide::Low});
    EXPECT_EQ(e.mirrored, 2.0);
    EXPECT_LT(e.normal, 1.0);
    EXPECT_EQ(e.estimate, 2.0);
}

// 384-well plates of N(0, 1)-like noise from a fixed sequence, with a row
// effect well below any hit threshold.
Assay WithRowEffect(int plates, double effect)
{
    Assay assay{plates, 16, 24, ValueTable(size_t(plates) * 384, 0.0)};
    std::uint64_t state = 7;
    auto normal = [&] {
        // Sum of 12 uniforms less 6: near enough to normal for a test fixture.
        double sum = 0.0;
        for (int i = 0; i < 12; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            sum += double(state >> 11) * 0x1.0p-53;
        }
        return sum - 6.0;
    };
    for (int p = 1; p <= plates; ++p)
        for (int w = 1; w <= 384; ++w)
            assay.at(p, w) = normal() + ((w - 1) % 16 + 1 == 5 ? effect : 0.0);
    return assay;
}

TEST(BiasEvidence, ValueTestsSeeARowEffectBelowTheHitThreshold)
{
    // A row 0.3 sd low on 100 plates puts hardly a hit more into the row,
    // but its positions' medians all rank low.
    const ValueTests biased = TestPositionValues(PositionMedians(WithRowEffect(100, -0.3), {}));
    EXPECT_LT(biased.rows.p, 1e-6);
    EXPECT_EQ(biased.rows.df, 15.0);
    EXPECT_EQ(biased.columns.df, 23.0);
    EXPECT_EQ(biased.ring.df, 1.0);
    const ValueTests clean = TestPositionValues(PositionMedians(WithRowEffect(100, 0.0), {}));
    EXPECT_GT(clean.rows.p, 0.01);
    EXPECT_GT(clean.columns.p, 0.01);
    EXPECT_GT(clean.ring.p, 0.01);
}

TEST(BiasEvidence, RingBinomialAndFamily)
{
    // A 4 x 4 plate: 12 ring positions, 4 inner ones, each measured 10 times.
    HitSurface surface{Grid<int>(4, 4), Grid<int>(4, 4, 10)};
    surface.hits.at(2, 2) = 3;  // three hits, all inner: P(X = 0) = 0.25^3, doubled
    EXPECT_NEAR(RingBinomialP(surface), 2.0 * 0.015625, 1e-15);
    EXPECT_TRUE(std::isnan(RingBinomialP(HitSurface{Grid<int>(4, 4), Grid<int>(4, 4, 10)})));

    EXPECT_EQ(FamilyP({0.004, 0.5, kNaN}), 0.008);  // two defined tests
    EXPECT_EQ(FamilyP({0.3, 0.9}), 0.6);
    EXPECT_EQ(FamilyP({kNaN}), 1.0);
}

TEST(BiasEvidence, FalseHitsMadeByThePositionalBias)
{
    // 100 plates: a median's noise is 1.2533 / 10, read through a normal
    // curve of sd s = sqrt(1 - 0.12533^2). A position at -1 makes null hits
    // beyond -3 (Phi(-2 / s) of its wells instead of Phi(-3)) and moves
    // fewer past the mirrored +3 (Phi(-4 / s)).
    const double s = std::sqrt(1.0 - 0.12533 * 0.12533), none = NormalLowerTail(-3.0);
    const double made = 100.0 * (NormalLowerTail(-2.0 / s) - none);
    const double moved = 100.0 * (NormalLowerTail(-4.0 / s) - none);
    const double unbiased = 100.0 * (2.0 * NormalLowerTail(-3.0 / s) - 2.0 * none);
    struct Case {
        const char* what;
        std::vector<double> medians;  // a 1 x 3 plate
        HitSide side;
        int plates;
        double mirrored;
        double expected;
    } cases[] = {
        {"one position low, hits low", {-1.0, 0.0, 0.0}, HitSide::Low, 100, 50.0, made - moved},
        {"one position high, hits high", {1.0, 0.0, 0.0}, HitSide::High, 100, 50.0, made - moved},
        // It moves null wells past the mirrored threshold: they were
        // counted there as false hits by chance, and are taken back.
        {"one position high, hits low", {1.0, 0.0, 0.0}, HitSide::Low, 100, 50.0, moved - made},
        // but no more of them than the mirrored count found.
        {"one position high, one mirrored", {1.0, kNaN, kNaN}, HitSide::Low, 100, 1.0, moved - 1.0},
        {"both sides", {1.0, -1.0, 0.0}, HitSide::Both, 100, kNaN, 2.0 * (made + moved) + unbiased},
        // Medians that scatter as much towards the hits as away from them
        // make no hits on balance; counting only those towards the hits
        // found false hits on every screen without error.
        {"medians scattered both ways", {-0.3, 0.3, kNaN}, HitSide::Low, 100, 50.0, 0.0},
        {"a single plate has no median to read", {-1.0, 0.0, 0.0}, HitSide::Low, 1, 50.0, 0.0},
    };
    for (const Case& c : cases) {
        Grid<double> medians(1, 3);
        for (int i = 0; i < 3; ++i)
            medians.at(1, i + 1) = c.medians[size_t(i)];
        // Every plate's mirrored threshold at 3 robust sd, as a plate free
        // of the bias and of hits would draw it.
        FalseHitEstimate chance;
        chance.mirrored = c.mirrored;
        chance.distances.assign(size_t(c.plates), 3.0);
        EXPECT_NEAR(BiasHits(medians, c.plates, {3.0, c.side}, chance), c.expected, 1e-9) << c.what;
    }
    // A plate whose threshold lies 4 robust sd out (its hits widen its sd)
    // has fewer null wells past the mirrored threshold to give back.
    Grid<double> high(1, 1);
    high.at(1, 1) = 1.0;
    FalseHitEstimate wide;
    wide.mirrored = 50.0;
    wide.distances.assign(100, 4.0);
    EXPECT_NEAR(BiasHits(high, 100, {3.0, HitSide::Low}, wide),
                100.0 * (NormalLowerTail(-4.0 / s) - NormalLowerTail(-3.0))
                    - 100.0 * (NormalLowerTail(-3.0 / s) - NormalLowerTail(-4.0)),
                1e-9);
}

TEST(BiasEvidence, HitsBeyondBiasAreThoseNoPositionalBiasExplains)
{
    // Three plates; well 1 is low on every plate (a position's error, which
    // its median across the plates carries), well 4 only on plate 2 (an
    // active). At z < -1 both are hits on plate 2, well 1 on the others too.
    const Assay assay{3, 1, 8, {-9, 1, -1, 2,  -2, 0.5, -0.5, 0,  //
                                -9, 1, -1, -6, -2, 0.5, -0.5, 0,  //
                                -9, 1, -1, 2,  -2, 0.5, -0.5, 0}};
    const HitThreshold threshold{1.0, HitSide::Low};
    const PlateHits hits = FindHits(assay, {}, threshold);
    ASSERT_EQ(hits.Count(), 4);
    EXPECT_EQ(HitsBeyondBias(assay, {}, threshold, hits, 10), (std::vector<size_t>{11}));
    EXPECT_TRUE(HitsBeyondBias(assay, {}, threshold, hits, 0).empty());
    // On the high side nothing is a hit beyond its position.
    EXPECT_TRUE(HitsBeyondBias(assay, {}, {1.0, HitSide::High}, FindHits(assay, {}, {1.0, HitSide::High}), 10)
                    .empty());
}

}  // namespace
}  // namespace orvelle
