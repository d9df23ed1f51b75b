// Habits of desktop programs: files dropped from a file manager on the file
// tree, and the recent assays in the File menu, kept from one run to the next.
#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/FileCommands.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using testing::TempDir;

// What the file tree shows: per category root, "root: name (path)" for each file.
std::vector<std::string> Listing(CMainFrame& frame)
{
    // Takes the names from the tree and the paths from the workspace, joined by the index stored
    // in each item. Two frames can then be compared by their listings, and an item the workspace
    // does not know shows up with "?" as its path.
    std::vector<std::string> lines;
    CTreeFiles* tree = frame.leftView()->tree();
    const Workspace& workspace = frame.leftView()->workspace();
    for (FileCategory category : kFileCategories) {
        QTreeWidgetItem* root = tree->RootItem(category);
        for (int i = 0; i < root->childCount(); ++i) {
            const WorkspaceFile* file = workspace.FindFileByIndex(CTreeFiles::IndexOf(root->child(i)));
            lines.push_back(root->text(0).toStdString() + ": " + root->child(i)->text(0).toStdString() + " ("
                            + (file != nullptr ? file->path : std::string("?")) + ")");
        }
    }
    return lines;
}

// Drops the files on the tree as a file manager does: a copy of local URLs.
void DropOnTree(CMainFrame& frame, const std::vector<std::string>& paths)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    // In a Qt scroll area the viewport receives the drag and drop events, not the tree widget
    // around it.
    QWidget* viewport = frame.leftView()->tree()->viewport();
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // An ASSERT leaves only this helper, not the calling test, and requires the helper to return
    // void. A refused drag gets no drop, as on a real desktop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent handles the event before it returns, so data, which the event only points to, may
    // live on the stack.
    QApplication::sendEvent(viewport, &drop);
}

// The recent entries of the File menu, as shown, the separator as "-".
std::vector<std::string> RecentEntries(CMainFrame& frame)
{
    // Fills the entries anew first, so that the actions read below reflect the files opened up to
    // now.
    frame.FillRecentFiles();
    std::vector<std::string> texts;
    for (QAction* a : frame.recentFileActions())
        texts.push_back(a->isSeparator() ? std::string("-") : a->text().toStdString());
    return texts;
}

class DesktopHabitsTest : public ::testing::Test {
protected:
    DesktopHabitsTest() { frame = std::make_unique<CMainFrame>(settings); }

    // Opens the file through its File menu command, as a user would.
    void OpenThroughMenu(CMainFrame& target, FileCategory category, const std::string& path)
    {
        // The script answers the open dialog with the path, and the category's own command is
        // executed, so the whole way of the menu is used.
        platform::FileDialogScript script;
        script.answers = {path};
        target.Execute(InfoOf(category).openCommandId);
    }

    TempDir dir;
    // Records for the whole test, so messages from the fixture's frame and from further frames
    // made in a test end up in the same list.
    platform::MessageRecorder messages;
    ApplicationSettings settings;
    std::unique_ptr<CMainFrame> frame;
};

// Lists the same files in two frames, one by menu and one by a single drop, and expects equal
// listings. The files all have the same content, so the category of a dropped one can come only
// from its extension, in capitals too.
TEST_F(DesktopHabitsTest, DroppedFilesAreListedAsTheFileMenuListsThem)
{
    const struct {
        const char* name;
        FileCategory category;
    } files[] = {
        {"run1_1-LOG.bgr", FileCategory::EvaluatedBackground},
        {"run1.mtr", FileCategory::Assay},
        {"run1_1-LOG_4.apr", FileCategory::ApproximatedBackground},
        {"run1_1-LOG.hit", FileCategory::HitDistribution},
        {"run1_1-LOG.sgm", FileCategory::SigmaDistribution},
        {"run2.MTR", FileCategory::Assay},
    };
    std::vector<std::string> paths;
    // The second frame has settings of its own; with shared ones, the comparison of the input
    // paths below would compare a value with itself.
    ApplicationSettings menuSettings;
    CMainFrame byMenu(menuSettings);
    for (const auto& file : files) {
        paths.push_back(dir.Write(file.name, "1 1 1 5\n"));
        OpenThroughMenu(byMenu, file.category, paths.back());
    }

    DropOnTree(*frame, paths);
    EXPECT_EQ(Listing(*frame), Listing(byMenu));
    // Guards against two listings that are equal because both lack files.
    EXPECT_EQ(Listing(*frame).size(), std::size(files));
    EXPECT_TRUE(messages.entries.empty());
    // The last assay dropped is the input of the next computation, as after the menu.
    EXPECT_EQ(settings.InputPath, menuSettings.InputPath);
    EXPECT_EQ(settings.InputName, "run2.MTR");
}

TEST_F(DesktopHabitsTest, WhatTheTreeCannotListIsRefusedAndTheRestIsListed)
{
    const std::string notes = dir.Write("notes.txt", "x\n");
    const std::string assay = dir.Write("run1.mtr", "1 1 1 5\n");
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("plates.mtr")));
    // The one good file stands between bad ones, so a refusal must not end the drop. The directory
    // carries an assay's extension and still has to be refused, and the messages follow the order
    // of the drop.
    DropOnTree(*frame, {notes, dir.File("plates.mtr"), assay, dir.File("gone.mtr")});

    EXPECT_EQ(Listing(*frame), std::vector<std::string>{"Assay: run1.mtr (" + assay + ")"});
    EXPECT_EQ(messages.Texts(),
              (std::vector<std::string>{
                  "Cannot open notes.txt: its extension is none of the file tree's: Assay (*.mtr), Evaluated "
                  "Background (*.bgr), Approximated Background (*.apr), Hit distribution (*.hit), Sigma "
                  "distribution (*.sgm).",
                  "Cannot open " + dir.File("plates.mtr") + ": it is not a file.",
                  "Cannot open " + dir.File("gone.mtr") + ": it is not a file.",
              }));
}

