// The two costly steps of a Lloyd iteration, spread over a thread pool,
// vectorised and spared the distances that cannot change an assignment, with
// exactly the bits of the plain loops of KMeans.h.
//
// AssignToNearest: each object's distances are independent of the other
// objects', so objects are shared out among the threads. A full pass tiles
// several objects against several groups: the vector lanes hold groups, and
// each lane sums its group's variables in increasing order, so every
// distance is the plain sum term for term. The nearest group is then picked
// by the same scan (lowest group wins equal distances), and the SSE is added
// up afterwards in object order.
//
// Between iterations the accelerator keeps, for every object and group, a
// lower bound on their distance (triangle inequality: a bound falls by at
// most how far the group's centre moved), and lower bounds on the distances
// between centres. A group is passed over only when its bound shows that its
// computed distance is certainly larger than the one to the object's own
// group; every bound carries a margin for the rounding of the sums it comes
// from. So a passed-over group could never have won, not even a tie, and the
// distance to the own group is always computed in full: labels and SSE are
// the ones of the plain scan.
//
// ComputeCentroids: the threads share the groups; each adds the objects of
// its groups in increasing order, so the data are read once and every group
// sum is the plain sum.
//
// No fused multiply-add is used anywhere: the build forbids contraction, the
// AVX2 kernels are compiled without FMA, and the AVX-512 kernels (whose
// instruction set includes it) rely on the build's ban alone. Which kernels
// run is decided at run time from the processor; the baseline build stays
// portable.
#pragma once

#include <vector>

#include "core/ThreadPool.h"
#include "kmeans/KMeans.h"

namespace orvelle {

// The widest level this processor runs.
SimdLevel BestSimdLevel();

class KMeansAccelerator {
public:
    // Without `pruning` every distance is computed, as in the plain scan. A
    // level the processor lacks falls back to the widest it has.
    explicit KMeansAccelerator(ThreadPool& pool = ThreadPool::Shared(), SimdLevel simd = BestSimdLevel(),
                               bool pruning = true);

    void ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                          std::vector<double>& centroids);
    // The bounds kept from the previous call are used when it had the same
    // data and K; call ForgetBounds when the data change in place.
    double AssignToNearest(const KMeansData& data, const std::vector<double>& centroids, int K,
                           Partition& partition);

    // Group g2 of K is merged into g1 (g1 < g2) and the groups above g2 move
    // down by one: the bounds follow the new numbering.
    void MergeGroups(int K, int g1, int g2);
    // Drops every bound: the next assignment computes all distances.
    void ForgetBounds();

    SimdLevel Simd() const { return simd_; }
    // The object-group distances that the last AssignToNearest computed.
    long long DistancesComputed() const { return computed_; }

private:
    bool Prunable(const KMeansData& data, const std::vector<double>& centroids, int K) const;
    double FullPass(const KMeansData& data, int K, Partition& partition, bool keepBounds);
    double PrunedPass(const KMeansData& data, const std::vector<double>& centroids, int K,
                      Partition& partition);
    void Transpose(const std::vector<double>& centroids, int K, int p);
    double Collect(int K, Partition& partition);

    ThreadPool& pool_;
    SimdLevel simd_;
    bool pruning_;
    std::vector<double> sums_;         // K x p' group sums
    std::vector<int> members_;         // objects grouped by label, in increasing order
    std::vector<size_t> firstMember_;  // K + 1 offsets into members_
    std::vector<double> transposed_;   // p' x padded K: centroid q of every group
    std::vector<double> nearest_;      // distance of each object to its group
    std::vector<int> best_;            // group of each object

    // The bounds, valid for boundData_ and boundK_ groups.
    const KMeansData* boundData_ = nullptr;
    int boundK_ = 0;
    bool dataPrunable_ = false;
    std::vector<double> lower_;     // n x K: lower bound on |x_i - previous_g|
    std::vector<double> previous_;  // K x p': the centres the bounds refer to
    std::vector<double> between_;   // K x K: lower bound on |c_a - c_g|
    std::vector<double> moved_;     // K: upper bound on how far each centre moved
    std::vector<long long> taskComputed_;
    long long computed_ = 0;
};

}  // namespace orvelle
