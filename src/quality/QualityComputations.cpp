// The quality computations on assay files and the correction advisor.
#include "quality/QualityComputations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "compute/ApproximateBackground.h"
#include "compute/BatchBackground.h"
#include "compute/EvaluateBackground.h"
#include "compute/RemoveBackground.h"
#include "compute/SelectHits.h"
#include "compute/WellCorrection.h"
#include "core/CsvCells.h"
#include "core/OrderedText.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "quality/ControlSurface.h"
#include "quality/PlateBatches.h"
#include "quality/QualityCells.h"

namespace orvelle {

namespace {

// Runs normalisation, systematic-error assessment, plate quality and the correction advisor as
// computations on assay files. Each Compute reads the assay named in the shared settings, lets
// MakeResultName set OutputPath, refuses to overwrite its input, writes through a ResultFile and
// returns 1 only when finished. The advisor runs the corrections as nested computations on the
// same settings, judges every result file with the same tests, and lets ChooseCorrection pick one.
// Since nested runs change the shared path strings, each runs inside a SavedNames scope that puts
// them back.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An empty layout fits any assay. Otherwise the dimensions must agree, and the role count must
// equal the value count, so that a well index valid for the assay also has a role.
bool LayoutFits(const WellRoles& roles, const Assay& assay)
{
    return roles.empty()
           || (roles.P == assay.P && roles.R == assay.R && roles.C == assay.C
               && roles.roles.size() == assay.values.size());
}

std::string LayoutMismatch(const WellRoles& roles, const Assay& assay)
{
    return Format("%s: the layout describes %d plates of %d x %d wells, the assay has %d plates of %d x %d",
                  kLayoutDoesNotFit, roles.P, roles.R, roles.C, assay.P, assay.R, assay.C);
}

// Reads the assay and checks that the layout fits it.
bool ReadAssayWithLayout(const std::string& path, const WellRoles& roles, Assay& assay, std::string& error)
{
    if (!ReadAssayFile(path, assay, error))
        return false;
    if (LayoutFits(roles, assay))
        return true;
    // The assay is already filled here, so callers must go by the return value and not by its
    // contents.
    error = LayoutMismatch(roles, assay);
    return false;
}

// Starts the result `path`; false after telling the user why it cannot be.
bool OpenResult(Messages& messages, const std::string& path, ResultFile& output)
{
    if (output.Open(path))
        return true;
    messages.FileWarning(path, kCannotWrite, UnwritableCause(path));
    return false;
}

// Writes a whole text as a result file that replaces an older one only once
// complete. False after telling the user.
bool WriteText(Messages& messages, const std::string& path, const std::string& text)
{
    std::string error;
    switch (WriteWholeResult(path, text, error)) {
    case WholeResult::Written:
        return true;
    case WholeResult::NotStarted:
        messages.FileWarning(path, kCannotWrite, UnwritableCause(path));
        return false;
    case WholeResult::NotCompleted:
        messages.FileWarning({}, error, {});
        break;
    }
    return false;
}

// The settings a correction run inside the advisor changes, restored afterwards.
struct SavedNames {
    // Copies the five strings when built. Counters and flags such as ApproximationErrorFlag are
    // not saved and keep what the run left in them.
    explicit SavedNames(ApplicationSettings& s)
        : settings(s),
          inputPath(s.InputPath),
          inputName(s.InputName),
          outputPath(s.OutputPath),
          outputName(s.OutputName),
          backgroundPath(s.BackgroundPath)
    {
    }
    // Restoring in the destructor covers every way out of the scope, including a failed run.
    ~SavedNames()
    {
        settings.InputPath = inputPath;
        settings.InputName = inputName;
        settings.OutputPath = outputPath;
        settings.OutputName = outputName;
        settings.BackgroundPath = backgroundPath;
    }
    ApplicationSettings& settings;
    std::string inputPath, inputName, outputPath, outputName, backgroundPath;
};

}  // namespace

bool ReadAssayFile(const std::string& path, Assay& assay, std::string& error)
{
    std::optional<InputText> input = InputText::Open(path);
    if (!input) {
        error = kNoInputFile;
        return false;
    }
    const std::string name = FileNameOf(path);
    NumberScanner scanner = input->Scanner();
    // The three steps share one scanner, so their order is that of the file: the header has to
    // fill in the dimensions before the values can be checked and read. The chain stops at the
    // first failure.
    return ReadAssayHeader(scanner, name, assay, error) && !AssayValuesMissing(scanner, name, assay, error)
           && ReadAssayValues(scanner, name, assay, error);
}

bool WriteCorrectedAssay(Messages& messages, const std::string& path, const Assay& assay,
                         const InputFiles& inputs, std::string& error, Assay* asRead)
{
    if (RefuseOverwritingInput(messages, path, inputs)) {
        error.clear();
        return false;
    }
    ResultFile output;
    if (!OpenResult(messages, path, output)) {
        error.clear();
        return false;
    }
    // A normalisation refuses a plate it cannot scale, so each nan it
    // leaves is a missing well.
    WriteCorrectedAssayText(output.File(), assay, "  ", "\t", NanText::Missing, asRead);
    if (output.Commit(error))
        return true;
    messages.FileWarning({}, error, {});
    error.clear();
    return false;
}

// ---- normalisation ----

CNormalize::CNormalize(ComputationContext& context, Normalization method, WellRoles roles,
                       MedianPolishOptions options, std::optional<bool> log)
    : ComputationWindow(context, 3), method_(method), roles_(std::move(roles)), options_(options), log_(log)
{
}

int CNormalize::Compute()
{
    std::optional<InputText> input;
    if (!OpenInput(settings_.InputPath, input))
        return 0;
    const std::string inputPath = settings_.InputPath;
    const bool log = log_.value_or(settings_.UseLogTransform == 1 && NormalizationLogsByDefault(method_));
    MakeResultNameLogged(settings_, Format("_%s.mtr", NormalizationName(method_)), settings_.NormCounter,
                         log);
    if (!SparesInputs(settings_.OutputPath, {inputPath}))
        return 0;
    NumberScanner scanner = input->Scanner();
    Assay assay;
    // The values as this normalisation takes them, whatever UseLogTransform says.
    const bool otherwise = log != (settings_.UseLogTransform == 1);
    std::vector<double> raw;
    if (!ReadHeader(scanner, assay) || !ValuesPresent(scanner, assay)
        || !ReadValues(scanner, assay, 1.0, otherwise ? &raw : nullptr))
        return 0;
    if (otherwise) {
        assay.values.assign(raw.begin(), raw.end());
        if (log)
            LogTransform(assay, 1.0);
    }
    if (!LayoutFits(roles_, assay))
        return Fail(LayoutMismatch(roles_, assay));
    Step();
    std::string error;
    if (!NormalizePlates(assay, roles_, method_, options_, error))
        return Fail(Format("%s cannot be normalised (%s): %s", settings_.InputName,
                           NormalizationName(method_), error));
    Step();
    if (assayUnwritten_) {
        // As the file would hold it: a missing well "nan" whatever its sign.
        for (double& v : assay.values)
            v = std::isnan(v) ? kNaN : v;
        RoundAsWritten(assay);
        *keptAssay_ = std::move(assay);
        return 1;
    }
    if (!WriteCorrectedAssay(context_.messages, settings_.OutputPath, assay,
                             InputFiles{inputPath}.Add(context_.inputs), error,
                             keptAssay_ != nullptr ? &assay : nullptr))
        return error.empty() ? 0 : Fail(error);
    ResultsWritten();
    if (keptAssay_ != nullptr)
        *keptAssay_ = std::move(assay);
    Step();
    return 1;
}

// ---- systematic-error assessment ----

CAssessSystematicError::CAssessSystematicError(ComputationContext& context, WellRoles roles,
                                               HitThreshold threshold)
    : ComputationWindow(context, 3), roles_(std::move(roles)), threshold_(threshold)
{
}

int CAssessSystematicError::Compute()
{
    Assay assay;
    std::string error;
    if (!ReadAssayWithLayout(settings_.InputPath, roles_, assay, error))
        return Fail(error);
    Step();
    const PlateHits hits = FindHits(assay, roles_, threshold_);
    assay.values = {};
    const HitSurface surface = SurfaceOf(hits);
    tests_ = TestHitSurface(surface);
    Step();

    // The surface as a hit-count matrix, so the matrix window shows it, and
    // the tests' table: both checked before either is started.
    MakeResultName(settings_, ".hit", settings_.HitCounter, false);
    surfacePath_ = settings_.OutputPath;
    MakeResultName(settings_, "_errors.csv", settings_.AssessCounter, false);
    if (!SparesInputs(surfacePath_, {settings_.InputPath})
        || !SparesInputs(settings_.OutputPath, {settings_.InputPath}))
        return 0;
    {
        ResultFile output;
        if (!OpenResult(context_.messages, surfacePath_, output))
            return 0;
        WriteSingleMatrixHeader(output.File(), surface.hits.rows(), surface.hits.columns());
        WriteHitCounts(output.File(), surface.hits);
        if (!output.Commit(error)) {
            context_.messages.FileWarning({}, error, {});
            return 0;
        }
        ResultsWritten();
    }

    if (!WriteText(context_.messages, settings_.OutputPath,
                   TestsCsvHeader() + TestsCsvRow(settings_.InputName, tests_)))
        return 0;
    Step();
    return 1;
}

// ---- plate quality ----

CPlateQuality::CPlateQuality(ComputationContext& context, WellRoles roles, double zPrimeThreshold,
                             std::optional<HitSide> side)
    : ComputationWindow(context, 2), roles_(std::move(roles)), threshold_(zPrimeThreshold), side_(side)
{
}

int CPlateQuality::Compute()
{
    if (!HasControls(roles_))
        return Fail(kNoControls);
    Assay assay;
    std::string error;
    if (!ReadAssayWithLayout(settings_.InputPath, roles_, assay, error))
        return Fail(error);
    const HitSide side = side_ ? *side_ : settings_.InhibitionAssay == 1 ? HitSide::Low : HitSide::High;
    plates_ = AssessPlateQuality(assay, roles_, threshold_, side);
    Step();
    MakeResultName(settings_, "_qc.csv", settings_.QcCounter, false);
    if (!SparesInputs(settings_.OutputPath, {settings_.InputPath}))
        return 0;
    if (!WriteText(context_.messages, settings_.OutputPath, PlateQualityCsv(plates_)))
        return 0;
    ResultsWritten();
    Step();
    return 1;
}

// ---- the correction advisor ----

std::vector<std::string> AdvisedMethodNames()
{
    std::vector<std::string> names = {kNoCorrection};
    for (const NormalizationMethod& m : NormalizationMethods())
        if (m.advised && m.method != Normalization::ControlSurface)
            names.emplace_back(m.name);
    names.emplace_back(kBackgroundRemoval);
    names.emplace_back(kWellCorrectionMethod);
    names.emplace_back(kControlSurfaceMethod);
    return names;
}

std::vector<double> BiasTestPs(const AdvisedMethod& method)
{
    return {method.tests.rows.p,  method.tests.columns.p,  method.ringBinomialP,
            method.values.rows.p, method.values.columns.p, method.values.ring.p};
}

double BiasFamilyP(const AdvisedMethod& method)
{
    return FamilyP(BiasTestPs(method));
}

namespace {
int DefinedTests(const AdvisedMethod& method)
{
    int n = 0;
    for (double p : BiasTestPs(method))
        n += std::isnan(p) ? 0 : 1;
    return n;
}
}  // namespace

double EstimatedFalseHits(const AdvisedMethod& method)
{
    return method.falseHits.estimate + method.biasHits;
}

double EstimatedTrueHits(const AdvisedMethod& method)
{
    return double(method.tests.hits) - EstimatedFalseHits(method);
}

double HitScore(const AdvisedMethod& method)
{
    return EstimatedTrueHits(method) - kFalseHitCost * EstimatedFalseHits(method);
}

bool ScoreGainIsSignificant(const AdvisedMethod& stronger, const AdvisedMethod& weaker)
{
    // Both count hits on the same wells, so the difference of their counts
    // varies only with the wells on which they disagree (as in McNemar's
    // test); without the hits, with all of the hits of both.
    double discordant = double(stronger.tests.hits) + double(weaker.tests.hits);
    if (!stronger.hits.hit.empty() && stronger.hits.hit.size() == weaker.hits.hit.size()) {
        discordant = 0.0;
        for (size_t w = 0; w < stronger.hits.hit.size(); ++w)
            discordant += stronger.hits.hit[w] != weaker.hits.hit[w] ? 1.0 : 0.0;
    }
    // Two corrections that find the same hits differ only in estimates:
    // their noise is taken to be at least one well's.
    return HitScore(stronger) - HitScore(weaker) > kScoreGainZ * std::sqrt(std::max(discordant, 1.0));
}

const char* CorrectionAssumption(const std::string& name)
{
    if (name == kNoCorrection)
        return "the screen has no systematic error to remove";
    if (const NormalizationMethod* m = NormalizationNamed(name))
        return m->assumption.data();
    if (name == kBackgroundRemoval)
        return "the error is a background shared by the plates of the screen, read from every well "
               "position across the plates; actives are spread at random over the positions";
    if (name == kBatchBackgroundRemoval)
        return "the background changes between consecutive batches of plates, found where the plates' "
               "row and column profiles change in plate order, and is shared within a batch; actives are "
               "spread at random over the positions";
    if (name == kWellCorrectionMethod)
        return "each well position has its own trend in plate order; it standardises every well position "
               "across the plates, so part of its effect is rescaling each position's spread, and it "
               "takes actives that gather on a position for error";
    return "";
}

double Invasiveness(const std::string& name, int P, int R, int C, int batches)
{
    // Without the screen's shape, every correction spends alike: the table's order holds.
    if (P < 1 || R < 1 || C < 1)
        return 0.0;
    const double plates = double(P), wells = double(R) * double(C);
    if (name == kNoCorrection)
        return 0.0;
    if (name == NormalizationName(Normalization::ZScore) || name == NormalizationName(Normalization::RobustZ))
        return 2.0 / wells;
    if (name == kBackgroundRemoval)
        return 1.0 / plates;
    if (name == kBatchBackgroundRemoval)
        return double(batches) / plates;
    if (name == kWellCorrectionMethod)
        return 3.0 / plates;
    if (name == kControlSurfaceMethod)
        return (double(R) + double(C) - 1.0) / wells;
    return (double(R) + double(C)) / wells;
}

bool RemovesMostHitsBeyondBias(const AdvisedMethod& method)
{
    return method.beyondBias > 0 && 2 * method.beyondBiasKept < method.beyondBias;
}

void ChooseCorrection(Advice& advice, bool controls)
{
    advice.chosen = -1;
    advice.reason.clear();
    advice.warning.clear();
    double requiredZPrime = -INFINITY;
    if (controls && !advice.methods.empty() && advice.methods.front().available
        && !std::isnan(advice.methods.front().zPrimeMedian)) {
        // A tenth of the way from the uncorrected figure (or the threshold,
        // if that is lower) to a perfect plate's 1 is allowed to go.
        const double reference = std::min(kDefaultZPrimeThreshold, advice.methods.front().zPrimeMedian);
        requiredZPrime = reference - 0.1 * (1.0 - reference);
    }
    // The corrections from the least invasive to the most: a stronger one
    // is taken only when its balance of hits beats the best weaker one's by
    // more than chance would.
    std::vector<size_t> order(advice.methods.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const AdvisedMethod &ma = advice.methods[a], &mb = advice.methods[b];
        return Invasiveness(ma.name, advice.plates, advice.rows, advice.columns, ma.batches)
               < Invasiveness(mb.name, advice.plates, advice.rows, advice.columns, mb.batches);
    });
    int best = -1;
    bool anyRun = false;
    for (size_t i : order) {
        const AdvisedMethod& m = advice.methods[i];
        anyRun = anyRun || m.available;
        if (!AnyTestDefined(m.tests))
            continue;
        // Without an uncorrected figure to keep there is no separation to
        // lose; a correction that leaves the controls out of its result (well
        // correction makes them missing) is judged on its bias alone.
        if (!m.available || (std::isfinite(requiredZPrime) && m.zPrimeMedian < requiredZPrime))
            continue;
        // A correction that removes most of the hits no positional bias
        // explains takes biology for error.
        if (RemovesMostHitsBeyondBias(m))
            continue;
        if (best < 0 || ScoreGainIsSignificant(m, advice.methods[size_t(best)]))
            best = int(i);
    }
    const std::string separation = std::isfinite(requiredZPrime) ? "; it keeps the control separation" : "";
    if (best >= 0) {
        advice.chosen = best;
        const AdvisedMethod& m = advice.methods[size_t(best)];
        const double p = BiasFamilyP(m);
        advice.reason = Format(
            "no weaker correction scores as well and no stronger one significantly better "
            "(an estimated %.0f true hits less %.0f false, of %d)%s; ",
            EstimatedTrueHits(m), kFalseHitCost * EstimatedFalseHits(m), m.tests.hits, separation);
        if (p >= kBiasLevel)
            advice.reason += Format("no test finds systematic error left (Holm-adjusted p >= %.*g, %d tests)",
                                    6, kBiasLevel, DefinedTests(m));
        else
            advice.reason += Format(
                "its tests still find systematic error (Holm-adjusted p = %.*g), too "
                "little to cost more hits than a stronger correction",
                3, p);
    } else if (anyRun
               && std::none_of(advice.methods.begin(), advice.methods.end(), [&](const AdvisedMethod& m) {
                      return m.available && AnyTestDefined(m.tests);
                  })) {
        advice.reason = std::string("the screen ") + kCannotBeAssessed;
    } else {
        advice.reason = "no correction could be judged";
        return;
    }
    for (const AdvisedMethod& m : advice.methods)
        if (m.available && RemovesMostHitsBeyondBias(m))
            advice.warning += Format(
                "%s%s was passed over: it keeps only %d of the uncorrected screen's %d hits that no "
                "positional bias explains. Those are likely biology: if the library puts its actives on "
                "a few rows, columns or positions (a non-random layout), it would remove them.",
                advice.warning.empty() ? "" : "\n", m.name, m.beyondBiasKept, m.beyondBias);
}

