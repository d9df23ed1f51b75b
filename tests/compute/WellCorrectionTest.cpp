// Well correction: the straight-line fit, the corrected assay and its three
// reports byte for byte where the layout matters, the plate-1 outlier rule,
// and the files that a refusal must leave alone.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "compute/SyntheticAssay.h"
#include "compute/WellCorrection.h"
#include "core/TextFormat.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

// The well correction as the launcher runs it after the save dialog, without
// the logarithm; its reports go into a directory of their own, so that they
// are told apart from the assays and the corrected file.
struct Correction : testing::ComputationRun {
    explicit Correction(const TempDir& dir) : ComputationRun(dir), reports(dir.File("reports"))
    {
        std::filesystem::create_directories(reports);
        settings.UseLogTransform = 0;
    }
    int Run(const std::string& assay, const std::string& output)
    {
        SetOutput(output);
        return RunOnAssay<CWellCorrection>(assay, reports);
    }
    std::string Report(const char* name) const { return ReadFile(reports + "/" + name); }

    std::string reports;
};

// Every number of a text, in order.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> numbers;
    NumberScanner scanner(text);
    double v = 0;
    while (scanner.NextDouble(v) == NumberScanner::Status::Ok)
        numbers.push_back(v);
    return numbers;
}

// The assay file at `path` as the correction reads it (the values a text
// holds, not those it was written from).
::testing::AssertionResult ReadBack(const std::string& path, Assay& assay)
{
    const std::string text = ReadFile(path);
    NumberScanner scanner(text);
    std::string error;
    if (!ReadAssayHeader(scanner, path, assay, error) || !ReadAssayValues(scanner, path, assay, error))
        return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
}

// Least squares in its textbook form, on centred plate numbers.
LineFit ReferenceFit(const std::vector<double>& y)
{
    const double n = static_cast<double>(y.size());
    const double xMean = (n + 1) / 2;
    double yMean = 0;
    for (double v : y)
        yMean += v / n;
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        sxy += (double(i + 1) - xMean) * (y[i] - yMean);
        sxx += (double(i + 1) - xMean) * (double(i + 1) - xMean);
    }
    const double b = sxy / sxx;
    return {yMean - b * xMean, b};
}

TEST(WellCorrection, FitsAStraightLineAndLeavesTheResiduals)
{
    const struct {
        std::vector<double> y;
        double a, b;
    } cases[] = {
        {{5, 8, 11, 14, 17}, 2, 3},  // exactly on the line 2 + 3x
        {{1, 1}, 1, 0},              // two plates: the line passes through both
        {{4, 0, 4, 0}, 4.0, -0.8},   // a zigzag: the least-squares line
    };
    for (const auto& c : cases) {
        std::vector<double> y = c.y;
        const LineFit fit = Rem_LS_BGR(y);
        EXPECT_NEAR(fit.a, c.a, 1e-12);
        EXPECT_NEAR(fit.b, c.b, 1e-12);
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(y[i], c.y[i] - (double(i + 1) * c.b + c.a), 1e-12);
    }
}

TEST(WellCorrection, ADriftingWellGetsAPositiveSlopeAndNoLongerDrifts)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 20;
    q.rows = 4;
    q.columns = 6;
    q.seed = 11;
    q.driftWells = {10};  // row 2, column 3
    q.drift = 2.0;        // per plate, beside a noise of 5
    const std::string assay = dir.Write("drift.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    Correction c(dir);
    c.settings.RemoveOutliers = 0;
    ASSERT_EQ(c.Run(assay, dir.File("corrected.mtr")), 1)
        << (c.messages.all.empty() ? "" : c.messages.all[0]);
    EXPECT_EQ(c.progress.steps, 3);

    // "WC.out": wells 1 to 24 in order, each line "%d\t%.12lf\t%.12lf\n"; the
    // lines fit the standardised plates of "NormMatrixRem.out".
    const std::vector<double> plates = Numbers(c.Report(kStandardizedPlatesReport));
    ASSERT_EQ(plates.size(), 20u * 24u);
    const std::string wc = c.Report(kWellLinesReport);
    std::vector<LineFit> fits;
    size_t at = 0;
    for (int w = 1; w <= 24; ++w) {
        const size_t end = wc.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        const std::vector<double> fields = Numbers(wc.substr(at, end - at));
        ASSERT_EQ(fields.size(), 3u);
        EXPECT_EQ(wc.substr(at, end + 1 - at), Format("%d\t%.12lf\t%.12lf\n", w, fields[1], fields[2]));
        EXPECT_EQ(fields[0], w);
        std::vector<double> y;
        for (int p = 0; p < 20; ++p)
            y.push_back(plates[size_t(p * 24 + w - 1)]);
        const LineFit reference = ReferenceFit(y);
        EXPECT_NEAR(fields[1], reference.a, 1e-5);
        EXPECT_NEAR(fields[2], reference.b, 1e-5);
        fits.push_back({fields[1], fields[2]});
        at = end + 1;
    }
    EXPECT_EQ(at, wc.size());
    EXPECT_GT(fits[9].b, 0.2);
    for (int w = 1; w <= 24; ++w) {
        if (w != 10) {
            EXPECT_LT(std::fabs(fits[size_t(w - 1)].b), fits[9].b / 2) << "well " << w;
        }
    }

    // The corrected values of the drifting well: no slope left, mean 0, sd 1.
    const std::vector<double> corrected = Numbers(ReadFile(dir.File("corrected.mtr")));
    ASSERT_EQ(corrected.size(), 3u + 20u * 24u);
    std::vector<double> well(corrected.begin() + 3 + 9 * 20, corrected.begin() + 3 + 10 * 20);
    const LineFit after = ReferenceFit(well);
    EXPECT_NEAR(after.b, 0.0, 1e-5);
    EXPECT_NEAR(after.a, 0.0, 1e-4);
}

