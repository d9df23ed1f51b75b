// The workspace file list: categories, indices, checks, drop and clear, and
// the walk over the checked files of a category.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/Workspace.h"

namespace orvelle {
namespace {

// Rows are compared by position, so this fixes the order of kFileCategories as well as the
// contents of each entry. A category added or moved there needs the same change in this table.
TEST(WorkspaceCategories, RootsInTreeOrderWithKindsCommandsAndFilters)
{
    struct Row {
        FileCategory category;
        const char* root;
        int kind;
        int command;
        const char* filter;
    };
    // A filter is a run of pairs, the caption shown and then the pattern matched, parted by | and
    // closed by ||. In the first row "Input Files (*.mtr)" is the caption and "*.mtr" the pattern.
    // The assay root has node kind 0, the four result roots kind 1.
    const Row rows[] = {
        {FileCategory::Assay, "Assay", 0, 57601, "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||"},
        {FileCategory::EvaluatedBackground, "Evaluated Background", 1, 32774,
         "Evaluated Background Files (*.bgr)|*.bgr|All Files (*.*)|*.*||"},
        {FileCategory::ApproximatedBackground, "Approximated Background", 1, 32789,
         "Approximated Background Files (*.apr)|*.apr|All Files (*.*)|*.*||"},
        {FileCategory::HitDistribution, "Hit distribution", 1, 32805,
         "Hit Distribution Files (*.hit)|*.hit|All Files (*.*)|*.*||"},
        {FileCategory::SigmaDistribution, "Sigma distribution", 1, 32806,
         "Sigma Distribution Files (*.sgm)|*.sgm|All Files (*.*)|*.*||"},
    };
    // This has to be an ASSERT: the loop indexes kFileCategories once per row, and with a shorter
    // array it would read past the end.
    ASSERT_EQ(kFileCategories.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].root);
        EXPECT_EQ(kFileCategories[i], rows[i].category);
        const CategoryInfo& info = InfoOf(rows[i].category);
        // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(info.rootText, rows[i].root);
        EXPECT_EQ(info.nodeKind, rows[i].kind);
        EXPECT_EQ(info.openCommandId, rows[i].command);
        EXPECT_STREQ(info.openFilter, rows[i].filter);
    }
}

