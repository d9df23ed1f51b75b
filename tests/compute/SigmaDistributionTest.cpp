// Sigma distribution: the levels of the selection and of the sorted lookup
// against the plain candidate upkeep and a plain sort, missing wells, the
// hit-rate order, the mean-sigma search with its bounds and its
// evaluation cap, the transformation's start value and the .sgm bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "compute/SigmaCandidateReference.h"
#include "compute/SigmaDistribution.h"
#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "support/ComputationRun.h"
#include "support/Recording.h"

namespace orvelle {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The levels row after row, to compare with a list.
std::vector<double> CellsOf(const SigmaLevelMatrix& levels)
{
    return std::vector<double>(levels.cells().begin(), levels.cells().end());
}

using Distribution = testing::AssayRun<CSigmaDistribution>;

// An assay of one row whose wells hold the given values, plate by plate.
Assay WellsOf(const std::vector<std::vector<double>>& wells)
{
    Assay assay;
    assay.P = int(wells[0].size());
    assay.R = 1;
    assay.C = int(wells.size());
    assay.values.resize(size_t(assay.P) * wells.size());
    for (size_t w = 0; w < wells.size(); ++w)
        for (int p = 1; p <= assay.P; ++p)
            assay.at(p, int(w + 1)) = wells[w][size_t(p - 1)];
    return assay;
}

// The level by its definition: the k-th most extreme of the values and k zeros.
double ReferenceLevel(std::vector<double> values, long long k, SigmaSide side)
{
    values.insert(values.end(), size_t(k), 0.0);
    if (side == SigmaSide::High)
        std::sort(values.begin(), values.end(), std::greater<>());
    else
        std::sort(values.begin(), values.end());
    return std::fabs(values[size_t(k - 1)]);
}

TEST(SigmaDistribution, HitRateOrder)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        int plates;
        double rate;
        long long k;
    } cases[] = {
        {10, 25, 2},     {150, 1, 1},    {200, 1, 2},
        {10000, 1, 100}, {99, 1, 1},  // 0.99 is below 1: the most extreme value
        {10, 0, 1},      {10, -5, 1},    {10, -infinity, 1},
        {10, 100, 10},   {10, 1000, 11}, {10, infinity, 11},  // beyond P all levels are 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitRateOrder(c.plates, c.rate), c.k) << c.plates << " plates at " << c.rate << " %";
}

TEST(SigmaDistribution, LevelsOfSmallWells)
{
    const std::vector<std::vector<double>> wells = {
        {0.5, 3.1, -1.0, 2.7, -2.2},     // two largest 3.1 and 2.7
        {-0.3, 1.4, -1.0, -2.0, -0.1},   // a single positive value
        {-0.3, -1.4, -0.2, -2.0, -0.1},  // none positive
    };
    const Assay assay = WellsOf(wells);
    const struct {
        long long k;
        SigmaSide side;
        std::vector<double> levels;
    } cases[] = {
        {1, SigmaSide::High, {3.1, 1.4, 0.0}},   {2, SigmaSide::High, {2.7, 0.0, 0.0}},
        {1, SigmaSide::Low, {2.2, 2.0, 2.0}},  // minus the smallest
        {2, SigmaSide::Low, {1.0, 1.0, 1.4}},    {5, SigmaSide::Low, {0.0, 0.0, 0.1}},
        {6, SigmaSide::High, {0.0, 0.0, 0.0}},  // more than P: 0 on either side
        {1000, SigmaSide::Low, {0.0, 0.0, 0.0}},
    };
    SigmaLevelMatrix levels(1, 3);
    const SortedWellValues sorted(assay);
    for (const auto& c : cases) {
        const double mean = EvaluateSigmaLevels(assay, c.k, c.side, levels);
        EXPECT_EQ(CellsOf(levels), c.levels) << "k " << c.k;
        EXPECT_EQ(mean, (c.levels[0] + c.levels[1] + c.levels[2]) / 3) << "k " << c.k;
        EXPECT_EQ(sorted.Evaluate(c.k, c.side, levels), mean) << "k " << c.k;
        EXPECT_EQ(CellsOf(levels), c.levels) << "sorted, k " << c.k;
    }
}