std::string AdviceCsv(const Advice& advice)
{
    std::string header = TestsCsvHeader();
    header.pop_back();
    std::string text = header
                       + ",opposite_hits,z_prime_median,recommended,result,false_hits,mirrored_false_hits,"
                         "normal_false_hits,true_hits,score,ring_binomial_p,row_value_h,row_value_p,"
                         "column_value_h,column_value_p,ring_value_h,ring_value_p,family_p,raw_hits_beyond_bias,"
                         "kept_beyond_bias,bias_false_hits\n";
    for (size_t i = 0; i < advice.methods.size(); ++i) {
        const AdvisedMethod& m = advice.methods[i];
        if (!m.available)
            continue;
        std::string row = TestsCsvRow(m.name, m.tests);
        row.pop_back();
        row += ',';
        if (m.oppositeHits >= 0)
            AppendInt(row, m.oppositeHits);
        AppendCsvNumber(row, m.zPrimeMedian);
        row += int(i) == advice.chosen ? ",1," : ",0,";
        AppendCsvCell(row, m.resultPath);
        for (double v : {m.falseHits.estimate, m.falseHits.mirrored, m.falseHits.normal, EstimatedTrueHits(m),
                         HitScore(m), m.ringBinomialP, m.values.rows.h, m.values.rows.p, m.values.columns.h,
                         m.values.columns.p, m.values.ring.h, m.values.ring.p, BiasFamilyP(m)})
            AppendCsvNumber(row, v);
        row += ',';
        AppendInt(row, m.beyondBias);
        row += ',';
        AppendInt(row, m.beyondBiasKept);
        AppendCsvNumber(row, m.biasHits);
        text += row + '\n';
    }
    return text;
}

