// The interim layout reader of the quality commands: well names to wells
// down the columns, every plate or one, and where a layout is kept.
#include <gtest/gtest.h>

#include "quality/LayoutFile.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

TEST(LayoutFile, WellNamesGiveWellsDownTheColumns)
{
    testing::TempDir dir;
    // 2 plates of 8 x 12: B03 is row 2 of column 3, well (3 - 1) * 8 + 2 = 18.
    const std::string path = dir.Write("layout.csv", "plate,well,role\n*,B03,pos\n2,h12,neg\n1, A1 ,empty\n\n");
    WellRoles roles;
    std::string error;
    ASSERT_TRUE(ReadLayoutOption(path, 2, 8, 12, roles, error)) << error;
    EXPECT_EQ(roles.at(1, 18), WellRole::Positive);
    EXPECT_EQ(roles.at(2, 18), WellRole::Positive);
    EXPECT_EQ(roles.at(2, 96), WellRole::Negative);
    EXPECT_EQ(roles.at(1, 96), WellRole::Sample);
    EXPECT_EQ(roles.at(1, 1), WellRole::Empty);
    EXPECT_EQ(roles.at(2, 1), WellRole::Sample);

    // A byte-order mark, a header in capitals and Windows line ends.
    const std::string saved = dir.Write("saved.csv", "\xEF\xBB\xBFPlate,Well,Role\r\n*,A02,NEG\r\n");
    ASSERT_TRUE(ReadLayoutOption(saved, 1, 8, 12, roles, error)) << error;
    EXPECT_EQ(roles.at(1, 9), WellRole::Negative);

    // Rows past Z: AA is row 27.
    const std::string wide = dir.Write("wide.csv", "*,AA01,other\n");
    ASSERT_TRUE(ReadLayoutOption(wide, 1, 32, 48, roles, error)) << error;
    EXPECT_EQ(roles.at(1, 27), WellRole::Other);
}

TEST(LayoutFile, KeptBesideTheAssay)
{
    struct Case {
        const char* assay;
        const char* layout;
    } cases[] = {
        {"screen.mtr", "screen.layout.csv"},
        {"runs/run.2005.mtr", "runs/run.2005.layout.csv"},
        {"runs.v2/screen", "runs.v2/screen.layout.csv"},
        {"runs/.hidden", "runs/.hidden.layout.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayoutPathBeside(c.assay), c.layout) << c.assay;
}

}  // namespace
}  // namespace orvelle
