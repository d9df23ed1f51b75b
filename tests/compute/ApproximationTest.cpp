// Background approximation: the fitted surface, the exact .apr bytes and name,
// the Gauss-Jordan solver, the numerical error report, and refused input.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>

#include "compute/ApproximateBackground.h"
#include "core/TextFormat.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::RecordingMessages;
using testing::TempDir;

// Everything a stream wrote to a temporary file.
// The approximation of a background as the launcher runs it: the file goes
// into OutputPath and OutputName; the numerical error report is captured.
struct Approximation : testing::ComputationRun {
    explicit Approximation(const TempDir& dir) : ComputationRun(dir, testing::Streams::Captured) {}
    int Run(const std::string& background) { return RunOnResult<CApproximateBackground>(background); }
};

// The text of a single-matrix file of R x C values given by value(x, y).
std::string MatrixText(int R, int C, const std::function<double(int, int)>& value)
{
    std::string text = Format("%2d %2d", R, C);
    for (int y = 1; y <= R; ++y) {
        text += "\n";
        for (int x = 1; x <= C; ++x)
            text += Format("%.17g ", value(x, y));
    }
    return text;
}

// The .apr text that holds value(x, y) in every well.
std::string AprText(int R, int C, const std::function<double(int, int)>& value)
{
    std::string text = Format("%2d %2d", R, C);
    for (int y = 1; y <= R; ++y) {
        text += "\n";
        for (int x = 1; x <= C; ++x)
            text += Format("%f  ", value(x, y));
    }
    return text;
}

TEST(Approximation, ReproducesSurfacesOfDegreeFourAndConstants)
{
    TempDir dir;
    // Every one of the 15 terms takes part; x is the column, y the row.
    const auto quartic = [](int column, int row) {
        const double x = column, y = row;
        return 0.25 - 0.5 * x + 0.125 * y + 0.03 * x * x - 0.02 * x * y + 0.01 * y * y - 0.002 * x * x * x
               + 0.003 * x * x * y - 0.001 * x * y * y + 0.004 * y * y * y + 0.0001 * x * x * x * x
               - 0.0003 * x * x * x * y - 0.0002 * x * x * y * y + 0.0004 * x * y * y * y
               + 0.00005 * y * y * y * y;
    };
    const auto constant = [](int, int) { return -1.75; };
    struct Case {
        const char* name;
        int R, C;
        std::function<double(int, int)> value;
    } cases[] = {
        {"quartic", 8, 12, quartic},
        {"quartic16", 16, 24, quartic},
        {"constant", 8, 12, constant},
        {"square", 5, 5, constant},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write(std::string(c.name) + ".bgr", MatrixText(c.R, c.C, c.value));
        Approximation a(dir);
        ASSERT_EQ(a.Run(path), 1) << c.name << ": " << (a.messages.all.empty() ? "" : a.messages.all[0]);
        EXPECT_TRUE(a.messages.all.empty()) << c.name;
        EXPECT_EQ(ReadFile(a.settings.OutputPath), AprText(c.R, c.C, c.value)) << c.name;
        EXPECT_EQ(a.Errors(), "");
        EXPECT_EQ(a.progress.steps, 5);
    }
}

TEST(Approximation, WritesTheExactBytesOfAn8x12File)
{
    TempDir dir;
    const std::string path = dir.Write("flat.bgr", MatrixText(8, 12, [](int, int) { return 2.5; }));
    Approximation a(dir);
    ASSERT_EQ(a.Run(path), 1);
    std::string expected = " 8 12";
    for (int row = 0; row < 8; ++row) {
        expected += "\n";
        for (int column = 0; column < 12; ++column)
            expected += "2.500000  ";
    }
    EXPECT_EQ(ReadFile(a.settings.OutputPath), expected);
}

TEST(Approximation, NamesTheResultAfterTheBackgroundItReads)
{
    TempDir dir;
    const std::string bgr = dir.Write("assay_2-LOG.bgr", MatrixText(5, 6, [](int x, int) { return x; }));
    const std::string old = dir.Write("run.2005.bgr", MatrixText(5, 6, [](int, int y) { return y; }));
    Approximation a(dir);
    // The approximation reads what OutputPath names; InputPath keeps its value.
    a.settings.InputPath = dir.File("unrelated.mtr");
    a.settings.InputName = "unrelated.mtr";
    a.settings.UseLogTransform = 1;
    ASSERT_EQ(a.Run(bgr), 1);
    EXPECT_EQ(a.settings.OutputName, "assay_2-LOG_1.apr");
    EXPECT_EQ(a.settings.OutputPath, dir.File("assay_2-LOG_1.apr"));
    a.settings.UseLogTransform = 0;  // no "-LOG" variant either way
    ASSERT_EQ(a.Run(old), 1);
    EXPECT_EQ(a.settings.OutputName, "run_2.apr");
    EXPECT_EQ(a.settings.InputPath, dir.File("unrelated.mtr"));
    EXPECT_EQ(a.settings.AprCounter, 2);

    // A missing background leaves the counter; an unwritable directory keeps
    // the increase.
    EXPECT_EQ(a.Run(dir.File("missing.bgr")), 0);
    EXPECT_EQ(a.messages.warnings.back(), "No Input File Open");
    EXPECT_EQ(a.settings.AprCounter, 2);
    a.settings.WorkingDirectory = dir.File("no/such/dir");
    EXPECT_EQ(a.Run(bgr), 0);
    EXPECT_EQ(a.messages.warnings.back(), "Can't write in that directory");
    EXPECT_EQ(a.settings.AprCounter, 3);
}