std::string AdviceTable(const Advice& advice, bool controls)
{
    std::string text = TestsTableHeader();
    text.insert(text.size() - 1, "   opposite");
    if (controls)
        text.insert(text.size() - 1, "  Z' median");
    text.insert(text.size() - 1, "  false est   true est      score   family p       kept");
    for (const AdvisedMethod& m : advice.methods) {
        if (!m.available) {
            std::string line = m.name;
            line.append(m.name.size() < 30 ? 30 - m.name.size() : 1, ' ');
            text += line + "     failed\n";
            continue;
        }
        std::string row = TestsTableRow(m.name, m.tests);
        row.pop_back();
        AppendTableCell(row, m.oppositeHits < 0 ? kNaN : double(m.oppositeHits), 11);
        if (controls)
            AppendTableCell(row, m.zPrimeMedian, 11);
        for (double v : {EstimatedFalseHits(m), EstimatedTrueHits(m), HitScore(m), BiasFamilyP(m)})
            AppendTableCell(row, v, 11);
        const std::string kept = Format("%d/%d", m.beyondBiasKept, m.beyondBias);
        row.append(kept.size() < 11 ? 11 - kept.size() : 1, ' ');
        row += kept;
        row += '\n';
        text += row;
    }
    if (advice.chosen >= 0)
        text += Format("Recommendation: %s, because %s.\n", advice.methods[size_t(advice.chosen)].name,
                       advice.reason);
    else
        text += Format("Recommendation: none can be given: %s.\n", advice.reason);
    if (!advice.warning.empty()) {
        std::string warning = advice.warning;
        for (size_t at = warning.find('\n'); at != std::string::npos; at = warning.find('\n', at + 1))
            warning.replace(at, 1, "\nWarning: ");
        text += "Warning: " + warning + "\n";
    }
    if (advice.controls.wells > 0) {
        // Only the tests the controls' positions allow.
        std::string tests;
        for (auto [what, test] : {std::pair{"row", advice.controls.tests.rows},
                                  {"column", advice.controls.tests.columns},
                                  {"ring", advice.controls.tests.ring}}) {
            if (std::isnan(test.p))
                continue;
            tests += Format("%s%s p = ", tests.empty() ? "" : ", ", what);
            AppendGeneral(tests, test.p, 4);
        }
        text += Format(
            "Negative controls of the uncorrected screen (%d wells, where no biology is expected): %s.\n",
            advice.controls.wells,
            tests.empty() ? "they lie in one row and one column, so no position can be compared"
                          : "rank tests of their plate-standardised values by " + tests);
    }
    text += Format(
        "The family p is Holm's over the row, column and ring tests of the hits and of the values; "
        "false est counts the hits expected by chance and those the bias left makes; the score is true est "
        "less "
        "%.*g x false est; kept is how many of the uncorrected screen's hits that no "
        "positional bias explains stay hits.%s%s\n",
        6, kFalseHitCost, advice.notOffered.empty() ? "" : " ",
        advice.notOffered.empty() ? "" : advice.notOffered + ".");
    if (!advice.batchesNotOffered.empty())
        text += advice.batchesNotOffered + ".\n";
    text += "What each correction assumes:\n";
    for (const AdvisedMethod& m : advice.methods)
        text += Format("  %s: %s\n", m.name, CorrectionAssumption(m.name));
    return text;
}

