// The main window: menu, zoom toolbar, panes, the file tree with its checks,
// the launch of the background computation, the colour legend, and the
// commands that need no display window.
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/FileCommands.h"
#include "app/KelvoraView.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "app/Pictures.h"
#include "compute/SyntheticAssay.h"
#include "display/NewWindow.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "platform/Shell.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::ReadFile;

// The shown main window of the fixture, and ways to reach its file tree.
class MainFrameTest : public testing::MainFrameFixture {
protected:
    CTreeFiles* tree() const { return frame->leftView()->tree(); }
    QTreeWidgetItem* root(FileCategory category) const { return tree()->RootItem(category); }
    // Takes the names from the tree items rather than from the workspace, so a test sees what the
    // user sees, in the order shown.
    std::vector<std::string> Children(FileCategory category) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < root(category)->childCount(); ++i)
            names.push_back(root(category)->child(i)->text(0).toStdString());
        return names;
    }
    // The press goes to the viewport and not to the tree widget, because item rectangles are in
    // viewport coordinates and the viewport is what receives a view's mouse events.
    void ClickIcon(QTreeWidgetItem* item) const
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree()->IconRect(item).center());
    }
    void ClickLabel(QTreeWidgetItem* item) const
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree()->LabelRect(item).center());
    }
    // Lists a file through the File menu, answering its open dialog.
    void Open(int command, const std::string& path) const
    {
        // The script must exist before the command runs, since the dialog is asked for inside
        // Execute. It holds one answer, enough for one dialog.
        FileDialogScript script;
        script.answers = {path};
        frame->Execute(command);
    }
};

