// The File menu's plate-data commands, driven through the main frame.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "plates/gui/ImportPlateData.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/Dialogs.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::AnswerNextDialog;
using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;

const std::string kSharedScreen = std::string(ORVELLE_SOURCE_DIR) + "/tests/plates/data/dualchannel/";

class PlateDataCommandsTest : public testing::MainFrameFixture {
protected:
    std::vector<std::string> AssayNames() const { return Names(FileCategory::Assay); }

    // Runs Import Plate Data on `file`, filling the Import Plate Data dialog
    // with `fill` and pressing OK; further file dialogs take `moreFiles`.
    void Import(const std::string& file, const std::function<void(CImportPlateData&)>& fill,
                std::vector<std::optional<std::string>> moreFiles = {})
    {
        FileDialogScript script;
        script.answers = {file};
        for (const auto& more : moreFiles)
            script.answers.push_back(more);
        const auto answer =
            AnswerNextDialog<CImportPlateData>("the Import Plate Data dialog", [&](CImportPlateData& dialog) {
                fill(dialog);
                dialog.okButton()->click();
            });
        frame->Execute(kImportPlateData);
    }
};

void KeepAsItIs(CImportPlateData&) {}

TEST_F(PlateDataCommandsTest, ImportListsEveryAssayWrittenAndShowsARefusal)
{
    const std::string table =
        dir.Write("reader.csv", "plate,well,value,channel\n1,A01,1,1\n1,A01,5,2\n2,B3,2,1\n");
    {
        MessageRecorder recorder;
        Import(table, KeepAsItIs);
        // A word names every file written, the assays first.
        EXPECT_EQ(recorder.Texts(),
                  std::vector<std::string>{
                      "reader.csv was imported into\n" + dir.File("reader_Ch1.mtr") + "\n"
                      + dir.File("reader_Ch2.mtr") + "\n" + dir.File("reader_Ch1.plates.csv") + "\n"
                      + dir.File("reader_Ch2.plates.csv") + "\n" + dir.File("reader.screen")});
    }
    EXPECT_EQ(AssayNames(), (std::vector<std::string>{"reader_Ch1.mtr", "reader_Ch2.mtr"}));
    EXPECT_EQ(ReadFile(dir.File("reader_Ch1.mtr")).substr(0, 10), "2 2 3\n1\tna");

    MessageRecorder recorder;
    Import(dir.Write("bad.csv", "plate,well,value\n1,A01,x\n"), KeepAsItIs);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"bad.csv, line 2: the value \"x\" is not a number."});
    EXPECT_EQ(AssayNames().size(), 2u);
}