TEST_F(DesktopHabitsTest, ADragWithoutLocalFilesIsNotTaken)
{
    QMimeData data;
    // The text looks like an assay's name, but the drag carries no URLs, so it must be refused at
    // the enter event.
    data.setText(QStringLiteral("run1.mtr"));
    QWidget* viewport = frame->leftView()->tree()->viewport();
    QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(DesktopHabitsTest, TheRecentAssaysAreTheLastFourOpenedMostRecentFirst)
{
    EXPECT_TRUE(RecentEntries(*frame).empty());  // no entries and no second separator
    std::vector<std::string> assays;
    for (const char* name : {"a.mtr", "b.mtr", "c.mtr", "d.mtr", "e.mtr"})
        assays.push_back(dir.Write(name, "1 1 1 5\n"));
    const std::string background = dir.Write("a_1-LOG.bgr", "1 1\n5\n");

    // From here the list grows, newest first: a, then b a, then c b a after the drop, whose
    // background is left out, then d c b a. Opening a again gives a d c b, and e makes a fifth
    // entry that pushes out b: e a d c.
    OpenThroughMenu(*frame, FileCategory::Assay, assays[0]);
    OpenThroughMenu(*frame, FileCategory::Assay, assays[1]);
    DropOnTree(*frame, {assays[2], background});
    OpenThroughMenu(*frame, FileCategory::Assay, assays[3]);
    OpenThroughMenu(*frame, FileCategory::Assay, assays[0]);  // moves to the top, listed once
    OpenThroughMenu(*frame, FileCategory::Assay, assays[4]);  // b.mtr falls off
    EXPECT_EQ(RecentEntries(*frame), (std::vector<std::string>{"&1 " + assays[4], "&2 " + assays[0],
                                                               "&3 " + assays[3], "&4 " + assays[2], "-"}));

    // In the File menu just before "E&xit", after the separator of the items above.
    const QList<QAction*> items = frame->fileMenu()->actions();
    // Counted from the end there are Exit, a separator, four entries and another separator, seven
    // items in all. Fewer would make the indices below run out of range.
    ASSERT_GE(items.size(), 7);
    EXPECT_EQ(items.back(), frame->action(kExit));
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items[items.size() - 6]->text().toStdString(), "&1 " + assays[4]);
    EXPECT_TRUE(items[items.size() - 7]->isSeparator());

    // A new main frame, as after a restart, shows the same list; choosing an
    // entry lists the assay and moves it to the top.
    frame.reset();
    ApplicationSettings later;
    CMainFrame restarted(later);
    const std::vector<std::string> shown = RecentEntries(restarted);
    EXPECT_EQ(shown, (std::vector<std::string>{"&1 " + assays[4], "&2 " + assays[0], "&3 " + assays[3],
                                               "&4 " + assays[2], "-"}));
    // Position 2 is the entry shown as "&3", which is d.mtr.
    restarted.recentFileActions()[2]->trigger();
    // The new frame lists only the chosen assay: the recent entries outlast a frame, the files in
    // its tree do not.
    EXPECT_EQ(Listing(restarted), std::vector<std::string>{"Assay: d.mtr (" + assays[3] + ")"});
    EXPECT_EQ(later.InputPath, assays[3]);
    // Choosing d moves it from third place to the top, and the others keep their order: e a d c
    // becomes d e a c.
    EXPECT_EQ(RecentAssays(), (std::vector<std::string>{assays[3], assays[4], assays[0], assays[2]}));
    EXPECT_TRUE(messages.entries.empty());
}

TEST_F(DesktopHabitsTest, AVanishedRecentAssayIsTakenOffTheListWithAMessage)
{
    const std::string kept = dir.Write("kept.mtr", "1 1 1 5\n");
    const std::string gone = dir.Write("gone.mtr", "1 1 1 5\n");
    OpenThroughMenu(*frame, FileCategory::Assay, kept);
    OpenThroughMenu(*frame, FileCategory::Assay, gone);
    // The tree is emptied so that the check for an empty listing below shows that the vanished
    // file was not listed again.
    frame->leftView()->workspace().ClearAllFiles();
    std::filesystem::remove(gone);

    // Two entries and the separator. The vanished file was opened last and so stands at position
    // 0.
    ASSERT_EQ(RecentEntries(*frame).size(), 3u);
    frame->recentFileActions()[0]->trigger();
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"The file " + gone
                                       + " no longer exists; it is taken off the recent files."});
    EXPECT_TRUE(Listing(*frame).empty());
    EXPECT_EQ(RecentEntries(*frame), (std::vector<std::string>{"&1 " + kept, "-"}));
}

TEST_F(DesktopHabitsTest, AnAmpersandInAPathIsShownNotTakenAsAKey)
{
    const std::string assay = dir.Write("salt&pepper.mtr", "1 1 1 5\n");
    OpenThroughMenu(*frame, FileCategory::Assay, assay);
    const std::vector<std::string> entries = RecentEntries(*frame);
    ASSERT_EQ(entries.size(), 2u);
    // Qt takes a single ampersand in an action's text as the mark of a key and shows a doubled one
    // as a plain ampersand. The one in the path is therefore doubled, while the one before the 1
    // stays single and keeps its key.
    EXPECT_EQ(entries[0], "&1 " + dir.File("salt&&pepper.mtr"));
}

}  // namespace
}  // namespace orvelle::app
