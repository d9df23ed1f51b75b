// Threaded and vectorised centroid and assignment steps.
#include "kmeans/KMeansParallel.h"

#include <algorithm>
#include <cstring>

namespace orvelle {

namespace {

// Four doubles in one vector; the build's baseline handles it as two halves,
// the AVX2 kernel as one register.
typedef double Vec4 __attribute__((vector_size(32)));

#define ORVELLE_INLINE inline __attribute__((always_inline))

// Vectors are passed by reference only: a 32-byte vector passed by value
// would have a different calling convention in the two kernels.
ORVELLE_INLINE void Load(Vec4& v, const double* p)
{
    std::memcpy(&v, p, sizeof v);
}

ORVELLE_INLINE void Store(double* p, const Vec4& v)
{
    std::memcpy(p, &v, sizeof v);
}

ORVELLE_INLINE void Broadcast(Vec4& v, double s)
{
    v = Vec4{s, s, s, s};
}

constexpr int kLanes = 4;
constexpr size_t kObjectsPerTask = 16;
constexpr size_t kVariablesPerTask = 8;

int PaddedGroups(int K)
{
    return (K + kLanes - 1) / kLanes * kLanes;
}

// The distances of `Objects` objects to a block of 4 * `Vectors` groups. Lane
// g of an accumulator adds, for q = 1, 2, ..., p' in turn, the term
// (x[i][q] - c[g][q])^2 * w[q], exactly as the plain loop does; with unit
// weights the product by 1.0 (which changes no value) is left out.
template <int Objects, int Vectors, bool UnitWeights>
ORVELLE_INLINE void DistanceBlock(const double* const* x, const double* weights, const double* cT,
                                  int p, int paddedK, int g0, double* distances)
{
    Vec4 acc[Objects][Vectors] = {};  // every lane starts at 0.0, as the plain sum
    for (int q = 0; q < p; ++q) {
        const double* c = cT + size_t(q) * size_t(paddedK) + size_t(g0);
        Vec4 cv[Vectors];
        for (int v = 0; v < Vectors; ++v)
            Load(cv[v], c + kLanes * v);
        Vec4 w;
        Broadcast(w, weights[q]);
        for (int o = 0; o < Objects; ++o) {
            Vec4 xv;
            Broadcast(xv, x[o][q]);
            for (int v = 0; v < Vectors; ++v) {
                const Vec4 t = xv - cv[v];
                if constexpr (UnitWeights)
                    acc[o][v] = acc[o][v] + t * t;
                else
                    acc[o][v] = acc[o][v] + t * t * w;
            }
        }
    }
    for (int o = 0; o < Objects; ++o)
        for (int v = 0; v < Vectors; ++v)
            Store(distances + size_t(o) * size_t(paddedK) + size_t(g0 + kLanes * v), acc[o][v]);
}

// All padded groups for `Objects` objects: blocks of 8 groups, then one of 4.
template <int Objects, bool UnitWeights>
ORVELLE_INLINE void Distances(const double* const* x, const double* weights, const double* cT, int p,
                              int paddedK, double* distances)
{
    int g0 = 0;
    for (; g0 + 2 * kLanes <= paddedK; g0 += 2 * kLanes)
        DistanceBlock<Objects, 2, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
    if (g0 < paddedK)
        DistanceBlock<Objects, 1, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
}

struct ObjectRange {
    const KMeansData* data;
    const double* cT;
    int paddedK;
    size_t begin;
    size_t end;
    double* distances;  // Objects x paddedK scratch
};

// Distances of the objects begin..end-1 (0-based), `Objects` at a time, then
// one by one; `pick` receives each object's row of distances.
template <int Objects, bool UnitWeights, class Pick>
ORVELLE_INLINE void DistanceRange(const ObjectRange& r, Pick pick)
{
    const KMeansData& data = *r.data;
    const double* w = data.weights.data();
    size_t i = r.begin;
    const double* rows[Objects];
    for (; i + Objects <= r.end; i += Objects) {
        for (int o = 0; o < Objects; ++o)
            rows[o] = data.x.data() + (i + size_t(o)) * size_t(data.p);
        Distances<Objects, UnitWeights>(rows, w, r.cT, data.p, r.paddedK, r.distances);
        for (int o = 0; o < Objects; ++o)
            pick(i + size_t(o), r.distances + size_t(o) * size_t(r.paddedK));
    }
    for (; i < r.end; ++i) {
        rows[0] = data.x.data() + i * size_t(data.p);
        Distances<1, UnitWeights>(rows, w, r.cT, data.p, r.paddedK, r.distances);
        pick(i, r.distances);
    }
}

// The nearest group of each object, as the plain scan picks it: the first
// group, replaced only by a strictly smaller distance.
struct NearestPick {
    int K;
    double* nearest;
    int* best;
    void operator()(size_t i, const double* d) const
    {
        int g = 0;
        double smallest = d[0];
        for (int h = 1; h < K; ++h)
            if (d[h] < smallest) {
                smallest = d[h];
                g = h;
            }
        nearest[i] = smallest;
        best[i] = g + 1;
    }
};

void NearestGeneric(const ObjectRange& r, const NearestPick& pick, bool unitWeights)
{
    if (unitWeights)
        DistanceRange<2, true>(r, pick);
    else
        DistanceRange<2, false>(r, pick);
}

__attribute__((target("avx2"))) void NearestAvx2(const ObjectRange& r, const NearestPick& pick,
                                                 bool unitWeights)
{
    if (unitWeights)
        DistanceRange<4, true>(r, pick);
    else
        DistanceRange<4, false>(r, pick);
}

}  // namespace

SimdLevel BestSimdLevel()
{
    static const SimdLevel level = __builtin_cpu_supports("avx2") ? SimdLevel::Avx2 : SimdLevel::Generic;
    return level;
}

KMeansAccelerator::KMeansAccelerator(ThreadPool& pool, SimdLevel simd)
    : pool_(pool), simd_(simd == SimdLevel::Avx2 && BestSimdLevel() != SimdLevel::Avx2 ? SimdLevel::Generic : simd)
{
}

void KMeansAccelerator::ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                                         std::vector<double>& centroids)
{
    const size_t p = size_t(data.p);
    const size_t paddedP = (p + kVariablesPerTask - 1) / kVariablesPerTask * kVariablesPerTask;
    sums_.resize(size_t(K) * paddedP);
    centroids.resize(size_t(K) * p);
    const size_t tasks = paddedP / kVariablesPerTask;
    const int* labels = partition.labels.data();
    const int* sizes = partition.sizes.data();
    pool_.Run(tasks, [&](size_t task) {
        const size_t q0 = task * kVariablesPerTask;
        const size_t q1 = std::min(p, q0 + kVariablesPerTask);
        for (int g = 0; g < K; ++g)
            std::fill_n(sums_.data() + size_t(g) * paddedP + q0, q1 - q0, 0.0);
        // Objects in increasing order, so each group sum is the plain one.
        for (int i = 0; i < data.n; ++i) {
            const int g = labels[i];
            if (g < 1 || g > K)
                continue;
            const double* x = data.x.data() + size_t(i) * p;
            double* s = sums_.data() + size_t(g - 1) * paddedP;
            for (size_t q = q0; q < q1; ++q)
                s[q] += x[q];
        }
        for (int g = 0; g < K; ++g) {
            const int size = sizes[g];
            const double* s = sums_.data() + size_t(g) * paddedP;
            double* c = centroids.data() + size_t(g) * p;
            for (size_t q = q0; q < q1; ++q)
                c[q] = size == 0 ? data.means[q] : s[q] / static_cast<double>(size);
        }
    });
}

