// The k-means run on an assay: reports, summary, choice of groups, separation.
#include "kmeans/KMeansAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/TextFormat.h"
#include "io/ResultName.h"

namespace orvelle {

// Runs one k-means analysis of an assay, from reading the file to writing one file per group.
// Compute calls the steps in a fixed order and stops at the first that gives false or nothing. The
// matrix of plates is prepared, handed over to the search and gone afterwards, so Separate reads
// the source text a second time. The results are indexed by K itself, and the label of plate i
// stands at position i - 1. PlaceResult leaves its name and path in settings_, where the next call
// replaces them, so callers copy both at once.
CKMeansAnalysis::CKMeansAnalysis(ComputationContext& context, GroupsChooser& chooser, SeedSource seed)
    : ComputationWindow(context, kKMeansProgressRange), chooser_(chooser), seed_(seed)
{
}

// Callers ask this before OpenOutput, so that a result path leading to the source ends the run
// while the source is still untouched.
bool CKMeansAnalysis::IsSourceFile(const std::string& path, const std::string& name)
{
    const std::optional<std::string> input = InputNamedBy(path, {settings_.InputPath});
    if (!input)
        return false;
    // The match is shown under the name the user knows when it is the configured input path;
    // otherwise its file name is cut from the path.
    Fail(Format("The result file %s is the source file <%s> itself: it is not overwritten.", name,
                *input == settings_.InputPath ? settings_.InputName : FileNameOf(*input)));
    return true;
}

// Returns 1 when the run is finished, also when the user wants no separation, and 0 when a step
// gives up.
int CKMeansAnalysis::Compute()
{
    Step();
    std::optional<InputText> input;
    if (!OpenInput(settings_.InputPath, input))
        return 0;
    std::optional<DataMatrix> x = ReadPlates(*input);
    if (!x)
        return 0;
    // Taken now because Partition empties the matrix, while WriteReports still needs the number of
    // plates.
    const int n = x->rows();
    std::vector<double> weights;
    // This comes before OpenReports, so an assay left without wells creates no report files.
    if (!PrepareVariables(*x, weights))
        return 0;

    Step();
    const std::string stem = ResultStem(settings_.InputName);
    Reports reports;
    if (!OpenReports(stem, reports))
        return 0;
    Step();
    SearchPlan plan;
    if (!PlanSearch(n, reports, plan))
        return 0;
    // The matrix is moved away here; *x must not be read below this line.
    const std::vector<KMeansResult> results = Partition(std::move(*x), weights, plan);
    if (!WriteReports(reports, results, plan, n))
        return 0;

    Step();
    context_.messages.Information(Summary(reports, results, plan));
    const int G = ChooseGroups(ProposedGroups(results, plan), plan.k1);
    if (G == 1)
        return 1;
    // No start reached a positive C-H for G groups (no random start at all,
    // constant plates, distances that are not numbers): nothing is stored,
    // and group files would hold no plate.
    const std::vector<int>& labels = results[size_t(G)].labels;
    if (std::none_of(labels.begin(), labels.end(), [](int label) { return label >= 1; }))
        return Fail(Format("No partition into %d groups was found; no group files are written.", G));
    return Separate(*input, stem, reports.counter, G, results[size_t(G)]);
}

// Turns the assay into a matrix with one row per plate and one column per well: 80 plates of 8 by
// 12 wells give n = 80 and p = 96. The plate count is checked before the values are read, the
// capacity and the infinities after.
std::optional<DataMatrix> CKMeansAnalysis::ReadPlates(const InputText& input)
{
    NumberScanner scanner = input.Scanner();
    Assay assay;
    if (!ReadHeader(scanner, assay))
        return std::nullopt;
    const int n = assay.P;
    const long long wells = static_cast<long long>(assay.R) * assay.C;
    if (n < 2) {
        Fail(kTooFewPlates);
        return std::nullopt;
    }
    const int p = static_cast<int>(wells);

    Step();
    std::string error;
    if (!ReadAssayValues(scanner, settings_.InputName, assay, error)) {
        Fail(error);
        return std::nullopt;
    }
    // The tables of the search are sized from the data; what cannot be held
    // beside the values is refused before anything is written.
    switch (CheckCapacity(n, p, PhysicalMemoryBytes())) {
    case KMeansCapacity::Fits:
        break;
    case KMeansCapacity::TooManyObjects:
        Fail(kTooManyObjects);
        return std::nullopt;
    case KMeansCapacity::TooManyVariables:
        Fail(kTooManyVariables);
        return std::nullopt;
    }
    // A plate holding an infinite value is at no finite distance from any
    // group centre: it would end up in no group, and the group files would
    // hold no plate at all.
    for (int i = 1; i <= n; ++i)
        for (int w = 1; w <= p; ++w)
            if (std::isinf(assay.at(i, w))) {
                // Infinities alone are stopped here. A nan passes, and PrepareVariables later
                // drops its well. The first infinity in plate order ends the run, and both printed
                // positions count from 1.
                Fail(
                    Format("The assay file %s holds \"%f\" at plate %d, well %d: plates holding "
                           "a value that is not a finite number cannot be partitioned.",
                           settings_.InputName, assay.at(i, w), i, w));
                return std::nullopt;
            }
    return DataMatrix(n, p, std::move(assay.values));
}

// Changes x in place, each step working on the outcome of the one before. Incomplete wells go
// first, so that no nan reaches the logarithm or the later statistics.
bool CKMeansAnalysis::PrepareVariables(DataMatrix& x, std::vector<double>& weights)
{
    // A missing measurement (nan) leaves its well position out on every
    // plate, so that all plates are compared on the same wells.
    const int p = x.columns();
    // p was read before this call because x.columns() then counts the remaining wells only: of 96
    // wells with 3 dropped, 93 stay, and missing == p means that none did.
    const int missing = DropIncompleteVariables(x);
    if (missing == p) {
        Fail(
            Format("Every well position of the assay file %s is missing on some plate: no "
                   "well is left to partition the plates by.",
                   settings_.InputName));
        return false;
    }
    if (missing > 0)
        context_.messages.Information(
            missing == 1 ? std::string("1 well position is missing on some plates and is left out of "
                                       "the partitioning.")
                         : Format("%d well positions are missing on some plates and are left out of "
                                  "the partitioning.",
                                  missing));
    // The logarithm takes the smallest value of the data as its reference:
    // ln x when every value is positive, ln(x + 1 - m) otherwise.
    if (settings_.KMeansLogTransform != 0) {
        const int n = x.rows();
        const int kept = x.columns();
        // LogTransform works on an Assay, so the matrix is dressed up as n plates of 1 by kept
        // wells. Both sizes are read first, since TakeCells takes the cells out of x until it is
        // rebuilt below.
        Assay values{n, 1, kept, x.TakeCells()};
        LogTransform(values, std::numeric_limits<double>::infinity());
        x = DataMatrix(n, kept, std::move(values.values));
    }

    Step();
    // Normalising and replacing outliers need exactly the value 1, whereas any non-zero setting
    // turns on the logarithm.
    if (settings_.KMeansNormalize == 1)
        NormalizeAssay(x);
    // Runs after normalising, so when both are on, the sigma limit is applied to normalised
    // values.
    if (settings_.KMeansRemoveOutliers == 1)
        ReplaceOutliers(x, settings_.KMeansOutlierSigma);

    Step();
    // Sized from the wells that remain, not from those in the file; each starts with equal weight.
    weights.assign(size_t(x.columns()), 1.0);
    Transform(x, weights, settings_.KMeansDistance, context_.messages);
    return true;
}

// Settles the run's number, then opens the .out report and after it the .cls table. False means
// that one of them could not be opened or would be the source file.
bool CKMeansAnalysis::OpenReports(const std::string& stem, Reports& reports)
{
    // A number none of whose reports exists yet, where earlier results are kept.
    reports.counter = NextResultNumber(settings_, settings_.KMeansCounter, [&](int k) {
        // True marks number k as taken. One existing file is enough: if only the .cls of number 3
        // exists, 3 is passed over for the .out as well.
        for (const char* suffix : {".out", ".cls"})
            if (PathExists(JoinPath(settings_.WorkingDirectory, NumberedName(stem, k, false, suffix))))
                return true;
        return false;
    });
    PlaceResult(settings_, NumberedName(stem, reports.counter, false, ".out"));
    reports.outName = settings_.OutputName;
    const std::string outPath = settings_.OutputPath;
    // The || stops at the source file, so OpenOutput is not reached for it.
    if (IsSourceFile(outPath, reports.outName) || !OpenOutput(outPath, reports.out))
        return false;

    Step();
    PlaceResult(settings_, NumberedName(stem, reports.counter, false, ".cls"));
    reports.clsName = settings_.OutputName;
    const std::string clsPath = settings_.OutputPath;
    return !IsSourceFile(clsPath, reports.clsName) && OpenOutput(clsPath, reports.cls);
}

// An unknown start only brings a warning, but a group limit outside the range ends the run. Needs
// the reports already open, as the failing path commits them.
bool CKMeansAnalysis::PlanSearch(int n, Reports& reports, SearchPlan& plan)
{
    // The setting counts from 0 and the plan from 1: a stored 0 becomes 1.
    plan.iassign = settings_.KMeansStart + 1;
    if (plan.iassign != kEqualRanges && plan.iassign != kRandomStarts)
        context_.messages.Warning(kWrongStartPoint);
    // Just the random start is repeated; any other counts as a single one.
    plan.randomStarts = plan.iassign == kRandomStarts ? settings_.KMeansRandomStarts : 1;

    int k1 = settings_.KMeansMaxGroups;
    int k2 = settings_.KMeansMinGroups;
    if (k1 > kMaxGroups || k1 < 2 || k2 > kMaxGroups || k2 < 2) {
        // The two reports stay, created and empty, where no older result
        // stands.
        if (CommitNote(reports.out))
            CommitNote(reports.cls);
        Fail(kGroupRange);
        return false;
    }
    // Both limits were checked above, so they may be given in either order: 3 and 8 search the
    // same range as 8 and 3.
    if (k1 < k2)
        std::swap(k1, k2);
    // Keeps an average of at least two plates per group. With 7 plates and limits 5 to 10, k1
    // becomes 7 / 2 = 3 in whole numbers.
    if (n / 2 < k1) {
        k1 = n / 2;
        context_.messages.Warning(kMaximumReduced);
    }
    // Lowering k1 can leave the minimum above it. In the example k2 drops from 5 to 3, and K = 3
    // alone is searched.
    if (k2 > k1)
        k2 = k1;
    plan.k1 = k1;
    plan.k2 = k2;
    return true;
}

std::vector<KMeansResult> CKMeansAnalysis::Partition(DataMatrix x, const std::vector<double>& weights,
                                                     const SearchPlan& plan)
{
    const std::vector<int> kept = KeptVariables(weights);
    Step();
    // The total sum of squares and the means need the whole matrix, so both are computed before
    // GatherKeptVariables takes it over.
    const double sst = TotalSumOfSquares(x, kept, weights);
    Step();
    std::vector<double> means = OverallMeans(x, kept);
    KMeansData data = GatherKeptVariables(std::move(x), weights, kept);
    data.sst = sst;
    data.means = std::move(means);

    KMeansSearch search;
    search.k1 = plan.k1;
    search.k2 = plan.k2;
    search.iassign = plan.iassign;
    search.randomStarts = plan.randomStarts;
    search.seed = seed_;
    search.progress = [this] { Step(); };
    KMeansRandom random;
    std::vector<KMeansResult> results = RunKMeans(data, search, random, context_.messages);
    Step();
    return results;
}

// The strict comparison keeps the earlier K on a tie: C-H of 12.4, 15.0 and 15.0 for K = 2, 3 and
// 4 propose 3.
int CKMeansAnalysis::ProposedGroups(const std::vector<KMeansResult>& results, const SearchPlan& plan)
{
    // The K of the largest C-H; the smallest such K on equal statistics.
    int proposal = plan.k2;
    for (int K = plan.k2; K <= plan.k1; ++K)
        if (results[size_t(K)].ch > results[size_t(proposal)].ch)
            proposal = K;
    return proposal;
}

std::string CKMeansAnalysis::Summary(const Reports& reports, const std::vector<KMeansResult>& results,
                                     const SearchPlan& plan) const
{
    std::string summary = "k-means assay separation analysis finished\n";
    summary += "No. groups (K)    C-H pseudo-F-statistic   Group membership\n\n";
    for (int K = plan.k2; K <= plan.k1; ++K) {
        const KMeansResult& result = results[size_t(K)];
        summary += Format("      %d\t\t%lf\t\t", K, result.ch);
        for (int size : result.sizes)
            summary += Format(" %d", size);
        summary += "\n";
    }
    // These are the copies made by OpenReports; settings_.OutputName was replaced when the .cls
    // was placed.
    summary += Format("\nDetailed results of k-means analysis are saved in files:\n%s\n%s", reports.outName,
                      reports.clsName);
    return summary;
}

std::string CKMeansAnalysis::ReportText(const std::vector<KMeansResult>& results,
                                        const SearchPlan& plan) const
{
    std::string report;
    report += Format(
        "\nBest result for each number of groups (K)\n out of %d random starts for file "
        "%s\n\n No. groups (K)    C-H pseudo-F-statistic\n",
        plan.randomStarts, settings_.InputName);
    for (int K = plan.k2; K <= plan.k1; ++K)
        report += Format("\t%d\t\t%lf\n", K, results[size_t(K)].ch);
    // For example, R-square = 0.8 with K = 3 and n = 23 gives (0.8 / 2) / (0.2 / 20) = 40.
    report +=
        "\nC-H = [R-square/(K-1)]/[(1-R-square)/(n-K)] is the Calinski-Harabasz (1974)\n "
        "pseudo-F-statistic. Use the partition for which C-H is maximum.\n\n";
    report += "Detailed results of group membership:";
    for (int K = plan.k2; K <= plan.k1; ++K) {
        const KMeansResult& result = results[size_t(K)];
        report += Format(
            "\n\nK = %d, groups: SSE = %lf, C-H = %lf, (%d iterations) (Random start %d), "
            "\nGroup membership:",
            K, result.sse, result.ch, result.iterations, result.randomStart);
        for (int size : result.sizes)
            report += Format(" %d", size);
    }
    return report;
}

bool CKMeansAnalysis::WriteReports(Reports& reports, const std::vector<KMeansResult>& results,
                                   const SearchPlan& plan, int n)
{
    // The two reports are complete on disk, and put in place as one set,
    // before the user is sent to read them.
    reports.out.File().Write(ReportText(results, plan));

    // The .cls table: one column per K, one line per plate.
    OutputFile& table = reports.cls.File();
    for (int K = plan.k2; K <= plan.k1; ++K)
        table.Write(Format("%d-Gr\t", K));
    table.Write('\n');
    for (int i = 1; i <= n; ++i) {
        for (int K = plan.k2; K <= plan.k1; ++K) {
            table.Write(' ');
            // i counts plates from 1 and labels from 0. The label is written as it stands, even
            // when it names no group.
            table.WriteInt(results[size_t(K)].labels[size_t(i - 1)]);
            table.Write('\t');
        }
        table.Write('\n');
    }
    ResultSet set;
    {
        // The inner block ends the gathering before CommitOutputs handles the set. If either
        // report fails, the return skips CommitOutputs.
        ResultSet::Gathering gather(set);
        if (!CommitOutput(reports.out) || !CommitOutput(reports.cls))
            return false;
    }
    return CommitOutputs(set);
}

int CKMeansAnalysis::ChooseGroups(int proposal, int k1)
{
    for (;;) {
        const int G = chooser_.AskNumberOfGroups(proposal);
        // Tested first, because 1 lies below the smallest permitted minimum of 2 and would
        // otherwise be refused as too low.
        if (G == 1)
            return 1;
        if (G > settings_.KMeansMaxGroups) {
            context_.messages.Warning(kTooManyGroups);
            proposal = settings_.KMeansMaxGroups;
        } else if (G > k1) {
            // Above the largest K computed (after "k1 is reduced to n/2")
            // there is no partition, only empty groups.
            context_.messages.Warning(kTooManyGroups);
            // With a maximum of 10 but 12 plates, k1 is 6: an answer of 8 passes the test above,
            // is refused here, and 6 is proposed next.
            proposal = k1;
        } else if (G < settings_.KMeansMinGroups) {
            context_.messages.Warning(kTooFewGroups);
            proposal = settings_.KMeansMinGroups;
        } else {
            // An accepted G lies within the plan's k2..k1, so Compute can index the results with
            // it.
            return G;
        }
    }
}

// Sorts the plates by their label, then writes each group as a table with one line per well and
// one column per plate, followed by the plate numbers.
int CKMeansAnalysis::Separate(const InputText& input, const std::string& stem, int counter, int G,
                              const KMeansResult& result)
{
    // The source values exactly as the file has them, before any
    // transformation of the analysis.
    NumberScanner scanner = input.Scanner();
    Assay source;
    if (!ReadHeader(scanner, source))
        return 0;
    std::string error;
    if (!ReadAssayValues(scanner, settings_.InputName, source, error))
        return Fail(error);

    // Holds plate numbers counted from 1, in increasing order: labels 2, 1, 2 give {2} for group 1
    // and {1, 3} for group 2.
    std::vector<std::vector<int>> members(static_cast<size_t>(G));
    for (int i = 1; i <= source.P; ++i) {
        const int g = result.labels[size_t(i - 1)];
        // A plate whose label lies outside 1..G goes into no group file.
        if (g >= 1 && g <= G)
            members[size_t(g - 1)].push_back(i);
    }

    // The group files of the chosen split land as one set.
    ResultSet groups;
    std::string list;
    for (int g = 1; g <= G; ++g) {
        PlaceResult(settings_, NumberedName(stem, counter, false, Format("_gr%d.mtr", g)));
        const std::string name = settings_.OutputName;
        const std::string path = settings_.OutputPath;
        list = Format("%s%s\n", list, name);
        // Any return inside this loop comes before CommitOutputs, so the groups already gathered
        // are not put in place as a set.
        if (IsSourceFile(path, name))
            return 0;
        ResultFile group;
        if (!OpenOutput(path, group))
            return 0;
        OutputFile& file = group.File();
        const std::vector<int>& plates = members[size_t(g - 1)];
        // The plate count comes from the result's sizes and the columns below from the labels; the
        // two must agree for the header to fit the table.
        file.Write(Format("%d  %d  %d\n", result.sizes[size_t(g - 1)], source.R, source.C));
        for (int j = 1; j <= source.Wells(); ++j) {
            for (int i : plates) {
                file.WriteFixed(source.at(i, j));
                file.Write('\t');
            }
            file.Write('\n');
        }
        file.Write(Format("\n\nPlate numbers in the source file <%s>:\n", settings_.InputName));
        for (int i : plates) {
            file.WriteInt(i);
            file.Write("\t\t");
        }
        file.Write('\n');
        // Lives until the end of this pass, so each group file joins the same set and no gathering
        // is open when CommitOutputs runs.
        ResultSet::Gathering gather(groups);
        if (!CommitOutput(group))
            return 0;
    }
    if (!CommitOutputs(groups))
        return 0;
    context_.messages.Information(
        Format("The source file <%s> is successfully separated\n%d new files are generated and "
               "saved in current directory\n%s",
               settings_.InputName, G, list));
    return 1;
}

}  // namespace orvelle