// What decides is the text after the last dot of the last path component, without regard to case,
// and there must be a name before that dot. "run1.mtr.csv" therefore has no category although it
// contains ".mtr", while "RUN1.MTR" is an assay.
TEST(Workspace, AFileNameFindsTheCategoryWhoseOpenDialogListsIt)
{
    const struct {
        const char* name;
        std::optional<FileCategory> category;
    } rows[] = {
        {"/data/run1.mtr", FileCategory::Assay},
        {"RUN1.MTR", FileCategory::Assay},
        {"run1_1-LOG.bgr", FileCategory::EvaluatedBackground},
        {"run1_1-LOG_4.apr", FileCategory::ApproximatedBackground},
        {"run1_1-LOG.Hit", FileCategory::HitDistribution},
        {"run1_1-LOG.sgm", FileCategory::SigmaDistribution},
        {"run1.mtr.csv", std::nullopt},
        {"run1.txt", std::nullopt},
        {"mtr", std::nullopt},
        {".mtr", std::nullopt},            // a hidden file with no name before the extension
        {"/data.mtr/run1", std::nullopt},  // the extension of a directory on the way
        {"run1mtr", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CategoryOfFileName(row.name), row.category) << row.name;
}

// The overload that takes the settings picks the strings by category: the Input pair for an assay,
// the Output pair for an evaluated background. For the hit distribution only index and kind are
// checked.
TEST(Workspace, AddFileTakesNameAndPathFromTheStringsOfItsCategory)
{
    ApplicationSettings settings;
    settings.InputName = "plate.mtr";
    settings.InputPath = "/data/plate.mtr";
    settings.OutputName = "plate_1-LOG.bgr";
    settings.OutputPath = "/data/plate_1-LOG.bgr";
    Workspace workspace;
    // Asking for the next index does not use it up: the first file added below still gets 1.
    EXPECT_EQ(workspace.NextFileIndex(), 1);

    // The results are kept as copies, so the checks below do not depend on what later additions do
    // to the list.
    const WorkspaceFile assay = workspace.AddFile(FileCategory::Assay, settings);
    const WorkspaceFile background = workspace.AddFile(FileCategory::EvaluatedBackground, settings);
    const WorkspaceFile hits = workspace.AddFile(FileCategory::HitDistribution, settings);

    EXPECT_EQ(assay.name, "plate.mtr");
    EXPECT_EQ(assay.path, "/data/plate.mtr");
    EXPECT_EQ(assay.index, 1);
    EXPECT_EQ(assay.kind, 0);
    EXPECT_EQ(background.name, "plate_1-LOG.bgr");
    EXPECT_EQ(background.path, "/data/plate_1-LOG.bgr");
    EXPECT_EQ(background.index, 2);
    EXPECT_EQ(background.kind, 1);
    EXPECT_EQ(hits.index, 3);
    EXPECT_EQ(hits.kind, 1);
    EXPECT_EQ(workspace.NextFileIndex(), 4);
    // Indices run through the whole workspace, not through one category: the first hit
    // distribution has index 3 because two files of other categories came before it.
    EXPECT_EQ(workspace.CategoryOf(3), FileCategory::HitDistribution);
    EXPECT_FALSE(workspace.IsChecked(1));  // a new file is unchecked
}

// Files are told apart by index and not by path. The same path listed twice gives items 1 and 2,
// each with its own check.
TEST(Workspace, ToggleCheckChangesFilesOnlyAndTheSameFileCanBeListedTwice)
{
    Workspace workspace;
    workspace.AddFile(FileCategory::Assay, "/a.mtr", "a.mtr");
    workspace.AddFile(FileCategory::Assay, "/a.mtr", "a.mtr");
    // The extra parentheses are needed: without them the preprocessor would take the comma inside
    // the braces as the start of another macro argument.
    EXPECT_EQ(workspace.Items(FileCategory::Assay), (std::vector<int>{1, 2}));

    // The return value says whether there was a file to toggle, not what its new state is. The
    // second toggle of file 2 also returns true, though it leaves the file unchecked.
    EXPECT_TRUE(workspace.ToggleCheck(2));
    EXPECT_TRUE(workspace.IsChecked(2));
    EXPECT_FALSE(workspace.IsChecked(1));
    EXPECT_TRUE(workspace.ToggleCheck(2));
    EXPECT_FALSE(workspace.IsChecked(2));

    // A root carries 0; an index nobody has is no item either.
    EXPECT_FALSE(workspace.ToggleCheck(0));
    EXPECT_FALSE(workspace.ToggleCheck(7));
}

// Indices serve as lasting handles, so one that was dropped must not come to mean another file.
// Here 3 and 1 are dropped from three files, and the next file still gets 4.
TEST(Workspace, DropRemovesOnlyThatFileAndNeverReusesItsIndex)
{
    Workspace workspace;
    workspace.AddFile(FileCategory::Assay, "/a.mtr", "a.mtr");                // 1
    workspace.AddFile(FileCategory::EvaluatedBackground, "/a.bgr", "a.bgr");  // 2
    workspace.AddFile(FileCategory::Assay, "/b.mtr", "b.mtr");                // 3
    // File 3 is checked and file 1 is not, so the two successful drops below cover both states.
    workspace.ToggleCheck(3);

    EXPECT_FALSE(workspace.DropFile(0));  // a root stays
    EXPECT_FALSE(workspace.DropFile(9));
    // A refused drop returns false and leaves the list as it was.
    EXPECT_EQ(workspace.Files().size(), 3u);

    EXPECT_TRUE(workspace.DropFile(3));  // checked or not
    EXPECT_EQ(workspace.Items(FileCategory::Assay), (std::vector<int>{1}));
    // The lookup answers null for an index that is gone, so a caller holding an old index has to
    // test the pointer.
    EXPECT_EQ(workspace.FindFileByIndex(3), nullptr);
    EXPECT_TRUE(workspace.DropFile(1));
    EXPECT_FALSE(workspace.HasFiles(FileCategory::Assay));
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(workspace.Files().size(), 1u);
    EXPECT_EQ(workspace.Files()[0].name, "a.bgr");

    // Dropping does not give an index back; clearing starts again at 1.
    EXPECT_EQ(workspace.AddFile(FileCategory::Assay, "/c.mtr", "c.mtr").index, 4);
    workspace.ClearAllFiles();
    EXPECT_TRUE(workspace.Files().empty());
    for (FileCategory category : kFileCategories)
        EXPECT_FALSE(workspace.HasFiles(category));
    // Clearing resets the counter along with the list, so indices held from before it may later
    // name other files.
    EXPECT_EQ(workspace.NextFileIndex(), 1);
    EXPECT_EQ(workspace.AddFile(FileCategory::Assay, "/c.mtr", "c.mtr").index, 1);
}

// The walk goes by position in the list, not by the time of checking. The assays have indices 1, 3
// and 4; with 4 checked before 1 and 3 left out, the walk still gives /a.mtr and then /c.mtr.
TEST(Workspace, CheckedFilesFollowTheTreeOrderOfTheirCategory)
{
    Workspace workspace;
    workspace.AddFile(FileCategory::Assay, "/a.mtr", "a.mtr");                // 1
    workspace.AddFile(FileCategory::EvaluatedBackground, "/x.bgr", "x.bgr");  // 2
    workspace.AddFile(FileCategory::Assay, "/b.mtr", "b.mtr");                // 3
    workspace.AddFile(FileCategory::Assay, "/c.mtr", "c.mtr");                // 4
    // Checked in another order than they are listed; the middle one not.
    workspace.ToggleCheck(4);
    // This file belongs to another category and is checked between the two assays, so it must show
    // up neither in their walk nor in their count.
    workspace.ToggleCheck(2);
    workspace.ToggleCheck(1);

    std::vector<std::string> seen;
    workspace.CheckedFiles(FileCategory::Assay,
                           [&](const WorkspaceFile& file) { seen.push_back(file.path); });
    EXPECT_EQ(seen, (std::vector<std::string>{"/a.mtr", "/c.mtr"}));
    // Three files are checked in total; the counts split them by category into 2, 1 and 0.
    EXPECT_EQ(workspace.CheckedCount(FileCategory::Assay), 2);
    EXPECT_EQ(workspace.CheckedCount(FileCategory::EvaluatedBackground), 1);
    EXPECT_EQ(workspace.CheckedCount(FileCategory::SigmaDistribution), 0);
}

TEST(Workspace, FilesListedDuringTheWalkArePassedOver)
{
    // A command that lists its result under the category it walks (a
    // corrected assay under Assay) must not run again on that result.
    for (bool lastChecked : {true, false}) {
        // The two runs differ in where the new file lands. With file 2 checked it comes directly
        // behind the file being visited; with file 1 checked, an unchecked file lies between them.
        SCOPED_TRACE(lastChecked ? "the last file is checked" : "a file in the middle is checked");
        Workspace workspace;
        workspace.AddFile(FileCategory::Assay, "/a.mtr", "a.mtr");
        workspace.AddFile(FileCategory::Assay, "/b.mtr", "b.mtr");
        workspace.ToggleCheck(lastChecked ? 2 : 1);
        int visits = 0;
        // The callback adds to the very list that is being walked, so CheckedFiles has to stay
        // valid while the list grows under it.
        workspace.CheckedFiles(FileCategory::Assay, [&](const WorkspaceFile& file) {
            ++visits;
            // The two new strings are built from file before AddFile is entered, and file is not
            // used afterwards. Code added below this call should not count on the reference still
            // being good.
            workspace.AddFile(FileCategory::Assay, file.path + ".corrected", file.name + ".corrected");
        });
        EXPECT_EQ(visits, 1);
        // Two files at the start and one from the single visit make three, so the result was
        // listed even though it was not walked.
        EXPECT_EQ(workspace.Items(FileCategory::Assay).size(), 3u);
    }
}

// Turns each notification into one line of text, so that a test can compare a whole sequence at
// once. A missing, surplus or misplaced event then fails the comparison, and a call that should
// stay silent is covered by the absence of a line.
class RecordingObserver final : public WorkspaceObserver {
public:
    // The category appears by its root text, as in "add Sigma distribution s.sgm 1"; the number at
    // the end is the index of the file.
    void FileAdded(FileCategory category, const WorkspaceFile& file) override
    {
        events.push_back("add " + std::string(InfoOf(category).rootText) + " " + file.name + " "
                         + std::to_string(file.index));
    }
    void FileDropped(int index) override { events.push_back("drop " + std::to_string(index)); }
    // The flag is the state after the change, so "on" means that the file is now checked.
    void CheckChanged(int index, bool checked) override
    {
        events.push_back("check " + std::to_string(index) + (checked ? " on" : " off"));
    }
    void Cleared() override { events.push_back("clear"); }
    std::vector<std::string> events;
};

// A screen is checked apart from its assays: the commands on assays walk the
// assays under it, in tree order among the others, and never the screen.
TEST(Workspace, AScreenIsCheckedApartFromTheAssaysUnderIt)
{
    Workspace workspace;
    const int before = workspace.AddFile(FileCategory::Assay, "/d/a.mtr", "a.mtr").index;
    // The value returned is the index of the screen itself. Its assays get indices of their own,
    // which are read back through AssaysOfScreen.
    const int screen = workspace.AddScreen("/d/s.screen", "s.screen",
                                           {{"/d/s_R1.mtr", "s_R1.mtr"}, {"/d/s_R2.mtr", "s_R2.mtr"}});
    const int after = workspace.AddFile(FileCategory::Assay, "/d/b.mtr", "b.mtr").index;
    EXPECT_EQ(workspace.Screens(), std::vector<int>{screen});
    // A copy of the member indices, still usable further down after the screen has been dropped.
    const std::vector<int> members = workspace.AssaysOfScreen(screen);
    ASSERT_EQ(members.size(), 2u);
    // The members stand where the screen was added, between the assay before it and the one after
    // it. The screen is not among the items, though CategoryOf places it under Assay.
    EXPECT_EQ(workspace.Items(FileCategory::Assay),
              (std::vector<int>{before, members[0], members[1], after}));
    EXPECT_EQ(workspace.FindFileByIndex(screen)->kind, kScreenNodeKind);
    // Each assay of a screen points back to it by index, through its screen field.
    EXPECT_EQ(workspace.FindFileByIndex(members[1])->screen, screen);
    EXPECT_EQ(workspace.CategoryOf(screen), FileCategory::Assay);

    // Three indices are checked, but the count below is 2 because the screen is left out. Checking
    // the screen also does not check its first assay.
    for (const int index : {screen, members[1], after})
        EXPECT_TRUE(workspace.ToggleCheck(index));
    EXPECT_TRUE(workspace.IsChecked(screen));
    EXPECT_FALSE(workspace.IsChecked(members[0]));
    EXPECT_EQ(workspace.CheckedCount(FileCategory::Assay), 2);
    std::vector<std::string> walked;
    workspace.CheckedFiles(FileCategory::Assay,
                           [&](const WorkspaceFile& file) { walked.push_back(file.name); });
    EXPECT_EQ(walked, (std::vector<std::string>{"s_R2.mtr", "b.mtr"}));

    // Dropped, the screen takes its assays and nothing else.
    EXPECT_TRUE(workspace.DropFile(screen));
    EXPECT_TRUE(workspace.Screens().empty());
    EXPECT_EQ(workspace.Items(FileCategory::Assay), (std::vector<int>{before, after}));
    EXPECT_EQ(workspace.FindFileByIndex(members[0]), nullptr);
    EXPECT_EQ(workspace.FindFileByIndex(screen), nullptr);
}

TEST(Workspace, TellsItsObserverEveryChange)
{
    Workspace workspace;
    RecordingObserver observer;
    // The observer is handed over by address, so it has to stay alive through the calls that
    // follow.
    workspace.SetObserver(&observer);
    workspace.AddFile(FileCategory::SigmaDistribution, "/s.sgm", "s.sgm");
    workspace.ToggleCheck(1);
    workspace.ToggleCheck(0);  // a root: no change, no event
    workspace.DropFile(1);
    workspace.DropFile(1);  // gone already
    // The list is empty by now, and clearing it is reported all the same.
    workspace.ClearAllFiles();
    // Six calls give four events: the toggle of a root and the second drop change nothing and
    // leave no line.
    EXPECT_EQ(observer.events,
              (std::vector<std::string>{"add Sigma distribution s.sgm 1", "check 1 on", "drop 1", "clear"}));
}

}  // namespace
}  // namespace orvelle