// Walks the real menu bar beside a written-out table. The ids are plain numbers rather than the
// constants of CommandIds.h, so changing a constant fails here instead of passing unnoticed. An
// item added, moved or renamed in a menu has to be changed in the table too.
TEST_F(MainFrameTest, TheMenuBarHoldsEveryItemInOrderWithItsId)
{
    struct Item {
        const char* text;  // nullptr: a separator
        int id;
    };
    const std::vector<std::pair<const char*, std::vector<Item>>> expected = {
        {"&File",
         {{"&Open Assay File", 57601},
          {"Open &Evaluated Background File", 32774},
          {"Open &Approximated Background File", 32789},
          {"Open &Hit Distribution File", 32805},
          {"Open &Sigma Distribution File", 32806},
          {nullptr, 0},
          {"&Import Plate Data...", 32900},
          {"Open &Layout...", 32901},
          {"Export As CS&V...", 32902},
          {"Save &Picture As...", 32910},
          {"Save &Report...", 32911},
          {nullptr, 0},
          {"&Current Directory", 32773},
          {nullptr, 0},
          {"Clear All Files From &Tree", 32797},
          {nullptr, 0},
          {"E&xit", 57665}}},
        {"&Copy",
         {{"&Copy Picture to Clipboard", 32779},
          {"Copy Picture &Window to Clipboard", 32780},
          {nullptr, 0},
          {"Copy &Histogram to Clipboard", 32795},
          {"Copy H&istogram Window to Clipboard", 32796}}},
        {"&View",
         {{"Show &Table", 32804},
          {nullptr, 0},
          {"Show &Histogram", 32793},
          {nullptr, 0},
          {"Zoom In", 32786},
          {"Zoom Out", 32787},
          {nullptr, 0},
          {"Screen &Overview", 32912},
          {"Well &Read-out", 32913}}},
        {"&Computation",
         {{"&K-means partitioning", 32802},
          {nullptr, 0},
          {"&Background  computation", 32776},
          {"&Approximation", 32777},
          {"&Remove background", 32778},
          {nullptr, 0},
          {"&Well Correction", 32800},
          {nullptr, 0},
          {"&Hit-Sigma background", 32803},
          {nullptr, 0},
          {"&Select hits", 32799},
          {nullptr, 0},
          {"&Normalize...", 32810},
          {"Systematic &Error Assessment", 32811},
          {"Plate &Quality", 32812},
          {"Correction Ad&visor", 32813},
          {nullptr, 0},
          {"Replicate A&greement...", 32814},
          {"S&ummarise Replicates...", 32815},
          {"Co&mbine Channels...", 32816}}},
        {"&Properties",
         {{"&Initial Computation Properties", 32798},
          {nullptr, 0},
          {"&Initial Matrix &Properties", 32775},
          {nullptr, 0},
          {"Active &Matrix Properties", 32791},
          {"Active &Histogram Properties", 32794}}},
        {"&Tool Bar", {{"&Zoom Toolbar", 32788}, {"Zoom &Properties", 32790}}},
        // Where desktop programs put it: just before Help.
        {"&Window",
         {{"&Cascade", 57650}, {"&Tile", 57651}, {nullptr, 0}, {"C&lose", 32920}, {"Close &All", 32921}}},
        {"&Help", {{"&About Orvelle...", 57664}, {"Online help", 32807}}},
    };
    const QList<QAction*> menus = frame->menuBar()->actions();
    // The sizes are asserted before the loops, here and for each menu, because one index runs
    // through both lists and a shorter one would be read past its end.
    ASSERT_EQ(menus.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        SCOPED_TRACE(expected[m].first);
        ASSERT_NE(menus[m]->menu(), nullptr);
        EXPECT_EQ(menus[m]->text().toStdString(), expected[m].first);
        const QList<QAction*> items = menus[m]->menu()->actions();
        ASSERT_EQ(items.size(), qsizetype(expected[m].second.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const Item& item = expected[m].second[size_t(i)];
            SCOPED_TRACE(i);
            // A separator has neither text nor id to compare, so the 0 in its row is never looked
            // at.
            if (item.text == nullptr) {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            EXPECT_EQ(items[i]->text().toStdString(), item.text);
            EXPECT_EQ(items[i]->property("commandId").toInt(), item.id);
            // Looking up the id must give the very action that stands in the menu, not a second
            // one with the same text. Otherwise a change made through action() would not show in
            // the menu.
            EXPECT_EQ(frame->action(item.id), items[i]);
        }
    }
}

TEST_F(MainFrameTest, WindowPanesAndStartupState)
{
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_EQ(frame->size(), QSize(800, 610));
    // findChild only looks. QMainWindow::statusBar() would create a status bar on its first call
    // and so could not show that there is none.
    EXPECT_EQ(frame->findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(frame->splitter()->widget(0), frame->leftView());
    EXPECT_EQ(frame->splitter()->widget(1), frame->rightView());
    EXPECT_EQ(frame->leftView()->width(), 148);
    // The right pane is itself the MDI area, with no widget in between, so display windows are
    // direct sub-windows of the pane.
    EXPECT_EQ(frame->workArea(), static_cast<QMdiArea*>(frame->rightView()));
    EXPECT_EQ(WorkArea(settings), frame->workArea());

    // The tree initialised the working directory and the legend, the work
    // area every default.
    EXPECT_EQ(settings.LeftView, frame->leftView());
    EXPECT_EQ(settings.RightView, frame->rightView());
    EXPECT_EQ(settings.LegendMaximum, 3.0f);
    EXPECT_EQ(settings.LegendMinimum, -3.0f);
    EXPECT_EQ(settings.UseLogTransform, 1);
    EXPECT_EQ(settings.RemoveOutliers, 1);
    EXPECT_EQ(settings.InhibitionAssay, 1);
    EXPECT_EQ(settings.OutlierSigma, 3.0f);
    EXPECT_EQ(settings.HitSigma, 1.0f);
    EXPECT_EQ(settings.MatrixSquareSize, 20);

    // The left view's controls at their places.
    EXPECT_EQ(tree()->geometry(), QRect(0, 30, 148, 236));
    EXPECT_EQ(tree()->objectName(), "104");
    EXPECT_EQ(tree()->font().family(), "Arial");
    EXPECT_EQ(tree()->font().pixelSize(), 13);
    EXPECT_FALSE(tree()->rootIsDecorated());
    EXPECT_EQ(frame->leftView()->dropButton()->text(), "Drop From List");
    EXPECT_EQ(frame->leftView()->dropButton()->geometry(), QRect(0, 268, 148, 30));
    EXPECT_EQ(frame->leftView()->dropButton()->objectName(), "103");
    EXPECT_EQ(frame->leftView()->helpButton()->text(), "Help Online");
    EXPECT_EQ(frame->leftView()->helpButton()->geometry(), QRect(0, 520, 148, 30));
    EXPECT_EQ(frame->leftView()->helpButton()->objectName(), "106");

    // Destroying the window leaves no dangling views behind.
    frame.reset();
    // The settings outlive the main frame, so both view pointers have to be cleared as the frame
    // goes. Code that reads them afterwards can then test for null.
    EXPECT_EQ(settings.LeftView, nullptr);
    EXPECT_EQ(settings.RightView, nullptr);

    // A new main frame starts in the process's current directory (the
    // fixture moved the first one's to the test's directory).
    settings.WorkingDirectory = " ";
    frame = std::make_unique<CMainFrame>(settings);
    EXPECT_EQ(settings.WorkingDirectory, CurrentDirectory());
}

// Follows the left pane through four situations: widened by the splitter, taller than the default,
// too short for its parts, and narrower than the default. The steps build on each other, as the
// width dragged first is kept while the heights change.
TEST_F(MainFrameTest, TreeAndButtonsFollowTheLeftPane)
{
    CLeftView* pane = frame->leftView();
    // Handle 1 lies between panes 0 and 1. QSplitter keeps handle 0 hidden, so it cannot be
    // dragged.
    QSplitterHandle* handle = frame->splitter()->handle(1);
    ASSERT_NE(handle, nullptr);
    // The user drags the splitter 150 pixels to the right.
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + QPoint(150, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip + QPoint(150, 0));
    // Lets pending layout and resize events arrive before any geometry is read.
    QApplication::processEvents();
    // Without a wider pane the checks below could not tell a tree that follows the pane from one
    // that stays at 148 pixels.
    ASSERT_GT(pane->width(), 148);

    // Then the window grows taller, as when maximised, and returns to its
    // default size. Up to the default height the parts keep their places;
    // a taller pane gives the tree the room and moves the buttons down.
    for (const QSize size : {QSize(800, 610), QSize(1200, 1000), QSize(800, 610)}) {
        SCOPED_TRACE(size.height());
        frame->resize(size);
        QApplication::processEvents();
        const int width = pane->width();
        // Only the height above 610 is handed out. A pane 940 high gives 330 extra: the tree grows
        // from 236 to 566 and the buttons move from 268 and 520 to 598 and 850.
        const int extra = std::max(0, pane->height() - 610);
        // The pane is no taller than the window, so a window of 610 leaves nothing extra, while
        // one of 1000 has to leave some. This keeps the tall case from passing with extra at 0.
        EXPECT_EQ(size.height() > 610, extra > 0);
        // The tree ends at 30 + 236 + extra and the drop button starts at 268 + extra, so the gap
        // of 2 pixels between them stays the same at each height.
        EXPECT_EQ(tree()->geometry(), QRect(0, 30, width, 236 + extra));
        EXPECT_EQ(pane->dropButton()->geometry(), QRect(0, 268 + extra, width, 30));
        EXPECT_EQ(pane->helpButton()->geometry(), QRect(0, 520 + extra, width, 30));
        EXPECT_LE(pane->helpButton()->geometry().bottom(), pane->height());
    }

    // Too short for the parts (a small window, or the scale factor 2 on a
    // small screen): the tree gives up the room, down to a least height, so
    // that the buttons and the legend stay whole.
    struct Short {
        // In these rows the tree keeps its 236 pixels down to a pane height of 554, then loses one
        // pixel for each pixel missing. At 500, 54 are missing and 182 remain; at 400, 154 are
        // missing and 82 remain. At 300 the sum would be -18, so the least height of 60 holds
        // instead.
        int paneHeight;
        int treeHeight;
    } shorts[] = {{554, 236}, {500, 182}, {400, 82}, {300, 60}};
    for (const Short& c : shorts) {
        SCOPED_TRACE(c.paneHeight);
        // Sizes the pane itself rather than the window, so that its height is exact whatever the
        // menu and tool bars take up.
        pane->resize(pane->width(), c.paneHeight);
        // Zero or negative here, so the buttons move up as the tree shrinks. For a pane of 500 it
        // is -54, which puts the drop button at 214 and the help button at 466.
        const int extra = c.treeHeight - 236;
        EXPECT_EQ(tree()->geometry().height(), c.treeHeight);
        EXPECT_EQ(pane->dropButton()->geometry().top(), 268 + extra);
        EXPECT_EQ(pane->helpButton()->geometry().top(), 520 + extra);
        // At the least height the parts no longer fit. With a pane of 300 the help button starts
        // at 344 and ends at 373, below the pane's edge, so only the rows above the limit can
        // promise a whole button.
        if (c.treeHeight > 60) {
            EXPECT_LE(pane->helpButton()->geometry().bottom(), c.paneHeight);
        }
    }
    frame->resize(800, 610);
    QApplication::processEvents();

    // Dragged back narrower than the default, the parts keep their default
    // width rather than clip their texts.
    frame->splitter()->setSizes({60, 740});
    QApplication::processEvents();
    EXPECT_EQ(tree()->geometry(), QRect(0, 30, 148, 236));
    EXPECT_EQ(pane->dropButton()->geometry(), QRect(0, 268, 148, 30));
}

TEST_F(MainFrameTest, TheTreeShowsTheFiveRootsInOrderWithTheCategorySymbol)
{
    ASSERT_EQ(tree()->topLevelItemCount(), 5);
    const char* roots[] = {"Assay", "Evaluated Background", "Approximated Background", "Hit distribution",
                           "Sigma distribution"};
    for (int i = 0; i < 5; ++i) {
        QTreeWidgetItem* item = tree()->topLevelItem(i);
        EXPECT_EQ(item->text(0).toStdString(), roots[i]);
        // Index 0 marks a root. Listed files count from 1, so the index alone tells the two apart.
        EXPECT_EQ(CTreeFiles::IndexOf(item), 0);
        EXPECT_EQ(CTreeFiles::ImageOf(item), kImageCategory);
        EXPECT_EQ(item->childCount(), 0);
        // Ties the order of kFileCategories to the order on screen. Code that walks that array
        // therefore visits the categories as the user sees them.
        EXPECT_EQ(item, root(kFileCategories[size_t(i)]));
    }
}

TEST_F(MainFrameTest, TheTreeImagesAreACheckBoxATickedBoxAndARing)
{
    const QImage empty = TreeImage(0).toImage(), ticked = TreeImage(1).toImage(),
                 ring = TreeImage(2).toImage();
    for (const QImage* image : {&empty, &ticked, &ring})
        EXPECT_EQ(image->size(), QSize(16, 16));
    EXPECT_EQ(empty.pixelColor(8, 8), QColor(Qt::white));
    // Asks only that the pixel is not white, which leaves the colour of the tick open.
    EXPECT_NE(ticked.pixelColor(7, 10).rgb(), QColor(Qt::white).rgb());  // the tick
    EXPECT_EQ(empty.pixelColor(0, 0).alpha(), 0);                        // transparent corner
    EXPECT_EQ(ring.pixelColor(8, 8), QColor(255, 255, 0));               // yellow centre
    EXPECT_EQ(ring.pixelColor(2, 8), QColor(128, 0, 0));                 // dark red ring
    EXPECT_EQ(ring.pixelColor(0, 0).alpha(), 0);
}

// Runs each open command twice, once with a file chosen and once cancelled, and checks the
// dialog's filter, the settings and the tree item after the first.
TEST_F(MainFrameTest, OpenCommandsListEachFileUnderItsCategory)
{
    // A filter is a row of label and pattern pairs separated by bars and closed by two bars. It is
    // compared as a whole, so a change in spacing or order also fails.
    const struct {
        int command;
        FileCategory category;
        const char* filter;
    } rows[] = {
        {kOpenAssayFile, FileCategory::Assay, "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||"},
        {kOpenEvaluatedBackground, FileCategory::EvaluatedBackground,
         "Evaluated Background Files (*.bgr)|*.bgr|All Files (*.*)|*.*||"},
        {kOpenApproximatedBackground, FileCategory::ApproximatedBackground,
         "Approximated Background Files (*.apr)|*.apr|All Files (*.*)|*.*||"},
        {kOpenHitDistribution, FileCategory::HitDistribution,
         "Hit Distribution Files (*.hit)|*.hit|All Files (*.*)|*.*||"},
        {kOpenSigmaDistribution, FileCategory::SigmaDistribution,
         "Sigma Distribution Files (*.sgm)|*.sgm|All Files (*.*)|*.*||"},
    };
    // One count runs through all categories, so the file of the fifth row has index 5 although it
    // is the first under its root. The cancelled dialog in each round must not use up an index, or
    // the next row would be off by one.
    int index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        // The ending .x belongs to no category and the test writes no such file. The category
        // therefore has to come from the command, and listing a file must not depend on reading
        // it.
        const std::string path = "/data/run" + std::to_string(row.command) + ".x";
        FileDialogScript script;
        // The second answer, nullopt, stands for a cancelled dialog and serves the repeated
        // command at the end of the round.
        script.answers = {path, std::nullopt};
        frame->Execute(row.command);
        ++index;
        EXPECT_EQ(script.lastDialog, "open");
        EXPECT_EQ(script.lastFilter, row.filter);
        const bool assay = row.category == FileCategory::Assay;
        // An assay sets the input path and name; the four kinds of result set the output ones.
        EXPECT_EQ(assay ? settings.InputPath : settings.OutputPath, path);
        EXPECT_EQ(assay ? settings.InputName : settings.OutputName,
                  "run" + std::to_string(row.command) + ".x");
        ASSERT_EQ(root(row.category)->childCount(), 1);
        QTreeWidgetItem* item = root(row.category)->child(0);
        EXPECT_EQ(item->text(0).toStdString(), "run" + std::to_string(row.command) + ".x");
        EXPECT_EQ(CTreeFiles::IndexOf(item), index);
        EXPECT_EQ(CTreeFiles::ImageOf(item), kImageUnchecked);
        EXPECT_TRUE(root(row.category)->isExpanded());
        // The kind is 0 for an assay and 1 for a result of any category.
        EXPECT_EQ(workspace().FindFileByIndex(index)->kind, assay ? 0 : 1);

        frame->Execute(row.command);  // cancelled: nothing is listed
        EXPECT_EQ(root(row.category)->childCount(), 1);
    }
}

TEST_F(MainFrameTest, AskSaveAssayNameUsesTheNameAsTyped)
{
    FileDialogScript script;
    script.answers = {std::string("/data/corrected"), std::nullopt};
    // The result is 1 when a name was chosen and 0 when the dialog was cancelled. The name given
    // has no ending, and none is added to it even though the filter offers *.mtr.
    EXPECT_EQ(AskSaveAssayName(settings, frame.get()), 1);
    EXPECT_EQ(script.lastDialog, "save");
    EXPECT_EQ(script.lastFilter, "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||");
    EXPECT_EQ(settings.OutputName, "corrected");
    EXPECT_EQ(settings.OutputPath, "/data/corrected");
    EXPECT_EQ(AskSaveAssayName(settings, frame.get()), 0);
    // A cancelled dialog leaves the earlier name in place rather than emptying it.
    EXPECT_EQ(settings.OutputName, "corrected");
}

// The check is kept in two places, the item's image and the workspace, and both are read after the
// presses because they have to change together. The file is the first one listed, so its index is
// 1.
TEST_F(MainFrameTest, APressOnTheIconTogglesTheCheckAPressOnTheLabelOnlySelects)
{
    Open(kOpenAssayFile, "/data/plate.mtr");
    QTreeWidgetItem* file = root(FileCategory::Assay)->child(0);
    const QRect icon = tree()->IconRect(file);
    EXPECT_EQ(icon.size(), QSize(16, 16));
    EXPECT_TRUE(tree()->visualItemRect(file).contains(icon));
    // The label begins to the right of the icon, so no point belongs to both and a press has one
    // meaning.
    EXPECT_GT(tree()->LabelRect(file).left(), icon.right());

    ClickLabel(file);
    EXPECT_TRUE(file->isSelected());
    EXPECT_EQ(CTreeFiles::ImageOf(file), kImageUnchecked);
    EXPECT_FALSE(workspace().IsChecked(1));

    ClickIcon(file);
    EXPECT_EQ(CTreeFiles::ImageOf(file), kImageChecked);
    EXPECT_TRUE(workspace().IsChecked(1));
    ClickLabel(file);
    EXPECT_TRUE(workspace().IsChecked(1));
    ClickIcon(file);
    EXPECT_EQ(CTreeFiles::ImageOf(file), kImageUnchecked);
    EXPECT_FALSE(workspace().IsChecked(1));

    // A root's icon stays the category symbol; the press selects the root.
    ClickIcon(root(FileCategory::Assay));
    EXPECT_EQ(CTreeFiles::ImageOf(root(FileCategory::Assay)), kImageCategory);
    EXPECT_TRUE(root(FileCategory::Assay)->isSelected());
}

TEST_F(MainFrameTest, DropFromListRemovesOnlyTheSelectedFile)
{
    Open(kOpenAssayFile, "/data/a.mtr");
    Open(kOpenAssayFile, "/data/b.mtr");
    Open(kOpenEvaluatedBackground, "/data/a.bgr");
    QPushButton* drop = frame->leftView()->dropButton();

    // Both calls are needed to leave nothing chosen: clearing the selection keeps the current
    // item, which the button could still find.
    tree()->clearSelection();
    tree()->setCurrentItem(nullptr);
    QTest::mouseClick(drop, Qt::LeftButton);  // nothing selected
    ClickLabel(root(FileCategory::Assay));
    QTest::mouseClick(drop, Qt::LeftButton);  // a root
    // Neither press of the button removed anything, so all three files are still listed.
    EXPECT_EQ(workspace().Files().size(), 3u);
    EXPECT_EQ(tree()->topLevelItemCount(), 5);

    QTreeWidgetItem* b = root(FileCategory::Assay)->child(1);
    // The press on the icon also selects the file, in place of the root selected before, and the
    // button goes by that selection.
    ClickIcon(b);  // checked files go as well
    QTest::mouseClick(drop, Qt::LeftButton);
    EXPECT_EQ(Children(FileCategory::Assay), std::vector<std::string>{"a.mtr"});
    EXPECT_EQ(Children(FileCategory::EvaluatedBackground), std::vector<std::string>{"a.bgr"});
    // The indices were given in the order of opening: a.mtr 1, b.mtr 2, a.bgr 3. Dropping b.mtr
    // leaves 2 empty and does not renumber the others.
    EXPECT_EQ(workspace().FindFileByIndex(2), nullptr);

    // The next file does not reuse the dropped index.
    Open(kOpenAssayFile, "/data/c.mtr");
    // The new file stands second under its root, but its index is 4, as 3 is still in use and 2 is
    // not given out again. An index kept from before can thus not come to mean another file.
    EXPECT_EQ(CTreeFiles::IndexOf(root(FileCategory::Assay)->child(1)), 4);
}

// Two small assays of different shapes in a directory of their own, which
// is also the working directory.
class LaunchTest : public MainFrameTest {
protected:
    LaunchTest()
    {
        // The shapes, 2 by 3 and 4 by 5, differ so that the first line of a result shows which
        // assay it was computed from.
        SyntheticAssayParameters small;
        small.plates = 3;
        small.rows = 2;
        small.columns = 3;
        SyntheticAssayParameters larger = small;
        larger.rows = 4;
        larger.columns = 5;
        larger.seed = 7;
        // The name has two dots on purpose. Results are named after the part before the first dot,
        // so this one gives first_1-LOG.bgr and not first.run_1-LOG.bgr.
        first = dir.Write("first.run.mtr", SyntheticAssayText(MakeSyntheticAssay(small)));
        second = dir.Write("second.mtr", SyntheticAssayText(MakeSyntheticAssay(larger)));
    }
    std::string first, second;
};

TEST_F(LaunchTest, NoAssayListedShowsTheMessageAndNoneCheckedShowsNothing)
{
    MessageRecorder recorder;
    // The content is a proper assay, but it is listed as a background. The category it is listed
    // under decides, not what the file holds.
    Open(kOpenEvaluatedBackground, first);  // another category does not count
    frame->Execute(kBackgroundComputation);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Assay File in List"});
    EXPECT_EQ(recorder.entries[0].icon, platform::MessageIcon::Warning);

    recorder.entries.clear();
    Open(kOpenAssayFile, first);
    // Now an assay is listed but not checked, which ends quietly: no message, no new result and no
    // number used.
    frame->Execute(kBackgroundComputation);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(settings.BgrCounter, 0);
    // The one entry is the file opened at the start of the test, not a computed result.
    EXPECT_EQ(Children(FileCategory::EvaluatedBackground), std::vector<std::string>{"first.run.mtr"});
}

TEST_F(LaunchTest, EachCheckedAssayGivesOneResultInTreeOrder)
{
    MessageRecorder recorder;
    Open(kOpenAssayFile, first);
    Open(kOpenAssayFile, second);
    // Checked in the other order than they are listed.
    ClickIcon(root(FileCategory::Assay)->child(1));
    ClickIcon(root(FileCategory::Assay)->child(0));
    frame->Execute(kBackgroundComputation);

    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(settings.BgrCounter, 2);
    // An ASSERT, since the loop below takes children 0 and 1. Each name is made of the assay's
    // stem, the running result number and the ending -LOG.bgr.
    ASSERT_EQ(Children(FileCategory::EvaluatedBackground),
              (std::vector<std::string>{"first_1-LOG.bgr", "second_2-LOG.bgr"}));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CTreeFiles::ImageOf(root(FileCategory::EvaluatedBackground)->child(i)), kImageUnchecked);
    // Each result holds the background of its own assay.
    EXPECT_EQ(ReadFile(dir.File("first_1-LOG.bgr")).substr(0, 5), " 2  3");
    EXPECT_EQ(ReadFile(dir.File("second_2-LOG.bgr")).substr(0, 5), " 4  5");
    // The two assays hold indices 1 and 2, so the first result listed gets 3.
    const WorkspaceFile* result = workspace().FindFileByIndex(3);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->path, dir.File("first_1-LOG.bgr"));
    EXPECT_EQ(result->kind, 1);
    // No progress window is left in the work area.
    EXPECT_EQ(frame->workArea()->findChild<QWidget*>(QStringLiteral("850")), nullptr);
}

