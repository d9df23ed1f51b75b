// The main window: the menu, the floating zoom toolbar, and the two panes,
// the file tree on the left and the work area on the right.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QToolBar>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Launchers.h"
#include "app/WellReadout.h"
#include "core/ApplicationSettings.h"
#include "platform/Messages.h"
#include "platform/ProgressWindow.h"

class QAction;
class QMdiArea;
class QMenu;
class QSplitter;

namespace orvelle::app {

class CLeftView;
class CKelvoraView;

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    // `runner` runs each computation: on a worker thread in the application;
    // tests may run them directly to compare.
    explicit CMainFrame(ApplicationSettings& settings = Settings(),
                        ComputationRunner runner = RunOnWorkerThread, QWidget* parent = nullptr);
    ~CMainFrame() override;

    CLeftView* leftView() const { return left_; }
    CKelvoraView* rightView() const { return right_; }
    QMdiArea* workArea() const;
    // The well read-out once View > Well Read-out has made it, else none.
    CWellReadout* wellReadout() const;
    QSplitter* splitter() const { return splitter_; }
    QToolBar* zoomToolbar() const { return toolbar_; }
    // The menu item or toolbar button of a command (property "commandId").
    QAction* action(int commandId) const;
    // The "&Window" menu, listing the open display windows when it opens.
    QMenu* windowMenu() const { return windowMenu_; }
    QMenu* fileMenu() const { return fileMenu_; }
    // The recent files in the File menu, numbered, then a separator, just
    // before "E&xit"; rebuilt whenever the menu opens.
    const std::vector<QAction*>& recentFileActions() const { return recentFileActions_; }
    void FillRecentFiles();
    // What the launchers of this window work with.
    LaunchContext& launchContext() { return *context_; }

    // Carries out a command as if it had been chosen.
    void Execute(int commandId);

public slots:
    // File
    void OnOpenAssayFile();
    void OnOpenEvaluatedBackground();
    void OnOpenApproximatedBackground();
    void OnOpenHitDistribution();
    void OnOpenSigmaDistribution();
    void OnImportPlateData();  // PlateDataCommands.cpp
    void OnOpenLayout();       // PlateDataCommands.cpp
    void OnExportCsv();        // PlateDataCommands.cpp
    void OnSavePicture();      // PictureCommands.cpp
    void OnSaveReport();       // PictureCommands.cpp
    void OnScreenOverview();   // PictureCommands.cpp
    void OnCurrentDirectory();
    void OnClearAllFiles();
    void OnExit();
    // Copy
    void OnCopyPicture();
    void OnCopyPictureWindow();
    void OnCopyHistogram();
    void OnCopyHistogramWindow();
    // View
    void OnShowTable();
    void OnShowHistogram();
    void OnWellReadout();
    // Computation
    void OnBackgroundComputation();
    void OnKMeansPartitioning();
    void OnApproximation();
    void OnRemoveBackground();
    void OnWellCorrection();
    void OnHitSigmaBackground();
    void OnSelectHits();
    // The quality commands (QualityCommands.cpp).
    void OnNormalize();
    void OnSystematicErrorAssessment();
    void OnPlateQuality();
    void OnCorrectionAdvisor();
    // The commands on a screen (ScreenCommands.cpp).
    void OnReplicateAgreement();
    void OnSummarizeReplicates();
    void OnCombineChannels();
    // Properties
    void OnInitialComputationProperties();
    void OnInitialMatrixProperties();
    void OnActiveMatrixProperties();
    void OnActiveHistogramProperties();
    // Tool Bar
    void OnZoomToolbar();
    void OnZoomProperties();
    // Window
    void OnCascadeWindows();
    void OnTileWindows();
    void OnCloseWindow();
    void OnCloseAllWindows();
    // Help
    void OnAbout();
    void OnOnlineHelp();
    // The zoom toolbar
    void OnZoomIn();
    void OnZoomOut();

    // A double click on a tree label: the matrix display of that item.
    void OnMatrixDisplay(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenu();
    // Carries out a menu command. A computation the user stopped ends the
    // command with a word; a request to close the window during the command
    // closes it once the command has ended.
    void RunCommand(void (CMainFrame::*handler)());
    void CreateZoomToolbar();
    void DeleteZoomToolbar();
    void PlaceZoomToolbar();
    void FillWindowMenu();
    void OnFilesDropped(const std::vector<std::string>& paths);
    void ForgetDisplayWindows();
    // The keyboard back in the file tree once no display window is active.
    void FocusTreeWhenWorkAreaIsEmpty();
    // Tab pressed in a window of the work area: the focus moves out of it.
    bool LeaveDisplayWindowByTab(QObject* watched, QEvent* event);

    ApplicationSettings& settings_;
    QSplitter* splitter_ = nullptr;
    CLeftView* left_ = nullptr;
    CKelvoraView* right_ = nullptr;
    QPointer<QToolBar> toolbar_;
    QPointer<CWellReadout> readout_;
    platform::WindowMessages messages_;
    std::unique_ptr<platform::WindowProgressHost> progressHost_;
    std::unique_ptr<LaunchContext> context_;
    std::map<int, QAction*> actions_;
    QMenu* windowMenu_ = nullptr;
    std::vector<QAction*> windowListActions_;
    QMenu* fileMenu_ = nullptr;
    std::vector<QAction*> recentFileActions_;
    QPoint toolbarDragOffset_;
    bool toolbarDragged_ = false;
    bool toolbarSettled_ = false;
    bool displayWindowsForgotten_ = false;
};

}  // namespace orvelle::app
