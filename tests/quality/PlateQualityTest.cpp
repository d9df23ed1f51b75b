// Z'-factor, SSMD, signal-to-background and CV of controls worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quality/PlateQuality.h"
#include "quality/Statistics.h"

namespace orvelle {
namespace {

// Feeds AssessPlateQuality small plates whose control means and deviations can be worked out by
// hand, then checks the figures, the flag and the CSV made from them. Roles gives every plate the
// same pattern, so an assay only has to list its eight wells in that order. One test covers
// figures that cannot be computed, which must come out as NaN and still flag the plate.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto S = WellRole::Sample, N = WellRole::Negative, P = WellRole::Positive;

// Plates of one row of 8 wells: neg neg neg pos pos pos sample sample.
WellRoles Roles(int plates)
{
    WellRoles roles{plates, 1, 8, {}};
    for (int p = 0; p < plates; ++p)
        roles.roles.insert(roles.roles.end(), {N, N, N, P, P, P, S, S});
    return roles;
}

TEST(PlateQuality, ControlFiguresWorkedByHand)
{
    const Assay assay{3,
                      1,
                      8,
                      {// neg 10 12 14 (mean 12, sd 2), pos 2 3 4 (mean 3, sd 1)
                       10, 12, 14, 2, 3, 4, 50, 60,
                       // neg 98 100 102 (mean 100, sd 2), pos 8 10 12 (mean 10, sd 2)
                       98, 100, 102, 8, 10, 12, 99, 101,
                       // a missing neg: 100 102 (mean 101, sd sqrt 2), pos 8 10 12
                       kNaN, 100, 102, 8, 10, 12, 0, 0}};
    const std::vector<PlateQuality> plates = AssessPlateQuality(assay, Roles(3), 0.5);
    ASSERT_EQ(plates.size(), 3u);
    const PlateQuality& a = plates[0];
    EXPECT_EQ(a.negative.n, 3);
    EXPECT_DOUBLE_EQ(a.negative.mean, 12.0);
    EXPECT_DOUBLE_EQ(a.negative.sd, 2.0);
    EXPECT_DOUBLE_EQ(a.negative.cv, 100.0 * 2.0 / 12.0);
    EXPECT_DOUBLE_EQ(a.positive.cv, 100.0 / 3.0);
    EXPECT_NEAR(a.zPrime, 0.0, 1e-15);  // 1 - 3 (1 + 2) / 9
    EXPECT_DOUBLE_EQ(a.ssmd, -9.0 / std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(a.signalToBackground, 0.25);
    EXPECT_TRUE(a.flagged);

    const PlateQuality& b = plates[1];
    EXPECT_DOUBLE_EQ(b.zPrime, 1.0 - 12.0 / 90.0);
    EXPECT_DOUBLE_EQ(b.ssmd, -90.0 / std::sqrt(8.0));
    EXPECT_FALSE(b.flagged);

    const PlateQuality& c = plates[2];
    EXPECT_EQ(c.negative.n, 2);
    EXPECT_DOUBLE_EQ(c.negative.mean, 101.0);
    EXPECT_DOUBLE_EQ(c.zPrime, 1.0 - 3.0 * (2.0 + std::sqrt(2.0)) / 91.0);

    EXPECT_DOUBLE_EQ(MedianZPrime(plates), b.zPrime);
}

TEST(PlateQuality, UndefinedFiguresDoNotFlagThePlate)
{
    // One measured negative control: no standard deviation, so no Z'; and
    // no sample spread to judge the separation by.
    const Assay assay{1, 1, 8, {0, kNaN, kNaN, 1, 2, 3, 5, 5}};
    const PlateQuality q = AssessPlateQuality(assay, Roles(1), 0.5).front();
    EXPECT_TRUE(std::isnan(q.zPrime));
    EXPECT_TRUE(std::isnan(q.ssmd));
    EXPECT_TRUE(std::isnan(q.signalToBackground));  // a negative mean of 0
    EXPECT_EQ(q.sampleSd, 0.0);
    EXPECT_FALSE(q.flagged);
    EXPECT_FALSE(HasControls(WellRoles{}));
    EXPECT_TRUE(HasControls(Roles(1)));
}

// Plates of one row of 12 wells: one neg, one pos, ten samples whose robust
// sd is 1.4826 (values 10 +- 1 around a median of 10, and one hit that the
// median absolute deviation does not follow).
WellRoles OneControlEach(int plates)
{
    WellRoles roles{plates, 1, 12, {}};
    for (int p = 0; p < plates; ++p)
        roles.roles.insert(roles.roles.end(), {N, P, S, S, S, S, S, S, S, S, S, S});
    return roles;
}

TEST(PlateQuality, OneControlWellEachIsJudgedByWhatItHas)
{
    struct Case {
        const char* what;
        double negative, positive;
        HitSide side;
        bool reversed, inseparable;
    };
    // 3 robust sd of the samples are 4.4478.
    const Case cases[] = {
        {"well separated, low", 10.0, 2.0, HitSide::Low, false, false},
        {"reversed in an inhibition assay", 10.0, 16.0, HitSide::Low, true, false},
        {"the same plate as an activation assay", 10.0, 16.0, HitSide::High, false, false},
        {"below in an activation assay", 10.0, 2.0, HitSide::High, true, false},
        {"no direction to check", 10.0, 16.0, HitSide::Both, false, false},
        {"barely separates (S/B 0.95)", 10.0, 9.5, HitSide::Low, false, true},
        {"just beyond the noise", 10.0, 10.0 - 4.45, HitSide::Low, false, false},
        {"reversed and within the noise", 10.0, 10.5, HitSide::Low, true, true},
    };
    for (const Case& c : cases) {
        const Assay assay{1, 1, 12, {c.negative, c.positive, 9, 9, 9, 10, 10, 10, 11, 11, 11, -50}};
        const PlateQuality q = AssessPlateQuality(assay, OneControlEach(1), 0.5, c.side).front();
        EXPECT_TRUE(std::isnan(q.zPrime)) << c.what;
        EXPECT_TRUE(std::isnan(q.ssmd)) << c.what;
        EXPECT_TRUE(std::isnan(q.negative.cv) && std::isnan(q.positive.cv)) << c.what;
        EXPECT_DOUBLE_EQ(q.signalToBackground, c.positive / c.negative) << c.what;
        EXPECT_DOUBLE_EQ(q.sampleSd, kMadScale) << c.what;
        EXPECT_FALSE(q.lowZPrime) << c.what;
        EXPECT_EQ(q.reversed, c.reversed) << c.what;
        EXPECT_EQ(q.inseparable, c.inseparable) << c.what;
        EXPECT_EQ(q.flagged, c.reversed || c.inseparable) << c.what;
    }
}

TEST(PlateQuality, SentencesCountOnlyWhatIsDefined)
{
    // Three plates of one control well each: a good one, a reversed one and
    // one whose controls do not separate.
    const Assay one{3, 1, 12, {10, 2,  9,  9,  9,  10,  10, 10,  11, 11, 11, -50, 10, 16, 9,  9,  9,  10,
                               10, 10, 11, 11, 11, -50, 10, 9.5, 9,  9,  9,  10,  10, 10, 11, 11, 11, -50}};
    const std::string table =
        PlateQualityTable(AssessPlateQuality(one, OneControlEach(3), 0.5, HitSide::Low), 0.5);
    EXPECT_EQ(table.find("have a Z'-factor below"), std::string::npos) << table;
    EXPECT_NE(table.find("Z', SSMD and CV are not defined on any of the 3 plates"), std::string::npos)
        << table;
    EXPECT_NE(table.find("  flagged (reversed)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("  flagged (no separation)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n1 of 3 plates have reversed controls"), std::string::npos) << table;
    EXPECT_NE(table.find("\n1 of 3 plates have controls that do not separate"), std::string::npos) << table;
    EXPECT_NE(table.find("\n2 of 3 plates are flagged\n"), std::string::npos) << table;

    // With Z' on every plate the summary reads as it always has.
    const Assay three{2, 1, 8, {10, 12, 14, 2, 3, 4, 0, 0, 98, 100, 102, 8, 10, 12, 0, 0}};
    const std::string full = PlateQualityTable(AssessPlateQuality(three, Roles(2), 0.5, HitSide::Low), 0.5);
    EXPECT_NE(full.find("\n1 of 2 plates have a Z'-factor below 0.5 (median Z' 0.4333)\n"), std::string::npos)
        << full;
    EXPECT_EQ(full.find("are flagged"), std::string::npos) << full;
}

TEST(PlateQuality, CsvHoldsEveryPlateInOrder)
{
    const Assay assay{2, 1, 8, {10, 12, 14, 2, 3, 4, 0, 0, 98, 100, 102, 8, 10, 12, 0, 0}};
    const std::string csv = PlateQualityCsv(AssessPlateQuality(assay, Roles(2), 0.5));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "plate,neg_n,neg_mean,neg_sd,neg_cv,pos_n,pos_mean,pos_sd,pos_cv,z_prime,ssmd,"
              "signal_to_background,flagged,sample_sd,low_z_prime,reversed,no_separation");
    EXPECT_NE(csv.find("\n1,3,12,2,16.666666666666668,3,3,1,33.333333333333336,0,-4.0249223594996213,0.25,1,"
                       "0,1,0,0\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n2,3,100,2,2,3,10,2,20,0.8666666666666667"), std::string::npos) << csv;
    EXPECT_EQ(csv.substr(csv.size() - 11), ",0,0,0,0,0\n");
}

}  // namespace
}  // namespace orvelle