// The shared two-channel screen with its plate configuration and screen
// log, imported from the desktop, gives byte for byte what orvelle-batch
// import gives: the well the screen log marks as contaminated is missing.
TEST_F(PlateDataCommandsTest, ImportWithAScreenLogGivesWhatTheBatchImportGives)
{
    {
        MessageRecorder recorder;
        Import(kSharedScreen + "Platelist.txt", [](CImportPlateData& dialog) {
            dialog.layoutEdit()->setText(QString::fromStdString(kSharedScreen + "Plateconf.txt"));
            dialog.flagsEdit()->setText(QString::fromStdString(kSharedScreen + "Screenlog.txt"));
            dialog.outputEdit()->setText("dual");
        });
        ASSERT_EQ(recorder.Texts().size(), 1u);
        EXPECT_EQ(recorder.Texts()[0].substr(0, recorder.Texts()[0].find('\n', 32)),
                  "Platelist.txt was imported into\n" + dir.File("dual_R1_Ch1.mtr"));
    }
    EXPECT_EQ(AssayNames(), (std::vector<std::string>{"dual_R1_Ch1.mtr", "dual_R1_Ch2.mtr", "dual_R2_Ch1.mtr",
                                                      "dual_R2_Ch2.mtr"}));
    // Plate 3, replicate 1, well A05 (the 65th line) is missing in both channels.
    const std::string first = ReadFile(dir.File("dual_R1_Ch1.mtr"));
    size_t at = 0;
    for (int line = 0; line < 65; ++line)
        at = first.find('\n', at) + 1;
    const std::string well65 = first.substr(at, first.find('\n', at) - at);
    EXPECT_EQ(well65.substr(well65.rfind('\t') + 1), "nan") << well65;

    TempDir batch;
    const testing::ToolRun run = RunTool(
        batch, "import --workdir " + Quoted(batch.File("")) + " -o dual --layout "
                   + Quoted(kSharedScreen + "Plateconf.txt") + " --flags "
                   + Quoted(kSharedScreen + "Screenlog.txt") + " " + Quoted(kSharedScreen + "Platelist.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    int compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator(batch.path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("dual", 0) != 0)
            continue;
        EXPECT_EQ(ReadFile(dir.File(name)), ReadFile(entry.path().string())) << name;
        ++compared;
    }
    // 4 assays, each with its plate list, layout and annotation (the names
    // of the layout's controls), and the screen file that names them.
    EXPECT_EQ(compared, 17);
}

// The dialog's files, layout, flags and name meet the checks of
// orvelle-batch import, and a refusal says what the command line says.
// The annotation and the description named in the dialog are kept beside
// the assay as orvelle-batch import --annotation --description keeps them.
TEST_F(PlateDataCommandsTest, ImportKeepsTheAnnotationAndTheDescriptionAsTheBatchImportDoes)
{
    const std::string table = dir.Write("lib.csv", "plate,well,value\n1,A01,1\n1,A02,2\n2,A01,3\n2,A02,4\n");
    const std::string annotation = dir.Write("genes.tsv", "plate\twell\tgene\n1\tA01\tTP53\n2\tA02\tBRCA1\n");
    const std::string description = kSharedScreen + "Description.txt";
    {
        MessageRecorder recorder;
        Import(table, [&](CImportPlateData& dialog) {
            dialog.annotationEdit()->setText(QString::fromStdString(annotation));
            dialog.descriptionEdit()->setText(QString::fromStdString(description));
            dialog.outputEdit()->setText("lib");
        });
        ASSERT_EQ(recorder.Texts().size(), 1u);
    }
    TempDir batch;
    const testing::ToolRun run = RunTool(
        batch, "import --workdir " + Quoted(batch.File("")) + " -o lib --annotation " + Quoted(annotation)
                   + " --description " + Quoted(description) + " " + Quoted(table));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"lib.mtr", "lib.plates.csv", "lib.annotation.tsv", "lib.description.txt"})
        EXPECT_EQ(ReadFile(dir.File(name)), ReadFile(batch.File(name))) << name;
    EXPECT_NE(ReadFile(dir.File("lib.annotation.tsv")).find("TP53"), std::string::npos);
}

TEST_F(PlateDataCommandsTest, ImportRefusesAsTheBatchImportRefuses)
{
    const std::string table = dir.Write("reader.csv", "plate,well,value\n1,A01,1\n1,A02,2\n");
    const std::string missing = dir.File("nowhere.csv");
    const struct {
        const char* what;
        std::function<void(CImportPlateData&)> fill;
        std::string batchArguments;
    } cases[] = {
        {"no file left", [](CImportPlateData& d) { d.filesList()->clear(); }, "import -o reader"},
        {"standard output as the name", [](CImportPlateData& d) { d.outputEdit()->setText("-"); },
         "import -o - " + Quoted(table)},
        {"a flag file that is not there",
         [&](CImportPlateData& d) { d.flagsEdit()->setText(QString::fromStdString(missing)); },
         "import --flags " + Quoted(missing) + " " + Quoted(table)},
    };
    const std::set<std::string> before = testing::FilesIn(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder recorder;
        Import(table, c.fill);
        const testing::ToolRun run = RunTool(dir, c.batchArguments);
        ASSERT_NE(run.status, 0);
        // The command line's first line, without the program's name.
        const std::string said = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{said.substr(said.find(": ") + 2)});
        EXPECT_TRUE(AssayNames().empty());
    }
    std::set<std::string> after = testing::FilesIn(dir);
    after.erase("tool.out");
    after.erase("tool.err");
    EXPECT_EQ(after, before);
}

