// The launchers behind the menu commands.
//
// A launcher walks the checked files of the category its command needs, in
// tree order, hands each file to a computation through the path strings of
// the settings, and lists every result in the workspace, unchecked. When the
// category has no files it shows its message and stops; when files are
// listed but none is checked it does nothing and shows nothing.
#pragma once

#include <functional>
#include <vector>

#include "compute/ComputationWindow.h"
#include "core/ApplicationSettings.h"
#include "core/Reporting.h"
#include "core/Workspace.h"

class QMdiArea;
class QWidget;

namespace orvelle::app {

// How a launcher runs a computation window: Run and its result.
using ComputationRunner = std::function<int(ComputationWindow& window)>;

// The application's runner: Run on a worker thread while the windows keep
// painting; input to them is dropped meanwhile, and what the computation
// shows the user is shown by the user-interface thread while it waits.
int RunOnWorkerThread(ComputationWindow& window);
// Run on the calling thread, the event loop waiting until it ends.
int RunDirectly(ComputationWindow& window);

// What a launcher works with: the settings, the workspace of the file tree,
// the user (messages), the progress windows, the window over which its
// dialogs open, the work area that hosts display windows, and how a
// computation is run.
struct LaunchContext {
    ApplicationSettings& settings;
    Workspace& workspace;
    Messages& messages;
    ProgressHost& progressHost;
    QWidget* window = nullptr;
    QMdiArea* workArea = nullptr;
    ComputationRunner runner = RunOnWorkerThread;
    // How many computations have run to their end (not stopped) so far.
    int runsEnded = 0;

    // The context handed to a computation window.
    ComputationContext Computation() const { return ComputationContext{settings, messages, progressHost}; }
    int Run(ComputationWindow& computation)
    {
        const int result = runner(computation);
        ++runsEnded;
        return result;
    }
};

inline constexpr const char* kNoAssayFileInList = "No Assay File in List";
inline constexpr const char* kNoEvaluatedBackgroundInList = "No Evaluated Background File in List";
inline constexpr const char* kNoSaveFileSelected = "No Save File Selected";
// Said instead of kComputationStopped when the command had already finished
// the computations of earlier files: their results stay.
inline constexpr const char* kStoppedAfterEarlierFiles =
    "The computation was stopped; only the results of the files before it were written.";

// Lists the result just written (OutputName, OutputPath) under `category`.
// A new assay (background removal, well correction) is listed from its
// name and path copied into InputName and InputPath.
void ListResult(LaunchContext& context, FileCategory category);

// The walk every launcher shares: when the category lists no file, shows
// `emptyMessage` and returns 0; otherwise calls `run` for each checked file
// in tree order and returns 1 (also when none is checked).
int ForEachCheckedFile(LaunchContext& context, FileCategory category, const char* emptyMessage,
                       const std::function<void(const WorkspaceFile&)>& run);

// Hands an assay to the next computation: InputPath and InputName.
void SetInput(ApplicationSettings& settings, const WorkspaceFile& assay);

// "&Background  computation": one background evaluation per checked assay,
// each result listed under "Evaluated Background". Returns 0 when there is
// no assay in the list, 1 otherwise.
int LaunchBackgroundEvaluation(LaunchContext& context);

// "&Approximation": one approximation per checked evaluated background, each
// result listed under "Approximated Background".
int LaunchApproximation(LaunchContext& context);

// "&Remove background": exactly one checked assay and one checked background
// (evaluated before approximated), a name for the corrected assay, which is
// listed under "Assay".
int LaunchRemoveBackground(LaunchContext& context);

// "&Select hits": one hit count per checked assay, listed under
// "Hit distribution".
int LaunchSelectHits(LaunchContext& context);

// "&Well Correction": a name for each checked assay's corrected assay, which
// is listed under "Assay"; a cancelled name skips that assay.
int LaunchWellCorrection(LaunchContext& context);

// "&Hit-Sigma background": the sigma dialog before each checked assay, each
// result listed under "Sigma distribution".
int LaunchSigmaDistribution(LaunchContext& context);

// "&K-means partitioning": the k-means properties and one partitioning per
// checked assay; nothing is listed.
int LaunchKMeans(LaunchContext& context);

// The checked files of the four result categories, category after category,
// each in tree order: what "Show &Histogram" and "Show &Table" show.
std::vector<WorkspaceFile> CheckedResultFiles(const Workspace& workspace);

// A double click on a tree item's label: for a listed file of a result
// category (kind 1) OutputPath and OutputName take its path and name and the
// matrix display opens it in the work area; a category root (index 0) or an
// assay does nothing.
void LaunchMatrixDisplay(LaunchContext& context, int selectedIndex);

}  // namespace orvelle::app