TEST_F(LaunchTest, ClearingTheTreeRestartsTheIndicesButNotTheResultNumbers)
{
    Open(kOpenAssayFile, first);
    ClickIcon(root(FileCategory::Assay)->child(0));
    frame->Execute(kBackgroundComputation);
    ASSERT_EQ(settings.BgrCounter, 1);

    frame->Execute(kClearAllFiles);
    EXPECT_EQ(tree()->topLevelItemCount(), 5);
    for (FileCategory category : kFileCategories)
        EXPECT_EQ(root(category)->childCount(), 0);
    // Clearing sets the count back to 1, unlike dropping a single file, which leaves it running.
    // No listed file is left that could clash with a reused index.
    EXPECT_EQ(workspace().NextFileIndex(), 1);

    Open(kOpenAssayFile, first);
    EXPECT_EQ(CTreeFiles::IndexOf(root(FileCategory::Assay)->child(0)), 1);
    ClickIcon(root(FileCategory::Assay)->child(0));
    frame->Execute(kBackgroundComputation);
    // The result counter lives in the settings and survives the clearing. The second run therefore
    // writes first_2-LOG.bgr and leaves the first_1-LOG.bgr already on disk alone.
    EXPECT_EQ(Children(FileCategory::EvaluatedBackground), std::vector<std::string>{"first_2-LOG.bgr"});
}

