// The File menu's plate-data commands, driven through the main frame.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Messages.h"
#include "support/MainFrameFixture.h"
#include "support/Recording.h"

namespace orvelle::app {
namespace {

using platform::FileDialogScript;
using platform::MessageRecorder;
using testing::ReadFile;
using testing::TempDir;

class PlateDataCommandsTest : public testing::MainFrameFixture {
protected:
    std::vector<std::string> AssayNames() const { return Names(FileCategory::Assay); }
};

TEST_F(PlateDataCommandsTest, ImportListsEveryAssayWrittenAndShowsARefusal)
{
    const std::string table =
        dir.Write("reader.csv", "plate,well,value,channel\n1,A01,1,1\n1,A01,5,2\n2,B3,2,1\n");
    {
        MessageRecorder recorder;
        FileDialogScript script;
        script.answers = {table};
        frame->Execute(kImportPlateData);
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
    FileDialogScript script;
    script.answers = {dir.Write("bad.csv", "plate,well,value\n1,A01,x\n")};
    frame->Execute(kImportPlateData);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"bad.csv, line 2: the value \"x\" is not a number."});
    EXPECT_EQ(AssayNames().size(), 2u);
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
    EXPECT_EQ(ReadFile(dir.File("run.csv")),
              "plate,barcode,well,row,column,role,value\n1,,A01,1,1,,1.5\n1,,A02,1,2,,nan\n");
}

}  // namespace
}  // namespace orvelle::app