// The bits of every level, so that 0.0 and -0.0 differ.
std::vector<std::uint64_t> BitsOf(const SigmaLevelMatrix& levels)
{
    std::vector<std::uint64_t> bits;
    for (double v : levels.cells())
        bits.push_back(std::bit_cast<std::uint64_t>(v));
    return bits;
}

// A standardised-looking assay whose values come from a coarse grid, so that
// a well holds many equal values, with 0.0, -0.0, missing values and a well
// of which every value is missing.
Assay CoarseAssayWithTies(int plates, int rows, int columns, unsigned seed)
{
    Assay assay;
    assay.P = plates;
    assay.R = rows;
    assay.C = columns;
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, 39);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int p = 0; p < plates; ++p)
        for (int w = 0; w < rows * columns; ++w) {
            const int kind = pick(random);
            double v = std::round(normal(random) * 4.0) / 4.0;
            if (kind == 0)
                v = nan;
            else if (kind == 1)
                v = -0.0;
            assay.values.push_back(w == 2 ? nan : v);
        }
    return assay;
}

TEST(SigmaDistribution, SelectionAndLookupGiveTheBitsOfTheCandidateUpkeep)
{
    SyntheticAssayParameters q;
    q.plates = 37;
    q.rows = 3;
    q.columns = 4;
    q.base = 0.0;
    q.noise = 1.0;
    Assay smooth = MakeSyntheticAssay(q);
    smooth.at(5, 7) = smooth.at(9, 7);  // ties
    smooth.at(6, 7) = smooth.at(9, 7);
    const struct {
        const char* name;
        Assay assay;
    } assays[] = {
        {"smooth", smooth},
        {"coarse", CoarseAssayWithTies(37, 3, 4, 11)},
        {"coarse, shared among workers", CoarseAssayWithTies(900, 8, 12, 12)},
    };
    for (const auto& a : assays) {
        const int P = a.assay.P;
        const SortedWellValues sorted(a.assay);
        SigmaLevelMatrix expected(a.assay.R, a.assay.C), selected = expected, looked = expected;
        for (SigmaSide side : {SigmaSide::High, SigmaSide::Low}) {
            for (long long k : {0LL, 1LL, 2LL, 3LL, 10LL, P / 2LL, P - 1LL, P + 0LL, P + 1LL, P + 13LL}) {
                const double mean = reference::CandidateLevels(a.assay, k, side, expected);
                const std::string where = std::string(a.name) + ", k " + std::to_string(k)
                                          + (side == SigmaSide::High ? ", high" : ", low");
                EXPECT_EQ(std::bit_cast<std::uint64_t>(EvaluateSigmaLevels(a.assay, k, side, selected)),
                          std::bit_cast<std::uint64_t>(mean))
                    << where;
                EXPECT_EQ(BitsOf(selected), BitsOf(expected)) << where;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(sorted.Evaluate(k, side, looked)),
                          std::bit_cast<std::uint64_t>(mean))
                    << where;
                EXPECT_EQ(BitsOf(looked), BitsOf(expected)) << where;
            }
        }
    }
}

TEST(SigmaDistribution, SortedSearchEndsWhereTheCandidateSearchEnds)
{
    const Assay assays[] = {CoarseAssayWithTies(300, 4, 6, 21), CoarseAssayWithTies(1200, 8, 12, 22)};
    for (const Assay& assay : assays) {
        const SortedWellValues sorted(assay);
        for (SigmaSide side : {SigmaSide::High, SigmaSide::Low}) {
            SigmaLevelMatrix reached(assay.R, assay.C), expected(assay.R, assay.C);
            // The mean sigma of k = 1 and k = P bound the targets of a search.
            const double top = reference::CandidateLevels(assay, 1, side, expected);
            for (double target : {top + 0.5, top, 0.5 * top, 0.25 * top, 0.01, 0.0, -0.5}) {
                const MeanSigmaSearch search = SearchMeanSigma(sorted, target, side, reached);
                const MeanSigmaSearch plain = reference::CandidateSearch(assay, target, side, expected);
                const std::string where =
                    "P " + std::to_string(assay.P) + ", target " + std::to_string(target);
                EXPECT_EQ(search.outcome, plain.outcome) << where;
                EXPECT_EQ(search.k, plain.k) << where;
                EXPECT_EQ(search.loopEvaluations, plain.loopEvaluations) << where;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(search.meanSigma),
                          std::bit_cast<std::uint64_t>(plain.meanSigma))
                    << where;
                EXPECT_EQ(BitsOf(reached), BitsOf(expected)) << where;
            }
        }
    }
}

