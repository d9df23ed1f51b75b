// The k-means engine: partitions n objects described by p numeric variables
// into K groups for every K of a range and keeps the best partition of each K.
//
// For an assay an object is a plate and a variable is a well position. The
// search runs as a cascade: it starts at the largest K from equal ranges of
// consecutive objects or from random relabellings of them, alternates centroid
// computation and nearest-centroid assignment until the error sum of squares
// settles, then merges the two groups with the closest centroids and goes on
// with K - 1 groups. Partitions are compared by the Calinski-Harabasz (1974)
// pseudo-F statistic ("C-H").
//
// Objects, variables and groups are numbered from 1 in the reports, so group
// labels are 1..K. Storage is 0-based: the label of object i is labels[i - 1],
// the size of group g is sizes[g - 1].
//
// Every floating-point sum runs in a fixed order (objects outer, variables
// inner, groups in increasing order), so a run gives the same bits on every
// machine; the accelerated kernels of KMeansParallel.h keep these orders.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/Grid.h"
#include "core/Reporting.h"
#include "core/ValueTable.h"

namespace orvelle {

class ThreadPool;

// The tables of a run are sized from the data; only the number of groups and
// of iterations have fixed bounds.
inline constexpr int kMaxGroups = 100;      // largest K
inline constexpr int kMaxIterations = 100;  // Lloyd iterations per K

// The data matrix x[i][j], objects 1..n (the rows) by variables 1..p (the
// columns), object after object.
using DataMatrix = Grid<double>;

// Whether a search on n objects of p variables fits in `memoryBytes` beside
// the data matrix already held: the gathered copy of the kept variables, the
// distance bounds of the search and the best partition of every K.
enum class KMeansCapacity {
    Fits,
    TooManyObjects,    // the objects weigh most in what does not fit
    TooManyVariables,  // the variables do
};
KMeansCapacity CheckCapacity(long long n, long long p, double memoryBytes);

// The physical memory of this machine in bytes (0 when it cannot be told).
double PhysicalMemoryBytes();

// Leaves out every variable that is missing (NaN) on any object, keeping the
// others in their order, and returns how many were left out.
int DropIncompleteVariables(DataMatrix& x);

// Preparation, in the order a run calls it.

// Standardises each object from its own p values: mean, sample standard
// deviation (divisor p - 1), x = (x - mean) / sd. An object whose values are
// all equal (sd 0) becomes all zeros.
void NormalizeAssay(DataMatrix& x);

// Replaces each value outside mean -+ sigma * sd of its object by the object's
// mean (mean and sd as in NormalizeAssay, taken once before any replacement).
// Values exactly on a bound stay; an object whose values are all equal keeps
// them.
void ReplaceOutliers(DataMatrix& x, float sigma);

// The transformations of the data before the search.
enum TransformationCode : int {
    kEuclidean = 0,          // "Euclidian distance": none
    kChord = 1,              // "Chord distance": each object divided by its Euclidean norm
    kChiSquareMetric = 2,    // "Chi-square metric"
    kChiSquareDistance = 3,  // "Chi-square distance"
};

// Transforms x in place. `weights` (p values, all 1.0 before the call) gets
// 0 for each variable whose column total is 0 under codes 2 and 3.
void Transform(DataMatrix& x, std::vector<double>& weights, int code, Messages& messages);

// The variables with a weight other than 0, in increasing order (1-based).
std::vector<int> KeptVariables(const std::vector<double>& weights);

// SST = sum over kept q of w * (sum x^2 - (sum x)^2 / n), objects in order.
double TotalSumOfSquares(const DataMatrix& x, const std::vector<int>& kept,
                         const std::vector<double>& weights);

// m[q] = (sum over objects of x[i][L[q]]) / n.
std::vector<double> OverallMeans(const DataMatrix& x, const std::vector<int>& kept);

// What the search works on: the kept variables only, gathered so that
// position q of object i holds x[i][L[q]], with their weights and the
// overall means and SST of the run.
struct KMeansData {
    int n = 0;
    int p = 0;                    // p', the number of kept variables
    ValueTable x;                 // n x p', object after object
    std::vector<double> weights;  // w[L[q]]
    std::vector<double> means;    // m[q]
    double sst = 0.0;

    const double* Object(int i) const { return x.data() + size_t(i - 1) * size_t(p); }
};

// Gathers the kept variables of x with their weights (means and SST left 0).
KMeansData GatherKeptVariables(const DataMatrix& x, const std::vector<double>& weights,
                               const std::vector<int>& kept);
// The same from a matrix that is no longer needed: when every variable is
// kept its values move over instead of being copied.
KMeansData GatherKeptVariables(DataMatrix&& x, const std::vector<double>& weights,
                               const std::vector<int>& kept);
// The same, with the overall means and SST of the run.
KMeansData PrepareSearch(const DataMatrix& x, const std::vector<double>& weights,
                         const std::vector<int>& kept);

// The random generator of the random starts: a 32-bit linear congruential
// generator whose draws are integers 0..32767.
class KMeansRandom {
public:
    static constexpr double kDivisor = 32767.0;

