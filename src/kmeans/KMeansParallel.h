// The two costly steps of a Lloyd iteration, spread over a thread pool and
// vectorised, with exactly the bits of the plain loops of KMeans.h.
//
// AssignToNearest: each object's distances are independent of the other
// objects', so objects are shared out among the threads. Within an object
// the vector lanes hold several groups at once, and each lane sums its group's
// variables in increasing order, so every distance is the plain sum term for
// term. The nearest group is then picked by the same scan (lowest group wins
// equal distances), and the SSE is added up afterwards in object order.
//
// ComputeCentroids: the threads share the variables; each one adds the
// objects in increasing order for its variables, so every group sum is the
// plain sum.
//
// No fused multiply-add is used anywhere (the build forbids contraction and
// the wide kernel is compiled for AVX2 without FMA).
#pragma once

#include <vector>

#include "kmeans/KMeans.h"
#include "core/ThreadPool.h"

namespace orvelle {

enum class SimdLevel {
    Generic,  // the baseline instruction set of the build
    Avx2,     // 256-bit registers, chosen at run time when the processor has them
};

// The widest level this processor runs.
SimdLevel BestSimdLevel();

class KMeansAccelerator {
public:
    explicit KMeansAccelerator(ThreadPool& pool = ThreadPool::Shared(),
                               SimdLevel simd = BestSimdLevel());

    void ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                          std::vector<double>& centroids);
    double AssignToNearest(const KMeansData& data, const std::vector<double>& centroids, int K,
                           Partition& partition);

    SimdLevel Simd() const { return simd_; }

private:
    ThreadPool& pool_;
    SimdLevel simd_;
    std::vector<double> sums_;         // K x padded p', group after group
    std::vector<double> transposed_;   // p' x padded K: centroid q of every group
    std::vector<double> nearest_;      // distance of each object to its group
    std::vector<int> best_;            // group of each object
};

}  // namespace orvelle