TEST(SigmaDistribution, ALargeAssayGivesTheSameLevelsAndMeanWhateverSharesItsWells)
{
    // Enough values for the wells to be shared out among worker threads.
    SyntheticAssayParameters q;
    q.plates = 700;
    q.base = 0.0;
    q.noise = 1.0;
    q.hitRate = 0.01;
    q.hitEffect = -4.0;
    const Assay assay = MakeSyntheticAssay(q);
    SigmaLevelMatrix levels(8, 12);
    for (SigmaSide side : {SigmaSide::Low, SigmaSide::High}) {
        for (long long k : {1LL, 7LL, 350LL, 700LL}) {
            const double mean = EvaluateSigmaLevels(assay, k, side, levels);
            double sum = 0.0;  // in well order, down the columns
            for (int c = 1; c <= 12; ++c)
                for (int r = 1; r <= 8; ++r) {
                    std::vector<double> values;
                    for (int p = 1; p <= q.plates; ++p)
                        values.push_back(assay.at(p, (c - 1) * 8 + r));
                    const double level = ReferenceLevel(values, k, side);
                    EXPECT_EQ(levels.at(r, c), level) << "k " << k << ", row " << r << ", column " << c;
                    sum += level;
                }
            EXPECT_EQ(mean, sum / 96) << "k " << k;
        }
    }
}

TEST(SigmaDistribution, LevelsIgnoreAPlateOfEqualValues)
{
    // Plate 2 standardised from equal values: not numbers, never a candidate.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Assay assay = WellsOf({{1.5, nan, 0.5}, {-1.0, nan, 2.0}});
    SigmaLevelMatrix levels(1, 2);
    EXPECT_EQ(EvaluateSigmaLevels(assay, 1, SigmaSide::High, levels), 1.75);
    EXPECT_EQ(CellsOf(levels), (std::vector<double>{1.5, 2.0}));
    EvaluateSigmaLevels(assay, 1, SigmaSide::Low, levels);
    EXPECT_EQ(CellsOf(levels), (std::vector<double>{0.0, 1.0}));
}

TEST(SigmaDistribution, MissingWellsAreNeverCandidates)
{
    // A missing measurement counts neither as a value nor as one of the k
    // zeros: a well with fewer numbers than k has the level 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Assay assay = WellsOf({{nan, 2.0, -1.5, 1.0}, {nan, nan, 3.0, -2.0}, {nan, nan, nan, nan}});
    const struct {
        long long k;
        SigmaSide side;
        std::vector<double> levels;
    } cases[] = {
        {1, SigmaSide::High, {2.0, 3.0, 0.0}}, {2, SigmaSide::High, {1.0, 0.0, 0.0}},
        {3, SigmaSide::High, {0.0, 0.0, 0.0}}, {1, SigmaSide::Low, {1.5, 2.0, 0.0}},
        {2, SigmaSide::Low, {0.0, 0.0, 0.0}},  {4, SigmaSide::Low, {0.0, 0.0, 0.0}},
    };
    SigmaLevelMatrix levels(1, 3);
    const SortedWellValues sorted(assay);
    for (const auto& c : cases) {
        EvaluateSigmaLevels(assay, c.k, c.side, levels);
        EXPECT_EQ(CellsOf(levels), c.levels) << "k " << c.k;
        sorted.Evaluate(c.k, c.side, levels);
        EXPECT_EQ(CellsOf(levels), c.levels) << "sorted, k " << c.k;
    }
}

