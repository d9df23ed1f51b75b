// The main window and its commands.
#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <functional>
#include <new>

#include "app/AboutDialog.h"
#include "app/CommandIds.h"
#include "app/FileCommands.h"
#include "app/KelvoraView.h"
#include "app/LeftView.h"
#include "app/Pictures.h"
#include "core/TextFormat.h"
#include "core/gui/CompProperty.h"
#include "core/gui/Directory.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindow.h"
#include "display/WellTrendWindow.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "platform/UiThread.h"

namespace orvelle::app {

namespace {

using Handler = void (CMainFrame::*)();

// Carries out a menu command. One that throws (no memory for an import, a
// file system error) fails with a message box giving the cause, and the
// application goes on; the computations catch their own failures already.
// A computation the user stopped ends the command, which RunCommand tells.
void CarryOut(const std::function<void()>& command)
{
    try {
        command();
    } catch (const ComputationStopped&) {
        throw;
    } catch (const std::bad_alloc&) {
        platform::ShowMessage(kOutOfMemory);
    } catch (const std::exception& failure) {
        platform::ShowMessage(Format("The command failed: %s.", failure.what()));
    }
}

struct MenuItem {
    const char* text;  // nullptr: a separator
    int id;
    Handler handler;
    // The desktop's usual keys, where there are any.
    std::vector<QKeyCombination> shortcuts = {};
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

const MenuItem kSeparator{nullptr, 0, nullptr};

// Every menu and item in menu order: the one place a command is added.
const std::vector<Menu>& MenuBar()
{
    static const std::vector<Menu> menus = {
        {"&File",
         {{"&Open Assay File", kOpenAssayFile, &CMainFrame::OnOpenAssayFile, {Qt::CTRL | Qt::Key_O}},
          {"Open &Evaluated Background File", kOpenEvaluatedBackground,
           &CMainFrame::OnOpenEvaluatedBackground},
          {"Open &Approximated Background File", kOpenApproximatedBackground,
           &CMainFrame::OnOpenApproximatedBackground},
          {"Open &Hit Distribution File", kOpenHitDistribution, &CMainFrame::OnOpenHitDistribution},
          {"Open &Sigma Distribution File", kOpenSigmaDistribution, &CMainFrame::OnOpenSigmaDistribution},
          kSeparator,
          {"&Import Plate Data...", kImportPlateData, &CMainFrame::OnImportPlateData},
          {"Open &Layout...", kOpenLayout, &CMainFrame::OnOpenLayout},
          {"Export As CS&V...", kExportCsv, &CMainFrame::OnExportCsv},
          {"Save &Picture As...", kSavePicture, &CMainFrame::OnSavePicture},
          {"Save &Report...", kSaveReport, &CMainFrame::OnSaveReport},
          kSeparator,
          {"&Current Directory", kCurrentDirectory, &CMainFrame::OnCurrentDirectory},
          kSeparator,
          {"Clear All Files From &Tree", kClearAllFiles, &CMainFrame::OnClearAllFiles},
          kSeparator,
          {"E&xit", kExit, &CMainFrame::OnExit, {Qt::CTRL | Qt::Key_Q}}}},
        {"&Copy",
         {{"&Copy Picture to Clipboard", kCopyPicture, &CMainFrame::OnCopyPicture},
          {"Copy Picture &Window to Clipboard", kCopyPictureWindow, &CMainFrame::OnCopyPictureWindow},
          kSeparator,
          {"Copy &Histogram to Clipboard", kCopyHistogram, &CMainFrame::OnCopyHistogram},
          {"Copy H&istogram Window to Clipboard", kCopyHistogramWindow, &CMainFrame::OnCopyHistogramWindow}}},
        {"&View",
         {{"Show &Table", kShowTable, &CMainFrame::OnShowTable},
          kSeparator,
          {"Show &Histogram", kShowHistogram, &CMainFrame::OnShowHistogram},
          kSeparator,
          // The zoom toolbar's buttons are these two items.
          {"Zoom In", kZoomIn, &CMainFrame::OnZoomIn, {Qt::CTRL | Qt::Key_Plus, Qt::CTRL | Qt::Key_Equal}},
          {"Zoom Out", kZoomOut, &CMainFrame::OnZoomOut, {Qt::CTRL | Qt::Key_Minus}},
          kSeparator,
          {"Screen &Overview", kScreenOverview, &CMainFrame::OnScreenOverview},
          {"Well &Read-out", kWellReadout, &CMainFrame::OnWellReadout}}},
        {"&Computation",
         {{"&K-means partitioning", kKMeansPartitioning, &CMainFrame::OnKMeansPartitioning},
          kSeparator,
          {"&Background  computation", kBackgroundComputation, &CMainFrame::OnBackgroundComputation},
          {"&Approximation", kApproximation, &CMainFrame::OnApproximation},
          {"&Remove background", kRemoveBackground, &CMainFrame::OnRemoveBackground},
          kSeparator,
          {"&Well Correction", kWellCorrection, &CMainFrame::OnWellCorrection},
          kSeparator,
          {"&Hit-Sigma background", kHitSigmaBackground, &CMainFrame::OnHitSigmaBackground},
          kSeparator,
          {"&Select hits", kSelectHits, &CMainFrame::OnSelectHits},
          kSeparator,
          {"&Normalize...", kNormalize, &CMainFrame::OnNormalize},
          {"Systematic &Error Assessment", kSystematicErrorAssessment,
           &CMainFrame::OnSystematicErrorAssessment},
          {"Plate &Quality", kPlateQuality, &CMainFrame::OnPlateQuality},
          {"Correction Ad&visor", kCorrectionAdvisor, &CMainFrame::OnCorrectionAdvisor},
          kSeparator,
          {"Replicate A&greement...", kReplicateAgreement, &CMainFrame::OnReplicateAgreement},
          {"S&ummarise Replicates...", kSummarizeReplicates, &CMainFrame::OnSummarizeReplicates},
          {"Co&mbine Channels...", kCombineChannels, &CMainFrame::OnCombineChannels}}},
        {"&Properties",
         {{"&Initial Computation Properties", kInitialComputationProperties,
           &CMainFrame::OnInitialComputationProperties},
          kSeparator,
          {"&Initial Matrix &Properties", kInitialMatrixProperties, &CMainFrame::OnInitialMatrixProperties},
          kSeparator,
          {"Active &Matrix Properties", kActiveMatrixProperties, &CMainFrame::OnActiveMatrixProperties},
          {"Active &Histogram Properties", kActiveHistogramProperties,
           &CMainFrame::OnActiveHistogramProperties}}},
        {"&Tool Bar",
         {{"&Zoom Toolbar", kZoomToolbar, &CMainFrame::OnZoomToolbar},
          {"Zoom &Properties", kZoomProperties, &CMainFrame::OnZoomProperties}}},
        // The list of open display windows follows these items.
        {"&Window",
         {{"&Cascade", kCascadeWindows, &CMainFrame::OnCascadeWindows},
          {"&Tile", kTileWindows, &CMainFrame::OnTileWindows},
          kSeparator,
          {"C&lose", kCloseWindow, &CMainFrame::OnCloseWindow, {Qt::CTRL | Qt::Key_W}},
          {"Close &All",
           kCloseAllWindows,
           &CMainFrame::OnCloseAllWindows,
           {Qt::CTRL | Qt::SHIFT | Qt::Key_W}}}},
        {"&Help",
         {{"&About Orvelle...", kAbout, &CMainFrame::OnAbout},
          {"Online help", kOnlineHelp, &CMainFrame::OnOnlineHelp, {Qt::Key_F1}}}},
    };
    return menus;
}

// The gap between the last menu title and a toolbar moved beside it.
constexpr int kToolbarGap = 8;

}  // namespace

CMainFrame::CMainFrame(ApplicationSettings& settings, ComputationRunner runner, QWidget* parent)
    : QMainWindow(parent), settings_(settings), messages_(this)
{
    // In the application a numbered result never replaces a file that this
    // session did not write.
    settings_.KeepEarlierResults = true;
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral(" Orvelle"));
    setWindowIcon(ApplicationIcon());
    setStatusBar(nullptr);
    move(0, 0);
    // 800 x 610, but never larger than the screen leaves room for (at a
    // large scale the default would reach past its edges).
    QSize size(800, 610);
    if (const QScreen* screen = QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);

