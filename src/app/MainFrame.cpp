// The main window and its commands.
#include "app/MainFrame.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>

#include "app/AboutDialog.h"
#include "app/CommandIds.h"
#include "app/FileCommands.h"
#include "app/KelvoraView.h"
#include "app/LeftView.h"
#include "app/Pictures.h"
#include "core/gui/CompProperty.h"
#include "core/gui/Directory.h"
#include "display/DisplayCommands.h"
#include "platform/Shell.h"

namespace orvelle::app {

namespace {

using display::kNoHistogramWindowOpen;
using display::kNoMatrixWindowOpen;

using Handler = void (CMainFrame::*)();

struct MenuItem {
    const char* text;  // nullptr: a separator
    int id;
    Handler handler;
    QKeyCombination shortcut = {};  // the desktop's usual key, where there is one
};

struct Menu {
    const char* title;
    std::vector<MenuItem> items;
};

const MenuItem kSeparator{nullptr, 0, nullptr};

const std::vector<Menu>& MenuBar()
{
    static const std::vector<Menu> menus = {
        {"&File",
         {{"&Open Assay File", kOpenAssayFile, &CMainFrame::OnOpenAssayFile, Qt::CTRL | Qt::Key_O},
          {"Open &Evaluated Background File", kOpenEvaluatedBackground, &CMainFrame::OnOpenEvaluatedBackground},
          {"Open &Approximated Background File", kOpenApproximatedBackground,
           &CMainFrame::OnOpenApproximatedBackground},
          {"Open &Hit Distribution File", kOpenHitDistribution, &CMainFrame::OnOpenHitDistribution},
          {"Open &Sigma Distribution File", kOpenSigmaDistribution, &CMainFrame::OnOpenSigmaDistribution},
          kSeparator,
          {"&Import Plate Data...", kImportPlateData, &CMainFrame::OnImportPlateData},
          {"Open &Layout...", kOpenLayout, &CMainFrame::OnOpenLayout},
          {"Export As CS&V...", kExportCsv, &CMainFrame::OnExportCsv},
          kSeparator,
          {"&Current Directory", kCurrentDirectory, &CMainFrame::OnCurrentDirectory},
          kSeparator,
          {"Clear All Files From &Tree", kClearAllFiles, &CMainFrame::OnClearAllFiles},
          kSeparator,
          {"E&xit", kExit, &CMainFrame::OnExit, Qt::CTRL | Qt::Key_Q}}},
        {"&Copy",
         {{"&Copy Picture to Clipboard", kCopyPicture, &CMainFrame::OnCopyPicture},
          {"Copy Picture &Window to Clipboard", kCopyPictureWindow, &CMainFrame::OnCopyPictureWindow},
          kSeparator,
          {"Copy &Histogram to Clipboard", kCopyHistogram, &CMainFrame::OnCopyHistogram},
          {"Copy H&istogram Window to Clipboard", kCopyHistogramWindow, &CMainFrame::OnCopyHistogramWindow}}},
        {"&View",
         {{"Show &Table", kShowTable, &CMainFrame::OnShowTable},
          kSeparator,
          {"Show &Histogram", kShowHistogram, &CMainFrame::OnShowHistogram}}},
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
          {"Systematic &Error Assessment", kSystematicErrorAssessment, &CMainFrame::OnSystematicErrorAssessment},
          {"Plate &Quality", kPlateQuality, &CMainFrame::OnPlateQuality},
          {"Correction Ad&visor", kCorrectionAdvisor, &CMainFrame::OnCorrectionAdvisor}}},
        {"&Properties",
         {{"&Initial Computation Properties", kInitialComputationProperties,
           &CMainFrame::OnInitialComputationProperties},
          kSeparator,
          {"&Initial Matrix &Properties", kInitialMatrixProperties, &CMainFrame::OnInitialMatrixProperties},
          kSeparator,
          {"Active &Matrix Properties", kActiveMatrixProperties, &CMainFrame::OnActiveMatrixProperties},
          {"Active &Histogram Properties", kActiveHistogramProperties, &CMainFrame::OnActiveHistogramProperties}}},
        {"&Tool Bar",
         {{"&Zoom Toolbar", kZoomToolbar, &CMainFrame::OnZoomToolbar},
          {"Zoom &Properties", kZoomProperties, &CMainFrame::OnZoomProperties}}},
        {"&Help",
         {{"&About Orvelle...", kAbout, &CMainFrame::OnAbout},
          {"Online help", kOnlineHelp, &CMainFrame::OnOnlineHelp}}},
    };
    return menus;
}

}  // namespace

CMainFrame::CMainFrame(ApplicationSettings& settings, QWidget* parent)
    : QMainWindow(parent), settings_(settings), messages_(this)
{
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QStringLiteral(" Orvelle"));
    setWindowIcon(ApplicationIcon());
    setStatusBar(nullptr);
    move(0, 0);
    resize(800, 610);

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

    progressHost_ = std::make_unique<platform::WindowProgressHost>(right_);
    context_ = std::unique_ptr<LaunchContext>(
        new LaunchContext{settings_, left_->workspace(), messages_, *progressHost_, this, right_});
    connect(left_, &CLeftView::matrixDisplayRequested, this, &CMainFrame::OnMatrixDisplay);

    CreateZoomToolbar();
}