TEST(SigmaDistribution, SearchEndsOnTheOrderWhoseMeanSigmaIsJustAboveTheTarget)
{
    SyntheticAssayParameters q;
    q.plates = 300;
    q.base = 0.0;
    q.noise = 1.0;
    const Assay assay = MakeSyntheticAssay(q);
    SigmaLevelMatrix levels(8, 12);
    auto meanAt = [&](long long k) {
        SigmaLevelMatrix other(8, 12);
        return EvaluateSigmaLevels(assay, k, SigmaSide::High, other);
    };
    const SortedWellValues sorted(assay);
    int calls = 0;
    const MeanSigmaSearch search = SearchMeanSigma(sorted, 1.5, SigmaSide::High, levels, [&] { ++calls; });
    EXPECT_EQ(search.outcome, MeanSigmaSearch::Outcome::Searched);
    // No order hits 1.5 within 0.001 here: the bisection settles on hi = lo + 1
    // and repeats the evaluation of lo up to the cap.
    EXPECT_EQ(search.loopEvaluations, 100);
    EXPECT_EQ(calls, 100);
    EXPECT_GE(search.meanSigma, 1.5);
    EXPECT_EQ(search.meanSigma, meanAt(search.k));
    EXPECT_LT(meanAt(search.k + 1), 1.5);
    SigmaLevelMatrix expected(8, 12);
    EvaluateSigmaLevels(assay, search.k, SigmaSide::High, expected);
    EXPECT_EQ(levels, expected);

    // A target equal to the mean sigma of the first middle order ends at once.
    const long long middle = (1 + 300) / 2;
    const MeanSigmaSearch exact = SearchMeanSigma(sorted, meanAt(middle), SigmaSide::High, levels);
    EXPECT_EQ(exact.loopEvaluations, 1);
    EXPECT_EQ(exact.k, middle);
}

// The .sgm file of levels found by the reference on the standardised plates.
std::string ExpectedSgm(Assay assay, long long k, SigmaSide side)
{
    for (int p = 1; p <= assay.P; ++p) {
        PlateMatrix plate = ExtractPlate(assay, p);
        StandardizePlate(plate);
        StorePlate(plate, assay, p);
    }
    std::string text = Format("%2d %2d", assay.R, assay.C);
    for (int r = 1; r <= assay.R; ++r) {
        text += "\n";
        for (int c = 1; c <= assay.C; ++c) {
            std::vector<double> values;
            for (int p = 1; p <= assay.P; ++p)
                values.push_back(assay.at(p, (c - 1) * assay.R + r));
            text += Format("%lf  ", ReferenceLevel(values, k, side));
        }
    }
    return text;
}

Assay Rounded(Assay assay)
{
    // What a file of four decimals holds.
    for (double& v : assay.values)
        EXPECT_TRUE(ParseNumber(Format("%.4f", v), v));
    return assay;
}

TEST(SigmaDistribution, HitRateModeWritesTheLevelsOfItsOrder)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 200;
    q.rows = 4;
    q.columns = 6;
    q.hitRate = 0.02;
    const Assay assay = Rounded(MakeSyntheticAssay(q));
    const std::string path = dir.Write("assay_3.mtr", SyntheticAssayText(assay));
    const struct {
        int inhibition;
        double rate;
        long long k;
        SigmaSide side;
    } cases[] = {
        {0, 1.0, 2, SigmaSide::High},
        {1, 1.0, 2, SigmaSide::Low},
        {1, 0.1, 1, SigmaSide::Low},    // 0.2 of a plate: the most extreme value
        {2, 5.0, 10, SigmaSide::High},  // any value but 1 is the high side
    };
    int counter = 0;
    for (const auto& c : cases) {
        Distribution d(dir);
        d.settings.UseLogTransform = 0;
        d.settings.InhibitionAssay = c.inhibition;
        d.settings.SigmaHitRate = c.rate;
        d.settings.SgmCounter = counter++;
        ASSERT_EQ(d.Run(path), 1) << (d.messages.all.empty() ? "" : d.messages.all[0]);
        EXPECT_EQ(d.settings.OutputName, Format("assay_3_%d.sgm", counter));
        EXPECT_EQ(d.progress.steps, 3);
        const std::string text = ReadFile(d.settings.OutputPath);
        EXPECT_EQ(text, ExpectedSgm(assay, c.k, c.side)) << "rate " << c.rate;
        EXPECT_EQ(text.substr(text.size() - 2), "  ");
    }
}

