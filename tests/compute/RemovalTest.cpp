// Background removal: the corrected assay and its report byte for byte, the
// hit rules, the refusals of the command, and the files it must not destroy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "compute/RemoveBackground.h"
#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "io/OutputGuard.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

// The names in the directory, so that a test sees a temporary file left behind.
std::vector<std::string> Listing(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The removal as the launcher runs it after the save dialog; the plate
// trace is captured.
struct Removal : testing::ComputationRun {
    explicit Removal(const TempDir& dir) : ComputationRun(dir, testing::Streams::Captured) {}
    int Run(const std::string& assay, const std::string& background, const std::string& output)
    {
        settings.BackgroundPath = background;
        SetOutput(output);
        return RunOnAssay<CRemoveBackground>(assay);
    }
};

TEST(Removal, WritesTheCorrectedAssayAndTheResidualReport)
{
    TempDir dir;
    // Seven plates of 1 x 3 wells, one line per well. Each plate standardises
    // to known values: 0 1 1 gives -2/sqrt(3), 1/sqrt(3), 1/sqrt(3); -1 0 1
    // gives exactly -1, 0, 1. Well 1 is a low hit on plates 1 to 3 and a high
    // hit on plates 4 and 5; exactly -1.0 and 1.0 are no hits.
    const std::string assay = dir.Write("seven.mtr",
                                        "7 1 3\n"
                                        "0 0 0 1 1 -1 0\n"
                                        "1 1 1 0 0 0 -1\n"
                                        "1 1 1 0 0 1 1\n");
    const std::string background = dir.Write("zero.bgr", " 1  3\n0.000000  0.000000  0.000000  ");
    Removal rm(dir);
    rm.settings.UseLogTransform = 0;
    ASSERT_EQ(rm.Run(assay, background, dir.File("corrected.mtr")), 1)
        << (rm.messages.all.empty() ? "" : rm.messages.all[0]);
    EXPECT_TRUE(rm.messages.all.empty());
    const std::string expected =
        " 7  1  3"
        "\n-1.154701  -1.154701  -1.154701  1.154701  1.154701  -1.000000  0.000000  "
        "\n0.577350  0.577350  0.577350  -0.577350  -0.577350  0.000000  -1.000000  "
        "\n0.577350  0.577350  0.577350  -0.577350  -0.577350  1.000000  1.000000  "
        "\n\n Mean Background matrix without hits\n\n"
        // Well 1 over the two plates without a hit: (-1 + 0) / 2.
        "\n-0.500000  -0.060379  0.368193  "
        "\n\n Mean Background matrix with hits\n\n"
        "\n-0.307814  -0.060379  0.368193  "
        "\n\n Hit sigma matrix \n\n"
        "\n3  0  0  ";
    EXPECT_EQ(ReadFile(dir.File("corrected.mtr")), expected);
    EXPECT_EQ(rm.Trace(),
              "Plate    1\nPlate    2\nPlate    3\nPlate    4\nPlate    5\nPlate    6\nPlate    7\n");
    EXPECT_EQ(rm.progress.ranges, std::vector<int>{5});
    EXPECT_EQ(rm.progress.steps, 7 + 4);
    // No counter is used and no temporary file is left.
    EXPECT_EQ(rm.settings.BgrCounter + rm.settings.AprCounter, 0);
    EXPECT_EQ(Listing(dir), (std::vector<std::string>{"corrected.mtr", "seven.mtr", "zero.bgr"}));
}

// The corrected values of plate p, read back from the result as an assay.
Assay ReadBack(const std::string& path)
{
    std::optional<InputText> input = InputText::Open(path);
    Assay assay;
    std::string error;
    NumberScanner scanner = input->Scanner();
    EXPECT_TRUE(ReadAssayHeader(scanner, "result", assay, error)) << error;
    EXPECT_TRUE(ReadAssayValues(scanner, "result", assay, error)) << error;
    return assay;
}

TEST(Removal, SubtractsTheBackgroundBetweenTwoStandardisations)
{
    TempDir dir;
    SyntheticAssayParameters parameters;
    parameters.plates = 4;
    parameters.rows = 4;
    parameters.columns = 6;
    parameters.rowEffect = 3.0;
    parameters.edgeEffect = -8.0;
    const std::string assay = dir.Write("synthetic.mtr", SyntheticAssayText(MakeSyntheticAssay(parameters)));
    const Assay source = ReadBack(assay);  // the values as printed

    // Zero: the result is the once-standardised plate. A background with
    // values: subtracted as they stand, after the assay's log transformation.
    const std::vector<double> zero(24, 0.0);
    const std::vector<double> tilted = [] {
        std::vector<double> values(24);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = 0.25 * double(i % 6) - 0.5 * double(i / 6);
        return values;
    }();
    for (const std::vector<double>* background : {&zero, &tilted}) {
        std::string text = " 4  6";
        for (size_t i = 0; i < 24; ++i)
            text += (i % 6 == 0 ? "\n" : "") + Format("%f  ", (*background)[i]);
        const std::string bgr = dir.Write("b.bgr", text);
        const std::vector<double> bg = [&] {
            SingleMatrix<double> m;  // the values as printed
            std::string error;
            EXPECT_TRUE(ReadSingleMatrixFile(bgr, m, error));
            return std::vector<double>(m.cells().begin(), m.cells().end());
        }();

        Removal rm(dir);  // UseLogTransform is 1
        ASSERT_EQ(rm.Run(assay, bgr, dir.File("out.mtr")), 1);
        const Assay corrected = ReadBack(dir.File("out.mtr"));
        ASSERT_EQ(corrected.P, 4);
        ASSERT_EQ(corrected.R, 4);
        ASSERT_EQ(corrected.C, 6);

        Assay logged = source;
        LogTransform(logged, 1.0);
        for (int p = 1; p <= 4; ++p) {
            PlateMatrix plate = ExtractPlate(logged, p);
            StandardizePlate(plate);
            for (size_t i = 0; i < plate.size(); ++i)
                plate.cells()[i] -= bg[i];
            if (background == &tilted)
                StandardizePlate(plate);  // standardising once more changes only rounding
            for (int c = 1; c <= 6; ++c)
                for (int r = 1; r <= 4; ++r)
                    EXPECT_NEAR(corrected.at(p, (c - 1) * 4 + r), plate.at(r, c), 1e-6)
                        << "plate " << p << " row " << r << " column " << c;
        }
    }
}

TEST(Removal, AScreenWorkedOnTheThreadPoolKeepsItsPlatesAndWellsInOrder)
{
    // Enough values for the plates to be corrected and the wells formatted on
    // worker threads, in several chunks and, for 1,100 plates, in more than
    // one round of plates: the file must hold the bytes of correcting and
    // counting one plate after another and writing the values well after
    // well.
    const struct {
        int plates, rows, columns;
    } cases[] = {{400, 16, 24}, {1100, 8, 12}};
    for (const auto& k : cases) {
        TempDir dir;
        SyntheticAssayParameters q;
        q.plates = k.plates;
        q.rows = k.rows;
        q.columns = k.columns;
        q.rowEffect = 1.0;
        q.hitRate = 0.05;
        const int R = k.rows, C = k.columns;
        const std::string assay = dir.Write("screen.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
        // A background of rows, exact in six decimals.
        auto backgroundAt = [R](int r) { return (r - 0.5 * R - 0.5) / 8; };
        std::string backgroundText = Format("%2d %2d", R, C);
        for (int r = 1; r <= R; ++r) {
            backgroundText += "\n";
            for (int c = 1; c <= C; ++c)
                backgroundText += Format("%lf  ", backgroundAt(r));
        }
        const std::string background = dir.Write("rows.bgr", backgroundText);
        Removal rm(dir);
        rm.settings.UseLogTransform = 0;
        ASSERT_EQ(rm.Run(assay, background, dir.File("corrected.mtr")), 1)
            << (rm.messages.all.empty() ? "" : rm.messages.all[0]);
        EXPECT_EQ(rm.progress.steps, k.plates + 4);

        Assay expected = ReadBack(assay);
        std::vector<double> sumAll(size_t(R * C)), sumClean(size_t(R * C));
        std::vector<int> hits(size_t(R * C)), lowHits(size_t(R * C));
        for (int p = 1; p <= expected.P; ++p) {
            PlateMatrix plate = ExtractPlate(expected, p);
            StandardizePlate(plate);
            for (int r = 1; r <= R; ++r)
                for (int c = 1; c <= C; ++c)
                    plate.at(r, c) -= backgroundAt(r);
            StandardizePlate(plate);
            for (size_t i = 0; i < plate.size(); ++i) {
                const double v = plate.cells()[i];
                sumAll[i] += v;
                if (v < -1.0 || v > 1.0) {
                    ++hits[i];
                    lowHits[i] += v < -1.0;
                } else {
                    sumClean[i] += v;
                }
            }
            StorePlate(plate, expected, p);
        }
        std::string text = Format("%2d %2d %2d", expected.P, R, C);
        for (int w = 1; w <= expected.Wells(); ++w) {
            text += "\n";
            for (int p = 1; p <= expected.P; ++p)
                text += Format("%lf  ", expected.at(p, w));
        }
        auto table = [&](const char* title, auto value) {
            text += title;
            for (int r = 0; r < R; ++r) {
                text += "\n";
                for (int c = 0; c < C; ++c)
                    text += value(size_t(r * C + c));
            }
        };
        table("\n\n Mean Background matrix without hits\n\n",
              [&](size_t i) { return Format("%lf  ", sumClean[i] / (k.plates - hits[i])); });
        table("\n\n Mean Background matrix with hits\n\n",
              [&](size_t i) { return Format("%lf  ", sumAll[i] / k.plates); });
        table("\n\n Hit sigma matrix \n\n", [&](size_t i) { return Format("%d  ", lowHits[i]); });
        EXPECT_TRUE(ReadFile(dir.File("corrected.mtr")) == text) << k.plates << " plates";
    }
}

TEST(Removal, RefusesABackgroundOfAnotherPlateSize)
{
    TempDir dir;
    std::string assayText = "1 8 12\n";
    std::string backgroundText = "12  8\n";
    for (int i = 0; i < 96; ++i) {
        assayText += Format("%d\n", i);
        backgroundText += "0.5 ";
    }
    const std::string assay = dir.Write("a.mtr", assayText);
    const std::string background = dir.Write("swapped.bgr", backgroundText);
    const std::string note = "Wrong Matrix parameters:\n Assay:  8 * 12\nBackground: 12 *  8\n";
    // The note of the mismatch goes where no file stands; an older result of
    // the chosen name is kept.
    for (const bool older : {false, true}) {
        const std::string output = dir.File("chosen.mtr");
        std::filesystem::remove(output);
        if (older)
            dir.Write("chosen.mtr", "old contents");
        Removal rm(dir);
        EXPECT_EQ(rm.Run(assay, background, output), 0);
        EXPECT_EQ(rm.messages.warnings, std::vector<std::string>{"Wrong Matrix parameters"});
        EXPECT_EQ(ReadFile(output), older ? std::string("old contents") : note) << older;
        EXPECT_EQ(rm.Trace(), "");
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.mtr", "chosen.mtr", "swapped.bgr"}));
    }
}

TEST(Removal, SelectionRulesInTheirOrder)
{
    struct Case {
        int assays, backgrounds;
        std::optional<std::string> message;
    } cases[] = {
        {0, 0, "Check one assay file"},
        {0, 2, "Check one assay file"},
        {2, 0, "Too many Assay files have been checked\nOnly one Assay file must be checked"},
        {1, 0, "Check one Evaluated Background\nor Approximated Background file"},
        {1, 2, "Too many Background files have been checked\nOnly one Background file must be checked"},
        {1, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckRemovalSelection(c.assays, c.backgrounds), c.message)
            << c.assays << " assays, " << c.backgrounds << " backgrounds";
}

TEST(Removal, RefusesToWriteOverItsInputs)
{
    TempDir dir;
    const std::string assayText = "2 1 3\n1 2\n3 5\n4 4\n";
    const std::string backgroundText = " 1  3\n0.1  0.2  0.3  ";
    const std::string assay = dir.Write("a.mtr", assayText);
    const std::string background = dir.Write("b.bgr", backgroundText);
    std::filesystem::create_symlink(assay, dir.File("link.mtr"));
    const std::string spelled = dir.path().string() + "/./a.mtr";
    struct Case {
        std::string output, input;
    } cases[] = {
        {assay, assay},
        {spelled, assay},
        {dir.File("link.mtr"), assay},
        {background, background},
    };
    for (const Case& c : cases) {
        Removal rm(dir);
        EXPECT_EQ(rm.Run(assay, background, c.output), 0) << c.output;
        EXPECT_EQ(rm.messages.warnings, std::vector<std::string>{OverwritingInputMessage(c.output, c.input)});
        EXPECT_EQ(ReadFile(assay), assayText);
        EXPECT_EQ(ReadFile(background), backgroundText);
        EXPECT_EQ(Listing(dir), (std::vector<std::string>{"a.mtr", "b.bgr", "link.mtr"}));
    }
    EXPECT_EQ(OverwritingInputMessage("/d/a.mtr", "/d/./a.mtr"),
              "The result cannot be written to /d/a.mtr: it is the input file /d/./a.mtr and would be "
              "destroyed. Choose another file name.");

    // Through the link, the file it points to gets the result; the link stays.
    const std::string target = dir.Write("target.mtr", "old");
    std::filesystem::create_symlink(target, dir.File("to-target.mtr"));
    Removal rm(dir);
    ASSERT_EQ(rm.Run(assay, background, dir.File("to-target.mtr")), 1);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("to-target.mtr")));
    EXPECT_EQ(ReadFile(target).substr(0, 8), " 2  1  3");
}

TEST(Removal, AFailedRunLeavesTheChosenFileAsItWas)
{
    TempDir dir;
    const std::string assay = dir.Write("a.mtr", "2 1 3\n1 2\n3 5\n4 4\n");
    const std::string good = dir.Write("good.bgr", " 1  3\n0  0  0  ");
    struct Case {
        std::string assay, background, message;
    } cases[] = {
        {dir.File("missing.mtr"), good, "No Input File Open"},
        {assay, dir.File("missing.bgr"), "No Input File Open"},
        {dir.Write("short.mtr", "2 1 3\n1 2\n3"), good,
         "The assay file short.mtr is incomplete: 6 values expected, 3 found"},
        {assay, dir.Write("short.bgr", " 1  3\n0  0"),
         "The file short.bgr is incomplete: 3 values expected, 2 found"},
        {assay, dir.Write("header.bgr", "1 x\n0 0 0"),
         "The file header.bgr does not start with two positive integers (rows, columns)."},
        {assay, dir.Write("inf.bgr", " 1  3\n0  inf  0"),
         "The background file inf.bgr holds \"inf\" at row 1, column 2: a background holding a value that "
         "is not a finite number cannot be removed."},
    };
    const std::vector<std::string> before = Listing(dir);
    for (const Case& c : cases) {
        const std::string output = dir.Write("chosen.mtr", "keep me");
        Removal rm(dir);
        EXPECT_EQ(rm.Run(c.assay, c.background, output), 0) << c.message;
        EXPECT_EQ(rm.messages.warnings, std::vector<std::string>{c.message});
        EXPECT_EQ(ReadFile(output), "keep me");
        std::vector<std::string> now = Listing(dir);
        EXPECT_EQ(now.size(), before.size() + 1) << "a temporary file was left behind";
    }

    // A directory that does not exist, and one that may not be written.
    Removal rm(dir);
    EXPECT_EQ(rm.Run(assay, good, dir.File("no/such/dir/out.mtr")), 0);
    EXPECT_EQ(rm.messages.warnings.back(), "Can't write in that directory");
    if (::geteuid() != 0) {
        const std::string locked = dir.File("locked");
        std::filesystem::create_directory(locked);
        std::filesystem::permissions(locked,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_EQ(rm.Run(assay, good, locked + "/out.mtr"), 0);
        EXPECT_EQ(rm.messages.warnings.back(), "Can't write in that directory");
        EXPECT_FALSE(FileExists(locked + "/out.mtr"));
    }
}

TEST(Removal, NonFiniteValuesArePrintedAndReadBack)
{
    TempDir dir;
    const std::string background = dir.Write("zero.bgr", " 1  3\n0  0  0  ");
    volatile double zero = 0.0;
    const std::string noNumber = Format("%f", zero / zero);  // as this machine makes 0 / 0

    // Well 1 is a low hit on both plates: no plate is left for its mean
    // without hits.
    const std::string hits = dir.Write("hits.mtr", "2 1 3\n0 0\n1 1\n1 1\n");
    Removal rm(dir);
    rm.settings.UseLogTransform = 0;
    ASSERT_EQ(rm.Run(hits, background, dir.File("hits-out.mtr")), 1);
    const std::string text = ReadFile(dir.File("hits-out.mtr"));
    EXPECT_NE(text.find("without hits\n\n\n" + noNumber + "  0.577350  0.577350  "), std::string::npos)
        << text;
    EXPECT_NE(text.find("Hit sigma matrix \n\n\n2  0  0  "), std::string::npos) << text;

    // A plate of equal values has standard deviation 0: every corrected value
    // of it is not a number, and the result still reads back as an assay.
    const std::string flat = dir.Write("flat.mtr", "2 1 3\n5 1\n5 2\n5 3\n");
    ASSERT_EQ(rm.Run(flat, background, dir.File("flat-out.mtr")), 1);
    const Assay corrected = ReadBack(dir.File("flat-out.mtr"));
    for (int w = 1; w <= 3; ++w) {
        EXPECT_TRUE(std::isnan(corrected.at(1, w))) << w;
        EXPECT_TRUE(std::isfinite(corrected.at(2, w))) << w;
    }

    // Both spellings of a missing value that the formatter gives are read
    // back by the assay reader; an infinity is no measurement and is refused.
    const std::string spelled = dir.Write("spelled.mtr", "1 1 2\n-nan nan\n");
    const Assay read = ReadBack(spelled);
    EXPECT_TRUE(std::isnan(read.at(1, 1)));
    EXPECT_TRUE(std::isnan(read.at(1, 2)));
    NumberScanner infinite("1 1 2\nnan -inf\n");
    Assay refused;
    std::string error;
    ASSERT_TRUE(ReadAssayHeader(infinite, "inf.mtr", refused, error));
    EXPECT_FALSE(ReadAssayValues(infinite, "inf.mtr", refused, error));
    EXPECT_EQ(error, "The assay file inf.mtr holds \"-inf\" at plate 1, well 2: it is not a finite number.");
}

TEST(Removal, NoWindowNoWork)
{
    TempDir dir;
    const std::string assay = dir.Write("a.mtr", "2 1 3\n1 2\n3 5\n4 4\n");
    const std::string background = dir.Write("b.bgr", " 1  3\n0  0  0  ");
    Removal rm(dir);
    rm.progress.refuse = true;
    EXPECT_EQ(rm.Run(assay, background, dir.File("out.mtr")), 0);
    EXPECT_EQ(rm.messages.warnings, std::vector<std::string>{"Can't create a window with these attributes"});
    EXPECT_FALSE(FileExists(dir.File("out.mtr")));
}

}  // namespace
}  // namespace orvelle
