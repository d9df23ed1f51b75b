// orvelle-batch report: one self-contained HTML file, made without touching
// the files beside the assay, and its refusals.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::testing {
namespace {

std::set<std::string> FilesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}

class ReportCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ToolRun gen = RunTool(dir,
                                    "generate --plates 10 --rows 8 --columns 12 --drift-wells 5 --drift 2 "
                                    "--hit-rate 0.02 --hit-effect -60 --seed 7 "
                                        + Quoted(assay));
        ASSERT_EQ(gen.status, 0) << gen.err;
        dir.Write("run.plates.csv", "plate,barcode\n1,BC-0001\n2,BC-0002\n");
    }
    TempDir dir;
    std::string assay = dir.File("run.mtr");
};

TEST_F(ReportCliTest, TheReportIsOneFileThatLoadsNothingElse)
{
    const std::string layout = dir.Write("plan.csv", "plate,well,role\n*,A01,neg\n*,B01,neg\n*,H12,pos\n");
    const std::set<std::string> before = FilesIn(dir);
    const std::string report = dir.File("out/report.html");
    std::filesystem::create_directory(dir.File("out"));
    const ToolRun run =
        RunTool(dir, "report --layout " + Quoted(layout) + " -o " + Quoted(report) + " " + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, report + "\n");
    EXPECT_EQ(run.err, "");
    std::set<std::string> after = FilesIn(dir);
    after.erase("out");
    EXPECT_EQ(after, before) << "nothing is written beside the assay";

    const std::string html = ReadFile(report);
    // Every reference is inline data or a place in the page itself.
    int pictures = 0;
    for (const char* attribute : {"src=", "href=", "SRC=", "HREF="}) {
        for (size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
            size_t start = at + std::string_view(attribute).size();
            if (start < html.size() && (html[start] == '"' || html[start] == '\''))
                ++start;
            const std::string target = html.substr(start, 60);
            EXPECT_TRUE(target.rfind("data:", 0) == 0 || target.rfind("#", 0) == 0) << target;
            pictures += target.rfind("data:image/png;base64,", 0) == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(pictures, 2) << "the overview before and after the correction";
    for (const char* absent : {"<script", "<link", "<iframe", "@import", "url("})
        EXPECT_EQ(html.find(absent), std::string::npos) << absent;

    struct Expected {
        const char* text;
    };
    for (const Expected& e :
         {Expected{"<td>10</td>"}, Expected{"96-well plates (8 rows x 12 columns)"},
          Expected{"<th>negative control wells</th><td>20</td>"},
          Expected{"<th>positive control wells</th><td>10</td>"},
          Expected{"Screen overview before correction"},
          Expected{"Screen overview after the well correction"}, Expected{"<td>BC-0002</td>"},
          Expected{"<h2>Systematic error</h2>"}, Expected{"<h2>Plate quality</h2>"},
          Expected{"orvelle-batch qc run.mtr"},
          Expected{"orvelle-batch assess --hit-z 3 run.mtr run_corrected.mtr"},
          Expected{"orvelle-batch well-correction --outlier-sigma 3 --output run_corrected.mtr run.mtr"},
          Expected{"orvelle-batch hits --no-log --hit-sigma 3 --list run_hits.csv run_corrected.mtr"}})
        EXPECT_NE(html.find(e.text), std::string::npos) << e.text;
    // Hits carry their well names; the controls are never among them. A hit
    // row is plate, barcode, well, value, z, side.
    int hits = 0;
    const std::string side = "<td>low</td></tr>";
    for (size_t end = html.find(side); end != std::string::npos; end = html.find(side, end + 1)) {
        const size_t row = html.rfind("<tr>", end);
        std::vector<std::string> cells;
        for (size_t at = html.find("<td>", row); at != std::string::npos && at < end + side.size();
             at = html.find("<td>", at + 1))
            cells.push_back(html.substr(at + 4, html.find("</td>", at) - at - 4));
        ASSERT_EQ(cells.size(), 6u);
        const std::string& well = cells[2];
        ++hits;
        EXPECT_TRUE(well.size() == 3 && well[0] >= 'A' && well[0] <= 'H') << well;
        EXPECT_TRUE(well != "A01" && well != "B01" && well != "H12") << well;
    }
    EXPECT_GT(hits, 0);
}

TEST_F(ReportCliTest, AReportThatCannotBeMadeLeavesNoFile)
{
    struct Case {
        std::string arguments;
        int status;
        const char* message;
    };
    const std::string out = " -o " + Quoted(dir.File("report.html")) + " ";
    const Case cases[] = {
        {"report" + out + Quoted(dir.File("missing.mtr")), 1, "cannot be opened"},
        {"report --layout " + Quoted(dir.File("none.csv")) + out + Quoted(assay), 1,
         "none.csv cannot be found"},
        {"report --layout " + Quoted(dir.Write("bad.csv", "plate,well,role\n*,Z99,neg\n")) + out
             + Quoted(assay),
         1, "Z99"},
        {"report" + out + Quoted(dir.Write("one.mtr", "1 2 2\n1 2 3 4\n")), 1, "failed"},
        {"report -o " + Quoted(assay) + " " + Quoted(assay), 1, "run.mtr"},
        {"report " + Quoted(assay), 2, "--output"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("report.html")));
    }
}

}  // namespace
}  // namespace orvelle::testing
