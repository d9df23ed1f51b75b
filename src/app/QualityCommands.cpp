// The quality commands and their menu handlers.
#include "app/QualityCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>

#include <functional>

#include "app/MainFrame.h"
#include "app/QualityWindows.h"
#include "compute/RemoveBackground.h"
#include "platform/DialogControls.h"
#include "quality/AssayLayout.h"
#include "quality/QualityComputations.h"

namespace orvelle::app {

namespace {

// The layout beside the assay, or none. False after a message when the file
// is there but cannot be used.
bool LayoutOf(LaunchContext& context, const WorkspaceFile& assay, WellRoles& roles)
{
    return LayoutForAssay({}, assay.path, roles, context.messages);
}

// The walk of the commands that take every checked assay: each with its layout.
int ForEachCheckedAssay(LaunchContext& context,
                        const std::function<void(const WorkspaceFile&, WellRoles&&)>& run)
{
    // The computations built by the callers receive no assay path, so the assay has to be named in
    // the settings before run is called. The count that ForEachCheckedFile returns is handed on
    // unchanged.
    return ForEachCheckedFile(context, FileCategory::Assay, kNoAssayFileInList,
                              [&](const WorkspaceFile& assay) {
                                  // Declared inside the callback, so that no assay inherits the
                                  // wells of the one before it.
                                  WellRoles roles;
                                  // Leaves the callback only: run is not called for an assay whose
                                  // layout cannot be used, and LayoutOf has already shown the
                                  // message.
                                  if (!LayoutOf(context, assay, roles))
                                      return;
                                  SetInput(context.settings, assay);
                                  run(assay, std::move(roles));
                              });
}

// Hits are counted at 3.0 on one side only: the low side when InhibitionAssay is 1, the high side
// for every other value.
HitThreshold ThresholdOf(const ApplicationSettings& settings)
{
    return {3.0, settings.InhibitionAssay == 1 ? HitSide::Low : HitSide::High};
}

QString Title(const char* what, const std::string& name)
{
    // Both places are filled by one call of arg, so an assay name that itself contains %1 or %2 is
    // kept as it is.
    return QStringLiteral("%1 - %2").arg(QString::fromUtf8(what), QString::fromStdString(name));
}

}  // namespace

// An empty log is passed on as empty, not as false, so that CNormalize can tell "not said" from
// "no".
int LaunchNormalize(LaunchContext& context, Normalization method, std::optional<bool> log)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedAssay(context, [&](const WorkspaceFile&, WellRoles&& roles) {
        CNormalize window(computation, method, std::move(roles), {}, log);
        // Only a run that returns 1 has a result to list; after any other value the workspace list
        // is left as it was.
        if (context.Run(window) == 1)
            ListResult(context, FileCategory::Assay);
    });
}

// Each assay yields two files, a table and a surface. The settings have room for one output path,
// so it is pointed at the surface while that is listed and then set back to the table.
int LaunchSystematicErrorAssessment(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedAssay(context, [&](const WorkspaceFile& assay, WellRoles&& roles) {
        CAssessSystematicError window(computation, std::move(roles), ThresholdOf(context.settings));
        if (context.Run(window) != 1)
            return;
        // Put together before OutputPath is changed below, while it still names the table.
        const std::string files =
            "Table: " + context.settings.OutputPath + "\nHit-distribution surface: " + window.SurfacePath();
        // The surface is listed and shown in a matrix window: its heat map.
        const std::string tablePath = context.settings.OutputPath;
        // ListResult is given only the category; the file it lists is the one named in the
        // settings.
        context.settings.OutputPath = window.SurfacePath();
        context.settings.OutputName = FileNameOf(window.SurfacePath());
        ListResult(context, FileCategory::HitDistribution);
        if (context.workArea != nullptr) {
            // Must follow ListResult: back() takes the last item of the category and needs the
            // category not to be empty.
            LaunchMatrixDisplay(context, context.workspace.Items(FileCategory::HitDistribution).back());
            ShowAssessmentTable(context.workArea, Title("Systematic Error Assessment", assay.name),
                                assay.name, window.Tests(), QString::fromStdString(files));
        }
        context.settings.OutputPath = tablePath;
    });
}