// Below 5 rows or 5 columns the 15 terms are linearly dependent on the grid:
// a single well gives a zero pivot, other small grids rounded pivots and a
// surface that means nothing (a 2 x 3 background within +-0.6 gave -9.05).
// Each is refused after the header, naming the file and its size; the
// counter keeps its increase and an older result of the name its bytes.
TEST(Approximation, GridsTooSmallForTheSurfaceAreRefused)
{
    const struct {
        int rows, columns;
        bool refused;
    } cases[] = {{1, 1, true},  {2, 3, true},  {2, 2, true},  {4, 12, true},
                 {12, 4, true}, {5, 5, false}, {5, 24, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Format("%d x %d", c.rows, c.columns));
        TempDir dir;
        const std::string path =
            dir.Write("small.bgr", MatrixText(c.rows, c.columns, [](int x, int y) { return 0.1 * (x - y); }));
        dir.Write("small_1.apr", "an older result\n");
        Approximation a(dir);
        if (!c.refused) {
            ASSERT_EQ(a.Run(path), 1);
            EXPECT_TRUE(a.messages.all.empty());
            continue;
        }
        EXPECT_EQ(a.Run(path), 0);
        EXPECT_EQ(a.messages.warnings,
                  std::vector<std::string>{Format("The background small.bgr is %d x %d (rows x columns): "
                                                  "a surface of degree 4 needs at least 5 rows and 5 "
                                                  "columns, so it is not approximated.",
                                                  c.rows, c.columns)});
        EXPECT_EQ(a.Errors(), "");
        EXPECT_EQ(a.settings.AprCounter, 1);
        EXPECT_EQ(ReadFile(dir.File("small_1.apr")), "an older result\n");
    }
}

TEST(Approximation, RefusesBackgroundsThatDoNotHoldWhatTheyAnnounce)
{
    TempDir dir;
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {" 5  6\n1 2 3 4", "The file bad.bgr is incomplete: 30 values expected, 4 found"},
        {" 5  6\n1 2 x",
         "The file bad.bgr holds \"x\" where value 3 of 30 should stand: it is not a number."},
        {" 0  6\n", "The file bad.bgr does not start with two positive integers (rows, columns)."},
        {"5.5 6\n", "The file bad.bgr does not start with two positive integers (rows, columns)."},
        {"", "The file bad.bgr does not start with two positive integers (rows, columns)."},
    };
    for (const Case& c : cases) {
        const std::string path = dir.Write("bad.bgr", c.text);
        Approximation a(dir);
        EXPECT_EQ(a.Run(path), 0) << c.text;
        EXPECT_EQ(a.messages.warnings, std::vector<std::string>{c.message}) << c.text;
    }

    // An infinite value would make every fitted value one (a missing one,
    // nan, is left out of the fit instead).
    std::string text = MatrixText(5, 5, [](int, int) { return 1.0; });
    text.replace(text.rfind("1 "), 1, "-inf");
    const std::string path = dir.Write("inf.bgr", text);
    Approximation a(dir);
    EXPECT_EQ(a.Run(path), 0);
    ASSERT_EQ(a.messages.warnings.size(), 1u);
    EXPECT_EQ(a.messages.warnings[0],
              "The file inf.bgr holds \"-inf\" at row 5, column 5: a background "
              "holding a value that is not a finite number cannot be approximated.");
}

TEST(Approximation, ClearsTheErrorFlagEvenWithoutAWindow)
{
    TempDir dir;
    const std::string path = dir.Write("a.bgr", MatrixText(5, 5, [](int, int) { return 1.0; }));
    Approximation a(dir);
    a.settings.ApproximationErrorFlag = 1;
    a.progress.refuse = true;
    EXPECT_EQ(a.Run(path), 0);
    EXPECT_EQ(a.settings.ApproximationErrorFlag, 0);
    EXPECT_EQ(a.messages.warnings, std::vector<std::string>{"Can't create a window with these attributes"});
    EXPECT_EQ(a.settings.AprCounter, 0);
    EXPECT_FALSE(FileExists(dir.File("a_1.apr")));
}