TEST(WellCorrection, TrimsTheOutliersOfPlateOneOnlyAndAppliesTheLineToTheUntrimmedValues)
{
    TempDir dir;
    // 3 plates of 4 x 4. A plate of fifteen 0s and one 1 standardises to
    // -0.25 and 3.75 exactly. Plate 1 has its 1 in well 1, plate 2 in well 2,
    // plate 3 in wells 3 and 4 (two 1s: z-scores 2.4 and -0.4 roughly).
    std::string text = "3 4 4";
    for (int w = 1; w <= 16; ++w)
        text += Format("\n%d %d %d", w == 1, w == 2, w == 3 || w == 4);
    const std::string assay = dir.Write("spikes.mtr", text);

    const struct {
        int removeOutliers;
        float sigma;
        const char* plateOneWellOne;  // as written in "NormMatrix.out"
    } cases[] = {
        {1, 3.0f, "0.000000"},
        {1, 3.75f, "3.750000"},  // exactly the threshold: kept
        {0, 3.0f, "3.750000"},
    };
    for (const auto& k : cases) {
        Correction c(dir);
        c.settings.RemoveOutliers = k.removeOutliers;
        c.settings.OutlierSigma = k.sigma;
        ASSERT_EQ(c.Run(assay, dir.File("out.mtr")), 1);
        const std::string trimmed = c.Report(kTrimmedPlatesReport);
        const std::string untrimmed = c.Report(kStandardizedPlatesReport);

        // One line per plate, every value followed by a tab, the line by "\n".
        std::string plate1 = std::string(k.plateOneWellOne) + "\t";
        for (int w = 2; w <= 16; ++w)
            plate1 += "-0.250000\t";
        std::string plate2 = "-0.250000\t3.750000\t";
        for (int w = 3; w <= 16; ++w)
            plate2 += "-0.250000\t";
        EXPECT_EQ(trimmed.substr(0, trimmed.find('\n') + 1), plate1 + "\n") << k.sigma;
        EXPECT_EQ(untrimmed.substr(0, untrimmed.find('\n') + 1),
                  "3.750000\t" + plate1.substr(plate1.find('\t') + 1) + "\n");
        // Plate 2 keeps its 3.75 in both files.
        const size_t second = trimmed.find('\n') + 1;
        EXPECT_EQ(trimmed.substr(second, trimmed.find('\n', second) + 1 - second), plate2 + "\n");
        EXPECT_EQ(std::count(trimmed.begin(), trimmed.end(), '\n'), 3);
        EXPECT_EQ(trimmed.back(), '\n');
        if (k.removeOutliers == 0) {
            EXPECT_EQ(trimmed, untrimmed);
        }

        // The corrected assay: the line and the residual statistics of each
        // well from the trimmed values, applied to the untrimmed ones. The
        // expectation starts from the exact z-scores, not from the printed
        // ones: a well's residuals are small, and dividing by their sd
        // magnifies any rounding.
        std::vector<double> u;  // plate after plate, wells in order
        for (int p = 0; p < 3; ++p) {
            std::vector<double> plate;
            for (int w = 1; w <= 16; ++w)
                plate.push_back(p == 0 ? w == 1 : p == 1 ? w == 2 : (w == 3 || w == 4));
            StandardizeValues(plate);
            u.insert(u.end(), plate.begin(), plate.end());
        }
        std::vector<double> t = u;
        if (k.removeOutliers == 1)
            for (int w = 0; w < 16; ++w)
                if (std::fabs(t[size_t(w)]) > k.sigma)
                    t[size_t(w)] = 0.0;
        const std::vector<double> corrected = Numbers(ReadFile(dir.File("out.mtr")));
        ASSERT_EQ(corrected.size(), 3u + 48u);
        for (int w = 0; w < 16; ++w) {
            std::vector<double> y = {t[size_t(w)], t[size_t(16 + w)], t[size_t(32 + w)]};
            const LineFit fit = ReferenceFit(y);
            std::vector<double> residuals;
            for (int p = 0; p < 3; ++p)
                residuals.push_back(y[size_t(p)] - (fit.a + fit.b * (p + 1)));
            const double m = (residuals[0] + residuals[1] + residuals[2]) / 3;
            double ss = 0;
            for (double r : residuals)
                ss += (r - m) * (r - m);
            const double s = std::sqrt(ss / 2);
            for (int p = 0; p < 3; ++p) {
                const double expected = (u[size_t(p * 16 + w)] - (fit.a + fit.b * (p + 1)) - m) / s;
                EXPECT_NEAR(corrected[size_t(3 + w * 3 + p)], expected, 1e-6) << "well " << w + 1;
            }
        }
        // With the outlier trimmed, well 1's line ignores plate 1's 3.75, so
        // its corrected value on plate 1 stands far out.
        if (k.removeOutliers == 1 && k.sigma == 3.0f) {
            EXPECT_GT(corrected[3], 50.0);
        }
    }
}

