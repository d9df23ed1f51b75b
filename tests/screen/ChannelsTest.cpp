// Two channels combined well by well: each combination on one small plate
// pair, with what must come out missing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen/Channels.h"

namespace orvelle {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

Assay Plates(int P, const std::vector<double>& values)
{
    Assay assay;
    assay.P = P;
    assay.R = 1;
    assay.C = static_cast<int>(values.size()) / P;
    assay.values.assign(values.begin(), values.end());
    return assay;
}

TEST(Channels, EveryCombinationWellByWell)
{
    // Two plates of one row of four wells; well 4 holds a control whose
    // channel B (100) must not move the plate's median.
    const Assay a = Plates(2, {6, 3, kNan, 8, 1e150, 4, 5, 6});
    const Assay b = Plates(2, {2, 0, 1, 100, -1e150, 2, 4, 9});
    WellRoles roles{2, 1, 4, std::vector<WellRole>(8, WellRole::Sample)};
    roles.roles[3] = roles.roles[7] = WellRole::Positive;
    const struct {
        ChannelCombination how;
        std::vector<double> expected;
    } cases[] = {
        // 1e150 / -1e150 is -1; a quotient by zero and a missing well are missing.
        {ChannelCombination::Ratio, {3, kNan, kNan, 0.08, -1, 2, 1.25, 6.0 / 9}},
        // 1e150 - -1e150 lies beyond what an assay holds.
        {ChannelCombination::Difference, {4, 3, kNan, -92, kNan, 2, 1, -3}},
        // Plate 1: the median of B over the samples 2, 0, 1 is 1; plate 2's
        // of -1e150, 2, 4 is 2.
        {ChannelCombination::Normalized, {3, kNan, kNan, 0.08, -2, 4, 2.5, 12.0 / 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(ChannelCombinationName(c.how)));
        Assay combined;
        std::string error;
        ASSERT_TRUE(CombineChannels(a, b, roles, c.how, combined, error)) << error;
        ASSERT_EQ(combined.values.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            if (std::isnan(c.expected[i]))
                EXPECT_TRUE(std::isnan(combined.values[i])) << i << ": " << combined.values[i];
            else
                EXPECT_DOUBLE_EQ(combined.values[i], c.expected[i]) << i;
        EXPECT_EQ(ChannelCombinationNamed(ChannelCombinationName(c.how)), c.how);
    }
}

TEST(Channels, APlateWithoutAMedianIsLeftMissingAndShapesMustAgree)
{
    // Plate 1's median of B is 0, plate 2 holds no B at all.
    const Assay a = Plates(2, {1, 2, 3, 4});
    const Assay b = Plates(2, {0, 0, kNan, kNan});
    Assay combined;
    std::string error;
    ASSERT_TRUE(CombineChannels(a, b, {}, ChannelCombination::Normalized, combined, error)) << error;
    for (double v : combined.values)
        EXPECT_TRUE(std::isnan(v)) << v;
    EXPECT_FALSE(CombineChannels(a, Plates(1, {1, 2}), {}, ChannelCombination::Ratio, combined, error));
    EXPECT_NE(error.find("differ in shape"), std::string::npos) << error;
    EXPECT_EQ(ChannelCombinationNamed("quotient"), std::nullopt);
}

}  // namespace
}  // namespace orvelle
