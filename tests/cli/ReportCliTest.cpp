// orvelle-batch report: one self-contained HTML file, made without touching
// the files beside the assay, and its refusals.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/TextFormat.h"
#include "io/TableText.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle::testing {
namespace {

std::string Unescaped(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), character);
    return text;
}

// The text of the first <pre> after `heading`: the page's commands.
std::string PreAfter(const std::string& html, const std::string& heading)
{
    const size_t start = html.find("<pre", html.find(heading));
    if (start == std::string::npos)
        return {};
    const size_t text = html.find('>', start) + 1;
    return Unescaped(html.substr(text, html.find("</pre>", text) - text));
}

// The text of an element's content without its tags, as the page shows it.
std::string TextOf(const std::string& content)
{
    std::string text;
    bool inTag = false;
    for (char c : content) {
        if (c == '<' || c == '>')
            inTag = c == '<';
        else if (!inTag)
            text += c;
    }
    return Unescaped(text);
}

// The rows of data cells (not the heading row) of the first table after
// `heading`.
std::vector<std::vector<std::string>> TableAfter(const std::string& html, const std::string& heading)
{
    std::vector<std::vector<std::string>> rows;
    const size_t start = html.find("<table", html.find(heading));
    if (start == std::string::npos)
        return rows;
    const size_t end = html.find("</table>", start);
    for (size_t row = html.find("<tr>", start); row < end; row = html.find("<tr>", row + 1)) {
        const size_t rowEnd = html.find("</tr>", row);
        std::vector<std::string> cells;
        for (size_t at = html.find("<td", row); at < rowEnd; at = html.find("<td", at + 1)) {
            const size_t text = html.find('>', at) + 1;
            cells.push_back(TextOf(html.substr(text, html.find("</td>", text) - text)));
        }
        if (!cells.empty())
            rows.push_back(cells);
    }
    return rows;
}

// The paragraphs and list items between the first table after `heading` and
// the next heading, a line each, the items indented by two blanks as the
// commands print them.
std::string NotesAfter(const std::string& html, const std::string& heading)
{
    const size_t start = html.find("</table>", html.find(heading));
    const size_t end = html.find("<h2>", start);
    std::string notes;
    for (size_t at = html.find('<', start); at < end; at = html.find('<', at + 1)) {
        for (const auto& [open, close, indent] : {std::tuple{"<p>", "</p>", ""}, {"<li>", "</li>", "  "}}) {
            if (html.compare(at, std::string_view(open).size(), open) != 0)
                continue;
            const size_t text = at + std::string_view(open).size();
            notes += indent + TextOf(html.substr(text, html.find(close, text) - text)) + "\n";
        }
    }
    return notes;
}

// Whether a cell of the page shows the number a command printed or wrote
// with more digits: the page rounds to 3 significant digits (z to 2
// decimals), so the two agree to within its rounding; a dash or "-" is a
// value not defined; other cells are equal.
bool SameCell(const std::string& page, const std::string& full)
{
    const auto undefined = [](const std::string& cell) {
        return cell == "-" || cell == "\u2013" || cell.empty();
    };
    if (undefined(page) || undefined(full))
        return undefined(page) && undefined(full);
    char* pageEnd = nullptr;
    char* fullEnd = nullptr;
    const double shown = std::strtod(page.c_str(), &pageEnd);
    const double exact = std::strtod(full.c_str(), &fullEnd);
    if (*pageEnd != '\0' || *fullEnd != '\0')
        return page == full;
    return std::fabs(shown - exact) <= 6e-3 * std::fabs(exact) + 5.1e-3;
}

// The printed table's lines, split at blanks, against the page's rows.
void ExpectSameTable(const std::vector<std::vector<std::string>>& page, const std::string& printed,
                     size_t skip)
{
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> cells;
        for (std::string word; words >> word;)
            cells.push_back(word);
        lines.push_back(cells);
    }
    ASSERT_EQ(page.size(), lines.size()) << printed;
    for (size_t r = 0; r < page.size(); ++r) {
        std::vector<std::string> shown = page[r];
        shown.erase(shown.begin() + 1, shown.begin() + 1 + std::ptrdiff_t(skip));
        ASSERT_EQ(shown.size(), lines[r].size()) << printed;
        for (size_t c = 0; c < shown.size(); ++c)
            EXPECT_TRUE(SameCell(shown[c], lines[r][c])) << shown[c] << " shown for " << lines[r][c];
    }
}