TEST(WellCorrection, WritesTheHeaderWithTwoBlanksAndOneWellPerLine)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 10;
    const std::string assay = dir.Write("ten.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    Correction c(dir);
    ASSERT_EQ(c.Run(assay, dir.File("ten_wc.mtr")), 1);
    const std::string text = ReadFile(dir.File("ten_wc.mtr"));
    ASSERT_EQ(text.substr(0, 11), "10   8  12\n");
    // 96 lines of ten values, each "%lf\t"; the file ends with the last tab.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 96);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\t'), 960);
    EXPECT_EQ(text.back(), '\t');
    size_t at = 11;
    for (int w = 1; w <= 96; ++w) {
        const size_t end = std::min(text.find('\n', at), text.size());
        const std::string line = text.substr(at, end - at);
        std::string rewritten;
        for (double v : Numbers(line))
            rewritten += Format("%lf\t", v);
        EXPECT_EQ(line, rewritten) << "well " << w;
        at = end + 1;
    }
    const std::string wc = c.Report(kWellLinesReport);
    EXPECT_EQ(std::count(wc.begin(), wc.end(), '\n'), 96);
}

TEST(WellCorrection, AScreenFormattedOnTheThreadPoolKeepsThePlatesAndWellsInOrder)
{
    // Enough values for the plates and the wells to be formatted in several
    // chunks on worker threads. Each file must hold the bytes of writing its
    // values one after the other.
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 400;
    q.rows = 16;
    q.columns = 24;
    q.hitRate = 0.02;
    const Assay input = MakeSyntheticAssay(q);
    const std::string assay = dir.Write("screen.mtr", SyntheticAssayText(input));
    Correction c(dir);
    c.settings.RemoveOutliers = 1;
    ASSERT_EQ(c.Run(assay, dir.File("screen_wc.mtr")), 1);

    Assay standardized;
    ASSERT_TRUE(ReadBack(assay, standardized));
    const int P = standardized.P, wells = standardized.Wells();
    for (int p = 1; p <= P; ++p) {
        PlateMatrix plate = ExtractPlate(standardized, p);
        StandardizePlate(plate);
        StorePlate(plate, standardized, p);
    }
    Assay trimmed = standardized;
    for (int w = 1; w <= wells; ++w)
        if (std::fabs(trimmed.at(1, w)) > 3.0)
            trimmed.at(1, w) = 0.0;
    std::string trimmedText, standardizedText, lines, corrected = Format("%2d  %2d  %2d", P, 16, 24);
    for (int p = 1; p <= P; ++p) {
        for (int w = 1; w <= wells; ++w) {
            trimmedText += Format("%lf\t", trimmed.at(p, w));
            standardizedText += Format("%lf\t", standardized.at(p, w));
        }
        trimmedText += "\n";
        standardizedText += "\n";
    }
    for (int w = 1; w <= wells; ++w) {
        std::vector<double> y;
        for (int p = 1; p <= P; ++p)
            y.push_back(trimmed.at(p, w));
        const LineFit fit = Rem_LS_BGR(y);
        lines += Format("%d\t%.12lf\t%.12lf\n", w, fit.a, fit.b);
        const PlateStatistics residuals = StandardizeValues(y);
        corrected += "\n";
        for (int p = 1; p <= P; ++p)
            corrected += Format(
                "%lf\t", (standardized.at(p, w) - (p * fit.b + fit.a) - residuals.mean) / residuals.sd);
    }
    EXPECT_NE(trimmedText, standardizedText);  // some outliers on plate 1
    EXPECT_TRUE(c.Report(kTrimmedPlatesReport) == trimmedText);
    EXPECT_TRUE(c.Report(kStandardizedPlatesReport) == standardizedText);
    EXPECT_TRUE(c.Report(kWellLinesReport) == lines);
    EXPECT_TRUE(ReadFile(dir.File("screen_wc.mtr")) == corrected);
}