    void Seed(std::uint32_t seed) { state_ = seed; }
    int Next()
    {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }
    std::uint32_t State() const { return state_; }

private:
    std::uint32_t state_ = 1;
};

// A partition: labels 1..K of the n objects and the K group sizes.
struct Partition {
    std::vector<int> labels;  // labels[i - 1]: group of object i
    std::vector<int> sizes;   // sizes[g - 1]: objects in group g
};

// Start modes of Assign ("iassign").
inline constexpr int kEqualRanges = 1;
inline constexpr int kRandomStarts = 2;

// Where the first random start of a run takes its seed from.
struct SeedSource {
    std::optional<std::uint32_t> seed;  // nothing: the calendar time in seconds
};

// The start partition of random start r (1-based) with K groups: equal ranges
// of consecutive objects, relabelled at random by Permute in mode 2. At the
// first random start the generator is seeded and 100 draws are discarded.
// Any other mode shows a message and leaves the partition as it was.
void Assign(int r, int n, int K, int iassign, Partition& partition, KMeansRandom& random,
            const SeedSource& seed, Messages& messages);

// A random permutation of the labels (group sizes do not change).
void Permute(std::vector<int>& labels, KMeansRandom& random);

// The plain computations of one Lloyd iteration, object after object. The
// accelerated versions in KMeansParallel.h give the same bits.

// c[g][q] = (sum of x[i][q] over the objects of g, in object order) / size[g],
// or the overall mean m[q] when size[g] is 0. The sizes are the ones given,
// not recounted. A label outside 1..K adds to no group. `centroids` is
// K x p', group after group.
void ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                      std::vector<double>& centroids);

// d(i, g) = sum over q of (x[i][q] - c[g][q])^2 * w[q].
double DistanceToCentroid(const KMeansData& data, int i, int g, const std::vector<double>& centroids);

// Moves every object to its nearest centroid (the lowest group wins equal
// distances), recounts the sizes and returns the SSE, summed in object order.
double AssignToNearest(const KMeansData& data, const std::vector<double>& centroids, int K,
                       Partition& partition);

// The C-H statistic of a partition into K groups: ((SST - SSE) / (K - 1)) / W
// with W = SSE / (n - K), or 0 when W is not above 0. One group has C-H 0.
double CalinskiHarabasz(double sst, double sse, int n, int K);

// The best partition found for one K.
struct KMeansResult {
    double ch = 0.0;
    double sse = 0.0;
    int iterations = 0;       // the iteration at which it stopped
    int randomStart = 0;      // the start (1-based) that produced it
    std::vector<int> labels;  // n labels, all 0 while nothing is stored
    std::vector<int> sizes;   // K sizes
};

// How the two costly steps of a Lloyd iteration run.
enum class KMeansExecution {
    Plain,     // the plain loops above, on the calling thread
    Parallel,  // the accelerated kernels: a thread pool and SIMD, same bits
};

// The instruction sets of the accelerated kernels, narrowest first; every
// level gives the same bits.
enum class SimdLevel {
    Generic,  // the baseline instruction set of the build
    Avx2,     // 256-bit registers, chosen at run time when the processor has them
    Avx512,   // 512-bit registers, likewise
};

struct KMeansSearch {
    int k1 = 0;  // largest K
    int k2 = 0;  // smallest K
    int iassign = kEqualRanges;
    int randomStarts = 1;  // R; 1 with equal ranges
    SeedSource seed;
    // Called after each start partition and after each start's last K.
    std::function<void()> progress;
    KMeansExecution execution = KMeansExecution::Parallel;
    // The accelerated search: its threads (the shared pool when none is
    // given) and whether it passes over the distances that its bounds rule
    // out. Neither changes a bit of the results.
    ThreadPool* pool = nullptr;
    bool pruning = true;
    // The kernels' instruction set; nothing: the widest this processor runs.
    std::optional<SimdLevel> simd;
};

// The cascade from k1 down to k2 for every random start. Returns the best
// result of every K = 0..kMaxGroups (index K); those outside k2..k1 and those
// for which no start gave a positive C-H stay all zero.
std::vector<KMeansResult> RunKMeans(const KMeansData& data, const KMeansSearch& search, KMeansRandom& random,
                                    Messages& messages);

// The message texts of the engine.
inline constexpr const char* kWrongTransformation = "Wrong transformation parameter";
inline constexpr const char* kZeroAbundance = "Line has total species abundance = 0";
inline constexpr const char* kIncompatibleTransformation =
    "This is incompatible with the selected transformation.";
inline constexpr const char* kWrongAssignMode = "Wrong perameter <iassign> in function <Assign>.";
inline constexpr const char* kNoConvergence = "Convergence not reached in 100 iterations.";

}  // namespace orvelle