CAdviseCorrection::CAdviseCorrection(ComputationContext& context, WellRoles roles, HitThreshold threshold,
                                     MedianPolishOptions options)
    : ComputationWindow(context, 9), roles_(std::move(roles)), threshold_(threshold), options_(options)
{
}

void CAdviseCorrection::Judge(AdvisedMethod& method, const Assay& assay)
{
    method.zPrimeMedian =
        HasControls(roles_) ? MedianZPrime(AssessPlateQuality(assay, roles_, kDefaultZPrimeThreshold)) : kNaN;
    PlateHits hits = FindHits(assay, roles_, threshold_);
    if (threshold_.side != HitSide::Both) {
        const HitSide other = threshold_.side == HitSide::Low ? HitSide::High : HitSide::Low;
        method.oppositeHits = FindHits(assay, roles_, {threshold_.z, other}).Count();
    }
    const HitSurface surface = SurfaceOf(hits);
    method.tests = TestHitSurface(surface);
    method.ringBinomialP = RingBinomialP(surface);
    const Grid<double> medians = PositionMedians(assay, roles_);
    method.values = TestPositionValues(medians);
    method.falseHits = EstimateFalseHits(assay, roles_, threshold_);
    method.biasHits = BiasHits(medians, assay.P, threshold_, method.falseHits);
    // The uncorrected screen is judged first: its hits beyond the
    // positional bias are the ones every correction is asked to keep.
    if (method.name == kNoCorrection) {
        advice_.plates = assay.P;
        advice_.rows = assay.R;
        advice_.columns = assay.C;
        beyondBias_ = HitsBeyondBias(assay, roles_, threshold_, hits, hits.hit.size());
        advice_.controls = TestNegativeControls(assay, roles_);
    }
    method.beyondBias = int(beyondBias_.size());
    for (size_t index : beyondBias_)
        method.beyondBiasKept += index < hits.hit.size() && hits.hit[index] ? 1 : 0;
    method.hits = std::move(hits);
    // The choice compares the methods' hits well by well; which wells were
    // measured is not needed past this judgement, unless the caller keeps
    // every method's hits.
    if (!keepHits_)
        method.hits.measured = {};
    method.available = true;
}