TEST(WellCorrection, OneWellsTrendIsWhatTheCorrectedAssayAndItsReportsHold)
{
    // What the well trend window shows must be what the corrected assay and
    // the reports hold for that well: the values the line is fitted to (the
    // trimmed plates), the line and the corrected values, with and without
    // the logarithm and the trim.
    SyntheticAssayParameters q;
    q.plates = 12;
    q.rows = 4;
    q.columns = 6;
    q.seed = 5;
    q.driftWells = {3, 17};
    q.drift = 1.5;
    q.hitRate = 0.05;
    const Assay input = MakeSyntheticAssay(q);
    struct Case {
        int log, trim;
    };
    for (const Case k : {Case{0, 0}, Case{0, 1}, Case{1, 0}, Case{1, 1}}) {
        SCOPED_TRACE(Format("log %d trim %d", k.log, k.trim));
        TempDir dir;
        const std::string assay = dir.Write("drift.mtr", SyntheticAssayText(input));
        Correction c(dir);
        c.settings.UseLogTransform = k.log;
        c.settings.RemoveOutliers = k.trim;
        c.settings.OutlierSigma = 1.0f;  // plate 1 surely has values beyond it
        ASSERT_EQ(c.Run(assay, dir.File("corrected.mtr")), 1);

        // The values as the correction reads them from the file.
        Assay read;
        ASSERT_TRUE(ReadBack(assay, read));
        const WellTrends trends(read, WellRoles{}, c.settings);
        ASSERT_EQ(trends.plates(), q.plates);
        ASSERT_EQ(trends.wells(), input.Wells());
        std::string lines, corrected = Format("%2d  %2d  %2d", q.plates, q.rows, q.columns);
        std::vector<std::string> trimmedPlates(size_t(q.plates));
        for (int w = 1; w <= input.Wells(); ++w) {
            const WellTrend trend = trends.Of(w);
            EXPECT_EQ(trend.well, w);
            lines += Format("%d\t%.12lf\t%.12lf\n", w, trend.line.a, trend.line.b);
            corrected += "\n";
            ASSERT_EQ(trend.corrected.size(), size_t(q.plates));
            ASSERT_EQ(trend.fitted.size(), size_t(q.plates));
            for (int p = 1; p <= q.plates; ++p) {
                corrected += Format("%lf\t", trend.corrected[size_t(p - 1)]);
                trimmedPlates[size_t(p - 1)] += Format("%lf\t", trend.fitted[size_t(p - 1)]);
            }
        }
        std::string trimmed;
        for (const std::string& plate : trimmedPlates)
            trimmed += plate + "\n";
        EXPECT_TRUE(c.Report(kWellLinesReport) == lines);
        EXPECT_TRUE(c.Report(kTrimmedPlatesReport) == trimmed);
        EXPECT_TRUE(ReadFile(dir.File("corrected.mtr")) == corrected);
    }
}