std::string Base64(const std::string& bytes)
{
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - at);
        unsigned group = 0;
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[at + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// Runs one line of a report's commands with the shell in `work`, the built
// orvelle-batch standing for "orvelle-batch"; its output goes to `out`.
int RunPrinted(const TempDir& work, const TempDir& out, const std::string& line, std::string& printed)
{
    const std::string tool = "orvelle-batch ";
    const std::string command =
        "cd " + Quoted(work.path().string()) + " && timeout --kill-after=5 " + std::to_string(kToolSeconds)
        + " " + (line.rfind(tool, 0) == 0 ? Quoted(ORVELLE_BATCH) + " " + line.substr(tool.size()) : line)
        + " >" + Quoted(out.File("out")) + " 2>" + Quoted(out.File("err"));
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137))
        ADD_FAILURE() << line << " did not end within " << kToolSeconds << " s and was stopped";
    printed = ReadFile(out.File("out"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const ToolRun run = RunTool(dir, "report --correction well-correction --layout " + Quoted(layout) + " -o "
                                         + Quoted(report) + " " + Quoted(assay));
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
    // Dated in the page's head, in UTC (the form, not the clock's value), and
    // every table in the page's one style; no table is left as text.
    const std::string created = "<meta name=\"dcterms.created\" content=\"";
    const size_t dateAt = html.find(created);
    ASSERT_LT(dateAt, html.find("</head>"));
    const std::string date = html.substr(dateAt + created.size(), 22);
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ">)"))) << date;
    int tables = 0;
    for (size_t at = html.find("<table"); at != std::string::npos; at = html.find("<table", at + 1), ++tables)
        EXPECT_EQ(html.compare(at, 20, "<table class=\"data\">"), 0) << html.substr(at, 40);
    EXPECT_EQ(tables, 5) << "the summary, the advisor, the systematic error, the plate quality, the hits";
    EXPECT_EQ(html.find("<pre"), html.rfind("<pre")) << "only the commands are text";

    struct Expected {
        const char* text;
    };
    for (const Expected& e :
         {Expected{"<td>10</td>"}, Expected{"96-well plates (8 rows x 12 columns)"},
          Expected{"<th>negative control wells</th><td>20</td>"},
          Expected{"<th>positive control wells</th><td>10</td>"},
          Expected{"Screen overview before correction"},
          Expected{"Screen overview after the well correction"}, Expected{"<td>BC-0002</td>"},
          Expected{"<h2>Correction advisor</h2>"},
          Expected{"The correction shown: <b>well-correction</b>, named for this report."},
          Expected{"<h2>Systematic error</h2>"}, Expected{"<h2>Plate quality</h2>"},
          Expected{"orvelle-batch qc run.mtr"},
          Expected{
              "orvelle-batch assess --hit-z 3 --layout run.layout.csv run.mtr run_5-LOG_well-correction.mtr"},
          Expected{"orvelle-batch well-correction --outlier-sigma 3 --output run_5-LOG_well-correction.mtr "
                   "run.mtr"},
          Expected{"orvelle-batch hits --no-log --hit-sigma 3 --ranked run_hits.csv "
                   "run_5-LOG_well-correction.mtr"}})
        EXPECT_NE(html.find(e.text), std::string::npos) << e.text;
    // Hits carry their well names; the controls are never among them. A hit
    // row is rank, plate, barcode, well, value, z, side.
    int hits = 0;
    const std::string side = "<td>low</td></tr>";
    for (size_t end = html.find(side); end != std::string::npos; end = html.find(side, end + 1)) {
        const size_t row = html.rfind("<tr>", end);
        std::vector<std::string> cells;
        for (size_t at = html.find("<td>", row); at != std::string::npos && at < end + side.size();
             at = html.find("<td>", at + 1))
            cells.push_back(html.substr(at + 4, html.find("</td>", at) - at - 4));
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0], std::to_string(hits + 1)) << "ranked";
        const std::string& well = cells[3];
        ++hits;
        EXPECT_TRUE(well.size() == 3 && well[0] >= 'A' && well[0] <= 'H') << well;
        EXPECT_TRUE(well != "A01" && well != "B01" && well != "H12") << well;
    }
    EXPECT_GT(hits, 0);
}