    CreateMenu();

    // The two panes: the file tree 148 pixels wide, the work area the rest.
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    left_ = new CLeftView(settings_, splitter_);
    right_ = new CKelvoraView(settings_, splitter_);
    splitter_->addWidget(left_);
    splitter_->addWidget(right_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({148, 800 - 148});
    setCentralWidget(splitter_);

    // The record of the open display windows, owned through the work area.
    new display::DisplayWindows(right_);
    progressHost_ = std::make_unique<platform::WindowProgressHost>(right_);
    progressHost_->SetQuitKey(action(kExit)->shortcut());
    context_ = std::unique_ptr<LaunchContext>(new LaunchContext{
        settings_, left_->workspace(), messages_, *progressHost_, this, right_, std::move(runner)});
    connect(left_, &CLeftView::matrixDisplayRequested, this, &CMainFrame::OnMatrixDisplay);
    connect(left_, &CLeftView::filesDropped, this, &CMainFrame::OnFilesDropped);
    FillRecentFiles();
    // The keyboard starts in the file tree, and comes back to it when the
    // last display window is closed.
    left_->tree()->setFocus();
    connect(right_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        if (window == nullptr) {
            QTimer::singleShot(0, this, &CMainFrame::FocusTreeWhenWorkAreaIsEmpty);
            return;
        }
        // Ctrl+W is the Window menu's Close; the child window's own menu
        // keeps its other keys (Ctrl+F4), so the key is not ambiguous.
        if (QMenu* menu = window->systemMenu()) {
            const QKeySequence closeKey(Qt::CTRL | Qt::Key_W);
            for (QAction* a : menu->actions()) {
                QList<QKeySequence> keys = a->shortcuts();
                if (keys.removeAll(closeKey) > 0)
                    a->setShortcuts(keys);
            }
        }
    });
    // Tab leaves a display window for the file tree (see eventFilter).
    qApp->installEventFilter(this);

