// The screen node of the file tree and the commands on a screen's replicates
// and channels, with their menu handlers.
#include "app/ScreenCommands.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/FileCommands.h"
#include "app/MainFrame.h"
#include "app/QualityWindows.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/PlateList.h"
#include "io/ResultName.h"
#include "io/TextFiles.h"
#include "plates/ScreenFile.h"
#include "platform/DialogControls.h"
#include "quality/AssayLayout.h"
#include "render/ReplicateScatter.h"
#include "screen/ScreenResults.h"
#include "screen/ScreenRuns.h"

namespace orvelle::app {

namespace {

// The log transform and the inhibition setting count as on only when they are exactly 1; another
// value leaves them off.
HitCall HitCallOf(const ApplicationSettings& settings)
{
    return {settings.UseLogTransform == 1, settings.InhibitionAssay == 1,
            static_cast<double>(settings.HitSigma)};
}

// The scatter picture of two replicates in a window of its own, the same
// picture orvelle-batch replicates --picture draws.
class ReplicateScatterWidget final : public QWidget {
public:
    // The plot is moved into the picture once, here, so a repaint only replays it and computes
    // nothing from the replicate values again.
    explicit ReplicateScatterWidget(render::ScatterPlot plot)
        : picture_(render::ScatterPicture(std::move(plot)))
    {
        // The widget keeps the picture's own size, so a smaller window scrolls over it and never
        // scales it. LaunchReplicateAgreement reads this size right after construction to choose
        // the window size.
        setFixedSize(picture_.width, picture_.height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The white ground goes down first, since the picture is painted over it and the palette
        // may have another background.
        painter.fillRect(rect(), Qt::white);
        picture_.paint(painter);
    }

private:
    render::Picture picture_;
};

// An invalid QVariant stands for a nan, so a figure that could not be computed leaves its cell
// empty instead of showing a number.
QVariant Number(double value)
{
    return std::isnan(value) ? QVariant() : QVariant(value);
}

// Each comparison gives one row for the whole screen, then one per plate. A comparison over 3
// plates therefore adds 4 rows, which all repeat its channel and replicate pair.
ResultTable AgreementTable(const std::vector<ReplicateComparison>& comparisons)
{
    ResultTable table;
    table.objectName = QStringLiteral("replicateAgreement");
    table.headings = {
        QStringLiteral("Channel"),      QStringLiteral("Replicates"),  QStringLiteral("Plate"),
        QStringLiteral("Wells"),        QStringLiteral("Pearson"),     QStringLiteral("Spearman"),
        QStringLiteral("Hits A"),       QStringLiteral("Hits B"),      QStringLiteral("Hits in both"),
        QStringLiteral("A reproduced"), QStringLiteral("B reproduced")};
    for (const ReplicateComparison& c : comparisons) {
        const auto row = [&](const QVariant& plate, const QVariant& plateKey, const Agreement& agreement,
                             const HitOverlap& hits) {
            // The pair sorts by a number, because as text "10 vs 2" would come before "2 vs 3".
            // The keys are 10000002 and 2000003, which puts replicate 2 first; this ordering holds
            // while the second replicate number stays below a million.
            table.rows.push_back({{c.channel, {}},
                                  {QStringLiteral("%1 vs %2").arg(c.replicateA).arg(c.replicateB),
                                   c.replicateA * 1000000 + c.replicateB},
                                  {plate, plateKey},
                                  {qulonglong(agreement.pairs), {}},
                                  {Number(agreement.pearson), {}},
                                  {Number(agreement.spearman), {}},
                                  {qulonglong(hits.hitsA), {}},
                                  {qulonglong(hits.hitsB), {}},
                                  {qulonglong(hits.both), {}},
                                  {Number(hits.ReproducedA()), {}},
                                  {Number(hits.ReproducedB()), {}}});
        };
        // The whole screen sorts before its plates.
        row(QStringLiteral("all"), 0, c.screen, c.screenHits);
        // Plates are shown from 1 while the vectors count from 0, so plates[0] becomes plate 1.
        // The same index reads plateHits, which must hold an entry for each plate.
        for (size_t p = 0; p < c.plates.size(); ++p)
            row(int(p + 1), int(p + 1), c.plates[p], c.plateHits[p]);
    }
    table.below = QStringLiteral(
        "Agreement over the sample wells both replicates measure; a hit reproduced is a hit of one "
        "replicate that is a hit in the other. A bias both replicates share raises both figures.");
    return table;
}

// The output beside the working directory for a result of the screen.
std::string ScreenResultPath(const ApplicationSettings& settings, const Screen& screen,
                             const std::string& tail)
{
    return JoinPath(settings.WorkingDirectory, ResultStem(screen.name) + tail);
}

// False after a message when one of `outputs` would overwrite an input.
bool RefuseOverwritingInputs(LaunchContext& context, const std::vector<std::string>& outputs,
                             const InputFiles& inputs)
{
    // OverwrittenInput hands back the text to show, or nothing when the outputs are clear of the
    // inputs. Callers run this before they write, so a refusal leaves the disk as it was.
    if (const std::optional<std::string> overwrite = OverwrittenInput(outputs, inputs)) {
        context.messages.Warning(*overwrite);
        return false;
    }
    return true;
}

// ListResult is given no path, so the output path and name are put in the settings first. After
// several calls the settings keep the last file listed.
void ListWrittenAssay(LaunchContext& context, const std::string& path)
{
    context.settings.OutputPath = path;
    context.settings.OutputName = FileNameOf(path);
    ListResult(context, FileCategory::Assay);
}

// Asks for one of the choices in a small dialog and gives nullopt when it is cancelled. Choice has
// to survive a conversion to int and back, because the box stores each choice as an int.
template <typename Choice>
std::optional<Choice> AskChoice(QWidget* parent, const QString& title, const QString& label,
                                const QString& objectName,
                                const std::vector<std::pair<QString, Choice>>& choices)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    auto* box = new QComboBox(&dialog);
    box->setObjectName(objectName);
    // The value travels as item data, not as the item's position, so the choices can be listed in
    // an order other than that of their enum values.
    for (const auto& [text, choice] : choices)
        box->addItem(text, int(choice));
    form->addRow(label, box);
    if (!platform::RunWithOkCancel(dialog, form))
        return std::nullopt;
    return static_cast<Choice>(box->currentData().toInt());
}

}  // namespace

// The screen file is read in full before the workspace changes, so a file that cannot be read
// gives a warning and adds nothing. The assays go in together with their screen, by full path and
// file name.
bool ListScreen(LaunchContext& context, const std::string& path)
{
    Screen screen;
    std::string error;
    if (!ReadScreenFile(path, screen, error)) {
        context.messages.Warning(error);
        return false;
    }
    std::vector<std::pair<std::string, std::string>> assays;
    for (const ScreenAssay& assay : screen.assays)
        assays.emplace_back(FullPath(assay.assay), FileNameOf(assay.assay));
    context.workspace.AddScreen(FullPath(path), FileNameOf(path), assays);
    return true;
}

// Fills the screen from what is checked in the workspace: one screen file, or two assays taken as
// a screen of their own. Each failure is reported here, so callers just stop on false.
bool CheckedReplicates(LaunchContext& context, Screen& screen)
{
    std::vector<int> checkedScreens;
    for (const int index : context.workspace.Screens())
        if (context.workspace.IsChecked(index))
            checkedScreens.push_back(index);
    std::string error;
    if (checkedScreens.size() == 1) {
        if (ReadScreenFile(context.workspace.FindFileByIndex(checkedScreens.front())->path, screen, error))
            return true;
        context.messages.Warning(error);
        return false;
    }
    std::vector<WorkspaceFile> assays;
    // Assays are gathered only when no screen is checked. With two screens checked the list stays
    // empty, so the size test below warns even if two assays are checked as well.
    if (checkedScreens.empty())
        context.workspace.CheckedFiles(FileCategory::Assay,
                                       [&](const WorkspaceFile& assay) { assays.push_back(assay); });
    if (assays.size() != 2) {
        context.messages.Warning(kCheckOneScreen);
        return false;
    }
    // The caller's screen is cleared first so that nothing it held before mixes with the two
    // assays. It takes its name from the first one, and that name later goes into titles and
    // output names.
    screen = {};
    screen.name = ResultStem(assays[0].name);
    // The assays become replicates 1 and 2 of the single channel 1, in the order the workspace
    // hands them over. A screen made this way has one channel, so LaunchCombineChannels turns it
    // down.
    screen.assays = {{1, 1, assays[0].path, PlateListPathOf(assays[0].path)},
                     {2, 1, assays[1].path, PlateListPathOf(assays[1].path)}};
    return true;
}

// Compares the replicates channel by channel and stops at the first channel that fails. The
// comparisons of all channels gather in one vector, where the caller finds them by channel number.
bool CompareScreenReplicates(const Screen& screen, const ApplicationSettings& settings, Messages& messages,
                             std::vector<ReplicateComparison>& comparisons, std::string& error)
{
    const HitCall call = HitCallOf(settings);
    const LayoutReader layoutOf = [&](const std::string& assay, WellRoles& roles) {
        return LayoutForAssay({}, assay, roles, messages);
    };
    // The values and well roles are new for each channel, so nothing read for one channel reaches
    // the next.
    for (const int channel : screen.Channels()) {
        ReplicateValues replicates;
        WellRoles roles;
        if (!CompareChannelReplicates(screen, screen.name, channel, layoutOf, call, replicates, roles,
                                      comparisons, error))
            return false;
    }
    return true;
}

// Opens a scatter window per channel where it can, then the table, and returns the table's window.
// It returns null when the checked files do not serve, a comparison fails or there is no work
// area.
QMdiSubWindow* LaunchReplicateAgreement(LaunchContext& context)
{
    Screen screen;
    if (!CheckedReplicates(context, screen))
        return nullptr;
    std::vector<ReplicateComparison> comparisons;
    std::string error;
    // A failure may come with an empty error, and then no empty warning is raised here.
    if (!CompareScreenReplicates(screen, context.settings, context.messages, comparisons, error)) {
        if (!error.empty())
            context.messages.Warning(error);
        return nullptr;
    }
    // This test comes after the comparison, so without a work area the comparison still runs and
    // reports its failures; only the windows are left out.
    if (context.workArea == nullptr)
        return nullptr;
    const bool severalChannels = screen.Channels().size() > 1;
    // Per channel, its first two replicates against each other.
    for (const int channel : screen.Channels()) {
        const auto first =
            std::find_if(comparisons.begin(), comparisons.end(),
                         [channel](const ReplicateComparison& c) { return c.channel == channel; });
        ReplicateValues replicates;
        WellRoles roles;
        // A channel without a comparison, readable values or a layout gets no scatter, but the
        // loop goes on and the table still opens. The test against end() must stay first, because
        // the layout lookup dereferences the iterator.
        if (first == comparisons.end() || !replicates.Read(screen, channel, error)
            || !LayoutForAssay({}, screen.Find(first->replicateA, channel)->assay, roles, context.messages))
            continue;
        // The points come from the channel's first two replicates, while the title and axis labels
        // come from its first comparison. Both must mean the same pair, or the picture would carry
        // the wrong figures.
        ReplicatePoints points = FirstTwoReplicates(replicates, roles);
        render::ScatterPlot plot;
        plot.title = ReplicateScatterTitle(screen.name, severalChannels, channel, first->screen);
        plot.xLabel = Format("replicate %d", first->replicateA);
        plot.yLabel = Format("replicate %d", first->replicateB);
        plot.x = std::move(points.x);
        plot.y = std::move(points.y);
        plot.roles = std::move(points.roles);
        auto* scroll = new QScrollArea;
        scroll->setAttribute(Qt::WA_DeleteOnClose);
        scroll->setBackgroundRole(QPalette::Base);
        auto* scatter = new ReplicateScatterWidget(std::move(plot));
        scatter->setObjectName(QStringLiteral("replicateScatter"));
        scroll->setWidget(scatter);
        QMdiSubWindow* window = context.workArea->addSubWindow(scroll);
        window->setWindowTitle(
            QStringLiteral("Replicate Scatter - %1")
                .arg(QString::fromStdString(
                    screen.name + (severalChannels ? Format(", channel %d", channel) : std::string()))));
        // The window is 40 pixels wider and 50 higher than the picture, but no larger than the
        // visible work area. A 600 by 600 picture in a 1000 by 500 area gets a 640 by 500 window
        // and scrolls.
        window->resize(QSize(scatter->width() + 40, scatter->height() + 50)
                           .boundedTo(context.workArea->viewport()->size()));
        window->show();
    }
    return ShowResultTable(
        context.workArea, QStringLiteral("Replicate Agreement - %1").arg(QString::fromStdString(screen.name)),
        AgreementTable(comparisons));
}

// Computes the summary of every channel in memory, checks all output paths, writes the files as
// one set and lists them last. It returns the number of summaries, or 0 when a step stops it.
int LaunchSummarizeReplicates(LaunchContext& context, ReplicateSummary how)
{
    Screen screen;
    if (!CheckedReplicates(context, screen))
        return 0;
    const bool severalChannels = screen.Channels().size() > 1;
    struct Summary {
        std::string source;
        std::string path;
        Assay assay;
    };
    // Summaries, inputs and outputs gather over all channels, because the overwrite check and the
    // writing need the whole list.
    std::vector<Summary> summaries;
    InputFiles inputs;
    std::vector<std::string> outputs;
    std::string error;
    for (const int channel : screen.Channels()) {
        ReplicateValues replicates;
        if (!replicates.Read(screen, channel, error)) {
            context.messages.Warning(error);
            return 0;
        }
        AddReplicateInputs(screen, channel, replicates, inputs);
        // The first replicate's assay is kept as the source that WriteAssayBeside receives. Taking
        // front() relies on the successful Read above; the assay itself starts empty and
        // SummarizeChannel fills it.
        Summary summary{screen.Find(replicates.Replicates().front(), channel)->assay,
                        ReplicateSummaryPath(context.settings.WorkingDirectory, ResultStem(screen.name),
                                             severalChannels, channel, how),
                        {}};
        if (!SummarizeChannel(replicates, how, summary.assay, error)) {
            context.messages.Warning(error);
            return 0;
        }
        // One summary can mean several files, so each path that goes with it is entered for the
        // overwrite check, not just the assay's own.
        for (const std::string& path : PathsBeside(summary.path))
            outputs.push_back(path);
        summaries.push_back(std::move(summary));
    }
    // The check waits until the loop is done, so that the output of channel 1 is also held against
    // the inputs of channel 2.
    if (!RefuseOverwritingInputs(context, outputs, inputs))
        return 0;
    std::vector<std::string> written;
    ResultSet set;
    {
        // The gathering lives only in this block and ends before Commit is called. A failed write
        // returns from inside it, so Commit is never reached for a partial set.
        ResultSet::Gathering gather(set);
        for (const Summary& summary : summaries)
            if (!WriteAssayBeside(summary.path, summary.assay, summary.source, written, error)) {
                context.messages.Warning(error);
                return 0;
            }
    }
    if (!set.Commit(error)) {
        context.messages.Warning(error);
        return 0;
    }
    // Files are listed only after the commit succeeds, so the workspace gets no entry for a
    // summary that failed to be written.
    for (const Summary& summary : summaries)
        ListWrittenAssay(context, summary.path);
    return int(summaries.size());
}

// Combines the two channels of a screen for each replicate and returns how many were combined, or
// 0 when it stops. The order is fixed: combine, check the outputs, write, then list.
int LaunchCombineChannels(LaunchContext& context, ChannelCombination how)
{
    Screen screen;
    if (!CheckedReplicates(context, screen))
        return 0;
    // Exactly two channels are needed because both are taken by position. If they come as 1 and 2,
    // A is channel 2 and B is channel 1, which matches the dialog's label "Channel 2 by channel
    // 1".
    const std::vector<int> channels = screen.Channels();
    if (channels.size() != 2) {
        context.messages.Warning(kTwoChannelsNeeded);
        return 0;
    }
    // The second channel by the first, as the command line combines them by
    // default.
    const int channelA = channels[1], channelB = channels[0];
    const std::vector<int> replicates = screen.Replicates();
    // The base joins the screen's stem, an underscore and the combination's name, so different
    // combinations of one screen get different output names.
    const std::string base =
        ScreenResultPath(context.settings, screen, "_" + std::string(ChannelCombinationName(how)));
    InputFiles inputs;
    std::string error;
    const LayoutReader layoutOf = [&](const std::string& assay, WellRoles& roles) {
        return LayoutForAssay({}, assay, roles, context.messages);
    };
    CombinedChannels combined;
    // This call fills both the inputs and the combined result, which the overwrite check below
    // compares before Write is called.
    if (!CombineScreenChannels(screen, screen.name, replicates, channelA, channelB, how, layoutOf, base,
                               inputs, combined, error)) {
        if (!error.empty())
            context.messages.Warning(error);
        return 0;
    }
    if (!RefuseOverwritingInputs(context, combined.Outputs(), inputs))
        return 0;
    std::vector<std::string> written;
    if (!combined.Write(written, error)) {
        context.messages.Warning(error);
        return 0;
    }
    // The listing must follow Write, since ListScreen reads the screen file back from disk. When
    // no screen file is written, the first combined replicate is listed as a plain assay.
    if (combined.WritesScreen())
        ListScreen(context, combined.ScreenPath());
    else
        ListWrittenAssay(context, combined.replicates.front().path);
    return int(combined.replicates.size());
}

// The first entry, the mean, is preselected, so accepting the dialog unchanged gives the mean.
std::optional<ReplicateSummary> AskReplicateSummary(QWidget* parent)
{
    return AskChoice<ReplicateSummary>(
        parent, QStringLiteral("Summarise Replicates"), QStringLiteral("&Summary:"),
        QStringLiteral("replicateSummary"),
        {{QStringLiteral("Mean"), ReplicateSummary::Mean},
         {QStringLiteral("Median"), ReplicateSummary::Median},
         {QStringLiteral("Minimum"), ReplicateSummary::Min},
         {QStringLiteral("Maximum"), ReplicateSummary::Max},
         {QStringLiteral("Closest to zero"), ReplicateSummary::ClosestToZero},
         {QStringLiteral("Furthest from zero"), ReplicateSummary::FurthestFromZero}});
}

// The ratio comes first and is therefore the preselected choice. The order of the channels is not
// asked for, since LaunchCombineChannels fixes it.
std::optional<ChannelCombination> AskChannelCombination(QWidget* parent)
{
    return AskChoice<ChannelCombination>(
        parent, QStringLiteral("Combine Channels"), QStringLiteral("Channel 2 &by channel 1:"),
        QStringLiteral("channelCombination"),
        {{QStringLiteral("Ratio"), ChannelCombination::Ratio},
         {QStringLiteral("Difference"), ChannelCombination::Difference},
         {QStringLiteral("Normalised by the plate's typical well"), ChannelCombination::Normalized}});
}

// The returned window is not needed here; null only means that nothing was opened.
void CMainFrame::OnReplicateAgreement()
{
    LaunchReplicateAgreement(launchContext());
}

void CMainFrame::OnSummarizeReplicates()
{
    // The question comes before the checked files are looked at, so a warning about them appears
    // only after a choice is made. Cancelling reads and writes nothing.
    if (const std::optional<ReplicateSummary> how = AskReplicateSummary(this))
        LaunchSummarizeReplicates(launchContext(), *how);
}

void CMainFrame::OnCombineChannels()
{
    // As with the summary, a cancelled dialog ends the command before any file is read, and the
    // returned count is not used.
    if (const std::optional<ChannelCombination> how = AskChannelCombination(this))
        LaunchCombineChannels(launchContext(), *how);
}

}  // namespace orvelle::app