namespace {

// The messages of the corrections inside the advisor, passed on as they
// come; a failure of the system (a result that cannot be created or
// written) is remembered, for it says nothing about the correction.
class CorrectionMessages final : public Messages {
public:
    explicit CorrectionMessages(Messages& user) : user_(user) {}
    void Warning(std::string_view text) override { user_.Warning(text); }
    void FileWarning(std::string_view file, std::string_view text, std::string_view cause) override
    {
        systemFailed = true;
        user_.FileWarning(file, text, cause);
    }
    void Information(std::string_view text) override { user_.Information(text); }
    bool systemFailed = false;

private:
    Messages& user_;
};

}  // namespace

void CAdviseCorrection::Correct(std::string name, const std::function<bool()>& run)
{
    runs_.emplace_back(name, run);
    AdvisedMethod judged;
    judged.name = std::move(name);
    written_ = {};
    {
        // The correction leaves its result in OutputPath; every path string
        // is as before once it is judged.
        SavedNames saved(settings_);
        // The corrections' results join the advice's set, which lands only
        // once the table is written: a stop before then leaves none of them.
        if (run())
            judged.resultPath = settings_.OutputPath;
    }
    if (!judged.resultPath.empty()) {
        // A correction that keeps the values it wrote (KeepWrittenAssay) is
        // judged on them; another one on its file, read back.
        std::string error;
        if (written_.values.empty() && !ReadAssayFile(judged.resultPath, written_, error))
            context_.messages.Warning(error);
        else if (!LayoutFits(roles_, written_))
            context_.messages.Warning(LayoutMismatch(roles_, written_));
        else
            Judge(judged, written_);
    }
    const bool judgedHere = judged.available;
    advice_.methods.push_back(std::move(judged));
    if (keepValues_ && judgedHere) {
        // The values asked for are kept. For the recommended correction, the
        // one the advice chooses so far: a later correction is chosen over it
        // only when it is judged better, so the last one kept is the one
        // recommended in the end; while none is chosen, the latest is kept,
        // for when none is recommended at all (and where the final choice
        // differs, it is made again at the end).
        bool keep = false;
        if (!keepValuesOf_.empty()) {
            keep = advice_.methods.back().name == keepValuesOf_;
        } else {
            // The choice so far is made without the methods' hits, which are
            // set aside rather than copied: each holds a byte per well.
            std::vector<PlateHits> setAside;
            for (AdvisedMethod& m : advice_.methods)
                setAside.push_back(std::exchange(m.hits, {}));
            Advice sofar;
            sofar.methods = advice_.methods;
            for (size_t k = 0; k < setAside.size(); ++k)
                advice_.methods[k].hits = std::move(setAside[k]);
            ChooseCorrection(sofar, HasControls(roles_));
            keep = sofar.chosen < 0 || sofar.chosen == int(advice_.methods.size()) - 1;
        }
        if (keep) {
            keptValues_ = std::move(written_);
            keptName_ = advice_.methods.back().name;
        }
    }
    written_ = {};
    Step();
}