// Cancel (Escape, the close box) in the Import Plate Data dialog imports
// nothing and says nothing.
TEST_F(PlateDataCommandsTest, ImportCancelledInTheDialogWritesNothing)
{
    const std::string table = dir.Write("reader.csv", "plate,well,value\n1,A01,1\n");
    const std::set<std::string> before = testing::FilesIn(dir);
    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {table};
    const auto answer =
        AnswerNextDialog<CImportPlateData>("the Import Plate Data dialog", [](CImportPlateData& dialog) {
            dialog.outputEdit()->setText("screen");
            dialog.reject();
        });
    frame->Execute(kImportPlateData);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_EQ(testing::FilesIn(dir), before);
    EXPECT_TRUE(AssayNames().empty());
}

// Files added in the dialog are imported with the first, a file removed is
// not, and the results take the name typed.
TEST_F(PlateDataCommandsTest, ImportTakesSeveralFilesAndAName)
{
    const std::string one = dir.Write("one.csv", "plate,well,value\n1,A01,1\n1,A02,2\n");
    const std::string two = dir.Write("two.csv", "plate,well,value\n2,A01,3\n2,A02,4\n");
    const std::string stray = dir.Write("stray.csv", "plate,well,value\n3,A01,5\n3,A02,6\n");
    MessageRecorder recorder;
    Import(one,
           [](CImportPlateData& dialog) {
               dialog.addButton()->click();
               dialog.addButton()->click();
               dialog.filesList()->setCurrentRow(2);
               dialog.removeButton()->click();
               dialog.outputEdit()->setText("screen");
           },
           {two, stray});
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"one.csv and 1 more file were imported into\n" + dir.File("screen.mtr")
                                       + "\n" + dir.File("screen.plates.csv")});
    // Two plates of six wells (A01 and A02 given), plate 3 left out.
    EXPECT_EQ(ReadFile(dir.File("screen.mtr")),
              "2 2 3\n1\t3\nnan\tnan\n2\t4\nnan\tnan\nnan\tnan\nnan\tnan\n");
}

TEST_F(PlateDataCommandsTest, OpenLayoutStoresTheLayoutBesideTheCheckedAssay)
{
    const std::string assay = dir.Write("run.mtr", "2 1 2\n1 2\n3 4\n");
    const std::string layout = dir.Write("plan.csv", "plate,well,role\n*,A02,pos\n");
    {
        MessageRecorder recorder;
        FileDialogScript script;
        frame->Execute(kOpenLayout);
        EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"No File Checked"});
        EXPECT_EQ(script.shown, 0);
    }
    workspace().ToggleCheck(workspace().AddFile(FileCategory::Assay, assay, "run.mtr").index);
    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {layout, dir.Write("wide.csv", "plate,well,role\n*,A03,pos\n")};
    frame->Execute(kOpenLayout);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"The layout plan.csv was written beside the assay as\n"
                                       + dir.File("run.layout.csv")});
    EXPECT_EQ(ReadFile(dir.File("run.layout.csv")), "plate,well,role\n*,A01,sample\n*,A02,pos\n");
    // A layout that does not fit is refused, the stored one stays, and nothing is said to be written.
    recorder.entries.clear();
    frame->Execute(kOpenLayout);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{
                  "wide.csv, line 2: The well A03 lies outside a plate of 1 rows (A to A) and 2 columns."});
    EXPECT_EQ(ReadFile(dir.File("run.layout.csv")), "plate,well,role\n*,A01,sample\n*,A02,pos\n");
}

TEST_F(PlateDataCommandsTest, ExportWritesEachCheckedFileAsATable)
{
    const std::string assay = dir.Write("run.mtr", "1 1 2\n1.5\nnan\n");
    workspace().ToggleCheck(workspace().AddFile(FileCategory::Assay, assay, "run.mtr").index);
    MessageRecorder recorder;
    FileDialogScript script;
    script.answers = {dir.File("run.csv")};
    frame->Execute(kExportCsv);
    EXPECT_TRUE(recorder.entries.empty());
    // Wells are numbered by row and column from 1. Barcode and role stay empty without a layout,
    // and a missing value is written as nan.
    EXPECT_EQ(ReadFile(dir.File("run.csv")),
              "plate,barcode,well,row,column,role,value\n1,,A01,1,1,,1.5\n1,,A02,1,2,,nan\n");
}

}  // namespace
}  // namespace orvelle::app
