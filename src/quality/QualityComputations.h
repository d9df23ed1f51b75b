// The quality computations on assay files, in the frame every computation
// runs in: a normalisation writing a corrected assay, the systematic-error
// assessment writing its table and hit-distribution surface, the plate
// quality table, and the correction advisor.
//
// Inputs: InputPath/InputName (the assay). The advisor reads the assay as
// the other corrections do (log-transformed when UseLogTransform is 1), the
// normalisation as its method and the caller ask (CNormalize); the assessment and the plate quality take the
// values as they stand in the file, so that a corrected assay is judged as
// it was written. Results are numbered (NormCounter, AssessCounter,
// HitCounter, QcCounter) and written into WorkingDirectory; OutputPath
// names the main result afterwards.
#pragma once

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "compute/ComputationWindow.h"
#include "io/WellRoles.h"
#include "quality/BiasEvidence.h"
#include "quality/Normalization.h"
#include "quality/PlateQuality.h"
#include "quality/SystematicError.h"

namespace orvelle {

// Refusal when a layout does not fit the assay, or lacks what is asked of it.
inline constexpr const char* kLayoutDoesNotFit = "The layout does not fit the assay";
inline constexpr const char* kNoControls =
    "The layout has no negative (neg) and positive (pos) controls: plate quality needs both";

// Reads the whole assay file at `path` (no transformation). False with the
// reader's message in `error`.
bool ReadAssayFile(const std::string& path, Assay& assay, std::string& error);

// Writes `assay` as a corrected assay: "P  R  C", then one line per well
// holding its value on plates 1 to P ("%lf" and a tab each). Refuses to write
// over any of `inputs`; replaces a file of that name only once complete.
// False with the message in `error`, or with `error` empty after the user
// was told. `asRead`, when given (an assay of the same size, `assay` itself
// too), receives each value as the assay reader reads it back from the file.
bool WriteCorrectedAssay(Messages& messages, const std::string& path, const Assay& assay,
                         const InputFiles& inputs, std::string& error, Assay* asRead = nullptr);

// A normalisation of the assay. `log` says whether its values are
// log-transformed first; without it, as NormalizationLogsByDefault says when
// UseLogTransform is 1, and not when it is 0. The result's name says
// "-LOG" exactly when they were.
class CNormalize : public ComputationWindow {
public:
    CNormalize(ComputationContext& context, Normalization method, WellRoles roles,
               MedianPolishOptions options = {}, std::optional<bool> log = {});

protected:
    int Compute() override;

private:
    Normalization method_;
    WellRoles roles_;
    MedianPolishOptions options_;
    std::optional<bool> log_;
};

class CAssessSystematicError : public ComputationWindow {
public:
    CAssessSystematicError(ComputationContext& context, WellRoles roles, HitThreshold threshold);

    const SystematicErrorTests& Tests() const { return tests_; }
    // The .hit file of the surface; OutputPath names the CSV table.
    const std::string& SurfacePath() const { return surfacePath_; }

protected:
    int Compute() override;

private:
    WellRoles roles_;
    HitThreshold threshold_;
    SystematicErrorTests tests_;
    std::string surfacePath_;
};

class CPlateQuality : public ComputationWindow {
public:
    // `side` is where the assay's hits lie, which sets the direction the
    // controls are checked for; without it, low for an inhibition assay
    // (InhibitionAssay) and high otherwise.
    CPlateQuality(ComputationContext& context, WellRoles roles,
                  double zPrimeThreshold = kDefaultZPrimeThreshold, std::optional<HitSide> side = {});

