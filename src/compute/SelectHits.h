// Hit selection: for every well position, on how many plates of an assay the
// well is a hit. A hit is a well whose value, standardised within its plate,
// lies beyond HitSigma standard deviations on the side of the assay type:
// below -HitSigma in an inhibition assay, above +HitSigma otherwise. The
// counts, one per well position, are written as a .hit file.
//
// Inputs: InputPath/InputName (the assay), UseLogTransform, InhibitionAssay,
// HitSigma. The result is numbered by HitCounter and written into
// WorkingDirectory; OutputName and OutputPath name it afterwards.
#pragma once

#include <vector>

#include "compute/ComputationWindow.h"
#include "core/Grid.h"
#include "plates/Export.h"

namespace orvelle {

// The hit count of every well position, R x C, 1-based; each count lies
// between 0 and the number of plates.
using HitCountMatrix = Grid<int>;

// Adds 1 to the count of every cell of the standardised plate that is a hit:
// z < -sigma for an inhibition assay, z > sigma otherwise (both strict).
void CountPlateHits(const PlateMatrix& standardized, bool inhibition, double sigma, HitCountMatrix& hits);

// The body of a .hit file after its header: per row a line break and "%d\t"
// per count. The file ends with the tab of its last count.
void WriteHitCounts(OutputFile& output, const HitCountMatrix& hits);

class CSelectHits : public ComputationWindow {
public:
    explicit CSelectHits(ComputationContext& context) : ComputationWindow(context) {}

    // Also writes the list of every hit, one line per plate and well, to
    // `path` (see WriteHitList); nothing when empty.
    void SetHitList(std::string path) { hitListPath_ = std::move(path); }
    // Also writes the hits ranked by score to `path` (see
    // WriteRankedHitList); nothing when empty.
    void SetRankedList(std::string path) { rankedListPath_ = std::move(path); }
    // The replicates' values the ranked list shows beside each hit, when
    // the assay is the summary of a screen's replicates.
    void SetReplicates(HitReplicates replicates) { replicates_ = std::move(replicates); }

protected:
    int Compute() override;

private:
    std::string hitListPath_;
    std::string rankedListPath_;
    HitReplicates replicates_;
};

}  // namespace orvelle