// An assay without control wells gets a warning and no computation. Without a work area the
// computation still runs, and only the windows are left out.
int LaunchPlateQuality(LaunchContext& context)
{
    ComputationContext computation = context.Computation();
    return ForEachCheckedAssay(context, [&](const WorkspaceFile& assay, WellRoles&& roles) {
        // Asked before the roles are moved into the computation, which leaves nothing here to ask.
        if (!HasControls(roles)) {
            context.messages.Warning(kNoLayoutWithControls);
            return;
        }
        CPlateQuality window(computation, std::move(roles));
        if (context.Run(window) != 1)
            return;
        if (context.workArea == nullptr)
            return;
        // The sentences under the printed table, on one line.
        std::string summary = PlateQualitySummary(window.Plates(), window.Threshold());
        // Drops the last character first, so that a closing line break does not turn into a
        // trailing "; ". The summary must not be empty here.
        summary.pop_back();
        // Turns "a\nb" into "a; b". The search resumes at the replaced place and ends because the
        // replacement has no line break in it.
        for (size_t at = summary.find('\n'); at != std::string::npos; at = summary.find('\n', at))
            summary.replace(at, 1, "; ");
        summary += "; CSV: " + context.settings.OutputPath;
        ShowPlateQualityTable(context.workArea, Title("Plate Quality", assay.name), window.Plates(),
                              QString::fromStdString(summary));
        std::vector<double> zPrimes;
        // Undefined values are copied too: the chart finds a plate by its position, so leaving one
        // out would shift all later plates.
        for (const PlateQuality& q : window.Plates())
            zPrimes.push_back(q.zPrime);
        ShowZPrimeChart(context.workArea, Title("Z' per plate", assay.name), std::move(zPrimes),
                        window.Threshold());
    });
}

int LaunchCorrectionAdvisor(LaunchContext& context)
{
    int assays = 0;
    WorkspaceFile chosen;
    context.workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& assay) {
        // Copies the first checked assay and merely counts the others, so that none and too many
        // can be told apart below.
        if (assays++ == 0)
            chosen = assay;
    });
    if (assays != 1) {
        context.messages.Warning(assays == 0 ? kCheckOneAssay : kTooManyAssays);
        return 0;
    }
    WellRoles roles;
    if (!LayoutOf(context, chosen, roles))
        return 0;
    // Kept for the table window, because the roles are moved into the computation before that
    // window is built.
    const bool controls = HasControls(roles);
    SetInput(context.settings, chosen);
    ComputationContext computation = context.Computation();
    CAdviseCorrection window(computation, std::move(roles), ThresholdOf(context.settings));
    if (context.Run(window) != 1)
        return 0;
    // A reference into the computation, which therefore has to outlive the listing and the table
    // below.
    const Advice& advice = window.Result();
    // Starts at 1: the first entry is not listed as a result, though it still has its row in the
    // advice table.
    for (size_t i = 1; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        if (!m.available)
            continue;
        context.settings.OutputPath = m.resultPath;
        context.settings.OutputName = FileNameOf(m.resultPath);
        ListResult(context, FileCategory::Assay);
    }
    // Once the corrected assays are listed, the settings name the chosen assay as the input again.
    SetInput(context.settings, chosen);
    if (context.workArea != nullptr)
        ShowAdviceTable(context.workArea, Title("Correction Advisor", chosen.name), advice, controls);
    return 1;
}

std::optional<NormalizeChoice> AskNormalization(QWidget* parent, const ApplicationSettings& settings)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Normalize"));
    auto* form = new QFormLayout(&dialog);
    auto* methods = new QComboBox(&dialog);
    methods->setObjectName(QStringLiteral("normalizeMethod"));
    for (Normalization method : AllNormalizations()) {
        const std::string_view title = NormalizationTitle(method);
        // The method travels as the item's data, so the order of the list may change without
        // changing what a choice means.
        methods->addItem(QString::fromUtf8(title.data(), int(title.size())), int(method));
    }
    form->addRow(QStringLiteral("&Method:"), methods);
    auto* log = new QCheckBox(QStringLiteral("&Log-transform the values first"), &dialog);
    log->setObjectName(QStringLiteral("normalizeLog"));
    form->addRow(log);
    const auto method = [methods] { return static_cast<Normalization>(methods->currentData().toInt()); };
    const auto setDefault = [&settings, log, method] {
        // Both conditions are needed: with UseLogTransform at 0 the box starts clear for every
        // method.
        log->setChecked(settings.UseLogTransform == 1 && NormalizationLogsByDefault(method()));
    };
    // Called once by hand, because the first item became current before the signal was connected.
    setDefault();
    // Choosing another method sets the box anew, which also discards a tick the user made by hand.
    QObject::connect(methods, &QComboBox::currentIndexChanged, &dialog, setDefault);
    if (!platform::RunWithOkCancel(dialog, form))
        return std::nullopt;
    return NormalizeChoice{method(), log->isChecked()};
}

// ---- the menu handlers of the main frame ----

void CMainFrame::OnNormalize()
{
    if (const std::optional<NormalizeChoice> choice = AskNormalization(this, settings_))
        LaunchNormalize(launchContext(), choice->method, choice->log);
}

void CMainFrame::OnSystematicErrorAssessment()
{
    LaunchSystematicErrorAssessment(launchContext());
}

void CMainFrame::OnPlateQuality()
{
    LaunchPlateQuality(launchContext());
}

void CMainFrame::OnCorrectionAdvisor()
{
    LaunchCorrectionAdvisor(launchContext());
}

}  // namespace orvelle::app
