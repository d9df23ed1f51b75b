// The replicates of a screen looked at together: how well they agree, how
// many of the hits of one are hits in the other, and one assay that
// summarises them well by well.
//
// Agreement is taken over the sample wells (controls and empty wells of a
// layout left out: a control separates from the samples in every replicate
// and would make any two replicates look alike) where both replicates hold
// a measurement. Hits are called as the hit selection calls them: each
// plate standardised over its sample wells, after the log transformation
// when asked, a hit beyond HitSigma on the side of the assay type.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "io/AssayFile.h"
#include "io/WellRoles.h"
#include "plates/Export.h"
#include "plates/Import.h"
#include "plates/ScreenFile.h"

namespace orvelle {

// The agreement of paired values.
struct Agreement {
    size_t pairs = 0;  // the pairs where both values are measured
    // Pearson's correlation of the values and Spearman's, Pearson's of their
    // ranks (ties given the mean of their ranks); nan for fewer than two
    // pairs or when either side does not vary.
    double pearson = std::numeric_limits<double>::quiet_NaN();
    double spearman = std::numeric_limits<double>::quiet_NaN();
};

// The agreement of a[i] and b[i] over every i where neither is nan.
Agreement AgreementOf(std::span<const double> a, std::span<const double> b);

// The ranks of `values`, 1-based, ties given the mean of the ranks they
// share (1, 2.5, 2.5, 4).
std::vector<double> Ranks(std::span<const double> values);

// How the hits are called: the settings the hit selection reads.
struct HitCall {
    bool log = true;         // UseLogTransform
    bool inhibition = true;  // InhibitionAssay: hits below -sigma, else above +sigma
    double sigma = 1.0;      // HitSigma
};

// One mark per value of the assay, plate after plate as the assay holds
// them: 1 for a hit. Per well position the marks add up to the counts of
// the hit selection's .hit file.
std::vector<unsigned char> HitMarks(const Assay& assay, const WellRoles& roles, const HitCall& call);

// The hits of an assay as the hit selection lists them: in plate order, each
// plate down its columns, with the value as the assay holds it (before the
// log transformation) and the z-score on its plate.
std::vector<HitEntry> HitsOf(const Assay& assay, const WellRoles& roles, const HitCall& call);

// The hits of two replicates on the same wells.
struct HitOverlap {
    size_t hitsA = 0;
    size_t hitsB = 0;
    size_t both = 0;
    // The share of A's hits that are hits in B, and of B's in A; nan
    // without hits.
    double ReproducedA() const;
    double ReproducedB() const;
};

// Two replicates of one channel compared, over the screen and plate by
// plate.
struct ReplicateComparison {
    int channel = 1;
    int replicateA = 1;
    int replicateB = 2;
    Agreement screen;
    HitOverlap screenHits;
    std::vector<Agreement> plates;  // plate 1 .. P
    std::vector<HitOverlap> plateHits;
};

// Compares the replicates `a` and `b` (of one shape) on the sample wells of
// `roles`. False, with a message in `error`, when their plates, rows or
// columns differ.
bool CompareReplicates(const Assay& a, const Assay& b, const WellRoles& roles, const HitCall& call,
                       ReplicateComparison& comparison, std::string& error);

// The comparisons as one tidy CSV table, a line per pair of replicates and
// plate ("all" for the whole screen first):
//     channel,replicate_a,replicate_b,plate,pairs,pearson,spearman,hits_a,hits_b,hits_both,reproduced_a,reproduced_b
std::string ReplicateTable(const std::vector<ReplicateComparison>& comparisons);

// How the replicates of a well are summarised.
enum class ReplicateSummary { Mean, Median, Min, Max, ClosestToZero, FurthestFromZero };
// "mean", "median", "min", "max", "closest-to-zero", "furthest-from-zero".
std::string_view ReplicateSummaryName(ReplicateSummary how);
std::optional<ReplicateSummary> ReplicateSummaryNamed(std::string_view name);

// The summary of the measured values of one well over its replicates; nan
// when none is measured. Of two values equally close to (or far from)
// zero, the first one's.
double SummarizeValues(std::span<const double> values, ReplicateSummary how);

// One assay holding, in every well, the summary of that well over the
// replicates (all of one shape). False, with a message in `error`, for no
// replicate or replicates of different shapes.
bool SummarizeReplicates(const std::vector<const Assay*>& replicates, ReplicateSummary how, Assay& summary,
                         std::string& error);

// The value each replicate of a screen's channel holds in a well: what a
// hit list of the summarised assay shows beside the summary.
class ReplicateValues {
public:
    // Reads the assay of every replicate of `channel` in `screen`. False,
    // with the reader's message in `error`, when one cannot be read or the
    // replicates differ in shape.
    bool Read(const Screen& screen, int channel, std::string& error);
    // The replicate numbers, ascending, in the order At gives their values.
    const std::vector<int>& Replicates() const { return numbers_; }
    // Each replicate's value at plate p, well w (1-based; nan where it is
    // missing).
    std::vector<double> At(int plate, int well) const;
    const std::vector<Assay>& Assays() const { return assays_; }

private:
    std::vector<int> numbers_;
    std::vector<Assay> assays_;
};

// A hit list of a summarised assay (HitsOf) with the value of each
// replicate beside the summary: the columns of hits --list, then one
// replicate_N per replicate of `values`:
//     plate,barcode,well,value,z,side,replicate_1,replicate_2
// `plates` gives plate numbers and barcodes (the plate list of the
// summary); a plate it lacks is named by its position.
std::string ReplicateHitList(const std::vector<HitEntry>& hits, const std::vector<PlateInfo>& plates,
                             int rows, const ReplicateValues& values);

}  // namespace orvelle