// A colleague who runs the commands the report prints, in a directory with the
// assay, its layout and its plate list, gets the advisor's table, the
// systematic-error table and the hit list the report shows; the correction
// run on its own writes the values the advisor wrote.
TEST_F(ReportCliTest, ThePrintedCommandsReproduceTheReport)
{
    dir.Write("run.layout.csv", "plate,well,role\n*,A01,neg\n*,B01,neg\n*,G12,pos\n*,H12,pos\n");
    // The positive controls of an inhibition assay lie far below the samples:
    // a command that forgot the layout would count them as hits.
    {
        std::istringstream in(ReadFile(assay));
        std::string text;
        int line = 0;
        for (std::string values; std::getline(in, values); ++line)
            text += (line == 95 || line == 96 ? "20 21 19 20 22 20 18 20 21 20" : values) + "\n";
        dir.Write("run.mtr", text);
    }
    struct Case {
        const char* correction;
        const char* options;
        const char* heading;    // of the overview after the correction; null: not known beforehand
        const char* corrected;  // the advisor's file the hits come from
        const char* alone;      // what the normalisation writes on its own, when its name differs
    };
    const Case cases[] = {
        {"none", "", "Screen overview without correction", "run.mtr", nullptr},
        {"none", "--no-log", "Screen overview without correction", "run.mtr", nullptr},
        {"robust-z", "", "Screen overview after the robust z-score normalisation", "run_2-LOG_robust-z.mtr",
         "run_1-LOG_robust-z.mtr"},
        {"bscore", "", "Screen overview after the B-score normalisation", "run_3-LOG_bscore.mtr",
         "run_1-LOG_bscore.mtr"},
        {"background-removal", "", "Screen overview after the background removal",
         "run_4-LOG_background-removal.mtr", nullptr},
        {"background-removal", "--no-log --no-inhibition", "Screen overview after the background removal",
         "run_4_background-removal.mtr", nullptr},
        {"well-correction", "", "Screen overview after the well correction", "run_5-LOG_well-correction.mtr",
         nullptr},
        {"advised", "", nullptr, nullptr, nullptr},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.correction) + " " + c.options);
        const std::string report = dir.File("report" + std::to_string(++made) + ".html");
        const ToolRun run = RunTool(dir, "report --correction " + std::string(c.correction) + " " + c.options
                                             + " -o " + Quoted(report) + " " + Quoted(assay));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(report);
        if (c.heading != nullptr) {
            EXPECT_NE(html.find(std::string("<h2>") + c.heading + "</h2>"), std::string::npos);
            EXPECT_NE(html.find(std::string("--ranked run_hits.csv ") + c.corrected + "\n"),
                      std::string::npos);
        }

        TempDir work, out;
        for (const char* name : {"run.mtr", "run.layout.csv", "run.plates.csv"})
            std::filesystem::copy_file(dir.File(name), work.File(name));
        std::map<std::string, std::string> advised;  // what the advisor wrote
        std::string advice, adviceNotes, assessment;
        std::istringstream lines(PreAfter(html, "<h2>How this report was made</h2>"));
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            SCOPED_TRACE(line);
            std::string printed;
            ASSERT_EQ(RunPrinted(work, out, line, printed), 0) << ReadFile(out.File("err"));
            if (line.rfind("orvelle-batch advise ", 0) == 0) {
                // The table, the recommendation and the notes under it:
                // every line before the paths of the files written.
                std::istringstream table(printed);
                int line = 0;
                for (std::string row; std::getline(table, row) && row.rfind(work.path().string(), 0) != 0;
                     ++line) {
                    if (line == 0)
                        continue;  // the heading
                    (row.rfind("Recommendation: ", 0) == 0 || !adviceNotes.empty() ? adviceNotes : advice) +=
                        row + "\n";
                }
                for (const std::string& name : FilesIn(work))
                    advised[name] = ReadFile(work.File(name));
            }
            if (line.rfind("orvelle-batch assess ", 0) == 0) {
                // The table's rows, without the paths of the files written.
                std::istringstream table(printed);
                int line = 0;
                for (std::string row; std::getline(table, row); ++line)
                    if (line > 0 && row.rfind(work.path().string(), 0) != 0)
                        assessment += row + "\n";
            }
        }
        // The page's tables hold the printed tables' numbers, rounded for
        // reading; the notes under the advisor's table are the same words.
        ExpectSameTable(TableAfter(html, "<h2>Correction advisor</h2>"), advice, 0);
        EXPECT_EQ(NotesAfter(html, "<h2>Correction advisor</h2>"), adviceNotes);
        ExpectSameTable(TableAfter(html, "<h2>Systematic error</h2>"), assessment, 1);
        // Commands that write a file of the advisor's again write the same.
        for (const auto& [name, text] : advised)
            EXPECT_EQ(ReadFile(work.File(name)), text) << name;
        if (c.alone != nullptr) {
            EXPECT_EQ(ReadFile(work.File(c.alone)), advised[c.corrected]) << c.alone;
        }

        // The hit list, row by row, and its count.
        const std::string hitCsv = ReadFile(work.File("run_hits.csv"));
        const std::vector<TextLine> hits = SplitLines(hitCsv);  // views into hitCsv
        ASSERT_FALSE(hits.empty());
        const std::vector<std::vector<std::string>> shown = TableAfter(html, "<h2>Hits ");
        ASSERT_EQ(shown.size(), hits.size() - 1);
        for (size_t k = 1; k < hits.size(); ++k) {
            const std::vector<std::string> cells = SplitCells(hits[k].text, ',');
            ASSERT_EQ(cells.size(), shown[k - 1].size());
            for (size_t c = 0; c < cells.size(); ++c)
                EXPECT_TRUE(SameCell(shown[k - 1][c], cells[c])) << shown[k - 1][c] << " for " << cells[c];
        }
        EXPECT_NE(html.find("<p>" + std::to_string(hits.size() - 1) + " wells lie"), std::string::npos);
        // The page offers the list the command writes, every digit.
        EXPECT_NE(html.find("href=\"data:text/csv;base64," + Base64(hitCsv) + "\""), std::string::npos);
    }
}

