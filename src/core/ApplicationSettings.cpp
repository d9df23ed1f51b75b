// Start-up defaults and the legend range of the shared settings record.
#include "core/ApplicationSettings.h"

#include <unistd.h>

#include <climits>

namespace orvelle {

// The project's own guide; the desktop application opens it in the browser.
static constexpr const char* kDefaultHelpPageUrl = "https://orvelle.example/docs/guide.html";

// Both limits are in place before the repaint is requested, so a view that reads them while
// repainting sees the new pair. The maximum comes first in the argument list.
void ApplicationSettings::SetLegendRange(float maximum, float minimum)
{
    LegendMaximum = maximum;
    LegendMinimum = minimum;
    // With no left view set, the range is only stored.
    if (LeftView != nullptr)
        LeftView->Repaint();
}

// Overwrites what the user chose for the fields assigned here, so a later call resets them. Paths,
// output counters, the legend range and LeftView keep their values.
void AssignDefaults(ApplicationSettings& s, View* rightView)
{
    // Assigned unconditionally: a call without the second argument clears RightView.
    s.RightView = rightView;

    s.UseLogTransform = 1;
    s.RemoveOutliers = 1;
    s.OutlierSigma = 3.0f;
    s.InhibitionAssay = 1;
    s.HitSigma = 1.0f;

    s.KMeansNormalize = 1;
    s.KMeansLogTransform = 1;
    s.KMeansRemoveOutliers = 1;
    s.KMeansOutlierSigma = 3.0f;
    s.KMeansDistance = 0;
    s.KMeansStart = 0;
    s.KMeansRandomStarts = 5;
    s.KMeansMaxGroups = 10;
    s.KMeansMinGroups = 3;

    s.MatrixScaleMax = 3.0f;
    s.MatrixScaleMin = -3.0f;
    s.MatrixAutoScale = 1;
    s.MatrixFitScreen = 0;
    s.MatrixSquareSize = 20;
    s.MatrixZoomStep = 2;
    s.HistogramWidthStep = 6;
    s.HistogramHeightStep = 30;

    s.SigmaSelection = 0;
    s.SigmaHitRate = 1.0;
    s.SigmaMeanSigma = 3.0;

    // Unlike the numbers above, an address that is already set survives.
    if (s.HelpPageUrl.empty())
        s.HelpPageUrl = kDefaultHelpPageUrl;
}

// Every field of the record, once.
// clang-format off
#define ORVELLE_SETTINGS_FIELDS(X) \
    X(UseLogTransform) \
    X(RemoveOutliers) \
    X(OutlierSigma) \
    X(InhibitionAssay) \
    X(HitSigma) \
    X(WorkingDirectory) \
    X(InputPath) \
    X(InputName) \
    X(OutputName) \
    X(OutputPath) \
    X(BackgroundPath) \
    X(BgrCounter) \
    X(AprCounter) \
    X(HitCounter) \
    X(KMeansCounter) \
    X(SgmCounter) \
    X(NormCounter) \
    X(AssessCounter) \
    X(QcCounter) \
    X(KeepEarlierResults) \
    X(KMeansNormalize) \
    X(KMeansLogTransform) \
    X(KMeansRemoveOutliers) \
    X(KMeansOutlierSigma) \
    X(KMeansDistance) \
    X(KMeansStart) \
    X(KMeansRandomStarts) \
    X(KMeansMaxGroups) \
    X(KMeansMinGroups) \
    X(MatrixScaleMax) \
    X(MatrixScaleMin) \
    X(MatrixAutoScale) \
    X(MatrixFitScreen) \
    X(MatrixSquareSize) \
    X(MatrixSquaring) \
    X(MatrixZoomStep) \
    X(HistogramWidthStep) \
    X(HistogramHeightStep) \
    X(SigmaSelection) \
    X(SigmaHitRate) \
    X(SigmaMeanSigma) \
    X(LeftView) \
    X(RightView) \
    X(LegendMaximum) \
    X(LegendMinimum) \
    X(TableCaptionKind) \
    X(ApproximationErrorFlag) \
    X(HelpPageUrl)
// clang-format on

void HandBackChanges(const ApplicationSettings& before, const ApplicationSettings& after,
                     ApplicationSettings& shared)
{
// Comparing with the run's own starting value, not with `shared`, protects edits made meanwhile.
// If OutlierSigma is 3 before and after the run while the user sets the shared one to 2, the 2
// stays; a BgrCounter going from 4 to 5 in the run writes 5.
#define ORVELLE_HAND_BACK(field)        \
    if (!(after.field == before.field)) \
        shared.field = after.field;
    // Expands to one test per listed field; a field absent from the list still compiles, but its
    // change is silently lost.
    ORVELLE_SETTINGS_FIELDS(ORVELLE_HAND_BACK)
#undef ORVELLE_HAND_BACK
}

std::string CurrentDirectory()
{
    // The working directory is read into a buffer of 260 characters, so a
    // longer directory does not fit and "." (the same directory) stands in.
    char buffer[260];
    // The terminating null needs a place too, so 259 characters is the longest path that fits.
    if (getcwd(buffer, sizeof buffer) == nullptr)
        return ".";
    return buffer;
}

ApplicationSettings& Settings()
{
    // Constructed on the first call, once even if threads race; later access to its fields is not
    // synchronised.
    static ApplicationSettings instance;
    return instance;
}

}  // namespace orvelle
