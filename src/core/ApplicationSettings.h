// The one process-wide record of settings and shared state.
//
// Every computation, the workspace and the display windows read and write it
// directly. Nothing in it is stored between runs: a new process starts with
// every number at zero and every path string at " ", and the defaults routine
// (AssignDefaults) runs once when the work area of the main window is set up.
#pragma once

#include <string>

namespace orvelle {

// A view of the main window that the shared state can ask to repaint.
class View {
public:
    virtual ~View() = default;
    virtual void Repaint() = 0;
};

// TableCaptionKind once the sigma distribution command has been chosen: from
// then on table windows are captioned as sigma levels.
inline constexpr int kSigmaTableCaption = 7;

struct ApplicationSettings {
    // Computation settings ("Initial Computation Properties").
    int UseLogTransform = 0;
    int RemoveOutliers = 0;
    float OutlierSigma = 0.0f;
    int InhibitionAssay = 0;
    float HitSigma = 0.0f;

    // Path and name strings through which a command hands its input and its
    // result between the workspace and a computation.
    std::string WorkingDirectory;
    std::string InputPath = " ";
    std::string InputName = " ";
    std::string OutputName = " ";
    std::string OutputPath = " ";
    std::string BackgroundPath = " ";

    // Output counters: each numbers one kind of result file.
    int BgrCounter = 0;
    int AprCounter = 0;
    int HitCounter = 0;
    int KMeansCounter = 0;
    int SgmCounter = 0;
    int NormCounter = 0;    // normalised assays
    int AssessCounter = 0;  // systematic-error tables
    int QcCounter = 0;      // plate quality tables
    // Whether a numbered result passes over numbers whose file already
    // exists, so that one written by an earlier session is never replaced
    // (the desktop application). orvelle-batch replaces them: pipelines
    // rely on fixed names.
    bool KeepEarlierResults = false;

    // K-means settings.
    int KMeansNormalize = 0;
    int KMeansLogTransform = 0;
    int KMeansRemoveOutliers = 0;
    float KMeansOutlierSigma = 0.0f;
    int KMeansDistance = 0;
    int KMeansStart = 0;
    int KMeansRandomStarts = 0;
    int KMeansMaxGroups = 0;
    int KMeansMinGroups = 0;

    // Display settings of new matrix, table and histogram windows and of zoom.
    float MatrixScaleMax = 0.0f;
    float MatrixScaleMin = 0.0f;
    int MatrixAutoScale = 0;
    int MatrixFitScreen = 0;
    int MatrixSquareSize = 0;
    int MatrixSquaring = 0;
    int MatrixZoomStep = 0;
    int HistogramWidthStep = 0;
    int HistogramHeightStep = 0;

    // Sigma distribution settings.
    int SigmaSelection = 0;
    double SigmaHitRate = 0.0;
    double SigmaMeanSigma = 0.0;

    // Shared state of the windows.
    View* LeftView = nullptr;
    View* RightView = nullptr;
    float LegendMaximum = 0.0f;
    float LegendMinimum = 0.0f;
    int TableCaptionKind = 0;
    int ApproximationErrorFlag = 0;

    // Address of the help page opened by "Online help" and "Help Online".
    std::string HelpPageUrl;

    // Stores the colour legend range and, once the left view exists, has it
    // repainted so that the legend shows the new range.
    void SetLegendRange(float maximum, float minimum);
};

// Who owns the record during a run: a computation works on its own copy,
// taken when it is made and read by it alone, whatever thread it runs on,
// while the desktop's record stays with the user-interface thread (the
// windows, the legend, the views). When the run ends, the fields it changed
// (the path strings of its result, the output counters, what its dialogs
// chose) are handed back to the record it was started from, and no other
// field is touched.
//
// Writes into `shared` every field whose value in `after` differs from the
// one in `before`. Every field of the record is named in the list of
// ApplicationSettings.cpp: a new field joins that list.
void HandBackChanges(const ApplicationSettings& before, const ApplicationSettings& after,
                     ApplicationSettings& shared);

// The start-up defaults of every setting; also records the work area that
// hosts computation and display windows.
void AssignDefaults(ApplicationSettings& settings, View* rightView = nullptr);

// The process's current directory, or "." when it cannot be read.
std::string CurrentDirectory();

// The one instance used by the desktop application.
ApplicationSettings& Settings();

}  // namespace orvelle
