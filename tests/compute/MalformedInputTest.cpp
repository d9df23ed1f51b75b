// The table of damaged and unusual input files against every plate
// computation: each row works as the clean file does, or is refused with a
// message naming the file and nothing listed, or cannot be opened at all;
// older results that a computation promises to keep keep their bytes.
#include <gtest/gtest.h>

#include <cstdio>

#include "compute/ApproximateBackground.h"
#include "compute/EvaluateBackground.h"
#include "compute/MalformedInputs.h"
#include "compute/RemoveBackground.h"
#include "compute/SelectHits.h"
#include "compute/SigmaDistribution.h"
#include "compute/WellCorrection.h"
#include "support/ComputationRun.h"

namespace orvelle {
namespace {

using namespace testing::malformed;
using testing::ComputationRun;
using testing::RecordingMessages;
using testing::Streams;
using testing::TempDir;

constexpr const char* kOlder = "an older file that a failed run must leave as it is\n";

// Runs a computation of class T with the settings of `run`, kept from run to
// run.
template <class T>
int RunWith(ComputationRun& run)
{
    return run.RunAsSet<T>();
}

// Runs a computation of class T on the assay `input`.
template <class T>
int RunOnAssay(const TempDir& dir, const std::string& input, RecordingMessages& messages)
{
    return InItsOwnRun(dir, messages, [&](ComputationRun& run) { return run.RunOnAssay<T>(input); });
}

int Removal(const std::string& assay, const std::string& background, const std::string& output,
            const TempDir& dir, RecordingMessages& messages)
{
    return InItsOwnRun(dir, messages, [&](ComputationRun& run) {
        run.settings.BackgroundPath = background;
        run.SetOutput(output);
        return run.RunOnAssay<CRemoveBackground>(assay);
    });
}

// A header announcing far more values than its file holds is found short
// before anything of that size is allocated, with the message that the read
// itself would give; both readers and the check the computations make first.
TEST(MalformedInput, HeadersAnnouncingMoreThanTheFileHoldsAllocateNothing)
{
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"assay, short", "6 46000 46000\n1 2 3\n",
         "The assay file f.mtr is incomplete: 12696000000 values expected, 3 found"},
        {"assay, a word", "1 46000 46000\n1 x 3\n",
         "The assay file f.mtr holds \"x\" where value 2 of 2116000000 should stand: it is not a number."},
        {"matrix, short", "46000 46000\n1 2 3\n",
         "The file f.bgr is incomplete: 2116000000 values expected, 3 found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string missing, error;
        if (c.text[0] == '4') {
            NumberScanner scanner(c.text);
            SingleMatrix<float> matrix;
            int rows = 0, columns = 0;
            ASSERT_TRUE(ReadSingleMatrixHeader(scanner, "f.bgr", rows, columns, error));
            EXPECT_TRUE(MatrixValuesMissing(scanner, "f.bgr", rows, columns, missing));
            EXPECT_FALSE(ReadSingleMatrixValues(scanner, "f.bgr", rows, columns, matrix, error));
            EXPECT_TRUE(matrix.empty());
        } else {
            NumberScanner scanner(c.text);
            Assay assay;
            ASSERT_TRUE(ReadAssayHeader(scanner, "f.mtr", assay, error));
            EXPECT_TRUE(AssayValuesMissing(scanner, "f.mtr", assay, missing));
            EXPECT_FALSE(ReadAssayValues(scanner, "f.mtr", assay, error));
            EXPECT_EQ(assay.values.capacity(), 0u);
        }
        EXPECT_EQ(missing, c.message);
        EXPECT_EQ(error, c.message);
    }
    // A file that holds all its values is not short, whatever its blanks.
    NumberScanner scanner("1 1 3 1 2 3");
    Assay assay;
    std::string error;
    ASSERT_TRUE(ReadAssayHeader(scanner, "f.mtr", assay, error));
    EXPECT_FALSE(AssayValuesMissing(scanner, "f.mtr", assay, error));
}

// A numbered result whose input turns out malformed after the result was
// named: the older file of that name keeps its bytes, and the number is used
// up all the same, so the next result of the session takes the next one.
TEST(MalformedInput, ARefusedInputKeepsTheOlderResultAndUsesUpItsNumber)
{
    struct Case {
        const char* name;
        int (*run)(ComputationRun&);
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"background evaluation", RunWith<CEvaluateBackground>, "plates_1-LOG.bgr", "plates_2-LOG.bgr"},
        {"hit selection", RunWith<CSelectHits>, "plates_1-LOG.hit", "plates_2-LOG.hit"},
        {"sigma distribution", RunWith<CSigmaDistribution>, "plates_1-LOG.sgm", "plates_2-LOG.sgm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ComputationRun run(dir, Streams::None);
        run.settings.InputPath = dir.Write("plates.mtr", "6 5 6\n1 2 3\n");
        run.settings.InputName = "plates.mtr";
        dir.Write(c.first, kOlder);
        EXPECT_EQ(c.run(run), 0);
        EXPECT_EQ(run.messages.warnings.size(), 1u);
        EXPECT_EQ(testing::ReadFile(dir.File(c.first)), kOlder);
        dir.Write("plates.mtr", Text(AssayLayout()));
        EXPECT_EQ(c.run(run), 1);
        EXPECT_EQ(run.settings.OutputName, c.second);
        EXPECT_EQ(testing::ReadFile(dir.File(c.first)), kOlder);
        EXPECT_EQ(Files(dir).size(), 3u);
    }
}

// Blanks make a file long enough for its header without holding values: such
// a file is only checked, without a table for its values, and the message is
// the one for the first value missing or flawed; no table is left behind.
TEST(MalformedInput, BlanksInsteadOfValuesAllocateNoTable)
{
    const std::string blanks(size_t(1) << 20, ' ');
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"blanks", "1000 16 24\n" + blanks,
         "The assay file f.mtr is incomplete: 384000 values expected, 0 found"},
        {"three values, then blanks", "1000 16 24\n1 2 3" + blanks + "\n",
         "The assay file f.mtr is incomplete: 384000 values expected, 3 found"},
        {"blanks, then a word", "1000 16 24\n1 2 3" + blanks + "x " + blanks,
         "The assay file f.mtr holds \"x\" where value 4 of 384000 should stand: it is not a number."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::optional<InputText> input = InputText::Open(dir.Write("f.mtr", c.text));
        ASSERT_TRUE(input);
        NumberScanner scanner = input->Scanner();
        Assay assay;
        std::string error;
        ASSERT_TRUE(ReadAssayHeader(scanner, "f.mtr", assay, error));
        EXPECT_FALSE(AssayValuesMissing(scanner, "f.mtr", assay, error));
        EXPECT_FALSE(ReadAssayValues(scanner, "f.mtr", assay, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(assay.values.capacity(), 0u);
    }
}

TEST(MalformedInput, BackgroundEvaluation)
{
    Computation c;
    c.name = "background evaluation";
    c.inputName = "plates.mtr";
    c.older = {{"plates_1-LOG.bgr", kOlder}};
    c.run = RunOnAssay<CEvaluateBackground>;
    ReplayTable(c);
}

TEST(MalformedInput, ApproximationOfABackground)
{
    Computation c;
    c.name = "approximation";
    c.readsMatrix = true;
    c.inputName = "plates_1.bgr";
    c.older = {{"plates_1_1.apr", kOlder}};
    // One infinite value would turn every fitted value into a non-number; a
    // missing position is left out of the fit.
    c.nonFinite = Outcome::Refused;
    c.exceptions = {{"missing values (nan)", Outcome::Works}};
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        return InItsOwnRun(dir, messages, [&](ComputationRun& run) {
            return run.RunOnResult<CApproximateBackground>(input);
        });
    };
    ReplayTable(c);
}

TEST(MalformedInput, BackgroundRemovalOfTheAssay)
{
    Computation c;
    c.name = "background removal, the assay";
    c.inputName = "plates.mtr";
    c.older = {{"plates_1.bgr", Text(MatrixLayout())}, {"corrected.mtr", kOlder}};
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        return Removal(input, dir.File("plates_1.bgr"), dir.File("corrected.mtr"), dir, messages);
    };
    ReplayTable(c);
}

