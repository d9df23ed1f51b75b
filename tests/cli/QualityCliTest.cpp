// orvelle-batch normalize, assess, qc and advise: their results, their
// usage errors and the refusals of a layout that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "quality/Normalization.h"
#include "quality/QualityComputations.h"
#include "support/Recording.h"
#include "support/ToolRun.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::Quoted;
using testing::ReadFile;
using testing::RunTool;
using testing::TempDir;
using testing::ToolRun;

// Two plates of 1 x 2 wells: plate 1 holds 1 and 2, plate 2 holds 3 and 5.
constexpr const char* kTinyAssay = "2 1 2\n1 3\n2 5\n";

TEST(BatchQuality, NormalizeWritesACorrectedAssay)
{
    TempDir dir;
    // Worked by hand: plate 1 has mean 1.5 and sd 0.7071, plate 2 mean 4 and sd 1.4142 (divisor n
    // - 1). So (1 - 1.5) / 0.7071 and (3 - 4) / 1.4142 both give -0.7071, and the two columns come
    // out equal.
    const std::string assay = dir.Write("tiny.mtr", kTinyAssay);
    // Without --no-log, zscore works on logarithms and the result has -LOG in its name, so both
    // the path and the values below would differ.
    const ToolRun run = RunTool(
        dir, "normalize --no-log --method zscore --workdir " + Quoted(dir.File("")) + " " + Quoted(assay));
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole output is compared: the path of the result and nothing else.
    EXPECT_EQ(run.out, dir.File("tiny_1_zscore.mtr") + "\n");
    // Each plate becomes -1/sqrt 2, +1/sqrt 2; one well per line.
    EXPECT_EQ(ReadFile(dir.File("tiny_1_zscore.mtr")),
              " 2   1   2\n-0.707107\t-0.707107\t\n0.707107\t0.707107\t");
}

TEST(BatchQuality, AMissingWellReadsNanWhateverTheSignOfItsBits)
{
    // Well 3 of plate 1 is missing, written "-nan" by some tool: it takes no
    // part in its plate's statistics and reads back as every missing well does.
    TempDir dir;
    // Plate 1 is left with 1 and 2, hence -0.7071 and 0.7071; were the gap counted, its mean and
    // with it the whole column would be nan. Plate 2 has all of 3, 5 and 4: mean 4, sd 1, so -1, 1
    // and 0.
    const std::string assay = dir.Write("gap.mtr", "2 1 3\n1 3\n2 5\n-nan 4\n");
    ASSERT_EQ(RunTool(dir, "normalize --no-log --method zscore --workdir " + Quoted(dir.File("")) + " "
                               + Quoted(assay))
                  .status,
              0);
    // An exact text comparison, so a missing well printed with its sign, as "-nan", would fail
    // here.
    EXPECT_EQ(ReadFile(dir.File("gap_1_zscore.mtr")),
              " 2   1   3\n-0.707107\t-1.000000\t\n0.707107\t1.000000\t\nnan\t0.000000\t");
}