// Whatever correction is shown, on whichever side and with or without the log
// transformation, the page gives the hits of the screen shown as one number:
// the advisor's row for it, the systematic-error row of the corrected assay,
// the sentence above the hit list and the list itself. The row of the screen
// as measured counts its values before any log transformation; where that
// differs from the advisor's row, the page says both.
TEST_F(ReportCliTest, TheCountsAgreeBetweenItsTables)
{
    // A screen whose measured values give one hit fewer than their logarithms.
    const std::string edged = dir.File("edged.mtr");
    ASSERT_EQ(RunTool(dir,
                      "generate --plates 24 --rows 16 --columns 24 --row-effect 0.4 --edge-effect 8 "
                      "--drift-wells 5,40 --drift 1 --hit-rate 0.01 --hit-effect -40 --seed 11 "
                          + Quoted(edged))
                  .status,
              0);
    struct Case {
        const char* options;
        bool layout;
        bool edgedScreen = false;
    };
    const Case cases[] = {
        {"--correction none", false, true},
        {"--correction well-correction", false, true},
        {"--correction none", false},
        {"--correction none --no-inhibition", false},
        {"--correction none --no-log", false},
        {"--correction none", true},
        {"--correction well-correction", false},
        {"--correction bscore --no-inhibition", true},
        {"--correction background-removal --no-log", true},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.options) + (c.layout ? " with a layout" : "")
                     + (c.edgedScreen ? " on the edged screen" : ""));
        const std::string layout =
            c.layout ? " --layout " + Quoted(dir.Write("plan.csv", "plate,well,role\n*,A01,neg\n*,H12,pos\n"))
                     : std::string();
        const std::string report = dir.File("counted.html");
        const ToolRun run = RunTool(dir, "report " + std::string(c.options) + layout + " -o " + Quoted(report)
                                             + " " + Quoted(c.edgedScreen ? edged : assay));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(report);
        const size_t shownAt = html.find("The correction shown: <b>") + 25;
        const std::string shown = html.substr(shownAt, html.find("</b>", shownAt) - shownAt);
        const std::vector<std::vector<std::string>> hits = TableAfter(html, "<h2>Hits ");
        const std::string count = std::to_string(hits.size());
        EXPECT_NE(html.find("<p>" + count + " wells lie"), std::string::npos) << count;
        std::string advised, none;
        for (const std::vector<std::string>& row : TableAfter(html, "<h2>Correction advisor</h2>")) {
            if (row[0] == shown)
                advised = row[1];
            if (row[0] == "none")
                none = row[1];
        }
        EXPECT_EQ(advised, count) << "the advisor's row " << shown;
        const std::vector<std::vector<std::string>> tests = TableAfter(html, "<h2>Systematic error</h2>");
        ASSERT_EQ(tests.size(), shown == "none" ? 1u : 2u);
        EXPECT_EQ(tests[0][1], "as measured");
        if (shown != "none") {
            EXPECT_EQ(tests[1][2], count) << "the corrected assay's row";
        }
        const std::string measured = tests[0][2];
        if (measured != none) {
            EXPECT_NE(html.find(measured
                                + " here, where the advisor's row &ldquo;none&rdquo;, on the "
                                  "log-transformed values, counts "
                                + none + "."),
                      std::string::npos)
                << measured << " and " << none;
        }
    }
}