void CAdviseCorrection::Keep(ComputationWindow& correction)
{
    if (writeAssays_)
        correction.KeepWrittenAssay(&written_);
    else
        correction.KeepAssayUnwritten(&written_);
}

bool CAdviseCorrection::TakeKeptValues(const std::string& name, Assay& values)
{
    if (keptName_ != name || keptValues_.values.empty())
        return false;
    values = std::move(keptValues_);
    keptValues_ = {};
    return true;
}

int CAdviseCorrection::Compute()
{
    advice_ = {};
    beyondBias_.clear();
    keptValues_ = {};
    keptName_.clear();
    runs_.clear();
    const std::string assayPath = settings_.InputPath;
    // Every result of the advisor (the corrected assays, what the corrections
    // write on the way, the table) is one set, put in place once the table is
    // written; until then the corrections read one another's results from
    // the set.
    ResultSet results;
    ResultSet::Gathering gather(results);
    SilentProgressHost silent;
    // A correction that failed because its result could not be written has
    // not been judged: the advice stops there rather than recommend another.
    CorrectionMessages messages(context_.messages);
    ComputationContext inner{settings_, messages, silent, nullptr, context_.errorStream, context_.inputs};

    // The assay is read once: every correction takes its values from here
    // (ReadValuesFrom), and the uncorrected screen is judged as the
    // corrections see it.
    // A caller that holds the assay's values already gives them
    // (ReadValuesFrom).
    Assay read;
    const Assay* given = givenAssay_;
    {
        std::string error;
        if (given == nullptr && !ReadAssayWithLayout(assayPath, roles_, read, error)) {
            context_.messages.Warning(error);
            return 0;  // the assay itself cannot be read: nothing to compare
        }
        if (given != nullptr && !LayoutFits(roles_, *given)) {
            context_.messages.Warning(LayoutMismatch(roles_, *given));
            return 0;
        }
    }
    const Assay& measured = given != nullptr ? *given : read;
    AdvisedMethod none;
    none.name = kNoCorrection;
    none.resultPath = assayPath;
    // The batches of plates whose positional error differs, read from the
    // screen as the corrections see it.
    std::vector<int> batches;
    {
        Assay seen = measured;
        if (settings_.UseLogTransform == 1)
            LogTransform(seen, 1.0);
        Judge(none, seen);
        batches = FindPlateBatches(seen, roles_, kBiasLevel);
    }
    advice_.methods.push_back(std::move(none));
    // The table for pipelines, numbered like the assessment's: checked
    // before any correction writes its result.
    MakeResultName(settings_, "_advice.csv", settings_.AssessCounter, false);
    const std::string tablePath = settings_.OutputPath;
    if (!SparesInputs(tablePath, {assayPath}))
        return 0;
    Step();

    for (const NormalizationMethod& method : NormalizationMethods()) {
        // The control surface comes last, where the layout scatters the
        // negative controls enough for one (below).
        if (!method.advised || method.method == Normalization::ControlSurface
            || (method.needsControls && !HasControls(roles_)))
            continue;
        Correct(std::string(method.name), [&] {
            CNormalize normalize(inner, method.method, roles_, options_);
            normalize.ReadValuesFrom(&measured);
            Keep(normalize);
            return normalize.Run() == 1;
        });
        if (messages.systemFailed)
            return 0;
    }

    std::string removedBackground;
    Correct(kBackgroundRemoval, [&] {
        const std::string assayName = settings_.InputName;
        CEvaluateBackground evaluate(inner);
        evaluate.ReadValuesFrom(&measured);
        if (evaluate.Run() != 1)
            return false;
        // The surface fitted to the evaluated background, or the evaluated
        // background itself when the plate is too small for one.
        std::string background = settings_.OutputPath;
        CApproximateBackground approximate(inner);
        if (approximate.Run() == 1 && settings_.ApproximationErrorFlag == 0)
            background = settings_.OutputPath;
        settings_.InputPath = assayPath;
        settings_.InputName = assayName;
        settings_.BackgroundPath = background;
        removedBackground = background;
        MakeResultName(settings_, "_background-removal.mtr", settings_.NormCounter, true);
        CRemoveBackground remove(inner);
        remove.ReadValuesFrom(&measured);
        Keep(remove);
        return remove.Run() == 1;
    });
    if (messages.systemFailed)
        return 0;
    advice_.methods.back().backgroundPath = removedBackground;

    if (batches.size() > 1) {
        Correct(kBatchBackgroundRemoval, [&] {
            settings_.InputPath = assayPath;
            MakeResultName(settings_, "_batch-background-removal.mtr", settings_.NormCounter, true);
            CRemoveBatchBackground remove(inner, batches);
            remove.ReadValuesFrom(&measured);
            Keep(remove);
            return remove.Run() == 1;
        });
        if (messages.systemFailed)
            return 0;
        advice_.methods.back().batches = int(batches.size());
    } else {
        advice_.batchesNotOffered = Format(
            "%s was not offered: the plates' row and column profiles show no change in plate order "
            "at the %g level",
            kBatchBackgroundRemoval, kBiasLevel);
        Step();
    }

    Correct(kWellCorrectionMethod, [&] {
        MakeResultName(settings_, "_well-correction.mtr", settings_.NormCounter, true);
        CWellCorrection correct(inner, settings_.WorkingDirectory);
        correct.ReadValuesFrom(&measured);
        Keep(correct);
        return correct.Run() == 1;
    });
    if (messages.systemFailed)
        return 0;

    // The surface through the negative controls needs them on enough rows
    // and columns of every plate.
    if (ScattersNegativeControls(roles_)) {
        Correct(kControlSurfaceMethod, [&] {
            CNormalize normalize(inner, Normalization::ControlSurface, roles_, options_);
            normalize.ReadValuesFrom(&measured);
            Keep(normalize);
            return normalize.Run() == 1;
        });
        if (messages.systemFailed)
            return 0;
    } else {
        advice_.notOffered =
            Format("%s was not offered: it needs negative controls on %d rows and %d columns of every plate",
                   kControlSurfaceMethod, kControlSurfaceLines, kControlSurfaceLines);
        Step();
    }

    ChooseCorrection(advice_, HasControls(roles_));
    // The choice weighs every correction against the others, so the one
    // kept on the way may not be the one recommended in the end: that one
    // is then made once more, to keep its values.
    if (keepValues_ && keepValuesOf_.empty() && advice_.chosen >= 0
        && keptName_ != advice_.methods[size_t(advice_.chosen)].name) {
        const std::string& chosen = advice_.methods[size_t(advice_.chosen)].name;
        for (const auto& [name, run] : runs_)
            if (name == chosen) {
                written_ = {};
                SavedNames saved(settings_);
                if (run() && !written_.values.empty()) {
                    keptValues_ = std::move(written_);
                    keptName_ = chosen;
                }
                written_ = {};
                break;
            }
    }
    runs_.clear();
    if (!keepHits_)
        for (AdvisedMethod& m : advice_.methods)
            m.hits = {};

    advice_.tablePath = tablePath;
    if (!WriteText(context_.messages, advice_.tablePath, AdviceCsv(advice_)))
        return 0;
    gather.End();
    if (!CommitOutputs(results))
        return 0;
    if (advice_.chosen >= 0)
        settings_.OutputPath = advice_.methods[size_t(advice_.chosen)].resultPath;
    Step();
    return 1;
}

}  // namespace orvelle
