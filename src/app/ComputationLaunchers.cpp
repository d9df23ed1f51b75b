// The launchers of the approximation, background removal, hit selection,
// well correction, sigma distribution and k-means commands. Each follows the
// launch protocol of the background evaluation:
// the checked files of a category in tree order, one computation per file,
// each result listed unchecked.
#include "app/FileCommands.h"
#include "app/Launchers.h"
#include "app/PlateDataCommands.h"
#include "compute/ApproximateBackground.h"
#include "compute/RemoveBackground.h"
#include "compute/SelectHits.h"
#include "compute/SigmaDistribution.h"
#include "compute/WellCorrection.h"
#include "compute/gui/SigmaBgrPap.h"
#include "kmeans/KMeansAnalysis.h"
#include "kmeans/gui/AssaySeparationProp.h"
#include "kmeans/gui/SepGroups.h"
#include "platform/UiThread.h"

namespace orvelle::app {

namespace {
// The groups dialog asked from the computation's worker thread: shown by the
// user-interface thread while the computation waits for the answer.
class UiThreadGroupsChooser final : public GroupsChooser {
public:
    explicit UiThreadGroupsChooser(GroupsChooser& dialog) : dialog_(dialog) {}
    int AskNumberOfGroups(int proposal) override
    {
        int groups = 0;
        platform::RunOnUiThread([&]() { groups = dialog_.AskNumberOfGroups(proposal); });
        return groups;
    }

private:
    GroupsChooser& dialog_;
};
}  // namespace

int LaunchApproximation(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    const FileCategory category = FileCategory::EvaluatedBackground;
    return ForEachCheckedFile(context, category, kNoEvaluatedBackgroundInList,
                              [&](const WorkspaceFile& background) {
                                  // The approximation reads the background through the output strings
                                  // and names its result after it; the input strings keep their values.
                                  context.settings.OutputPath = background.path;
                                  context.settings.OutputName = background.name;
                                  CApproximateBackground window(computation);
                                  if (context.Run(window) == 1)
                                      ListResult(context, FileCategory::ApproximatedBackground);
                              });
}

int LaunchRemoveBackground(LaunchContext& context)
{
    ApplicationSettings& settings = context.settings;
    const Workspace& workspace = context.workspace;

    // Counting pass: one checked assay and one checked background, evaluated
    // or approximated, are needed.
    int assays = 0;
    workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& assay) {
        SetInput(settings, assay);
        ++assays;
    });
    int backgrounds = 0;
    for (FileCategory category : {FileCategory::EvaluatedBackground, FileCategory::ApproximatedBackground})
        workspace.CheckedFiles(category, [&](const WorkspaceFile&) { ++backgrounds; });
    if (std::optional<std::string> refusal = CheckRemovalSelection(assays, backgrounds)) {
        context.messages.Warning(*refusal);
        return 0;
    }

    // Selection pass: the assay, then the evaluated background before an
    // approximated one.
    bool assayTaken = false;
    workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& assay) {
        if (assayTaken)
            return;
        SetInput(settings, assay);
        assayTaken = true;
    });
    bool backgroundTaken = false;
    for (FileCategory category : {FileCategory::EvaluatedBackground, FileCategory::ApproximatedBackground}) {
        workspace.CheckedFiles(category, [&](const WorkspaceFile& background) {
            if (backgroundTaken)
                return;
            settings.BackgroundPath = background.path;
            backgroundTaken = true;
        });
        if (backgroundTaken)
            break;
    }

    if (AskSaveAssayName(settings, context.window) == 0) {
        context.messages.Warning(kNoSaveFileSelected);
        return 0;
    }
    ComputationContext computation = context.Computation();
    CRemoveBackground window(computation);
    if (context.Run(window) != 1)
        return 0;
    ListResult(context, FileCategory::Assay);
    return 1;
}

int LaunchSelectHits(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  SetInput(context.settings, assay);
                                  CSelectHits window(computation);
                                  window.SetHitList(AskHitListName(context));
                                  if (context.Run(window) == 1)
                                      ListResult(context, FileCategory::HitDistribution);
                              });
}

int LaunchWellCorrection(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  SetInput(context.settings, assay);
                                  // A cancelled name skips this assay; the walk goes on.
                                  if (AskSaveAssayName(context.settings, context.window) == 0) {
                                      context.messages.Warning(kNoSaveFileSelected);
                                      return;
                                  }
                                  CWellCorrection window(computation);
                                  if (context.Run(window) == 1)
                                      ListResult(context, FileCategory::Assay);
                              });
}

int LaunchSigmaDistribution(LaunchContext& context)
{
    // From now on tables are captioned as sigma levels, even when the
    // command stops here.
    context.settings.TableCaptionKind = kSigmaTableCaption;
    ComputationContext computation = context.Computation();
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  // The computation follows however the dialog is closed.
                                  CSigmaBgrPap dialog(context.settings, context.window);
                                  dialog.exec();
                                  SetInput(context.settings, assay);
                                  CSigmaDistribution window(computation);
                                  if (context.Run(window) == 1)
                                      ListResult(context, FileCategory::SigmaDistribution);
                              });
}

int LaunchKMeans(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    DialogGroupsChooser dialog(context.window);
    UiThreadGroupsChooser chooser(dialog);
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  // The properties are confirmed before every run, however the dialog
                                  // is closed.
                                  CAssaySeparationProp properties(context.settings, context.window);
                                  properties.exec();
                                  SetInput(context.settings, assay);
                                  // Its reports and group files stay in the working directory; nothing
                                  // is listed.
                                  CKMeansAnalysis window(computation, chooser);
                                  context.Run(window);
                              });
}

}  // namespace orvelle::app