TEST(WellCorrection, AWellWithoutSamplesHasNoTrendAndAMissingPlateIsLeftOut)
{
    // Plates of 4 x 1 wells: well 1 is a control on every plate, well 2 is
    // missing on plate 2 only.
    Assay assay;
    assay.P = 4;
    assay.R = 4;
    assay.C = 1;
    assay.values = {9.0, 1.0, 2.0, 4.0, 9.0, std::nan(""), 3.0, 2.0, 9.0, 2.5, 1.0, 3.5, 9.0, 4.0, 2.0, 1.0};
    WellRoles roles;
    roles.P = 4;
    roles.R = 4;
    roles.C = 1;
    roles.roles.assign(16, WellRole::Sample);
    for (int p = 1; p <= 4; ++p)
        roles.roles[size_t((p - 1) * 4)] = WellRole::Negative;
    ApplicationSettings settings = testing::Defaults();
    settings.UseLogTransform = 0;
    settings.RemoveOutliers = 0;
    const WellTrends trends(assay, roles, settings);
    const WellTrend control = trends.Of(1);
    for (double v : control.fitted)
        EXPECT_TRUE(std::isnan(v));
    EXPECT_FALSE(std::isfinite(control.line.a));
    const WellTrend sample = trends.Of(2);
    EXPECT_TRUE(std::isnan(sample.fitted[1]));
    EXPECT_TRUE(std::isnan(sample.corrected[1]));
    EXPECT_TRUE(std::isfinite(sample.line.a) && std::isfinite(sample.line.b));
    for (int p : {1, 3, 4})
        EXPECT_TRUE(std::isfinite(sample.corrected[size_t(p - 1)])) << "plate " << p;
}

TEST(WellCorrection, AValueStandardisedTo0Over0IsNoMissingOne)
{
    // Only a well the assay has no value for is left out of its line. A
    // plate of one value is standardised to 0 / 0, and that nan makes every
    // line it takes part in undefined ("-nan"); at the outlier edge (sigma 0)
    // plate 1 is trimmed to 0 throughout and the lines are ordinary.
    struct Case {
        const char* what;
        const char* assay;  // 3 plates of 2 x 3, one well per line
        float sigma;
        const char* corrected;
        const char* lines;
    } cases[] = {
        {"every value of plate 1 an outlier", "3 2 3\n1.5 7 2\n2.5 4 3\n3.5 9 1\n4.5 1 6\n5.5 3 2\n6.5 8 8\n",
         0.0f,
         " 3   2   3\n-3.347395\t1.154701\t-0.577350\t\n-4.013662\t-1.154701\t0.577350\t\n"
         "-0.857010\t1.154701\t-0.577350\t\n0.833597\t-1.154701\t0.577350\t\n"
         "3.748946\t-1.154701\t0.577350\t\n40.728891\t1.154701\t-0.577350\t",
         "1\t0.583490180386\t-0.304968772796\n2\t0.021157892165\t-0.121987509119\n"
         "3\t1.039703378612\t-0.487950036474\n4\t-1.029124432529\t0.426956281915\n"
         "5\t0.159013820408\t-0.304968772796\n6\t-0.774240839042\t0.792918809271\n"},
        {"plate 2 of one value", "3 2 3\n1.5 4 2\n2.5 4 3\n3.5 4 1\n4.5 4 6\n5.5 4 2\n6.5 4 8\n", 3.0f,
         " 3   2   3\n-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n"
         "-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t",
         "1\t-nan\t-nan\n2\t-nan\t-nan\n3\t-nan\t-nan\n4\t-nan\t-nan\n5\t-nan\t-nan\n6\t-nan\t-nan\n"},
        {"plate 2 of one value, well 1 missing on plate 1",
         "3 2 3\nnan 4 2\n2.5 4 3\n3.5 4 1\n4.5 4 6\n5.5 4 2\n6.5 4 8\n", 3.0f,
         " 3   2   3\nnan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n"
         "-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t\n-nan\t-nan\t-nan\t",
         "1\t-nan\t-nan\n2\t-nan\t-nan\n3\t-nan\t-nan\n4\t-nan\t-nan\n5\t-nan\t-nan\n6\t-nan\t-nan\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TempDir dir;
        Correction c(dir);
        c.settings.RemoveOutliers = 1;
        c.settings.OutlierSigma = k.sigma;
        ASSERT_EQ(c.Run(dir.Write("u.mtr", k.assay), dir.File("u_wc.mtr")), 1);
        EXPECT_EQ(ReadFile(dir.File("u_wc.mtr")), k.corrected);
        EXPECT_EQ(c.Report(kWellLinesReport), k.lines);
    }
}

// The header alone and empty reports are notes of the failure: they go
// where no file stands and never replace an older result.
TEST(WellCorrection, RefusesASinglePlateAfterTheHeader)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "older results stand" : "no file stands");
        TempDir dir;
        const std::string assay = dir.Write("one.mtr", "1 2 3\n1\n2\n3\n4\n5\n6\n");
        Correction c(dir);
        const char* const reports[] = {kWellLinesReport, kTrimmedPlatesReport, kStandardizedPlatesReport};
        if (older) {
            dir.Write("one_wc.mtr", "older assay");
            for (const char* report : reports)
                dir.Write(std::string("reports/") + report, "older report");
        }
        EXPECT_EQ(c.Run(assay, dir.File("one_wc.mtr")), 0);
        EXPECT_EQ(c.messages.warnings, std::vector<std::string>{kTooFewPlates});
        EXPECT_EQ(ReadFile(dir.File("one_wc.mtr")), older ? "older assay" : " 1   2   3");
        for (const char* report : reports) {
            EXPECT_TRUE(FileExists(c.reports + "/" + report)) << report;
            EXPECT_EQ(c.Report(report), older ? "older report" : "") << report;
        }
    }
}