TEST(SigmaDistribution, AMissingWellTakesNoPartInItsPlateOrItsLevel)
{
    // 3 plates of 1 x 4 wells, one well missing on each. Every plate holds
    // 0, 1 and 2 besides its missing well: mean 1 and standard deviation 1
    // over those three, so they standardise to -1, 0 and 1. Per well the
    // z-scores are well 1: -1 1 0, well 2: 0 - 1, well 3: 1 -1 -, well 4:
    // - 0 -1.
    TempDir dir;
    const std::string path = dir.Write("gaps.mtr",
                                       "3 1 4\n"
                                       "0 2 1\n"
                                       "1 nan 2\n"
                                       "2 0 nan\n"
                                       "nan 1 0\n");
    const struct {
        int selection;
        int inhibition;
        double rate;
        const char* levels;
    } cases[] = {
        {0, 0, 50.0, "1.000000  1.000000  1.000000  0.000000  "},  // k = 1, high side
        {0, 1, 50.0, "1.000000  0.000000  1.000000  1.000000  "},  // k = 1, low side
        {0, 0, 70.0, "0.000000  0.000000  0.000000  0.000000  "},  // k = 2: no well has two positive
        {1, 0, 50.0, "1.000000  1.000000  1.000000  0.000000  "},  // mean sigma 0.75 reached at k = 1
    };
    for (const auto& c : cases) {
        Distribution d(dir);
        d.settings.UseLogTransform = 0;
        d.settings.SigmaSelection = c.selection;
        d.settings.InhibitionAssay = c.inhibition;
        d.settings.SigmaHitRate = c.rate;
        d.settings.SigmaMeanSigma = 0.75;
        ASSERT_EQ(d.Run(path), 1) << (d.messages.all.empty() ? "" : d.messages.all[0]);
        EXPECT_EQ(ReadFile(d.settings.OutputPath), std::string(" 1  4\n") + c.levels)
            << "mode " << c.selection << ", inhibition " << c.inhibition << ", rate " << c.rate;
    }
}

TEST(SigmaDistribution, TakesTheLogarithmOfOnePlusTheValues)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 30;
    q.rows = 2;
    q.columns = 3;
    const Assay assay = Rounded(MakeSyntheticAssay(q));  // all values near 100
    Assay shifted = assay;
    for (double& v : shifted.values)
        v = std::log(v + 1);
    const std::string path = dir.Write("screen.mtr", SyntheticAssayText(assay));

    Distribution d(dir);
    d.settings.InhibitionAssay = 0;
    ASSERT_EQ(d.Run(path), 1);
    EXPECT_EQ(d.settings.OutputName, "screen_1-LOG.sgm");
    EXPECT_EQ(ReadFile(d.settings.OutputPath), ExpectedSgm(shifted, 1, SigmaSide::High));
    Assay plainLog = assay;
    for (double& v : plainLog.values)
        v = std::log(v);
    EXPECT_NE(ReadFile(d.settings.OutputPath), ExpectedSgm(plainLog, 1, SigmaSide::High));
}