TEST(BatchQuality, TheControlsShareMethodsWorkOnRawValuesUnlessAsked)
{
    // Two plates of a negative control (A01) and two samples: 4, 2 and 3; 6, 3 and 9.
    constexpr const char* kControlled = "2 1 3\n4 6\n2 3\n3 9\n";
    // The rows pair each method's default with the explicit options: percent-of-control starts
    // from raw values and zscore from logged ones, while --log and --no-log override either
    // default.
    struct Case {
        const char* options;
        const char* result;  // the name tells whether the values were logged
    } cases[] = {
        {"--method percent-of-control", "tiny_1_percent-of-control.mtr"},
        {"--method percent-of-control --log", "tiny_1-LOG_percent-of-control.mtr"},
        {"--method percent-of-control --no-log", "tiny_1_percent-of-control.mtr"},
        {"--method zscore", "tiny_1-LOG_zscore.mtr"},
        {"--method zscore --no-log", "tiny_1_zscore.mtr"},
    };
    for (const Case& c : cases) {
        // Rows 1 and 3 expect the same file name, as do the plain and logged variants of a rerun,
        // so each row starts in an empty directory.
        TempDir dir;
        const std::string assay = dir.Write("tiny.mtr", kControlled);
        // Found by its name beside tiny.mtr, as no --layout is given. The * puts the control in
        // A01 of both plates.
        dir.Write("tiny.layout.csv", "plate,well,role\n*,A01,neg\n");
        const ToolRun run = RunTool(dir, std::string("normalize ") + c.options + " --workdir "
                                             + Quoted(dir.File("")) + " " + Quoted(assay));
        ASSERT_EQ(run.status, 0) << c.options << ": " << run.err;
        EXPECT_EQ(run.out, dir.File(c.result) + "\n") << c.options;
    }
    // On the raw values, the samples are shares of their plate's negative control.
    TempDir dir;
    // Plate 1 divides by its control 4: 2 / 4 is 50 and 3 / 4 is 75 percent. Plate 2 divides by 6:
    // 3 / 6 is 50 and 9 / 6 is 150, so a share may exceed 100. The control itself reads 100.
    const std::string assay = dir.Write("tiny.mtr", kControlled);
    dir.Write("tiny.layout.csv", "plate,well,role\n*,A01,neg\n");
    ASSERT_EQ(RunTool(dir, "normalize --method percent-of-control --workdir " + Quoted(dir.File("")) + " "
                               + Quoted(assay))
                  .status,
              0);
    EXPECT_EQ(ReadFile(dir.File("tiny_1_percent-of-control.mtr")),
              " 2   1   3\n100.000000\t100.000000\t\n50.000000\t50.000000\t\n75.000000\t150.000000\t");
}

