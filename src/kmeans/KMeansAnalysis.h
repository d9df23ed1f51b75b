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
    // The two reports of one run, open until they are put in place together.
    struct Reports {
        int counter = 0;  // the result number of the run's files
        std::string outName, clsName;
        ResultFile out, cls;
    };
    // The search the settings ask for, with the range of K checked.
    struct SearchPlan {
        int iassign = kEqualRanges;
        int randomStarts = 1;
        int k1 = 0;  // largest K
        int k2 = 0;  // smallest K
    };

    // The plates (objects) by well positions (variables) of the assay;
    // nothing, after the message, when the assay cannot be partitioned.
    std::optional<DataMatrix> ReadPlates(const InputText& input);
    // Leaves out the wells missing on some plate, then takes the logarithm,
    // standardises, replaces outliers and transforms as the settings ask;
    // `weights` gets one weight per remaining well.
    bool PrepareVariables(DataMatrix& x, std::vector<double>& weights);
    // Numbers the run and opens its .out and .cls reports.
    bool OpenReports(const std::string& stem, Reports& reports);
    // The start and the range of K from the settings; a range outside
    // 2..100 ends the run, leaving the reports empty.
    bool PlanSearch(int n, Reports& reports, SearchPlan& plan);
    // The best partition for every K of the plan.
    std::vector<KMeansResult> Partition(DataMatrix x, const std::vector<double>& weights,
                                        const SearchPlan& plan);
    // The K whose partition has the largest C-H.
    static int ProposedGroups(const std::vector<KMeansResult>& results, const SearchPlan& plan);
    // The .out report's text.
    std::string ReportText(const std::vector<KMeansResult>& results, const SearchPlan& plan) const;
    // The summary shown when the reports are in place.
    std::string Summary(const Reports& reports, const std::vector<KMeansResult>& results,
                        const SearchPlan& plan) const;
    // Writes the .out report and the .cls table, one column per K, and puts
    // both in place as one set.
    bool WriteReports(Reports& reports, const std::vector<KMeansResult>& results, const SearchPlan& plan,
                      int n);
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