    const std::vector<PlateQuality>& Plates() const { return plates_; }
    double Threshold() const { return threshold_; }

protected:
    int Compute() override;

private:
    WellRoles roles_;
    double threshold_;
    std::optional<HitSide> side_;
    std::vector<PlateQuality> plates_;
};

// The advisor's names for the assay left as it is and for the two
// corrections that are no normalisation; the normalisations go by
// NormalizationName.
inline constexpr const char* kNoCorrection = "none";
inline constexpr const char* kBackgroundRemoval = "background-removal";
// Background removal fitted to each batch of plates (FindPlateBatches),
// judged only when the plates fall into more than one batch.
inline constexpr const char* kBatchBackgroundRemoval = "batch-background-removal";
inline constexpr const char* kWellCorrectionMethod = "well-correction";
// The control surface, judged only when the layout scatters negative
// controls (ScattersNegativeControls); the name is its normalisation's.
inline constexpr const char* kControlSurfaceMethod = "control-surface";

// Every method the advisor judges, in the order of its table (the control
// surface last, and only where the layout allows it); the batch background
// removal, judged only on screens whose plates change between batches and
// listed after background removal there, is not among them: the commands
// that redo one correction of the advice on other assays cannot find the
// batches of the advised screen.
std::vector<std::string> AdvisedMethodNames();

// One correction as the advisor judged it.
struct AdvisedMethod {
    std::string name;        // one of AdvisedMethodNames() or kBatchBackgroundRemoval
    std::string resultPath;  // the corrected assay (the assay itself for "none")
    // The background subtracted by background removal: the surface fitted to
    // the evaluated background (.apr) or, where none fits, the evaluated
    // background itself (.bgr). Empty for the other methods.
    std::string backgroundPath;
    bool available = false;  // false when the correction failed on this assay
    SystematicErrorTests tests;
    // Hits the same threshold finds on the other side. No hit is planted
    // there, so with noise that is symmetric they estimate how many of the
    // hits are false (-1 when hits are counted on both sides).
    int oppositeHits = -1;
    double zPrimeMedian = 0.0;  // nan without controls
    PlateHits hits;             // kept past the choice only when asked for (KeepHits)

    // The evidence the choice weighs (BiasEvidence.h).
    double ringBinomialP = std::numeric_limits<double>::quiet_NaN();
    ValueTests values;  // the tests of the position medians
    FalseHitEstimate falseHits;
    // The hits its positional bias left makes or hides (BiasHits).
    double biasHits = 0.0;
    // Of the uncorrected screen's strongest hits that no positional bias
    // explains (HitsBeyondBias, at most kHitsBeyondBias), how many this
    // correction still calls hits.
    int beyondBias = 0;
    int beyondBiasKept = 0;
    // The batches of plates a correction fits on its own (1 but for the
    // batch background removal).
    int batches = 1;
};

// The family of bias tests of a judged correction: the row and column
// chi-square tests of its hits, the binomial test of its ring's hits and the
// rank tests of its values by row, column and ring.
std::vector<double> BiasTestPs(const AdvisedMethod& method);
// Holm's adjusted p-value of the family's first rejection (FamilyP).
double BiasFamilyP(const AdvisedMethod& method);
// The estimated false hits: those expected beyond the threshold by chance
// (falseHits) and those the positional bias left makes (biasHits); the
// estimated true hits, hits less the false ones; and the score the choice
// ranks by: estimated true hits less kFalseHitCost times the false ones.
double EstimatedFalseHits(const AdvisedMethod& method);
double EstimatedTrueHits(const AdvisedMethod& method);
double HitScore(const AdvisedMethod& method);
// Whether `stronger` scores better than `weaker` by more than the noise of
// the hit counts: by more than kScoreGainZ standard deviations of the
// difference of two counts over the same wells, which is the square root
// of the wells on which they disagree (all hits of both when the hits were
// not kept), and at least 1.
bool ScoreGainIsSignificant(const AdvisedMethod& stronger, const AdvisedMethod& weaker);
// The one-sided normal quantile of the family-wise level kBiasLevel.
inline constexpr double kScoreGainZ = 2.326;
// Every hit is followed up at the same cost, and a false one wastes what a
// true one is worth: one false hit cancels one true hit.
inline constexpr double kFalseHitCost = 1.0;

// True when the correction keeps fewer than half of those hits: it takes
// what is most likely biology for error.
bool RemovesMostHitsBeyondBias(const AdvisedMethod& method);

// The parameters a correction fits per measured value of a screen of P
// plates of R x C wells: 0 for none; 2 / (R C) for the plate scalings (a
// level and a spread per plate); 1 / P for background removal (a
// background per position, read across the plates); 3 / P for well
// correction (a line and a spread per position); (R + C) / (R C) for the
// B-score (a level, R - 1 row and C - 1 column effects and a spread per
// plate) and one parameter less for the control surface (a surface per
// plate as flexible, read from the controls, and no spread); B / P for the
// background removal of B batches.
double Invasiveness(const std::string& name, int P, int R, int C, int batches = 1);

// One line per correction: what it assumes of the screen.
const char* CorrectionAssumption(const std::string& name);

struct Advice {
    std::vector<AdvisedMethod> methods;
    // The screen's shape, which sets what each correction spends (Invasiveness).
    int plates = 0;
    int rows = 0;
    int columns = 0;
    int chosen = -1;  // index into methods; -1 when none could be run
    std::string reason;
    // The positional bias of the uncorrected screen's negative controls,
    // where no biology is expected (no wells without them).
    ControlBias controls;
    // A plain warning, a line for each correction passed over because it
    // removes most of the uncorrected screen's hits beyond the positional
    // bias; empty when there is none.
    std::string warning;
    std::string tablePath;  // the CSV of the table (NAME_K_advice.csv)
    // Why a correction was not judged at all (the control surface without
    // scattered negative controls); empty when every one was.
    std::string notOffered;
    // The same for the batch background removal when the plates show no
    // change of their positional error.
    std::string batchesNotOffered;
};

// A correction shows no bias left when its family of tests has an adjusted
// p-value (BiasFamilyP) of at least this: the family-wise level.
inline constexpr double kBiasLevel = 0.01;

// The choice among the judged methods: those that keep the control
// separation (with controls: a median Z' that falls at most a tenth of the
// way to 1 below the smaller of 0.5 and the uncorrected one, or none at all
// when the correction leaves the controls out of its result) and keep at
// least half of the uncorrected screen's hits that no positional bias
// explains (RemovesMostHitsBeyondBias) are candidates. They are taken from
// the least invasive (Invasiveness; the table's order among equal ones) to
// the most, and a stronger one replaces the one in hand only when its
// HitScore is significantly better (ScoreGainIsSignificant): a correction
// spends no parameters on the screen without a gain in hits the noise does
// not explain. The family of bias tests (BiasFamilyP) is reported with the
// choice. A method whose tests are all undefined is no candidate: when
// that holds for every method run, no correction is chosen and the reason
// says the screen cannot be assessed. Sets `chosen`, `reason` and `warning`
// (a line per correction passed over for removing most of those hits).
void ChooseCorrection(Advice& advice, bool controls);

// The advisor's table and its recommendation line.
std::string AdviceTable(const Advice& advice, bool controls);
// The same as CSV: the columns of the assessment's CSV with the method as
// its name, then the opposite-side hits, the median Z', 1 for the
// recommended method and the path of the corrected assay, then the
// evidence the choice weighs (the false-hit estimates, the estimated true
// hits, the score, the ring's binomial test, the rank tests of the values,
// the family p-value, the raw hits beyond the positional bias and how many
// of them are kept); failed corrections
// are left out.
std::string AdviceCsv(const Advice& advice);

class CAdviseCorrection : public ComputationWindow {
public:
    CAdviseCorrection(ComputationContext& context, WellRoles roles, HitThreshold threshold,
                      MedianPolishOptions options = {});

