// Start-up state and defaults of the settings record.
#include <gtest/gtest.h>

#include "core/ApplicationSettings.h"

namespace orvelle {
namespace {

TEST(ApplicationSettings, ProcessStartAndDefaults)
{
    ApplicationSettings s;
    // The three paths start as a single blank, not as empty text, unlike the working directory.
    EXPECT_EQ(s.InputPath, " ");
    EXPECT_EQ(s.OutputName, " ");
    EXPECT_EQ(s.BackgroundPath, " ");
    EXPECT_TRUE(s.WorkingDirectory.empty());
    EXPECT_EQ(s.UseLogTransform, 0);

    // Construction alone does not give the defaults: the log transform, for one, goes from 0 to 1
    // only here.
    AssignDefaults(s);
    EXPECT_EQ(s.UseLogTransform, 1);
    EXPECT_EQ(s.RemoveOutliers, 1);
    EXPECT_EQ(s.InhibitionAssay, 1);
    EXPECT_EQ(s.OutlierSigma, 3.0f);
    EXPECT_EQ(s.HitSigma, 1.0f);
    EXPECT_EQ(s.KMeansRandomStarts, 5);
    EXPECT_EQ(s.KMeansMaxGroups, 10);
    EXPECT_EQ(s.KMeansMinGroups, 3);
    EXPECT_EQ(s.MatrixSquareSize, 20);
    EXPECT_EQ(s.MatrixSquaring, 0);
    EXPECT_EQ(s.HistogramHeightStep, 30);
    EXPECT_EQ(s.SigmaHitRate, 1.0);
    EXPECT_EQ(s.BgrCounter, 0);
    EXPECT_EQ(s.TableCaptionKind, 0);
}

TEST(ApplicationSettings, LegendRangeRepaintsTheLeftView)
{
    struct CountingView final : View {
        int repaints = 0;
        void Repaint() override { ++repaints; }
    } view;
    ApplicationSettings s;
    s.SetLegendRange(10.0f, 0.0f);  // no left view yet: only stored
    // The record gets the address of a local, which is declared before it and so outlives it.
    s.LeftView = &view;
    s.SetLegendRange(6.0f, 1.0f);
    EXPECT_EQ(s.LegendMaximum, 6.0f);
    EXPECT_EQ(s.LegendMinimum, 1.0f);
    // Setting both limits in one call costs one repaint, not one for each limit.
    EXPECT_EQ(view.repaints, 1);
}

// A run hands back what it changed and nothing else: a field the desktop
// changed meanwhile keeps the desktop's value, one the run set to the value
// it already had is not written.
TEST(ApplicationSettings, ARunHandsBackOnlyWhatItChanged)
{
    ApplicationSettings shared;
    AssignDefaults(shared);
    const ApplicationSettings before = shared;
    ApplicationSettings run = shared;
    run.OutputPath = "/screens/run_1.bgr";
    run.OutputName = "run_1.bgr";
    ++run.BgrCounter;
    run.KMeansMaxGroups = 12;
    run.MatrixSquareSize = before.MatrixSquareSize;

    shared.LegendMaximum = 7.5f;   // the desktop activated a window
    shared.MatrixSquareSize = 40;  // and changed a display setting
    HandBackChanges(before, run, shared);

    EXPECT_EQ(shared.OutputPath, "/screens/run_1.bgr");
    EXPECT_EQ(shared.OutputName, "run_1.bgr");
    EXPECT_EQ(shared.BgrCounter, before.BgrCounter + 1);
    EXPECT_EQ(shared.KMeansMaxGroups, 12);
    EXPECT_EQ(shared.LegendMaximum, 7.5f);
    EXPECT_EQ(shared.MatrixSquareSize, 40);
    EXPECT_EQ(shared.InputPath, before.InputPath);
}

}  // namespace
}  // namespace orvelle
