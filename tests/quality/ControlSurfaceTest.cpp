// The loess surface through the negative controls: a small plate worked by
// hand, a plane it must reproduce, the span it picks, the subtraction over a
// screen and the layouts whose controls cannot carry a surface.
#include <gtest/gtest.h>

#include <cmath>

#include "quality/ControlSurface.h"
#include "quality/Normalization.h"
#include "quality/QualityComputations.h"

namespace orvelle {
namespace {

// A 3 x 3 plate with five controls:
//      c1  c2  c3
//  r1   0   1   .
//  r2   2   .   3
//  r3   .  10   .
const std::vector<ControlPoint> kCross = {{1, 2, 1.0}, {2, 1, 2.0}, {2, 3, 3.0}, {3, 2, 10.0}, {1, 1, 0.0}};

TEST(ControlSurface, SmallPlateWorkedByHand)
{
    // With span 1 every control is in the neighbourhood and the farthest
    // weighs nothing.
    const Grid<double> surface = ControlSurfaceOf(kCross, 3, 3, 1.0);
    // At the centre the four controls at distance 1 weigh alike and (1, 1)
    // at sqrt 2 nothing: the plane through a symmetric cross has their mean,
    // (1 + 2 + 3 + 10) / 4.
    EXPECT_NEAR(surface.at(2, 2), 4.0, 1e-12);
    // At (3, 3), (1, 1) is the farthest and weighs nothing. In u = r + c and
    // v = r - c the other four lie at u = 5 (values 3 and 10, weight w1 each)
    // and u = 3 (1 and 2, weight w2 each), at v = -1 and +1 within each: v is
    // orthogonal to u, and a line in u through two levels passes through
    // their means, 6.5 at u = 5 and 1.5 at u = 3, whatever w1 and w2 are.
    // At u = 6, v = 0: 6.5 + (6.5 - 1.5) / 2 = 9.
    EXPECT_NEAR(surface.at(3, 3), 9.0, 1e-12);
    // On a control, the surface is pulled towards it but not through it.
    EXPECT_GT(surface.at(3, 2), 4.0);
    EXPECT_LT(surface.at(3, 2), 10.0);
}

TEST(ControlSurface, ReproducesAPlaneAtEverySpan)
{
    // A local plane fits a plane exactly, whichever controls it weighs.
    std::vector<ControlPoint> controls;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 12; ++c)
            if ((r + 2 * c) % 5 == 0)
                controls.push_back({r, c, 2.0 + 0.5 * r - 0.25 * c});
    for (double span : kControlSurfaceSpans) {
        SCOPED_TRACE(span);
        const Grid<double> surface = ControlSurfaceOf(controls, 8, 12, span);
        for (int r = 1; r <= 8; ++r)
            for (int c = 1; c <= 12; ++c)
                EXPECT_NEAR(surface.at(r, c), 2.0 + 0.5 * r - 0.25 * c, 1e-9) << r << "," << c;
    }
}

TEST(ControlSurface, ControlsOnOneLineGiveTheirWeightedMean)
{
    // Controls down one diagonal fix no plane; at (1, 3) only (2, 2) is
    // nearer than the farthest of the three.
    const Grid<double> surface = ControlSurfaceOf({{1, 1, 1.0}, {2, 2, 2.0}, {3, 3, 3.0}}, 3, 3, 1.0);
    EXPECT_DOUBLE_EQ(surface.at(1, 3), 2.0);
    EXPECT_TRUE(std::isnan(ControlSurfaceOf({}, 2, 2, 1.0).at(1, 1)));
}

// A screen of P plates of R x C wells, value(p, r, c) row after row per plate.
template <class Value>
Assay ScreenOf(int P, int R, int C, Value value)
{
    Assay assay{P, R, C, ValueTable(size_t(P) * size_t(R) * size_t(C), 0.0)};
    for (int p = 1; p <= P; ++p)
        for (int w = 1; w <= R * C; ++w)
            assay.at(p, w) = value(p, (w - 1) % R + 1, (w - 1) / R + 1);
    return assay;
}

template <class Negative>
WellRoles LayoutOf(int P, int R, int C, Negative negative)
{
    WellRoles roles{P, R, C, std::vector<WellRole>(size_t(P) * size_t(R) * size_t(C), WellRole::Sample)};
    for (int p = 1; p <= P; ++p)
        for (int w = 1; w <= R * C; ++w)
            if (negative(p, (w - 1) % R + 1, (w - 1) / R + 1))
                roles.roles[size_t(p - 1) * size_t(R * C) + size_t(w - 1)] = WellRole::Negative;
    return roles;
}

TEST(ControlSurface, SubtractsEachPlatesOwnBackgroundFromEveryWell)
{
    // Each plate has its own tilted background; the samples carry an effect
    // of their own on top, which must be all that is left of them.
    auto scattered = [](int, int r, int c) { return (r + 2 * c) % 5 == 0; };
    const WellRoles roles = LayoutOf(2, 8, 12, scattered);
    auto background = [](int p, int r, int c) { return p == 1 ? 10.0 + r : 20.0 - 0.5 * c + 0.25 * r; };
    auto effect = [&](int, int r, int c) { return scattered(0, r, c) ? 0.0 : double((r * c) % 3) - 1.0; };
    Assay assay =
        ScreenOf(2, 8, 12, [&](int p, int r, int c) { return background(p, r, c) + effect(p, r, c); });
    assay.at(2, 5) = std::nan("");  // a missing sample stays missing
    std::string error;
    double span = 0.0;
    ASSERT_TRUE(SubtractControlSurface(assay, roles, error, &span)) << error;
    // Every span fits a plane without error: the smoothest is taken.
    EXPECT_EQ(span, 1.0);
    for (int p = 1; p <= 2; ++p)
        for (int w = 1; w <= 96; ++w) {
            const int r = (w - 1) % 8 + 1, c = (w - 1) / 8 + 1;
            if (p == 2 && w == 5)
                EXPECT_TRUE(std::isnan(assay.at(p, w)));
            else
                EXPECT_NEAR(assay.at(p, w), effect(p, r, c), 1e-9) << p << ":" << w;
        }
}

TEST(ControlSurface, PicksTheSpanThatPredictsTheControls)
{
    // Controls on every other well and a step on the outer ring: a wide
    // neighbourhood blurs the step into the inner wells, the narrowest
    // follows it best.
    auto negative = [](int, int r, int c) { return (r + c) % 2 == 0; };
    const Assay original = ScreenOf(
        3, 16, 24, [](int, int r, int c) { return r == 1 || r == 16 || c == 1 || c == 24 ? -3.0 : 0.0; });
    Assay assay = original;
    std::string error;
    double span = 0.0;
    ASSERT_TRUE(SubtractControlSurface(assay, LayoutOf(3, 16, 24, negative), error, &span)) << error;
    EXPECT_EQ(span, kControlSurfaceSpans[0]);
}

TEST(ControlSurface, LayoutsWhoseControlsCannotCarryASurface)
{
    struct Case {
        const char* name;
        bool (*negative)(int p, int r, int c);
        bool scatters;
        const char* refusal;  // how the normalisation's message starts
    } cases[] = {
        {"the usual two control columns", [](int, int, int c) { return c == 1 || c == 12; }, false,
         "Plate 1 "},
        {"two rows", [](int, int r, int) { return r == 1 || r == 8; }, false, "Plate 1 "},
        {"a diagonal band", [](int, int r, int c) { return (r + 2 * c) % 5 == 0; }, true, ""},
        {"scattered but one plate on two columns",
         [](int p, int r, int c) { return p == 2 ? c == 1 || c == 12 : (r + 2 * c) % 5 == 0; }, false,
         "Plate 2 "},
        {"three rows and three columns", [](int, int r, int c) { return r == c && r <= 3; }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WellRoles roles = LayoutOf(2, 8, 12, c.negative);
        EXPECT_EQ(ScattersNegativeControls(roles), c.scatters);
        Assay assay = ScreenOf(2, 8, 12, [](int p, int r, int col) { return double(p + r * col); });
        std::string error;
        EXPECT_EQ(NormalizePlates(assay, roles, Normalization::ControlSurface, {}, error), c.scatters);
        EXPECT_EQ(error.rfind(c.refusal, 0), 0u) << error;
    }
    EXPECT_FALSE(ScattersNegativeControls({}));
    // The advisor offers it under its normalisation's name.
    EXPECT_EQ(NormalizationName(Normalization::ControlSurface), kControlSurfaceMethod);
    // Without a layout there is no control to fit.
    Assay assay = ScreenOf(1, 8, 12, [](int, int r, int c) { return double(r + c); });
    std::string error;
    EXPECT_FALSE(NormalizePlates(assay, {}, Normalization::ControlSurface, {}, error));
    EXPECT_EQ(error.rfind("Plate 1 ", 0), 0u) << error;
}

}  // namespace
}  // namespace orvelle
