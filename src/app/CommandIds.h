// The command ids of the menu and the zoom toolbar.
#pragma once

namespace orvelle::app {

enum CommandId : int {
    // File
    kOpenAssayFile = 57601,
    kOpenEvaluatedBackground = 32774,
    kOpenApproximatedBackground = 32789,
    kOpenHitDistribution = 32805,
    kOpenSigmaDistribution = 32806,
    kCurrentDirectory = 32773,
    kClearAllFiles = 32797,
    kExit = 57665,
    kImportPlateData = 32900,
    kOpenLayout = 32901,
    kExportCsv = 32902,
    kSavePicture = 32910,
    kSaveReport = 32911,
    // Copy
    kCopyPicture = 32779,
    kCopyPictureWindow = 32780,
    kCopyHistogram = 32795,
    kCopyHistogramWindow = 32796,
    // View
    kShowTable = 32804,
    kShowHistogram = 32793,
    kScreenOverview = 32912,
    kWellReadout = 32913,
    // Computation
    kKMeansPartitioning = 32802,
    kBackgroundComputation = 32776,
    kApproximation = 32777,
    kRemoveBackground = 32778,
    kWellCorrection = 32800,
    kHitSigmaBackground = 32803,
    kSelectHits = 32799,
    kNormalize = 32810,
    kSystematicErrorAssessment = 32811,
    kPlateQuality = 32812,
    kCorrectionAdvisor = 32813,
    kReplicateAgreement = 32814,
    kSummarizeReplicates = 32815,
    kCombineChannels = 32816,
    // Properties
    kInitialComputationProperties = 32798,
    kInitialMatrixProperties = 32775,
    kActiveMatrixProperties = 32791,
    kActiveHistogramProperties = 32794,
    // Tool Bar
    kZoomToolbar = 32788,
    kZoomProperties = 32790,
    // Window
    kCascadeWindows = 57650,
    kTileWindows = 57651,
    kCloseWindow = 32920,
    kCloseAllWindows = 32921,
    // Help
    kAbout = 57664,
    kOnlineHelp = 32807,
    // The zoom toolbar's buttons, also in the View menu
    kZoomIn = 32786,
    kZoomOut = 32787,
};

// Controls of the left view.
inline constexpr int kDropFromListButton = 103;
inline constexpr int kTreeControl = 104;
inline constexpr int kHelpOnlineButton = 106;

}  // namespace orvelle::app
