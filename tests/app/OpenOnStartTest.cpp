// orvelle --open FILE...: the files named at start are listed in the file
// tree as File > Open lists them; a FILE named without --open is not.
#include <QTreeWidgetItem>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "platform/Messages.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using testing::TempDir;

// Per category root, "root: name" for each file listed, in tree order.
std::vector<std::string> Listing(CMainFrame& frame)
{
    std::vector<std::string> lines;
    CTreeFiles* tree = frame.leftView()->tree();
    for (FileCategory category : kFileCategories) {
        QTreeWidgetItem* root = tree->RootItem(category);
        for (int i = 0; i < root->childCount(); ++i)
            lines.push_back(root->text(0).toStdString() + ": " + root->child(i)->text(0).toStdString());
    }
    return lines;
}

TEST(OpenOnStart, TheArgumentsSayWhichFilesToList)
{
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> open;
        std::string screenshot;
    } cases[] = {
        // A bare FILE stands for an empty document, as it always has.
        {{"orvelle", "a.mtr"}, {}, ""},
        {{"orvelle", "--open", "a.mtr", "b_1-LOG.bgr"}, {"a.mtr", "b_1-LOG.bgr"}, ""},
        // --open names every FILE, wherever it stands; unknown switches are
        // passed over, "--" ends the options.
        {{"orvelle", "a.mtr", "--open", "-style", "fusion", "--", "-odd.mtr"},
         {"a.mtr", "fusion", "-odd.mtr"},
         ""},
        {{"orvelle", "--open", "--screenshot=s.png", "a.mtr"}, {"a.mtr"}, "s.png"},
        {{"orvelle", "--screenshot", "s.png", "--open"}, {}, "s.png"},
    };
    for (const auto& c : cases) {
        StartArguments start;
        std::string error;
        ASSERT_TRUE(ReadStartArguments(c.arguments, start, error)) << error;
        EXPECT_EQ(start.open, c.open) << c.arguments.size();
        EXPECT_EQ(start.screenshot, c.screenshot);
    }
    StartArguments start;
    std::string error;
    EXPECT_FALSE(ReadStartArguments({"orvelle", "--screenshot"}, start, error));
    EXPECT_EQ(error, "option '--screenshot' requires an argument");
}

TEST(OpenOnStart, TheFilesAreListedUnderTheirCategoriesAndTheRestRefused)
{
    TempDir dir;
    platform::MessageRecorder messages;
    ApplicationSettings settings;
    CMainFrame frame(settings);
    const std::string assay = dir.Write("run1.mtr", "1 1 1 5\n");
    const std::vector<std::string> paths = {dir.Write("run1_1-LOG.bgr", "1 1 1 5\n"),
                                            assay,
                                            dir.Write("run1_1-LOG_2.apr", "1 1 1 5\n"),
                                            dir.Write("run1_1-LOG.hit", "1 1 1 5\n"),
                                            dir.Write("run1_1-LOG.sgm", "1 1 1 5\n"),
                                            dir.Write("notes.txt", "x\n"),
                                            dir.File("gone.mtr")};
    OpenStartFiles(frame, paths);
    EXPECT_EQ(Listing(frame), (std::vector<std::string>{
                                  "Assay: run1.mtr",
                                  "Evaluated Background: run1_1-LOG.bgr",
                                  "Approximated Background: run1_1-LOG_2.apr",
                                  "Hit distribution: run1_1-LOG.hit",
                                  "Sigma distribution: run1_1-LOG.sgm",
                              }));
    EXPECT_EQ(messages.entries.size(), 2u);
    // The assay becomes the input of the next computation, as after File > Open.
    EXPECT_EQ(settings.InputPath, assay);
    EXPECT_EQ(settings.InputName, "run1.mtr");
}

TEST(OpenOnStart, ARelativeNameIsListedWithItsFullPath)
{
    TempDir dir;
    platform::MessageRecorder messages;
    ApplicationSettings settings;
    CMainFrame frame(settings);
    dir.Write("screen.mtr", "1 1 1 5\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    OpenStartFiles(frame, {"screen.mtr"});
    std::filesystem::current_path(before);
    EXPECT_EQ(settings.InputPath, dir.File("screen.mtr"));
    EXPECT_TRUE(messages.entries.empty());
}

}  // namespace
}  // namespace orvelle::app