TEST(MalformedInput, BackgroundRemovalOfTheBackground)
{
    Computation c;
    c.name = "background removal, the background";
    c.readsMatrix = true;
    c.inputName = "plates_1.bgr";
    c.older = {{"plates.mtr", Text(AssayLayout())}, {"corrected.mtr", kOlder}};
    // An infinite value would spread over every plate through the second
    // standardisation; a missing position stays missing in the corrected wells.
    c.nonFinite = Outcome::Refused;
    // Its header announces other plate sizes than the assay's: the note of
    // the mismatch goes where no file stands, so the older corrected assay
    // stays.
    c.exceptions = {{"huge counts", Outcome::SizesDiffer}, {"missing values (nan)", Outcome::Works}};
    c.mismatchFile = "corrected.mtr";
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        return Removal(dir.File("plates.mtr"), input, dir.File("corrected.mtr"), dir, messages);
    };
    ReplayTable(c);
}

TEST(MalformedInput, HitSelection)
{
    Computation c;
    c.name = "hit selection";
    c.inputName = "plates.mtr";
    c.older = {{"plates_1-LOG.hit", kOlder}};
    c.run = RunOnAssay<CSelectHits>;
    ReplayTable(c);
}

TEST(MalformedInput, WellCorrection)
{
    Computation c;
    c.name = "well correction";
    c.inputName = "plates.mtr";
    // The reports are started before the assay is read.
    c.older = {{"corrected.mtr", kOlder},
               {kWellLinesReport, kOlder},
               {kTrimmedPlatesReport, kOlder},
               {kStandardizedPlatesReport, kOlder}};
    c.run = [](const TempDir& dir, const std::string& input, RecordingMessages& messages) {
        return InItsOwnRun(dir, messages, [&](ComputationRun& run) {
            run.SetOutput(dir.File("corrected.mtr"));
            return run.RunOnAssay<CWellCorrection>(input, dir.path().string());
        });
    };
    ReplayTable(c);
}

TEST(MalformedInput, SigmaDistribution)
{
    Computation c;
    c.name = "sigma distribution";
    c.inputName = "plates.mtr";
    c.older = {{"plates_1-LOG.sgm", kOlder}};
    c.run = RunOnAssay<CSigmaDistribution>;
    ReplayTable(c);
}

}  // namespace
}  // namespace orvelle