TEST_F(LaunchTest, AFailedRunListsNothingAndTheWalkGoesOn)
{
    MessageRecorder recorder;
    // Only the path is made here; no file is written. The tree lists it all the same, and the
    // failure comes when the computation tries to open it.
    Open(kOpenAssayFile, dir.File("missing.mtr"));
    Open(kOpenAssayFile, second);
    ClickIcon(root(FileCategory::Assay)->child(0));
    ClickIcon(root(FileCategory::Assay)->child(1));
    frame->Execute(kBackgroundComputation);
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No Input File Open"});
    // The failed run used no result number, so the second assay's result is numbered 1.
    EXPECT_EQ(Children(FileCategory::EvaluatedBackground), std::vector<std::string>{"second_1-LOG.bgr"});
}

TEST_F(MainFrameTest, TheDisplaysTakeTheCheckedResultsCategoryAfterCategory)
{
    // The files are opened out of category order on purpose. Their indices are a.sgm 1, a.mtr 2,
    // a.bgr 3, b.bgr 4 and a.hit 5.
    Open(kOpenSigmaDistribution, "/data/a.sgm");
    Open(kOpenAssayFile, "/data/a.mtr");
    Open(kOpenEvaluatedBackground, "/data/a.bgr");
    Open(kOpenEvaluatedBackground, "/data/b.bgr");
    Open(kOpenHitDistribution, "/data/a.hit");
    for (int index : {1, 2, 4, 5})
        workspace().ToggleCheck(index);
    std::vector<std::string> names;
    for (const WorkspaceFile& file : CheckedResultFiles(workspace()))
        names.push_back(file.name);
    // Of the checked files 1, 2, 4 and 5, the assay a.mtr is left out because it is no result, and
    // a.bgr was never checked. The rest come by category and not by index, which puts a.sgm,
    // opened first, at the end.
    EXPECT_EQ(names, (std::vector<std::string>{"b.bgr", "a.hit", "a.sgm"}));
}