    CreateZoomToolbar();
}

CMainFrame::~CMainFrame()
{
    qApp->removeEventFilter(this);
    // The display windows go with the work area; none of them is to be
    // activated while they are destroyed.
    ForgetDisplayWindows();
    DeleteZoomToolbar();
}

void CMainFrame::DeleteZoomToolbar()
{
    if (toolbar_.isNull())
        return;
    toolbar_->removeEventFilter(this);
    delete toolbar_.data();
}

QMdiArea* CMainFrame::workArea() const
{
    return right_;
}

QAction* CMainFrame::action(int commandId) const
{
    auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::Execute(int commandId)
{
    if (QAction* a = action(commandId))
        a->trigger();
}

void CMainFrame::CreateMenu()
{
    QMenuBar* bar = menuBar();
    for (const Menu& menu : MenuBar()) {
        QMenu* popup = bar->addMenu(QString::fromUtf8(menu.title));
        for (const MenuItem& item : menu.items) {
            if (item.text == nullptr) {
                popup->addSeparator();
                continue;
            }
            QAction* a = popup->addAction(QString::fromUtf8(item.text));
            a->setProperty("commandId", item.id);
            a->setMenuRole(QAction::NoRole);
            QList<QKeySequence> keys;
            for (QKeyCombination key : item.shortcuts)
                keys.append(QKeySequence(key));
            a->setShortcuts(keys);
            // A command chosen while a computation runs (a shortcut, say) is
            // dropped, as the clicks are: it would run after it otherwise.
            connect(a, &QAction::triggered, this, [this, handler = item.handler, id = item.id]() {
                if (!platform::BackgroundRunActive())
                    RunCommand(handler);
                else if (id == kExit)
                    // Exit during a run is a request to close: the computation
                    // stops and the window closes once it has.
                    progressHost_->Request(platform::WindowProgressHost::StopRequest::Close);
            });
            actions_[item.id] = a;
        }
        if (QString::fromUtf8(menu.title) == QStringLiteral("&File")) {
            fileMenu_ = popup;
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::FillRecentFiles);
        }
        if (QString::fromUtf8(menu.title) == QStringLiteral("&Window")) {
            windowMenu_ = popup;
            connect(popup, &QMenu::aboutToShow, this, &CMainFrame::FillWindowMenu);
        }
    }
    // The zoom buttons' pictures, shown on the toolbar only.
    for (const auto& [id, zoomIn] : {std::pair{kZoomIn, true}, std::pair{kZoomOut, false}}) {
        QAction* a = actions_.at(id);
        a->setIcon(QIcon(ZoomPicture(zoomIn)));
        a->setIconVisibleInMenu(false);
        a->setToolTip(a->text());
    }
}

void CMainFrame::RunCommand(void (CMainFrame::*handler)())
{
    using StopRequest = platform::WindowProgressHost::StopRequest;
    progressHost_->TakeStopRequest();  // nothing asked before the command counts
    const int runsEnded = context_->runsEnded;
    bool stopped = false;
    try {
        CarryOut([this, handler] { (this->*handler)(); });
    } catch (const ComputationStopped&) {
        stopped = true;  // the command ends with its computation
    }
    // A close asked during the command closes the window now, without a
    // word, even when the computation was past its last step.
    if (progressHost_->TakeStopRequest() == StopRequest::Close)
        close();
    else if (stopped)
        messages_.Information(context_->runsEnded == runsEnded ? kComputationStopped
                                                               : kStoppedAfterEarlierFiles);
}

void CMainFrame::FillWindowMenu()
{
    // The open display windows, numbered in the work area's stacking order.
    for (QAction* a : windowListActions_)
        delete a;
    windowListActions_.clear();
    const QList<QMdiSubWindow*> windows = right_->subWindowList(QMdiArea::CreationOrder);
    std::vector<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : windows)
        if (qobject_cast<display::DisplayWindow*>(window) != nullptr)
            shown.push_back(window);
    if (shown.empty())
        return;
    windowListActions_.push_back(windowMenu_->addSeparator());
    int number = 1;
    for (QMdiSubWindow* window : shown) {
        const QString prefix =
            number <= 9 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("%1 ").arg(number);
        QAction* a = windowMenu_->addAction(prefix + window->windowTitle());
        a->setCheckable(true);
        a->setChecked(window == right_->activeSubWindow());
        QPointer<QMdiSubWindow> target = window;
        connect(a, &QAction::triggered, this, [this, target]() {
            if (target.isNull())
                return;
            if (target->isMinimized())
                target->showNormal();
            right_->setActiveSubWindow(target);
            target->raise();
        });
        windowListActions_.push_back(a);
        ++number;
    }
}

