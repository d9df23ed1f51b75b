// Takes the pictures of the user guide: runs the guide's worked example in
// the real main window, by its menu commands, and saves what the screen shows.
//
//   guide_pictures ASSAY PICTURE_DIR
//
// Run it on an X display (docs/screenshots.sh starts one with xvfb-run) from
// the directory that is to receive the results: that directory is the
// program's working directory, as when Orvelle is started there. The file
// dialogs are answered as the guide says; the messages that would be shown
// are printed on standard error instead, and any of them fails the run.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Pictures.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/OverviewWindow.h"
#include "display/TableWindow.h"
#include "display/WellTrendWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"

using namespace orvelle;
using namespace orvelle::app;

namespace {

// Lets the window system draw what was just opened.
void Settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 400) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The screen's pixels under a widget (frame and caption included for a
// window of the work area).
bool SaveScreenArea(QRect area, const QString& path)
{
    Settle();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen == nullptr
                             ? QPixmap()
                             : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "guide_pictures: cannot take %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

QRect OnScreen(QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

class Walkthrough {
public:
    Walkthrough(CMainFrame& frame, const QString& pictures) : frame_(frame), pictures_(pictures) {}

    Workspace& workspace() { return frame_.leftView()->workspace(); }

    // The newest file of a category.
    int Newest(FileCategory category)
    {
        const std::vector<int> items = workspace().Items(category);
        return items.empty() ? 0 : items.back();
    }

    void Check(int index, bool checked)
    {
        if (workspace().IsChecked(index) != checked)
            workspace().ToggleCheck(index);
    }

    void UncheckAll()
    {
        for (const WorkspaceFile& file : workspace().Files())
            Check(file.index, false);
    }

    // A command whose dialogs (if any) are answered by `answers`.
    void Run(int command, std::vector<std::string> answers = {})
    {
        platform::FileDialogScript script;
        for (std::string& answer : answers)
            script.answers.push_back(std::move(answer));
        frame_.Execute(command);
        Settle();
    }

    void CloseDisplayWindows()
    {
        for (QMdiSubWindow* window : frame_.workArea()->subWindowList())
            window->close();
        Settle();
    }

    bool Save(QWidget* widget, const char* name)
    {
        if (widget == nullptr) {
            std::fprintf(stderr, "guide_pictures: no window for %s\n", name);
            return false;
        }
        return SaveScreenArea(OnScreen(widget), pictures_ + "/" + name);
    }

    // The main window (the zoom toolbar floats apart from it).
    bool SaveMainWindow(const char* name)
    {
        return SaveScreenArea(frame_.frameGeometry(), pictures_ + "/" + name);
    }

    // A rectangle that holds both windows, for a picture of the pair.
    bool SavePair(QWidget* first, QWidget* second, const char* name)
    {
        if (first == nullptr || second == nullptr) {
            std::fprintf(stderr, "guide_pictures: no windows for %s\n", name);
            return false;
        }
        return SaveScreenArea(OnScreen(first).united(OnScreen(second)), pictures_ + "/" + name);
    }

    display::CNewWindow* OpenMatrix(int index)
    {
        frame_.OnMatrixDisplay(index);
        Settle();
        const std::vector<display::CNewWindow*> windows =
            orvelle::display::OpenWindows<display::CNewWindow>(frame_.workArea());
        return windows.empty() ? nullptr : windows.front();
    }

private:
    CMainFrame& frame_;
    QString pictures_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: guide_pictures ASSAY PICTURE_DIR\n");
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("Orvelle"));
    QApplication::setWindowIcon(ApplicationIcon());
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string assay = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath().toStdString();
    const QString pictures = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
    const std::string work = QDir::currentPath().toStdString();

    platform::MessageRecorder messages;
    ApplicationSettings& settings = Settings();
    auto frame = StartMainWindow(settings, {});
    // Below the floating zoom toolbar, so that it hides no window.
    frame->move(0, 60);
    frame->resize(1200, 640);
    Walkthrough walk(*frame, pictures);
    bool ok = true;

    // Step 1: open the screen and check it.
    walk.Run(kOpenAssayFile, {assay});
    const int screen = walk.Newest(FileCategory::Assay);
    walk.Check(screen, true);
    // Step 2: its background and its hits as measured.
    walk.Run(kBackgroundComputation);
    const int background = walk.Newest(FileCategory::EvaluatedBackground);
    walk.Run(kSelectHits);
    const int rawHits = walk.Newest(FileCategory::HitDistribution);

    // The screen overview's plate x well image, where the drifting well H12
    // (well 184) is a stripe, and that well followed across the plates.
    walk.Run(kScreenOverview);
    display::COverviewWindow* overview = nullptr;
    for (QMdiSubWindow* window : frame->workArea()->subWindowList())
        if (auto* found = qobject_cast<display::COverviewWindow*>(window))
            overview = found;
    if (overview != nullptr) {
        overview->move(0, 0);
        overview->resize(900, 520);
        // Raw values lie far beyond the legend's -3 .. 3.
        overview->SetOwnRange(true);
        overview->ShowPlateWell(true);
        Settle();
        ok &= walk.Save(overview, "plate-by-well.png");
        display::CWellTrendWindow* trend = overview->OpenWellTrend(184);
        if (trend != nullptr) {
            trend->move(0, 0);
            trend->resize(920, 420);
            Settle();
        }
        ok &= walk.Save(trend, "well-trend.png");
    } else {
        ok = false;
    }
    walk.CloseDisplayWindows();

    display::CNewWindow* matrix = walk.OpenMatrix(background);
    ok &= walk.Save(matrix, "matrix-window.png");
    walk.CloseDisplayWindows();

    walk.UncheckAll();
    walk.Check(rawHits, true);
    walk.Run(kShowHistogram);
    // The column histogram and then the row histogram open over each other;
    // the row histogram goes beside the other, and both are zoomed in once.
    const std::vector<display::CHistogram*> histograms =
        orvelle::display::OpenWindows<display::CHistogram>(frame->workArea());  // newest first
    if (histograms.size() >= 2) {
        display::CHistogram* rows = histograms[0];
        display::CHistogram* columns = histograms[1];
        for (display::CHistogram* histogram : {columns, rows}) {
            frame->workArea()->setActiveSubWindow(histogram);
            Settle();
            walk.Run(kZoomIn);
        }
        columns->move(0, 0);
        rows->move(columns->frameGeometry().right() + 6, 0);
        ok &= walk.SavePair(columns, rows, "histogram-window.png");
    } else {
        ok = false;
    }
    walk.CloseDisplayWindows();
    walk.Run(kShowTable);
    const std::vector<display::CTableWindow*> tables =
        orvelle::display::OpenWindows<display::CTableWindow>(frame->workArea());
    ok &= walk.Save(tables.empty() ? nullptr : tables.front(), "table-window.png");
    walk.CloseDisplayWindows();

    // Step 3: the surface, and the assay corrected by the surface and by the
    // background itself.
    walk.UncheckAll();
    walk.Check(background, true);
    walk.Run(kApproximation);
    const int surface = walk.Newest(FileCategory::ApproximatedBackground);
    walk.UncheckAll();
    walk.Check(screen, true);
    walk.Check(surface, true);
    walk.Run(kRemoveBackground, {work + "/screen-apr.mtr"});
    const int byApr = walk.Newest(FileCategory::Assay);
    walk.Check(surface, false);
    walk.Check(background, true);
    walk.Run(kRemoveBackground, {work + "/screen-bgr.mtr"});
    const int byBgr = walk.Newest(FileCategory::Assay);
    // Corrected assays hold z-scores: "Use logarithmic transformation" off.
    settings.UseLogTransform = 0;
    walk.UncheckAll();
    walk.Check(byApr, true);
    walk.Check(byBgr, true);
    walk.Run(kSelectHits);

    // Step 4: the well correction of the corrected assay, and its hits.
    walk.UncheckAll();
    walk.Check(byBgr, true);
    walk.Run(kWellCorrection, {work + "/screen-final.mtr"});
    const int corrected = walk.Newest(FileCategory::Assay);
    walk.UncheckAll();
    walk.Check(corrected, true);
    walk.Run(kSelectHits);
    const int finalHits = walk.Newest(FileCategory::HitDistribution);

    // The hits before and after, side by side in the main window, on one
    // colour scale from 0 to 100 hits ("Initial Matrix Properties").
    settings.MatrixAutoScale = 0;
    settings.MatrixScaleMax = 100.0f;
    settings.MatrixScaleMin = 0.0f;
    display::CNewWindow* before = walk.OpenMatrix(rawHits);
    display::CNewWindow* after = walk.OpenMatrix(finalHits);
    if (before != nullptr && after != nullptr) {
        before->move(0, 0);
        after->move(before->frameGeometry().right() + 6, 0);
        after->setFocus();
        frame->workArea()->setActiveSubWindow(after);
    }
    ok &= walk.SavePair(before, after, "hits-before-after.png");
    ok &= walk.SaveMainWindow("main-window.png");

    for (const auto& entry : messages.entries) {
        std::fprintf(stderr, "guide_pictures: message \"%s\"\n", entry.text.c_str());
        ok = false;
    }
    frame.reset();
    return ok ? 0 : 1;
}
