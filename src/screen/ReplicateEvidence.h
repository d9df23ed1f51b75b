// What a screen's replicates say of a correction: corrected alike, do they
// still agree, and are the hits of one still hits in the other? The
// correction advisor can show this beside its bias tests.
//
// A bias that both replicates share (an edge effect of the plate type, a
// dispenser channel) raises their agreement and makes its false hits
// reproducible, so a correction that removes it may lower both figures:
// they are evidence beside the bias tests, never instead of them.
#pragma once

#include <string>

#include "compute/ComputationWindow.h"
#include "io/WellRoles.h"
#include "quality/Normalization.h"
#include "quality/SystematicError.h"
#include "screen/Replicates.h"

namespace orvelle {

struct ReplicateEvidence {
    std::string correction;
    Agreement agreement;  // over the sample wells both corrected replicates hold
    HitOverlap hits;      // the hits as the advisor calls them
};

// Corrects the replicate assays at `replicateA` and `replicateB` as the
// advisor corrects an assay with `correction` (one of AdvisedMethodNames():
// "none" takes the values as the corrections see them, log-transformed when
// the settings of `context` say so), and compares the two: their agreement
// over the sample wells of `roles` and the share of the hits of each
// (FindHits with `threshold`, as the advisor calls them) that are hits in
// the other. The corrections are computed in a folder of their own, removed
// afterwards; nothing beside the replicates is written. False, with a
// message in `error`, for an unknown correction, a replicate that cannot be
// read or corrected, or replicates of different shapes.
bool ReplicateEvidenceFor(ComputationContext& context, const std::string& replicateA,
                          const std::string& replicateB, const std::string& correction,
                          const WellRoles& roles, const HitThreshold& threshold,
                          const MedianPolishOptions& options, ReplicateEvidence& evidence,
                          std::string& error);

}  // namespace orvelle