void CMainFrame::FillRecentFiles()
{
    // The entries of the last time are removed at once and deleted later:
    // the menu may be refilled while one of them is being carried out.
    for (QAction* a : recentFileActions_) {
        fileMenu_->removeAction(a);
        a->deleteLater();
    }
    recentFileActions_.clear();
    const std::vector<std::string> recent = RecentAssays();
    if (recent.empty())
        return;
    QAction* exit = action(kExit);
    int number = 1;
    for (const std::string& path : recent) {
        QString shown = QFile::decodeName(QByteArray::fromStdString(path));
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* a = new QAction(QStringLiteral("&%1 %2").arg(number++).arg(shown), fileMenu_);
        a->setMenuRole(QAction::NoRole);
        connect(a, &QAction::triggered, this, [this, path]() {
            if (!platform::BackgroundRunActive())
                CarryOut([this, &path] { OpenRecentAssay(*context_, path); });
        });
        fileMenu_->insertAction(exit, a);
        recentFileActions_.push_back(a);
    }
    auto* separator = new QAction(fileMenu_);
    separator->setSeparator(true);
    fileMenu_->insertAction(exit, separator);
    recentFileActions_.push_back(separator);
}

void CMainFrame::OnFilesDropped(const std::vector<std::string>& paths)
{
    if (!platform::BackgroundRunActive())
        CarryOut([this, &paths] { OpenDroppedFiles(*context_, paths); });
}

