// Z'-factor, SSMD, signal-to-background and CV of controls worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "quality/PlateQuality.h"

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
    // The sample wells hold stray values such as 999 and -999 to show that the figures come from
    // the controls alone.
    const Assay assay{3,
                      1,
                      8,
                      {// neg 10 12 14 (mean 12, sd 2), pos 2 3 4 (mean 3, sd 1)
                       10, 12, 14, 2, 3, 4, 50, 60,
                       // neg 98 100 102 (mean 100, sd 2), pos 8 10 12 (mean 10, sd 2)
                       98, 100, 102, 8, 10, 12, 999, -999,
                       // a missing neg: 100 102 (mean 101, sd sqrt 2), pos 8 10 12
                       kNaN, 100, 102, 8, 10, 12, 0, 0}};
    // The 0.5 is the Z' a plate must reach to escape the flag: the first plate, at 0, is flagged
    // and the second, near 0.87, is not.
    const std::vector<PlateQuality> plates = AssessPlateQuality(assay, Roles(3), 0.5);
    ASSERT_EQ(plates.size(), 3u);
    const PlateQuality& a = plates[0];
    EXPECT_EQ(a.negative.n, 3);
    EXPECT_DOUBLE_EQ(a.negative.mean, 12.0);
    EXPECT_DOUBLE_EQ(a.negative.sd, 2.0);
    EXPECT_DOUBLE_EQ(a.negative.cv, 100.0 * 2.0 / 12.0);
    EXPECT_DOUBLE_EQ(a.positive.cv, 100.0 / 3.0);
    EXPECT_NEAR(a.zPrime, 0.0, 1e-15);  // 1 - 3 (1 + 2) / 9
    // Positive minus negative mean over the root of the summed variances: (3 - 12) / sqrt(1 + 4).
    // The sign is kept, so a signal below the negative control gives a negative figure.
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

    // The three values are 0, about 0.867 and about 0.887, so the middle one is the second
    // plate's.
    EXPECT_DOUBLE_EQ(MedianZPrime(plates), b.zPrime);
}

TEST(PlateQuality, UndefinedFiguresFlagThePlate)
{
    // One measured negative control: no standard deviation, so no Z'.
    const Assay assay{1, 1, 8, {0, kNaN, kNaN, 1, 2, 3, 5, 5}};
    const PlateQuality q = AssessPlateQuality(assay, Roles(1), 0.5).front();
    EXPECT_TRUE(std::isnan(q.zPrime));
    EXPECT_TRUE(std::isnan(q.ssmd));
    EXPECT_TRUE(std::isnan(q.signalToBackground));  // a negative mean of 0
    // NaN < 0.5 is false, so a plain comparison would let this plate through; an undefined Z' has
    // to count as a failure.
    EXPECT_TRUE(q.flagged);
    EXPECT_FALSE(HasControls(WellRoles{}));
    EXPECT_TRUE(HasControls(Roles(1)));
}

TEST(PlateQuality, CsvHoldsEveryPlateInOrder)
{
    const Assay assay{2, 1, 8, {10, 12, 14, 2, 3, 4, 0, 0, 98, 100, 102, 8, 10, 12, 0, 0}};
    const std::string csv = PlateQualityCsv(AssessPlateQuality(assay, Roles(2), 0.5));
    EXPECT_EQ(csv.substr(0, csv.find('\n')),
              "plate,neg_n,neg_mean,neg_sd,neg_cv,pos_n,pos_mean,pos_sd,pos_cv,z_prime,ssmd,"
              "signal_to_background,flagged");
    // Pins the number format as well: whole values carry no decimals, others enough digits to read
    // back as the same double.
    EXPECT_NE(
        csv.find("\n1,3,12,2,16.666666666666668,3,3,1,33.333333333333336,0,-4.0249223594996213,0.25,1\n"),
        std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\n2,3,100,2,2,3,10,2,20,0.8666666666666667"), std::string::npos) << csv;
    // The last field of the last row is plate 2's flag, 0, and the file ends with a newline.
    EXPECT_EQ(csv.substr(csv.size() - 3), ",0\n");
}

}  // namespace
}  // namespace orvelle