    // Keeps every method's hits in the advice (for the simulation study).
    void KeepHits(bool keep) { keepHits_ = keep; }
    // Keeps the values of one correction as its file holds them, for a
    // caller that shows them: of the method `name`, or with an empty name of
    // the one recommended (of the last one run when none is). Only one is
    // held at a time, so the advice costs at most one assay more (and, when
    // the recommended one was not kept on the way, its making once more).
    void KeepValuesOf(std::string name)
    {
        keepValues_ = true;
        keepValuesOf_ = std::move(name);
    }
    // Moves the kept values of the method `name` into `values`; false when
    // they are not the ones kept.
    bool TakeKeptValues(const std::string& name, Assay& values);
    // Judges the corrections on their values alone and writes no corrected
    // assay (nor the well correction's reports): for a caller that shows
    // the advice and keeps no file. The results keep their names in the
    // advice; the evaluated background, its surface and the table are
    // written as ever.
    void WriteNoCorrectedAssays() { writeAssays_ = false; }
    const Advice& Result() const { return advice_; }

protected:
    int Compute() override;

private:
    // Judges the values of one method's result.
    void Judge(AdvisedMethod& method, const Assay& assay);
    // Asks a correction to keep its values in written_, with or without its
    // file (WriteNoCorrectedAssays).
    void Keep(ComputationWindow& correction);
    // Runs one correction (`run` is true when it wrote its result to
    // OutputPath), judges the result and adds it to the advice. A correction
    // asked to keep its values in written_ (KeepWrittenAssay) is judged on
    // them, any other on its file.
    void Correct(std::string name, const std::function<bool()>& run);

    WellRoles roles_;
    HitThreshold threshold_;
    MedianPolishOptions options_;
    bool keepHits_ = false;
    std::vector<size_t> beyondBias_;  // the uncorrected screen's hits beyond its positional bias
    Assay written_;                   // the values of the correction being judged
    bool writeAssays_ = true;         // see WriteNoCorrectedAssays
    bool keepValues_ = false;         // see KeepValuesOf
    std::string keepValuesOf_;
    std::string keptName_;
    Assay keptValues_;
    // How each correction of this run was made, to make the recommended one
    // again when its values were not the ones kept on the way.
    std::vector<std::pair<std::string, std::function<bool()>>> runs_;
    Advice advice_;
};

}  // namespace orvelle
