// The layout a quality computation takes: the file named, else the one kept
// beside the assay, else none; wells down the columns.
#include <gtest/gtest.h>

#include "quality/AssayLayout.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

TEST(AssayLayout, NamedFileThenTheOneBesideTheAssayThenNone)
{
    testing::TempDir dir;
    // 2 plates of 8 x 12.
    const std::string assay = dir.Write("screen.mtr", "2 8 12\n");
    WellRoles roles;
    testing::RecordingMessages error;  // what the user is told
    ASSERT_TRUE(LayoutForAssay({}, assay, roles, error)) << ::testing::PrintToString(error.warnings);
    EXPECT_TRUE(roles.empty());

    // B03 is row 2 of column 3: well (3 - 1) * 8 + 2 = 18.
    dir.Write("screen.layout.csv", "plate,well,role\n*,B03,pos\n2,H12,neg\n");
    ASSERT_TRUE(LayoutForAssay({}, assay, roles, error)) << ::testing::PrintToString(error.warnings);
    EXPECT_EQ(roles.P, 2);
    EXPECT_EQ(roles.at(1, 18), WellRole::Positive);
    EXPECT_EQ(roles.at(2, 96), WellRole::Negative);
    EXPECT_EQ(roles.at(1, 96), WellRole::Sample);

    const std::string named = dir.Write("other.csv", "plate,well,role\n1,A01,empty\n");
    ASSERT_TRUE(LayoutForAssay(named, assay, roles, error)) << ::testing::PrintToString(error.warnings);
    EXPECT_EQ(roles.at(1, 1), WellRole::Empty);
    EXPECT_EQ(roles.at(1, 18), WellRole::Sample);

    // The application shows its text alone; the command line names the
    // missing assay once, and why it cannot be read.
    EXPECT_FALSE(LayoutForAssay(named, dir.File("missing.mtr"), roles, error));
    EXPECT_EQ(error.warnings, std::vector<std::string>{"No Input File Open"});
    EXPECT_EQ(error.fileWarnings,
              std::vector<std::string>{dir.File("missing.mtr") + ": No Input File Open: no such file"});
    dir.Write("screen.layout.csv", "plate,well,role\n3,A01,neg\n");
    EXPECT_FALSE(LayoutForAssay({}, assay, roles, error));
    ASSERT_EQ(error.warnings.size(), 2u);
    EXPECT_NE(error.warnings[1].find("plate 3 is beyond the 2 plates"), std::string::npos)
        << error.warnings[1];
}

}  // namespace
}  // namespace orvelle