TEST(WellCorrection, RefusesToWriteOverTheAssayItReads)
{
    TempDir dir;
    const std::string original = "3 1 2\n1 2 4\n3 5 6\n";
    const std::string assay = dir.Write("screen.mtr", original);
    // The same file however it is spelled.
    for (const std::string& output : {assay, dir.path().string() + "/./screen.mtr"}) {
        Correction c(dir);
        EXPECT_EQ(c.Run(assay, output), 0);
        ASSERT_EQ(c.messages.warnings.size(), 1u);
        EXPECT_NE(c.messages.warnings[0].find("it is the input file"), std::string::npos)
            << c.messages.warnings[0];
        EXPECT_EQ(ReadFile(assay), original);
        EXPECT_FALSE(FileExists(c.reports + "/" + kWellLinesReport));
    }
    // Nor may a report take its place.
    const std::string report = dir.Write(std::string("reports/") + kTrimmedPlatesReport, original);
    Correction c(dir);
    EXPECT_EQ(c.Run(report, dir.File("other.mtr")), 0);
    EXPECT_EQ(ReadFile(report), original);
    EXPECT_FALSE(FileExists(dir.File("other.mtr")));
}

TEST(WellCorrection, KeepsAnOlderFileWhenTheReportsCannotBeWritten)
{
    TempDir dir;
    const std::string assay = dir.Write("a.mtr", "3 1 2\n1 2 4\n3 5 6\n");
    const std::string older = dir.Write("a_wc.mtr", "an older corrected assay");

    Correction c(dir);
    c.reports = dir.File("no/such/dir");
    EXPECT_EQ(c.Run(assay, older), 0);
    EXPECT_EQ(c.messages.warnings, std::vector<std::string>{kCannotWrite});
    EXPECT_EQ(ReadFile(older), "an older corrected assay");

    Correction d(dir);
    EXPECT_EQ(d.Run(assay, dir.File("no/such/dir/a_wc.mtr")), 0);
    EXPECT_EQ(d.messages.warnings, std::vector<std::string>{kCannotWrite});

    // Missing input: nothing is written at all.
    Correction e(dir);
    EXPECT_EQ(e.Run(dir.File("missing.mtr"), dir.File("x.mtr")), 0);
    EXPECT_EQ(e.messages.warnings, std::vector<std::string>{kNoInputFile});
    EXPECT_FALSE(FileExists(dir.File("x.mtr")));
    EXPECT_FALSE(FileExists(e.reports + "/" + kWellLinesReport));

    // Once complete, the new assay replaces the older one, and nothing
    // temporary is left beside it.
    Correction f(dir);
    ASSERT_EQ(f.Run(assay, older), 1);
    EXPECT_EQ(ReadFile(older).substr(0, 10), " 3   1   2");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 3u);  // a.mtr, a_wc.mtr, reports
}

TEST(WellCorrection, WritesTheReportsIntoTheCurrentDirectoryByDefault)
{
    TempDir dir;
    const std::string assay = dir.Write("a.mtr", "3 1 2\n1 2 4\n3 5 6\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    testing::ComputationRun run(dir);
    run.SetOutput(dir.File("b.mtr"));
    const int result = run.RunOnAssay<CWellCorrection>(assay);
    std::filesystem::current_path(before);
    EXPECT_EQ(result, 1);
    for (const char* report : {kWellLinesReport, kTrimmedPlatesReport, kStandardizedPlatesReport})
        EXPECT_TRUE(FileExists(dir.File(report))) << report;
}

}  // namespace
}  // namespace orvelle