// Every normalisation of the table reaches every list that names one: the
// methods of the help, the usage error, and, for those the advisor runs,
// its corrections, the report's choices and the advisor's line on what it
// assumes.
TEST(BatchQuality, EveryNormalizationReachesEveryListThatNamesOne)
{
    TempDir dir;
    const std::string assay = Quoted(dir.Write("tiny.mtr", kTinyAssay));
    // Each text is fetched once, ahead of the loop, since it is the same for every method.
    const std::string help = RunTool(dir, "normalize --help").out;
    const std::string unknown = RunTool(dir, "normalize --method none-such " + assay).err;
    const std::string adviseHelp = RunTool(dir, "advise --help").out;
    const std::string reportHelp = RunTool(dir, "report --help").out;
    const std::string reportUnknown =
        RunTool(dir, "report --correction none-such " + assay + " -o r.html").err;
    const std::vector<std::string> advised = AdvisedMethodNames();
    // The table drives the loop, so a method added to it is checked here without a change to this
    // test.
    for (const NormalizationMethod& m : NormalizationMethods()) {
        const std::string name(m.name);
        SCOPED_TRACE(name);
        // Its line in the methods: the name, blanks, then what it computes.
        const std::string_view firstLine = m.help.substr(0, m.help.find('\n'));
        // The line break and two blanks before the name, and the blank after it, keep a longer
        // name that contains this one from matching.
        const size_t at = help.find("\n  " + name + " ");
        ASSERT_NE(at, std::string::npos) << help;
        const size_t end = help.find('\n', at + 1);
        // Compares the end of the help line, so the number of blanks that pad the name does not
        // matter. Only the first line of a longer description is checked.
        EXPECT_EQ(help.substr(end - firstLine.size(), firstLine.size()), firstLine) << help;
        EXPECT_NE(unknown.find(name), std::string::npos) << unknown;
        const bool listed = std::find(advised.begin(), advised.end(), name) != advised.end();
        // Checks both directions: a method flagged as advised but absent from the list fails, and
        // so does one listed without the flag.
        EXPECT_EQ(listed, m.advised);
        // Named as a word of a list, wherever the help's lines break.
        const auto namedIn = [&name](const std::string& text) {
            // The name must follow a blank or a line break and be followed by a comma. A match
            // inside a longer hyphenated name is passed over and the search goes on behind it. A
            // name that closes a list with no comma after it would not be found.
            for (size_t at = text.find(name + ","); at != std::string::npos;
                 at = text.find(name + ",", at + 1))
                if (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n'))
                    return true;
            return false;
        };
        // The other methods need to appear only in the help and the usage error of normalize.
        if (m.advised) {
            EXPECT_TRUE(namedIn(adviseHelp)) << adviseHelp;
            EXPECT_TRUE(namedIn(reportHelp)) << reportHelp;
            EXPECT_TRUE(namedIn(reportUnknown)) << reportUnknown;
            EXPECT_EQ(CorrectionAssumption(name), m.assumption);
        }
    }
}

TEST(BatchQuality, UsageErrors)
{
    TempDir dir;
    const std::string assay = Quoted(dir.Write("tiny.mtr", kTinyAssay));
    struct Case {
        std::string arguments;
        const char* message;
    } cases[] = {
        {"normalize " + assay, "option --method is required"},
        {"normalize --method npi " + assay, "unknown method 'npi'"},
        {"normalize --method bscore --max-iterations 0 " + assay,
         "option --max-iterations needs a whole number"},
        {"assess --side up " + assay, "option --side takes low, high or both, not 'up'"},
        {"assess --hit-z -1 " + assay, "option --hit-z needs a positive number"},
        {"assess", "no assay file named"},
        {"advise " + assay + " " + assay, "one assay file at a time"},
    };
    // Apart from the row that names no file, the assay exists and is readable, so status 2 comes
    // from the command line alone. The messages are searched for as parts of the error text, not
    // compared whole.
    for (const Case& c : cases) {
        const ToolRun run = RunTool(dir, c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << ": " << run.err;
    }
}

TEST(BatchQuality, RefusesALayoutThatDoesNotFit)
{
    TempDir dir;
    const std::string assay = Quoted(dir.Write("tiny.mtr", kTinyAssay));
    struct Case {
        const char* layout;
        const char* message;
    } cases[] = {
        {"*,A01,neg\n", "The layout layout.csv has no header row naming the columns plate, well and role."},
        {"plate,well,role\n*,B01,neg\n", "layout.csv, line 2: The well B01 lies outside a plate of 1 rows"},
        {"plate,well,role\n3,A01,neg\n", "layout.csv, line 2: plate 3 is beyond the 2 plates of the assay."},
        {"plate,well,role\n1,A01\n", "layout.csv, line 2: the role is missing"},
    };
    for (const Case& c : cases) {
        // Every round writes the same file name, replacing the layout of the round before.
        const std::string layout = Quoted(dir.Write("layout.csv", c.layout));
        const ToolRun run =
            RunTool(dir, "qc --workdir " + Quoted(dir.File("")) + " --layout " + layout + " " + assay);
        EXPECT_EQ(run.status, 1) << c.layout;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.layout << ": " << run.err;
        // A refused layout must leave standard output empty, so a script reading the result paths
        // gets none.
        EXPECT_EQ(run.out, "");
    }
    // A layout without both kinds of control gives no plate quality.
    const std::string negOnly = Quoted(dir.Write("neg.csv", "plate,well,role\n*,A01,neg\n"));
    const ToolRun run =
        RunTool(dir, "qc --workdir " + Quoted(dir.File("")) + " --layout " + negOnly + " " + assay);
    // This layout fits the plate and the command line is correct; the status is 1 because the data
    // cannot be judged, not 2 as for a usage error.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no negative (neg) and positive (pos) controls"), std::string::npos) << run.err;
}

TEST(BatchQuality, QcJudgesOneControlWellByTheSideOfTheHits)
{
    // Two plates of one row: a neg, a pos, ten samples (robust sd 1.4826).
    // Plate 1's positive control lies above its negative one, plate 2's
    // below; neither has a Z'.
    TempDir dir;
    // The samples have median 10 and median deviation 1, hence the robust sd of 1.4826; the -50
    // would lift an ordinary sd to about 19. On the robust scale the positive controls lie 6 /
    // 1.4826 = 4.0 above the negative one on plate 1 and 8 / 1.4826 = 5.4 below it on plate 2.
    const std::string assay = Quoted(dir.Write("one.mtr",
                                               "2 1 12\n10 10\n16 2\n9 9\n9 9\n9 9\n10 10\n10 10\n"
                                               "10 10\n11 11\n11 11\n11 11\n-50 -50\n"));
    dir.Write("one.layout.csv", "plate,well,role\n*,A01,neg\n*,A02,pos\n");
    struct Case {
        const char* options;
        const char* reversed;  // the plate reported reversed, or none
    } cases[] = {
        {"", "1 of 2 plates have reversed controls"},
        {"--no-inhibition ", "1 of 2 plates have reversed controls"},
        {"--side both ", nullptr},
    };
    for (const Case& c : cases) {
        // The options carry their own trailing blank, because the assay path follows them
        // directly.
        const ToolRun run =
            RunTool(dir, std::string("qc --workdir ") + Quoted(dir.File("")) + " " + c.options + assay);
        ASSERT_EQ(run.status, 0) << c.options << run.err;
        // One well per control has no spread, and these three figures need one.
        EXPECT_NE(run.out.find("Z', SSMD and CV are not defined on any of the 2 plates"), std::string::npos)
            << run.out;
        // An undefined Z' must not be counted as a low one.
        EXPECT_EQ(run.out.find("have a Z'-factor below"), std::string::npos) << run.out;
        if (c.reversed != nullptr) {
            EXPECT_NE(run.out.find(c.reversed), std::string::npos) << c.options << run.out;
        } else {
            // With hits on both sides a positive control may lie either way, so neither plate is
            // flagged.
            EXPECT_EQ(run.out.find("  flagged"), std::string::npos) << c.options << run.out;
        }
    }
    // The reversed plate is the first for an inhibition assay, the second for an activation one.
    const ToolRun low = RunTool(dir, "qc --workdir " + Quoted(dir.File("")) + " " + assay);
    const ToolRun high = RunTool(dir, "qc --workdir " + Quoted(dir.File("")) + " --no-inhibition " + assay);
    // Cuts out the table row that starts with four blanks and the plate's number, without its line
    // breaks, or gives an empty string when there is none. Taking one char, it serves plates 1 to
    // 9.
    auto plateLine = [](const std::string& out, char plate) {
        const size_t at = out.find(std::string("\n    ") + plate + " ");
        return at == std::string::npos ? std::string() : out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    };
    EXPECT_NE(plateLine(low.out, '1').find("flagged (reversed)"), std::string::npos) << low.out;
    EXPECT_EQ(plateLine(low.out, '2').find("flagged"), std::string::npos) << low.out;
    EXPECT_EQ(plateLine(high.out, '1').find("flagged"), std::string::npos) << high.out;
    EXPECT_NE(plateLine(high.out, '2').find("flagged (reversed)"), std::string::npos) << high.out;
}

TEST(BatchQuality, QualityAssessmentAndAdviceOfAGeneratedScreen)
{
    TempDir dir;
    const std::string assay = dir.File("screen.mtr");
    // The fixed seed makes the screen repeatable. Its edge effect of -12 is the error the advisor
    // has to find at the end of the test.
    ASSERT_EQ(RunTool(dir,
                      "generate --plates 40 --rows 8 --columns 12 --edge-effect -12 --hit-rate 0.01 "
                      "--seed 7 "
                          + Quoted(assay))
                  .status,
              0);
    // The name does not follow that of screen.mtr, so the layout is not picked up until it is
    // copied further down.
    const std::string layout = Quoted(dir.Write("layout.csv",
                                                "plate,well,role\n*,A01,neg\n*,B01,neg\n"
                                                "*,C01,neg\n*,F12,pos\n*,G12,pos\n*,H12,pos\n"));
    // The blanks at both ends let it stand between a command and a path.
    const std::string workdir = " --workdir " + Quoted(dir.File("")) + " ";

    const ToolRun assess = RunTool(dir, "assess" + workdir + Quoted(assay));
    ASSERT_EQ(assess.status, 0) << assess.err;
    // The table comes first, headed by "method"; the row of the assay and the paths of the written
    // files follow.
    EXPECT_EQ(assess.out.substr(0, 6), "method");
    EXPECT_NE(assess.out.find("\nscreen.mtr "), std::string::npos) << assess.out;
    EXPECT_NE(assess.out.find(dir.File("screen_1_errors.csv") + "\n"), std::string::npos);
    EXPECT_TRUE(FileExists(dir.File("screen_1.hit")));
    EXPECT_EQ(ReadFile(dir.File("screen_1_errors.csv")).substr(0, 10), "name,hits,");

    // The layout kept beside the assay serves when none is named.
    const ToolRun none = RunTool(dir, "qc" + workdir + Quoted(assay));
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no negative (neg) and positive (pos) controls"), std::string::npos) << none.err;
    std::filesystem::copy_file(dir.File("layout.csv"), dir.File("screen.layout.csv"));
    const ToolRun qc = RunTool(dir, "qc" + workdir + Quoted(assay));
    ASSERT_EQ(qc.status, 0) << qc.err;
    // The six control wells are generated like any others, with no added difference between neg
    // and pos, so no plate reaches 0.5.
    EXPECT_NE(qc.out.find("40 of 40 plates have a Z'-factor below 0.5"), std::string::npos) << qc.out;
    EXPECT_TRUE(FileExists(dir.File("screen_1_qc.csv")));
    // Its generated controls are noise: the advice below is on the samples alone.
    std::filesystem::remove(dir.File("screen.layout.csv"));

    // --no-log keeps -LOG out of the file name expected below.
    const ToolRun advise = RunTool(dir, "advise --no-log" + workdir + Quoted(assay));
    ASSERT_EQ(advise.status, 0) << advise.err;
    EXPECT_NE(advise.out.find("\nbackground-removal "), std::string::npos) << advise.out;
    EXPECT_NE(advise.out.find("Recommendation: "), std::string::npos);
    // The comma belongs to the wording for no correction at all, which would be wrong on a screen
    // with this edge effect.
    EXPECT_EQ(advise.out.find("Recommendation: none,"), std::string::npos) << advise.out;
    EXPECT_NE(advise.out.find(dir.File("screen_5_well-correction.mtr")), std::string::npos);
}

// The advisor evaluates the background and corrects the wells as the
// background and well-correction commands do with the same outlier options.
TEST(BatchQuality, AdviceTakesTheOutlierOptionsOfTheCorrections)
{
    TempDir dir;
    const std::string assay = Quoted(dir.File("screen.mtr"));
    // Hits of -50 in about 3 percent of the wells supply the outliers. Without them the three sets
    // of options could give equal backgrounds and the last check would fail.
    ASSERT_EQ(
        RunTool(dir, "generate --plates 8 --rows 8 --columns 12 --hit-rate 0.03 --hit-effect -50 --seed 3 "
                         + assay)
            .status,
        0);
    std::string defaultBackground;
    // The empty options must stay first: that round stores the background against which the later
    // ones are compared.
    for (const char* options : {"", "--no-outliers", "--outlier-sigma 1.5"}) {
        SCOPED_TRACE(options);
        // The advisor and the single commands write files of the same names, so each side gets its
        // own directory, new in each round. The assay stays in dir and is shared.
        TempDir advised, alone;
        const ToolRun advise = RunTool(
            dir, "advise " + std::string(options) + " --workdir " + Quoted(advised.File("")) + " " + assay);
        ASSERT_EQ(advise.status, 0) << advise.err;
        ASSERT_EQ(RunTool(dir, "background " + std::string(options) + " --workdir " + Quoted(alone.File(""))
                                   + " " + assay)
                      .status,
                  0);
        ASSERT_EQ(RunTool(dir, "well-correction " + std::string(options) + " --reports-dir "
                                   + Quoted(alone.File("")) + " --output "
                                   + Quoted(alone.File("corrected.mtr")) + " " + assay)
                      .status,
                  0);
        // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both
        // files. With no --no-log given, the advisor's names carry -LOG.
        EXPECT_TRUE(ReadFile(advised.File("screen_5-LOG_well-correction.mtr"))
                    == ReadFile(alone.File("corrected.mtr")));
        EXPECT_TRUE(ReadFile(advised.File("NormMatrix.out")) == ReadFile(alone.File("NormMatrix.out")));
        const std::string background = ReadFile(advised.File("screen_1-LOG.bgr"));
        EXPECT_TRUE(background == ReadFile(alone.File("screen_1-LOG.bgr")));
        // True for the empty string only, which is the round with the default options.
        if (*options == '\0')
            defaultBackground = background;
        else
            EXPECT_TRUE(background != defaultBackground) << "the screen has outliers the options change";
    }
}

}  // namespace
}  // namespace orvelle