struct Solver {
    Solver() : errors(std::tmpfile()) {}
    ~Solver() { std::fclose(errors); }
    ApplicationSettings settings;
    RecordingMessages messages;
    SilentProgressHost progress;
    std::FILE* errors;
    ComputationContext context{settings, messages, progress, stdout, errors};
};

RealMatrix MatrixOf(int rows, int columns, std::initializer_list<double> values)
{
    RealMatrix m(rows, columns);
    std::copy(values.begin(), values.end(), m.data());
    return m;
}

TEST(GaussJordan, InvertsAndSolves)
{
    struct Case {
        const char* name;
        RealMatrix a, inverse;
    } cases[] = {
        // The second difference matrix: its inverse is a quarter of 3 2 1 / 2 4 2 / 1 2 3.
        {"tridiagonal", MatrixOf(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}),
         MatrixOf(3, 3, {0.75, 0.5, 0.25, 0.5, 1, 0.5, 0.25, 0.5, 0.75})},
        // Pivots off the diagonal: row exchanges, undone column by column.
        {"permutation", MatrixOf(3, 3, {0, 0, 1, 1, 0, 0, 0, 1, 0}),
         MatrixOf(3, 3, {0, 1, 0, 0, 0, 1, 1, 0, 0})},
        {"integer", MatrixOf(2, 2, {1, 2, 3, 5}), MatrixOf(2, 2, {-5, 2, 3, -1})},
        {"ties", MatrixOf(2, 2, {1, 1, 1, -1}), MatrixOf(2, 2, {0.5, 0.5, 0.5, -0.5})},
    };
    for (Case& c : cases) {
        Solver s;
        const int n = c.a.rows();
        const RealMatrix original = c.a;
        RealMatrix b(n, 2);
        for (int i = 1; i <= n; ++i) {
            b.at(i, 1) = 1.0;
            b.at(i, 2) = i;
        }
        const RealMatrix rhs = b;
        ASSERT_EQ(gaussj(s.context, c.a, n, b, 2), SolveResult::Solved) << c.name;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                EXPECT_NEAR(c.a.at(i, j), c.inverse.at(i, j), 1e-13) << c.name << " " << i << "," << j;
        // b holds the solutions: the original matrix times them gives the right-hand sides.
        RealMatrix check;
        MultiplyMatrices(n, n, 2, original, b, check);
        for (size_t k = 0; k < check.size(); ++k)
            EXPECT_NEAR(check.cells()[k], rhs.cells()[k], 1e-13) << c.name;
        EXPECT_TRUE(s.messages.all.empty());
    }
}

TEST(GaussJordan, ReportsAZeroPivotAndAFailedAllocation)
{
    Solver s;
    // Four equal candidates: the last one scanned, (2, 2), is the first
    // pivot (the first one, (1, 1), would leave 1 1 / -1 0). It leaves
    // 0 in the place of the second pivot, and the solver stops there.
    RealMatrix a = MatrixOf(2, 2, {1, 1, 1, 1});
    RealMatrix b = MatrixOf(2, 1, {1, 1});
    EXPECT_EQ(gaussj(s.context, a, 2, b, 1), SolveResult::Singular);
    EXPECT_EQ(a, MatrixOf(2, 2, {0, -1, 1, 1}));
    EXPECT_EQ(b, MatrixOf(2, 1, {0, 1}));
    EXPECT_EQ(s.settings.ApproximationErrorFlag, 0);

    // A vector too large to be held.
    EXPECT_FALSE(ivector(s.context, 1, LLONG_MAX).has_value());
    EXPECT_EQ(s.settings.ApproximationErrorFlag, 1);
    EXPECT_EQ(s.messages.warnings,
              (std::vector<std::string>{"gaussj: Singular Matrix", "allocation failure in ivector()"}));
    EXPECT_EQ(testing::StreamText(s.errors),
              "Numerical Recipes run-time error...\ngaussj: Singular Matrix\n...now exiting to system...\n"
              "Numerical Recipes run-time error...\nallocation failure in ivector()\n"
              "...now exiting to system...\n");

    std::optional<IntVector> v = ivector(s.context, 1, 15);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ((*v)[1], 0);
    EXPECT_EQ((*v)[15], 0);
}

TEST(SurfaceTerms, FollowTheOrderOfTheTerms)
{
    double t[kSurfaceTerms];
    SurfaceTerms(2, 3, t);  // x = 2 (column), y = 3 (row)
    const double expected[kSurfaceTerms] = {1, 2, 3, 4, 6, 9, 8, 12, 18, 27, 16, 24, 36, 54, 81};
    for (int k = 0; k < kSurfaceTerms; ++k)
        EXPECT_EQ(t[k], expected[k]) << "term " << k + 1;
    SurfaceTerms(215, 215, t);  // the largest plate whose integer products stay below 2^31
    EXPECT_EQ(t[14], 2136750625.0);
}

}  // namespace
}  // namespace orvelle
