// The k-means run on an assay: the plates are partitioned by the engine of
// KMeans.h for every number of groups of a range, the .out report and the
// .cls classification table are written into the working directory, a
// summary is shown, and the user picks the number of groups into which the
// assay is split, one assay file per group ("NAME_N_grG.mtr") holding the
// source values of that group's plates and a trailing list of their numbers.
//
// An object of the engine is a plate and a variable a well position. The
// .out, .cls and group files of one run carry the same KMeansCounter value.
#pragma once

#include "compute/ComputationWindow.h"
#include "kmeans/KMeans.h"

namespace orvelle {

// Asks into how many groups the assay is to be split.
class GroupsChooser {
public:
    virtual ~GroupsChooser() = default;
    // Shows `proposal` and returns the number the user leaves; 1 means that
    // no separation is wanted.
    virtual int AskNumberOfGroups(int proposal) = 0;
};

// The progress range of the run (0 to 50).
inline constexpr int kKMeansProgressRange = 50;

// The message texts of the run.
inline constexpr const char* kTooManyObjects =
    "Too many objects. Use a sample of objects or recompile program.";
inline constexpr const char* kTooManyVariables = "Too many variables. Recompile the program.";
inline constexpr const char* kWrongStartPoint = "Wrong parameter for start point";
inline constexpr const char* kGroupRange = "k1 and k2 must be => 2 and <= 100";
inline constexpr const char* kMaximumReduced = "k1 is reduced to n/2";
inline constexpr const char* kTooManyGroups = "The entered number of groups is too high.";
inline constexpr const char* kTooFewGroups = "The entered number of groups is too low.";

class CKMeansAnalysis : public ComputationWindow {
public:
    // `seed` seeds the random starts; without one they take the clock.
    CKMeansAnalysis(ComputationContext& context, GroupsChooser& chooser, SeedSource seed = {});

protected:
    int Compute() override;

private:
    // Asks until the answer is 1 or lies within the group settings and the
    // computed range; returns the accepted number.
    int ChooseGroups(int proposal, int k1);
    // Writes one file per group of the result for G.
    int Separate(const InputText& input, const std::string& stem, int counter, int G,
                 const KMeansResult& result);
    // True, after the message naming both, when the result `path` is the
    // source assay itself (by device and inode, through any link).
    bool IsSourceFile(const std::string& path, const std::string& name);

    GroupsChooser& chooser_;
    SeedSource seed_;
};

}  // namespace orvelle