void CMainFrame::CreateZoomToolbar()
{
    // A floating tool window of its own, owned by the frame so that the
    // window manager keeps it above it, and docked nowhere.
    DeleteZoomToolbar();
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("zoomToolbar"));
    toolbar_->setWindowTitle(QStringLiteral("Zoom"));
    toolbar_->setWindowFlags(Qt::Tool);
    toolbar_->setAttribute(Qt::WA_DeleteOnClose, false);
    toolbar_->setAllowedAreas(Qt::NoToolBarArea);
    toolbar_->setFloatable(true);
    toolbar_->setMovable(false);
    toolbar_->setOrientation(Qt::Horizontal);
    toolbar_->setIconSize(QSize(49, 13));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar_->addAction(actions_.at(kZoomIn));
    toolbar_->addAction(actions_.at(kZoomOut));
    // Dragged by any point that is not a button.
    toolbar_->installEventFilter(this);
    toolbar_->adjustSize();
    if (isVisible()) {
        PlaceZoomToolbar();
        toolbar_->show();
    }
}

void CMainFrame::PlaceZoomToolbar()
{
    if (toolbar_.isNull())
        return;
    // The window manager keeps a tool window above the window it belongs to.
    if (QWindow* own = windowHandle()) {
        toolbar_->winId();
        if (QWindow* tool = toolbar_->windowHandle())
            tool->setTransientParent(own);
    }
    QPoint at(300, 0);
    const QMenuBar* bar = menuBar();
    const QRect menu(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    if (QRect(at, toolbar_->frameGeometry().size()).intersects(menu)) {
        // Beside the last menu title instead of over the titles.
        const QList<QAction*> titles = bar->actions();
        int right = 0;
        for (QAction* title : titles)
            right = std::max(right, bar->actionGeometry(title).right());
        at = QPoint(menu.left() + right + 1 + kToolbarGap, menu.top());
    }
    toolbar_->move(at);
}

void CMainFrame::FocusTreeWhenWorkAreaIsEmpty()
{
    if (displayWindowsForgotten_ || right_->activeSubWindow() != nullptr)
        return;
    QWidget* focus = focusWidget();
    if (focus == nullptr || !focus->isVisible() || focus == right_ || right_->isAncestorOf(focus))
        left_->tree()->setFocus(Qt::OtherFocusReason);
}

bool CMainFrame::LeaveDisplayWindowByTab(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool backwards = key->key() == Qt::Key_Backtab
                           || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    if ((key->key() != Qt::Key_Tab && !backwards) || (key->modifiers() & Qt::ControlModifier))
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget == right_ || !right_->isAncestorOf(widget))
        return false;
    // A child window of the work area keeps Tab among its own controls, so
    // the keyboard would never get back to the tree: Tab goes to the tree,
    // Shift+Tab to the control before the work area.
    QWidget* target = left_->tree();
    if (backwards) {
        for (QWidget* w = right_->previousInFocusChain(); w != right_; w = w->previousInFocusChain()) {
            if (w->window() == this && !right_->isAncestorOf(w) && w->isVisible() && w->isEnabled()
                && (w->focusPolicy() & Qt::TabFocus)) {
                target = w;
                break;
            }
        }
    }
    target->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (LeaveDisplayWindowByTab(watched, event))
        return true;
    if (watched == windowHandle() && event->type() == QEvent::Expose && !toolbarSettled_
        && windowHandle()->isExposed()) {
        // The frame is on the screen now, and a window manager has taken it
        // in: only a tool window mapped after that is kept above it (mapped
        // before, it is stacked as a window of its own, and the frame comes
        // up over it). Its place is known only now too.
        toolbarSettled_ = true;
        QTimer::singleShot(0, this, [this]() {
            if (toolbar_.isNull() || !toolbar_->isVisible())
                return;
            toolbar_->hide();
            PlaceZoomToolbar();
            toolbar_->show();
            toolbar_->raise();
        });
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QMainWindow::eventFilter(watched, event);
    if (toolbar_.isNull() || watched != static_cast<QObject*>(toolbar_.data()))
        return QMainWindow::eventFilter(watched, event);
    switch (type) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            toolbarDragged_ = true;
            toolbarDragOffset_ = press->globalPosition().toPoint() - toolbar_->pos();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (toolbarDragged_) {
            toolbar_->move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - toolbarDragOffset_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (toolbarDragged_) {
            toolbarDragged_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (QWindow* own = windowHandle(); own != nullptr && !toolbarSettled_)
        own->installEventFilter(this);
    // The toolbar appears with the frame.
    if (!toolbar_.isNull() && !toolbar_->isVisible() && !displayWindowsForgotten_) {
        PlaceZoomToolbar();
        toolbar_->show();
    }
}

void CMainFrame::ForgetDisplayWindows()
{
    if (displayWindowsForgotten_)
        return;
    displayWindowsForgotten_ = true;
    display::ForgetAllDisplayWindows(right_);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Nothing is saved: the lists of display windows are emptied so that
    // closing them activates none, and the frame closes.
    ForgetDisplayWindows();
    if (toolbar_)
        toolbar_->close();
    event->accept();
}

// ---------------------------------------------------------------- File menu

void CMainFrame::OnOpenAssayFile()
{
    OpenFileCommand(*context_, FileCategory::Assay);
}

void CMainFrame::OnOpenEvaluatedBackground()
{
    OpenFileCommand(*context_, FileCategory::EvaluatedBackground);
}

void CMainFrame::OnOpenApproximatedBackground()
{
    OpenFileCommand(*context_, FileCategory::ApproximatedBackground);
}

void CMainFrame::OnOpenHitDistribution()
{
    OpenFileCommand(*context_, FileCategory::HitDistribution);
}

void CMainFrame::OnOpenSigmaDistribution()
{
    OpenFileCommand(*context_, FileCategory::SigmaDistribution);
}

void CMainFrame::OnCurrentDirectory()
{
    CDirectory dialog(settings_, this);
    dialog.exec();
}

void CMainFrame::OnClearAllFiles()
{
    left_->workspace().ClearAllFiles();
}

void CMainFrame::OnExit()
{
    close();
}

// ---------------------------------------------------------------- Copy menu

// The well trend window when it is the active window of the work area: it
// takes the zoom and the copy of the matrix windows while it is in front.
static display::CWellTrendWindow* ActiveWellTrend(QMdiArea* workArea)
{
    return workArea == nullptr ? nullptr
                               : qobject_cast<display::CWellTrendWindow*>(workArea->activeSubWindow());
}

void CMainFrame::OnCopyPicture()
{
    if (display::CWellTrendWindow* trend = ActiveWellTrend(right_))
        trend->CopyPicture();
    else
        display::CopyWindowPicture(right_, display::PictureOf::Matrix, false);
}

void CMainFrame::OnCopyPictureWindow()
{
    if (display::CWellTrendWindow* trend = ActiveWellTrend(right_))
        platform::CopyImageToClipboard(trend->grab().toImage());
    else
        display::CopyWindowPicture(right_, display::PictureOf::Matrix, true);
}

void CMainFrame::OnCopyHistogram()
{
    display::CopyWindowPicture(right_, display::PictureOf::Histogram, false);
}

void CMainFrame::OnCopyHistogramWindow()
{
    display::CopyWindowPicture(right_, display::PictureOf::Histogram, true);
}

// ------------------------------------------------------------------ View menu

namespace {
// The checked files of the four result categories, in tree order.
std::vector<display::DisplayFile> DisplayFiles(const Workspace& workspace)
{
    std::vector<display::DisplayFile> files;
    for (const WorkspaceFile& file : CheckedResultFiles(workspace))
        files.push_back({file.path, file.name});
    return files;
}
}  // namespace

void CMainFrame::OnShowTable()
{
    display::ShowTables(right_, settings_, DisplayFiles(left_->workspace()));
}

void CMainFrame::OnShowHistogram()
{
    display::ShowHistograms(right_, settings_, DisplayFiles(left_->workspace()));
}

void CMainFrame::OnZoomIn()
{
    if (display::CWellTrendWindow* trend = ActiveWellTrend(right_))
        trend->ZoomIn();
    else
        display::ZoomIn(right_, settings_);
}

void CMainFrame::OnZoomOut()
{
    if (display::CWellTrendWindow* trend = ActiveWellTrend(right_))
        trend->ZoomOut();
    else
        display::ZoomOut(right_, settings_);
}

// ----------------------------------------------------------- Computation menu

void CMainFrame::OnKMeansPartitioning()
{
    LaunchKMeans(*context_);
}

void CMainFrame::OnApproximation()
{
    LaunchApproximation(*context_);
}

void CMainFrame::OnRemoveBackground()
{
    LaunchRemoveBackground(*context_);
}

void CMainFrame::OnWellCorrection()
{
    LaunchWellCorrection(*context_);
}

void CMainFrame::OnHitSigmaBackground()
{
    LaunchSigmaDistribution(*context_);
}

void CMainFrame::OnSelectHits()
{
    LaunchSelectHits(*context_);
}

// ------------------------------------------------------------ Properties menu

void CMainFrame::OnInitialMatrixProperties()
{
    display::InitialMatrixProperties(settings_, this);
}

void CMainFrame::OnActiveMatrixProperties()
{
    display::ActiveMatrixProperties(right_, this);
}

void CMainFrame::OnActiveHistogramProperties()
{
    display::ActiveHistogramProperties(right_, this);
}

void CMainFrame::OnZoomProperties()
{
    display::ZoomProperties(settings_, this);
}

void CMainFrame::OnMatrixDisplay(int index)
{
    LaunchMatrixDisplay(*context_, index);
}

// ------------------------------------------------ Computation and Properties

void CMainFrame::OnBackgroundComputation()
{
    LaunchBackgroundEvaluation(*context_);
}

void CMainFrame::OnInitialComputationProperties()
{
    CCompProperty dialog(settings_, this);
    dialog.exec();
}

// --------------------------------------------------------- Tool Bar and Help

void CMainFrame::OnZoomToolbar()
{
    CreateZoomToolbar();
}

void CMainFrame::OnWellReadout()
{
    // A floating tool window of the frame, like the zoom toolbar; made once,
    // then shown again where it was left.
    if (readout_.isNull()) {
        readout_ = new CWellReadout(this);
        const QRect frame = frameGeometry();
        readout_->move(std::max(frame.left(), frame.right() - readout_->frameGeometry().width() - 24),
                       frame.top() + 60);
    }
    readout_->show();
    readout_->raise();
}

CWellReadout* CMainFrame::wellReadout() const
{
    return readout_.data();
}

void CMainFrame::OnAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::OnOnlineHelp()
{
    OpenHelpPage(settings_);
}

// ---------------------------------------------------------------- Window menu

void CMainFrame::OnCascadeWindows()
{
    right_->cascadeSubWindows();
}

void CMainFrame::OnTileWindows()
{
    right_->tileSubWindows();
}

void CMainFrame::OnCloseWindow()
{
    right_->closeActiveSubWindow();
}

void CMainFrame::OnCloseAllWindows()
{
    right_->closeAllSubWindows();
}

}  // namespace orvelle::app