TEST(SigmaDistribution, MeanSigmaModeWritesTheLevelsOfTheLastEvaluation)
{
    const struct {
        int plates, rows, columns;
        int inhibition;
        double target;
    } cases[] = {
        {120, 3, 4, 0, 1.2}, {400, 16, 24, 1, 2.0},  // plates standardised and wells sorted by worker threads
    };
    for (const auto& c : cases) {
        TempDir dir;
        SyntheticAssayParameters q;
        q.plates = c.plates;
        q.rows = c.rows;
        q.columns = c.columns;
        q.hitRate = 0.01;
        const Assay assay = Rounded(MakeSyntheticAssay(q));
        const std::string path = dir.Write("m.mtr", SyntheticAssayText(assay));
        Distribution d(dir);
        d.settings.UseLogTransform = 0;
        d.settings.InhibitionAssay = c.inhibition;
        d.settings.SigmaSelection = 1;
        d.settings.SigmaMeanSigma = c.target;
        ASSERT_EQ(d.Run(path), 1);

        // The order by the plain candidate search on plates standardised one
        // after another.
        Assay standardized = assay;
        for (int p = 1; p <= assay.P; ++p) {
            PlateMatrix plate = ExtractPlate(standardized, p);
            StandardizePlate(plate);
            StorePlate(plate, standardized, p);
        }
        const SigmaSide side = c.inhibition == 1 ? SigmaSide::Low : SigmaSide::High;
        SigmaLevelMatrix levels(c.rows, c.columns);
        const MeanSigmaSearch search = reference::CandidateSearch(standardized, c.target, side, levels);
        EXPECT_EQ(d.progress.steps, 1 + search.loopEvaluations + 2) << c.plates;
        EXPECT_TRUE(ReadFile(d.settings.OutputPath) == ExpectedSgm(assay, search.k, side)) << c.plates;
    }
}

TEST(SigmaDistribution, FailuresLeaveTheHeaderOnly)
{
    TempDir dir;
    SyntheticAssayParameters q;
    q.plates = 40;
    q.rows = 2;
    q.columns = 5;
    const std::string path = dir.Write("f.mtr", SyntheticAssayText(MakeSyntheticAssay(q)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int selection;
        int inhibition;
        double target;
        double rate;
        const char* message;
    } cases[] = {
        {1, 1, 100.0, 1.0, kMeanSigmaTooBig},   // above the mean of the per-well extremes
        {1, 0, -0.5, 1.0, kMeanSigmaTooSmall},  // at k = P every level is 0
        {1, 2, 3.0, 1.0, kWrongInhibition},    {2, 1, 3.0, 1.0, kWrongModus},
        {-1, 0, 3.0, 1.0, kWrongModus},        {1, 1, nan, 1.0, kMeanSigmaNotANumber},
        {0, 1, 3.0, nan, kHitRateNotANumber},
    };
    int counter = 0;
    for (const auto& c : cases) {
        Distribution d(dir);
        d.settings.SigmaSelection = c.selection;
        d.settings.InhibitionAssay = c.inhibition;
        d.settings.SigmaMeanSigma = c.target;
        d.settings.SigmaHitRate = c.rate;
        d.settings.SgmCounter = counter;
        EXPECT_EQ(d.Run(path), 0) << c.message;
        EXPECT_EQ(d.messages.warnings, std::vector<std::string>{c.message});
        EXPECT_EQ(d.settings.SgmCounter, ++counter);  // counted all the same
        EXPECT_EQ(ReadFile(d.settings.OutputPath), " 2  5") << c.message;
    }
}

TEST(SigmaDistribution, FrameFailures)
{
    TempDir dir;
    const std::string path = dir.Write("a.mtr", "2 1 2 1 2 3 5");
    Distribution d(dir);
    EXPECT_EQ(d.Run(dir.File("missing.mtr")), 0);
    EXPECT_EQ(d.messages.warnings.back(), kNoInputFile);
    EXPECT_EQ(d.settings.SgmCounter, 0);
    d.settings.WorkingDirectory = dir.File("no/such/dir");
    EXPECT_EQ(d.Run(path), 0);
    EXPECT_EQ(d.messages.warnings.back(), kCannotWrite);
    EXPECT_EQ(d.settings.SgmCounter, 1);
}

}  // namespace
}  // namespace orvelle