CMainFrame::~CMainFrame()
{
    // The display windows go with the work area; none of them is to be
    // activated while they are destroyed.
    ForgetDisplayWindows();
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
            if (item.shortcut != QKeyCombination())
                a->setShortcut(QKeySequence(item.shortcut));
            connect(a, &QAction::triggered, this, item.handler);
            actions_[item.id] = a;
        }
    }
}

void CMainFrame::CreateZoomToolbar()
{
    // A floating window of its own, owned by the frame and docked nowhere.
    delete toolbar_.data();
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("zoomToolbar"));
    toolbar_->setWindowFlags(Qt::Tool);
    toolbar_->setAttribute(Qt::WA_DeleteOnClose, false);
    toolbar_->setAllowedAreas(Qt::NoToolBarArea);
    toolbar_->setFloatable(true);
    toolbar_->setMovable(false);
    toolbar_->setOrientation(Qt::Horizontal);
    toolbar_->setIconSize(QSize(49, 13));
    toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const struct {
        int id;
        const char* text;
        bool zoomIn;
        Handler handler;
    } buttons[] = {{kZoomIn, "Zoom In", true, &CMainFrame::OnZoomIn},
                   {kZoomOut, "Zoom Out", false, &CMainFrame::OnZoomOut}};
    for (const auto& button : buttons) {
        QAction* a = toolbar_->addAction(QIcon(ZoomPicture(button.zoomIn)), QString::fromUtf8(button.text));
        a->setProperty("commandId", button.id);
        a->setToolTip(QString::fromUtf8(button.text));
        connect(a, &QAction::triggered, this, button.handler);
        actions_[button.id] = a;
    }
    toolbar_->adjustSize();
    toolbar_->move(300, 0);
    toolbar_->show();
}

void CMainFrame::RunHook(const CommandHook& hook)
{
    if (hook)
        hook(*context_);
}

void CMainFrame::ForgetDisplayWindows()
{
    if (displayWindowsForgotten_)
        return;
    displayWindowsForgotten_ = true;
    if (Hooks().ForgetAllDisplayWindows)
        Hooks().ForgetAllDisplayWindows();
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

void CMainFrame::CopyWindowPicture(bool histogram, bool wholeWindow)
{
    const bool open = histogram ? settings_.ActiveHistogramWindow != nullptr : settings_.ActiveMatrixWindow != nullptr;
    if (!open) {
        messages_.Warning(histogram ? kNoHistogramWindowOpen : kNoMatrixWindowOpen);
        return;
    }
    if (Hooks().CopyWindowPicture)
        Hooks().CopyWindowPicture(*context_, histogram, wholeWindow);
}

void CMainFrame::OnCopyPicture()
{
    CopyWindowPicture(false, false);
}

void CMainFrame::OnCopyPictureWindow()
{
    CopyWindowPicture(false, true);
}

void CMainFrame::OnCopyHistogram()
{
    CopyWindowPicture(true, false);
}

void CMainFrame::OnCopyHistogramWindow()
{
    CopyWindowPicture(true, true);
}

// ------------------------------------------- Commands wired through the hooks

void CMainFrame::OnShowTable()
{
    RunHook(Hooks().ShowTable);
}

void CMainFrame::OnShowHistogram()
{
    RunHook(Hooks().ShowHistogram);
}

void CMainFrame::OnKMeansPartitioning()
{
    RunHook(Hooks().KMeans);
}

void CMainFrame::OnApproximation()
{
    RunHook(Hooks().Approximation);
}

void CMainFrame::OnRemoveBackground()
{
    RunHook(Hooks().RemoveBackground);
}

void CMainFrame::OnWellCorrection()
{
    RunHook(Hooks().WellCorrection);
}

void CMainFrame::OnHitSigmaBackground()
{
    RunHook(Hooks().SigmaDistribution);
}

void CMainFrame::OnSelectHits()
{
    RunHook(Hooks().SelectHits);
}

void CMainFrame::OnInitialMatrixProperties()
{
    RunHook(Hooks().InitialMatrixProperties);
}

void CMainFrame::OnActiveMatrixProperties()
{
    RunHook(Hooks().ActiveMatrixProperties);
}

void CMainFrame::OnActiveHistogramProperties()
{
    RunHook(Hooks().ActiveHistogramProperties);
}

void CMainFrame::OnZoomProperties()
{
    RunHook(Hooks().ZoomProperties);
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

void CMainFrame::OnAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::OnOnlineHelp()
{
    platform::OpenUrl(settings_.HelpPageUrl);
}

// ----------------------------------------------------------------------- Zoom

void CMainFrame::Zoom(bool zoomIn)
{
    // After a histogram was activated last the histogram zooms; after a
    // matrix or a table, the matrix window.
    const bool histogram = settings_.ActiveDisplayKind == 1;
    const bool open = histogram ? settings_.ActiveHistogramWindow != nullptr : settings_.ActiveMatrixWindow != nullptr;
    if (!open) {
        messages_.Warning(histogram ? kNoHistogramWindowOpen : kNoMatrixWindowOpen);
        return;
    }
    if (Hooks().ZoomActiveWindow)
        Hooks().ZoomActiveWindow(*context_, zoomIn);
}

void CMainFrame::OnZoomIn()
{
    Zoom(true);
}

void CMainFrame::OnZoomOut()
{
    Zoom(false);
}

}  // namespace orvelle::app