// Where the evidence is thin the page cautions before anything else: few
// plates, no controls to judge by, an advisor's warning; a screen with
// enough plates and controls gets no caution.
TEST_F(ReportCliTest, ThinEvidenceIsCautioned)
{
    const std::string controls = dir.Write("plan.csv", "plate,well,role\n*,A01,neg\n*,B01,neg\n*,H12,pos\n");
    const std::string few = dir.File("few.mtr");
    ASSERT_EQ(
        RunTool(dir, "generate --plates 3 --rows 8 --columns 12 --hit-rate 0.02 --hit-effect -60 --seed 7 "
                         + Quoted(few))
            .status,
        0);
    struct Case {
        std::string arguments;
        std::vector<const char*> cautions;  // empty: none at all
    };
    const Case cases[] = {
        {"--layout " + Quoted(controls) + " " + Quoted(assay), {}},
        {Quoted(assay), {"The screen has no layout, so every well counts as a sample"}},
        {"--layout " + Quoted(controls) + " " + Quoted(few), {"This screen has only 3 plates"}},
        {"--layout " + Quoted(dir.Write("samples.csv", "plate,well,role\n*,A01,empty\n")) + " " + Quoted(few),
         {"This screen has only 3 plates", "The layout names no negative and positive controls both"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = RunTool(dir, "report -o " + Quoted(dir.File("c.html")) + " " + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(dir.File("c.html"));
        const size_t box = html.find("<div class=\"caution\">");
        if (c.cautions.empty()) {
            EXPECT_EQ(box, std::string::npos);
            continue;
        }
        ASSERT_LT(box, html.find("<h2>"));
        const std::string caution = html.substr(box, html.find("</div>", box) - box);
        for (const char* text : c.cautions)
            EXPECT_NE(caution.find(text), std::string::npos) << text;
        const size_t warning = html.find("<p>Warning: ");
        if (warning != std::string::npos) {
            EXPECT_NE(caution.find("The correction advisor warns: "), std::string::npos);
        }
    }
}

// On a terminal the report shows its parts on the progress bar the other
// commands draw, and clears it before it prints the path; with standard
// error no terminal (the other tests) it writes nothing there.
TEST_F(ReportCliTest, ATerminalSeesTheReportsProgress)
{
    if (std::system("command -v script >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "script(1), which gives the command a terminal, is not installed";
    const std::string report = dir.File("tty.html");
    const std::string command = Quoted(ORVELLE_BATCH) + " report -o " + Quoted(report) + " " + Quoted(assay);
    const std::string shown = dir.File("terminal.txt");
    ASSERT_EQ(std::system(("script -qec " + Quoted(command) + " /dev/null >" + Quoted(shown)).c_str()), 0);
    const std::string terminal = ReadFile(shown);
    EXPECT_NE(terminal.find("\rComputation: please wait [" + std::string(30, '#') + "]"), std::string::npos)
        << terminal;
    EXPECT_NE(terminal.find("\r\033[K" + report), std::string::npos) << terminal;
}

// A hit list too long to read in the page shows its strongest hits with a
// sentence saying how many of how many, and the whole ranked list, as the
// hits command writes it, is in the page to save.
TEST_F(ReportCliTest, ALongHitListIsCutWithASentenceAndOfferedWhole)
{
    const ToolRun gen = RunTool(dir,
                                "generate --plates 40 --rows 16 --columns 24 --hit-rate 0.05 --hit-effect "
                                "-90 --seed 3 "
                                    + Quoted(dir.File("many.mtr")));
    ASSERT_EQ(gen.status, 0) << gen.err;
    const ToolRun run = RunTool(dir, "report --correction none --no-log -o " + Quoted(dir.File("many.html"))
                                         + " " + Quoted(dir.File("many.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFile(dir.File("many.html"));
    const ToolRun hits = RunTool(dir, "hits --no-log --hit-sigma 3 --workdir " + Quoted(dir.path().string())
                                          + " --ranked - " + Quoted(dir.File("many.mtr")));
    ASSERT_EQ(hits.status, 0) << hits.err;
    const size_t count = SplitLines(hits.out).size() - 1;
    ASSERT_GT(count, 500u);
    const std::vector<std::vector<std::string>> shown = TableAfter(html, "<h2>Hits ");
    ASSERT_EQ(shown.size(), 500u);
    // The strongest first: the table is the head of the ranked list.
    const std::vector<TextLine> ranked = SplitLines(hits.out);
    EXPECT_EQ(shown[0][3], SplitCells(ranked[1].text, ',')[3]);
    EXPECT_EQ(shown[499][3], SplitCells(ranked[500].text, ',')[3]);
    EXPECT_NE(html.find("<p>The table shows the 500 strongest of the " + std::to_string(count)
                        + " hits, ranked by the size of their z-score."),
              std::string::npos);
    EXPECT_NE(
        html.find("<a download=\"many_hits.csv\" href=\"data:text/csv;base64," + Base64(hits.out) + "\">"),
        std::string::npos);
}

// What the import kept beside the screen shows in the page: its description
// heads it, and the hits name what their wells hold.
TEST_F(ReportCliTest, TheDescriptionHeadsThePageAndTheHitsNameTheirGenes)
{
    const std::string hitsCommand = "hits --no-log --hit-sigma 3 --workdir " + Quoted(dir.path().string())
                                    + " --ranked - " + Quoted(assay);
    const ToolRun plain = RunTool(dir, hitsCommand);
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<TextLine> plainLines = SplitLines(plain.out);
    ASSERT_GT(plainLines.size(), 2u);
    // The strongest hit's plate and well get a gene; a text that a
    // spreadsheet would run is shown as the text itself.
    const std::vector<std::string> top = SplitCells(plainLines[1].text, ',');
    dir.Write("run.annotation.tsv", "plate\twell\tGene\tName\n" + top[1] + "\t" + top[3] + "\tCG42\t=dpp\n");
    dir.Write("run.description.txt",
              "[Lab description]\nLaboratory:\n\n[Screen description]\nScreen: S1\nTitle: A <small> "
              "screen\nOrganism:\n");
    const std::string report = dir.File("described.html");
    ToolRun run =
        RunTool(dir, "report --correction none --no-log -o " + Quoted(report) + " " + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFile(report);
    EXPECT_NE(html.find("<h1>Screen report: A &lt;small&gt; screen</h1>\n<p>The screen run.mtr, as its "
                        "description tells it:</p>\n<h3>Screen description</h3>\n<table class=\"data\">\n"
                        "<tr><th>Screen</th><td>S1</td></tr>\n<tr><th>Title</th><td>A &lt;small&gt; "
                        "screen</td></tr>\n</table>\n"),
              std::string::npos)
        << html.substr(html.find("<h1>"), 400);
    // Entries left empty, and a section of nothing else, are left out.
    EXPECT_EQ(html.find("Organism"), std::string::npos);
    EXPECT_EQ(html.find("Lab description"), std::string::npos);

    const std::vector<std::vector<std::string>> shown = TableAfter(html, "<h2>Hits ");
    ASSERT_EQ(shown.size(), plainLines.size() - 1);
    EXPECT_EQ(shown[0][0], "1");
    EXPECT_EQ(shown[0][3], top[3]);
    EXPECT_EQ(shown[0][4], "CG42");
    EXPECT_EQ(shown[0][5], "=dpp");
    EXPECT_EQ(shown[1][4], "");
    EXPECT_NE(html.find("<th>well</th><th>Gene</th><th>Name</th><th>value</th>"), std::string::npos);
    // The list inside the page is the one the printed command writes, the
    // annotation with it.
    const ToolRun annotated = RunTool(dir, hitsCommand);
    ASSERT_EQ(annotated.status, 0) << annotated.err;
    EXPECT_NE(annotated.out.find(",CG42,\"'=dpp\","), std::string::npos) << annotated.out.substr(0, 300);
    EXPECT_NE(html.find("href=\"data:text/csv;base64," + Base64(annotated.out) + "\""), std::string::npos);
    EXPECT_NE(html.find(std::to_string(shown.size()) + " hits, ranked by the size of their z-score."),
              std::string::npos);

    // A description that is none stops the report with its file and line.
    dir.Write("run.description.txt", "Screen S1\n");
    run = RunTool(dir, "report --correction none -o " + Quoted(dir.File("bad.html")) + " " + Quoted(assay));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(
        run.err.find("run.description.txt, line 1: \"Screen S1\" is neither a [section] nor a key: value "
                     "line."),
        std::string::npos)
        << run.err;
    EXPECT_FALSE(FileExists(dir.File("bad.html")));
}

// A screen whose overview would be larger than a picture may be: the page
// leaves the overview out with a note, and prints no render command that
// would then fail.
TEST_F(ReportCliTest, AnOverviewTooLargeIsLeftOutAndNoCommandDrawsIt)
{
    const ToolRun gen = RunTool(dir,
                                "generate --plates 5000 --rows 8 --columns 12 --hit-rate 0.01 --hit-effect "
                                "-60 --seed 5 "
                                    + Quoted(dir.File("wide.mtr")));
    ASSERT_EQ(gen.status, 0) << gen.err;
    const ToolRun run = RunTool(dir, "report --correction zscore -o " + Quoted(dir.File("wide.html")) + " "
                                         + Quoted(dir.File("wide.mtr")));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string html = ReadFile(dir.File("wide.html"));
    EXPECT_NE(html.find("larger than 16384 pixels on a side. This report leaves it out."), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("render --overview"), std::string::npos);
    EXPECT_LT(html.size(), size_t(4) << 20) << "a page of bounded size";
}

// Each row a report that cannot be made: the status, the message, no report,
// every file beside the assay as it was, and nothing left in the temporary
// directory. `tmpdir`, when given, is TMPDIR for the run; otherwise it is a
// fresh directory that must hold no work folder of the report afterwards.
TEST_F(ReportCliTest, AReportThatCannotBeMadeLeavesNoFile)
{
    struct Case {
        std::string arguments;
        int status;
        std::string message;
        std::string tmpdir = {};
    };
    const std::string out = " -o " + Quoted(dir.File("report.html")) + " ";
    const std::string loop = dir.File("loop.csv");
    std::filesystem::create_symlink(loop, loop);
    // A name the file system takes, whose layout's and plate list's names are
    // too long for it.
    const std::string longName = std::string(250, 'n') + ".mtr";
    std::filesystem::copy_file(assay, dir.File(longName));
    const std::string noTemporary =
        "No directory for the report's computations can be made in the temporary "
        "directory ";
    std::vector<Case> cases = {
        {"report" + out + Quoted(dir.File("missing.mtr")), 1, "cannot be opened"},
        {"report --layout " + Quoted(dir.File("none.csv")) + out + Quoted(assay), 1,
         "none.csv cannot be opened for reading: no such file"},
        {"report --layout " + Quoted(dir.Write("bad.csv", "plate,well,role\n*,Z99,neg\n")) + out
             + Quoted(assay),
         1, "Z99"},
        {"report --layout " + Quoted(loop) + out + Quoted(assay), 1,
         "The file " + loop + " cannot be read: " + std::strerror(ELOOP) + "."},
        // A single plate cannot be corrected well by well.
        {"report --correction well-correction" + out + Quoted(dir.Write("one.mtr", "1 2 2\n1 2 3 4\n")), 1,
         "The correction well-correction cannot be run on one.mtr"},
        {"report --correction median" + out + Quoted(assay), 2, "unknown correction 'median'"},
        {"report -o " + Quoted(assay) + " " + Quoted(assay), 1, "run.mtr"},
        {"report -o " + Quoted(dir.File("run.plates.csv")) + " " + Quoted(assay), 1,
         "The result cannot be written to " + dir.File("run.plates.csv") + ": it is the input file "
             + dir.File("run.plates.csv")},
        {"report " + Quoted(assay), 2, "--output"},
        {"report" + out + Quoted(assay), 1,
         noTemporary + dir.File("gone") + ": " + std::strerror(ENOENT) + ".", dir.File("gone")},
        {"report" + out + Quoted(assay), 1,
         noTemporary + dir.File("run.plates.csv") + ": " + std::strerror(ENOTDIR) + ".",
         dir.File("run.plates.csv")},
        {"report" + out + Quoted(dir.File(longName)), 1, "The correction advisor for the report failed."},
    };
    // A layout in a folder that may not be searched (which root may search).
    const std::string locked = dir.File("locked");
    std::filesystem::create_directory(locked);
    if (::geteuid() != 0) {
        cases.push_back(
            {"report --layout " + Quoted(locked + "/layout.csv") + out + Quoted(assay), 1,
             "The file " + locked + "/layout.csv cannot be read: " + std::strerror(EACCES) + "."});
    }
    ::chmod(locked.c_str(), 0);
    const auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : FilesIn(dir))
            if (name != "tool.out" && name != "tool.err" && name != "loop.csv" && name != "locked")
                files[name] = ReadFile(dir.File(name));
        return files;
    };
    const char* given = std::getenv("TMPDIR");
    const std::string tmpdir = given != nullptr ? given : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + (c.tmpdir.empty() ? "" : " with TMPDIR=" + c.tmpdir));
        const auto before = contents();
        TempDir temporary;
        ::setenv("TMPDIR", (c.tmpdir.empty() ? temporary.path().string() : c.tmpdir).c_str(), 1);
        const ToolRun run = RunTool(dir, c.arguments);
        if (given != nullptr)
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("report.html")));
        EXPECT_EQ(contents(), before);
        for (const auto& entry : std::filesystem::directory_iterator(temporary.path()))
            EXPECT_NE(entry.path().filename().string().rfind("orvelle-", 0), 0u) << entry.path();
    }
}

// A screen of replicates, written as the import writes one: three
// replicates of one channel (r1..r3), and two replicates of two channels
// (d_R1_Ch1 .. d_R2_Ch2), each assay with a layout of controls beside it.
class ReportScreenCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every replicate of a channel is one generated screen, hits
        // included, with noise of its own added well by well, so that
        // replicates agree as real ones do, short of perfectly.
        const auto base = [&](int seed) {
            const ToolRun gen = RunTool(dir,
                                        "generate --plates 4 --rows 8 --columns 12 --edge-effect 2 "
                                        "--hit-rate 0.05 --hit-effect -60 --seed "
                                            + std::to_string(seed) + " -");
            EXPECT_EQ(gen.status, 0) << gen.err;
            return gen.out;
        };
        const std::string layout = "plate,well,role\n*,A01,neg\n*,B01,neg\n*,H12,pos\n";
        const auto replicate = [&](const std::string& stem, const std::string& values, int r) {
            std::istringstream in(values);
            std::string text, line;
            std::getline(in, line);
            text = line + "\n";
            for (int well = 0; std::getline(in, line); ++well) {
                std::istringstream cells(line);
                int plate = 0;
                for (double value; cells >> value; ++plate)
                    text += (plate ? "\t" : "")
                            + Format("%.6g", value + ((well * 7 + plate * 3 + r * 11) % 13 - 6));
                text += "\n";
            }
            dir.Write(stem + ".mtr", text);
            dir.Write(stem + ".layout.csv", layout);
        };
        const std::string one = base(21), first = base(22), second = base(23);
        std::string screen = "screen\tr\nlayout\tr1.layout.csv\n";
        for (int r = 1; r <= 3; ++r) {
            replicate("r" + std::to_string(r), one, r);
            screen += Format("assay\t%d\t1\tr%d.mtr\tr%d.plates.csv\n", r, r, r);
        }
        dir.Write("r.screen", screen);
        screen = "screen\td\nlayout\td_R1_Ch1.layout.csv\n";
        for (int r = 1; r <= 2; ++r)
            for (int c = 1; c <= 2; ++c) {
                const std::string stem = Format("d_R%d_Ch%d", r, c);
                replicate(stem, c == 1 ? first : second, r);
                screen += Format("assay\t%d\t%d\t%s.mtr\t%s.plates.csv\n", r, c, stem, stem);
            }
        dir.Write("d.screen", screen);
    }
    // The arguments with their last word, the screen or assay, in `dir`.
    std::string InDir(const std::string& arguments) const
    {
        const size_t last = arguments.rfind(' ') + 1;
        return arguments.substr(0, last) + Quoted(dir.File(arguments.substr(last)));
    }
    TempDir dir;
};

// The page's part on the replicates holds the numbers of the replicates
// command it prints, plate by plate, and the rest of the page is the report
// of the summary that command writes: running the printed commands in a
// folder of the screen gives the page's hit list, every digit.
TEST_F(ReportScreenCliTest, TheReplicatesAgreementIsWhatThePrintedCommandsCompute)
{
    struct Case {
        const char* arguments;
        const char* summary;  // the assay the page reports
        size_t pairs;         // of replicates compared
    };
    const Case cases[] = {
        {"r.screen", "r_mean.mtr", 3},
        {"--summary median --no-inhibition r.screen", "r_median.mtr", 3},
        {"--channel 2 --summary furthest-from-zero d.screen", "d_Ch2_furthest-from-zero.mtr", 1},
        {"--combine ratio d.screen", "d_ratio_mean.mtr", 1},
        {"--combine normalized --no-log d.screen", "d_normalized_mean.mtr", 1},
        // A layout of its own, which the printed commands name too.
        {"--layout plan.csv --combine normalized d.screen", "d_normalized_mean.mtr", 1},
    };
    dir.Write("plan.csv", "plate,well,role\n*,C05,neg\n*,D05,pos\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string report = dir.File("report.html");
        std::string arguments = c.arguments;
        if (arguments.rfind("--layout ", 0) == 0)
            arguments.replace(9, 8, Quoted(dir.File("plan.csv")));
        const ToolRun run = RunTool(dir, "report -o " + Quoted(report) + " " + InDir(arguments));
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string html = ReadFile(report);
        std::filesystem::remove(report);
        const std::string heading = "<h2>Agreement of the replicates</h2>";
        ASSERT_NE(html.find(heading), std::string::npos);
        EXPECT_NE(html.find("<img", html.find(heading)), std::string::npos) << "no scatter picture";
        const std::string summary = c.summary;
        EXPECT_NE(html.find("<title>Screen report: " + summary + "</title>"), std::string::npos);

        TempDir work, out;
        for (const std::string& name : FilesIn(dir))
            if (name != "tool.out" && name != "tool.err")
                std::filesystem::copy_file(dir.File(name), work.File(name));
        std::istringstream lines(PreAfter(html, "<h2>How this report was made</h2>"));
        std::string table;  // the replicates command's CSV
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            SCOPED_TRACE(line);
            std::string printed;
            ASSERT_EQ(RunPrinted(work, out, line, printed), 0) << ReadFile(out.File("err"));
            if (line.rfind("orvelle-batch replicates ", 0) == 0) {
                const std::string stem = line.substr(line.rfind(' ') + 1);
                table = ReadFile(work.File(stem.substr(0, stem.size() - 7) + "_replicates.csv"));
                EXPECT_TRUE(std::filesystem::exists(work.File(summary))) << printed;
            }
        }
        // Each row of the table, the whole screen first and then plate by
        // plate, as the page's row "A and B", plate, and the numbers.
        const std::vector<std::vector<std::string>> shown = TableAfter(html, heading);
        const std::vector<TextLine> rows = SplitLines(table);  // views into table
        ASSERT_EQ(rows.size(), 1 + c.pairs * 5) << table;
        ASSERT_EQ(shown.size(), rows.size() - 1);
        for (size_t k = 1; k < rows.size(); ++k) {
            const std::vector<std::string> cells = SplitCells(rows[k].text, ',');
            ASSERT_EQ(cells.size(), 12u);
            std::vector<std::string> expected = {cells[1] + " and " + cells[2]};
            for (size_t i = 3; i < cells.size(); ++i)
                expected.push_back(cells[i] == "nan" ? "" : cells[i]);
            ASSERT_EQ(shown[k - 1].size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(SameCell(shown[k - 1][i], expected[i]))
                    << shown[k - 1][i] << " shown for " << expected[i] << " in " << rows[k].text;
        }
        EXPECT_NE(html.find("href=\"data:text/csv;base64,"
                            + Base64(ReadFile(work.File(summary.substr(0, summary.size() - 4) + "_hits.csv")))
                            + "\""),
                  std::string::npos);
    }
}

// A screen of one assay stands for it: the page of the assay, without a
// part on replicates; a screen whose report needs a choice, or options
// that have no replicates to act on, are refused and write nothing.
TEST_F(ReportScreenCliTest, AScreenOfOneAssayIsThatAssayAndOpenChoicesAreRefused)
{
    dir.Write("one.screen", "screen\tone\nassay\t1\t1\tr2.mtr\tr2.plates.csv\n");
    const ToolRun screen =
        RunTool(dir, "report -o " + Quoted(dir.File("one.html")) + " " + InDir("one.screen"));
    ASSERT_EQ(screen.status, 0) << screen.err;
    const ToolRun assay = RunTool(dir, "report -o " + Quoted(dir.File("r2.html")) + " " + InDir("r2.mtr"));
    ASSERT_EQ(assay.status, 0) << assay.err;
    const auto undated = [](std::string html) {
        return std::regex_replace(html, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z"), "DATE");
    };
    EXPECT_EQ(undated(ReadFile(dir.File("one.html"))), undated(ReadFile(dir.File("r2.html"))));
    EXPECT_EQ(ReadFile(dir.File("one.html")).find("Agreement of the replicates"), std::string::npos);

    struct Case {
        const char* arguments;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"d.screen", 1, "d.screen holds channels 1 and 2: pick one with --channel N, or combine them"},
        {"--channel 3 d.screen", 1, "d.screen holds no channel 3: it holds channel 1 and 2."},
        {"--combine ratio r.screen", 1, "r.screen holds no channels 1 and 2 to combine: it holds channel 1."},
        {"--combine ratio --channel 2 d.screen", 2, "--combine uses channels 2 and 1: leave out --channel"},
        {"--combine product d.screen", 2, "--combine takes ratio, difference or normalized"},
        {"--summary mode r.screen", 2, "--summary takes mean, median"},
        {"--summary mean r1.mtr", 2, "--summary reports the replicates of a screen"},
        {"--summary mean one.screen", 2, "--summary reports the replicates of a screen"},
        {"r.screen", 1, "it is the input file"},
    };
    const auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const std::string& name : FilesIn(dir))
            if (name != "tool.out" && name != "tool.err")
                files[name] = ReadFile(dir.File(name));
        return files;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto before = contents();
        // The last case names an input as the report.
        const std::string output =
            dir.File(&c == &cases[std::size(cases) - 1] ? "r3.layout.csv" : "report.html");
        const ToolRun run = RunTool(dir, "report -o " + Quoted(output) + " " + InDir(c.arguments));
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(contents(), before);
    }
}

}  // namespace
}  // namespace orvelle::testing