double KMeansAccelerator::AssignToNearest(const KMeansData& data, const std::vector<double>& centroids,
                                          int K, Partition& partition)
{
    const int paddedK = PaddedGroups(K);
    const size_t p = size_t(data.p);
    transposed_.assign(p * size_t(paddedK), 0.0);
    for (int g = 0; g < K; ++g)
        for (size_t q = 0; q < p; ++q)
            transposed_[q * size_t(paddedK) + size_t(g)] = centroids[size_t(g) * p + q];
    nearest_.resize(size_t(data.n));
    best_.resize(size_t(data.n));
    const bool unitWeights =
        std::all_of(data.weights.begin(), data.weights.end(), [](double w) { return w == 1.0; });

    const NearestPick pick{K, nearest_.data(), best_.data()};
    const size_t n = size_t(data.n);
    const size_t tasks = (n + kObjectsPerTask - 1) / kObjectsPerTask;
    const SimdLevel simd = simd_;
    pool_.Run(tasks, [&](size_t task) {
        thread_local std::vector<double> scratch;
        scratch.resize(4 * size_t(paddedK));
        const ObjectRange range{&data, transposed_.data(), paddedK, task * kObjectsPerTask,
                                std::min(n, (task + 1) * kObjectsPerTask), scratch.data()};
        if (simd == SimdLevel::Avx2)
            NearestAvx2(range, pick, unitWeights);
        else
            NearestGeneric(range, pick, unitWeights);
    });

    // The SSE in object order, as the plain loop adds it.
    double sse = 0.0;
    partition.sizes.assign(size_t(K), 0);
    partition.labels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sse += nearest_[i];
        ++partition.sizes[size_t(best_[i] - 1)];
        partition.labels[i] = best_[i];
    }
    return sse;
}

}  // namespace orvelle