TEST_F(MainFrameTest, ADoubleClickOnAResultLabelHandsItToTheMatrixDisplay)
{
    const std::string hitFile = dir.Write("a_1-LOG.hit", " 2  3\n0\t1\t2\t\n3\t4\t5\t");
    // Reads the captions of the matrix windows anew at each call, so the same check serves before
    // and after a double click.
    const auto shown = [this]() {
        std::vector<std::string> captions;
        for (display::CNewWindow* window : display::OpenWindows<display::CNewWindow>(frame->workArea()))
            captions.push_back(window->windowTitle().toStdString());
        return captions;
    };
    Open(kOpenAssayFile, dir.Write("a.mtr", "1 1 1 1.0"));
    Open(kOpenHitDistribution, hitFile);
    // Opening the hit file has already set both values. They are blanked so that a path found
    // later can only come from the double click.
    settings.OutputPath = settings.OutputName = " ";
    MessageRecorder recorder;

    // Through the window, so the events come as the window system sends
    // them: press, release, double click, release.
    const auto doubleClick = [&](QPoint at) {
        // The item rectangles are relative to the tree's viewport, while the window handle expects
        // a position in the main window, hence the mapping.
        QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           tree()->viewport()->mapTo(frame.get(), at));
    };
    const auto doubleClickLabel = [&](QTreeWidgetItem* item) {
        doubleClick(tree()->LabelRect(item).center());
    };
    QTreeWidgetItem* assay = root(FileCategory::Assay)->child(0);
    QTreeWidgetItem* hits = root(FileCategory::HitDistribution)->child(0);
    // Neither an assay nor an empty root is a result, so these two open no window and leave the
    // output path blank.
    doubleClickLabel(assay);
    doubleClickLabel(root(FileCategory::SigmaDistribution));
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(settings.OutputPath, " ");

    doubleClickLabel(hits);
    EXPECT_EQ(shown(), std::vector<std::string>{"a_1-LOG.hit"});
    EXPECT_EQ(settings.OutputPath, hitFile);
    EXPECT_EQ(CTreeFiles::ImageOf(hits), kImageUnchecked);

    // On the icon a double click checks the file once and shows nothing.
    doubleClick(tree()->IconRect(hits).center());
    // Still the one window opened from the label.
    EXPECT_EQ(shown().size(), 1u);
    // A double click brings two presses. Were each to toggle the check, the file would end up
    // unchecked again.
    EXPECT_EQ(CTreeFiles::ImageOf(hits), kImageChecked);
    EXPECT_TRUE(recorder.entries.empty());
}

}  // namespace
}  // namespace orvelle::app
