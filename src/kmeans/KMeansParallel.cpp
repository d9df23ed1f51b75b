// Threaded, vectorised and bounded centroid and assignment steps.
#include "kmeans/KMeansParallel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace orvelle {

namespace {

// Four doubles in one vector; the build's baseline handles it as two halves,
// the AVX2 kernel as one register. Eight doubles fill one AVX-512 register.
typedef double Vec4 __attribute__((vector_size(32)));
typedef double Vec8 __attribute__((vector_size(64)));

#define ORVELLE_INLINE inline __attribute__((always_inline))

template <class V>
constexpr int kWidth = int(sizeof(V) / sizeof(double));

// Vectors are passed by reference only: a vector passed by value would have
// a different calling convention in each kernel.
template <class V>
ORVELLE_INLINE void Load(V& v, const double* p)
{
    std::memcpy(&v, p, sizeof v);
}

template <class V>
ORVELLE_INLINE void Store(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class V>
ORVELLE_INLINE void Broadcast(V& v, double s)
{
    for (int k = 0; k < kWidth<V>; ++k)
        v[k] = s;
}

constexpr int kLanes = 4;
constexpr size_t kObjectsPerTask = 16;
// The most objects the tiled kernel takes at a time (scratch rows).
constexpr int kMaxTiledObjects = 8;

int PaddedGroups(int K)
{
    return (K + kLanes - 1) / kLanes * kLanes;
}

// The distances of `Objects` objects to a block of `Vectors` vectors of
// groups. Lane g of an accumulator adds, for q = 1, 2, ..., p' in turn, the
// term (x[i][q] - c[g][q])^2 * w[q], exactly as the plain loop does; with
// unit weights the product by 1.0 (which changes no value) is left out.
template <class V, int Objects, int Vectors, bool UnitWeights>
ORVELLE_INLINE void DistanceBlock(const double* const* x, const double* weights, const double* cT, int p,
                                  int paddedK, int g0, double* distances)
{
    constexpr int W = kWidth<V>;
    // The loops over objects and vectors are unrolled in full so that the
    // sums stay in registers.
    V acc[Objects][Vectors] = {};  // every lane starts at 0.0, as the plain sum
    for (int q = 0; q < p; ++q) {
        const double* c = cT + size_t(q) * size_t(paddedK) + size_t(g0);
        V cv[Vectors];
#pragma GCC unroll 8
        for (int v = 0; v < Vectors; ++v)
            Load(cv[v], c + W * v);
        V w;
        Broadcast(w, weights[q]);
#pragma GCC unroll 8
        for (int o = 0; o < Objects; ++o) {
            V xv;
            Broadcast(xv, x[o][q]);
#pragma GCC unroll 8
            for (int v = 0; v < Vectors; ++v) {
                const V t = xv - cv[v];
                if constexpr (UnitWeights)
                    acc[o][v] = acc[o][v] + t * t;
                else
                    acc[o][v] = acc[o][v] + t * t * w;
            }
        }
    }
    for (int o = 0; o < Objects; ++o)
        for (int v = 0; v < Vectors; ++v)
            Store(distances + size_t(o) * size_t(paddedK) + size_t(g0 + W * v), acc[o][v]);
}

// All padded groups for `Objects` objects: blocks of 8 groups, then one of 4.
template <int Objects, bool UnitWeights>
ORVELLE_INLINE void Distances(const double* const* x, const double* weights, const double* cT, int p,
                              int paddedK, double* distances)
{
    int g0 = 0;
    for (; g0 + 2 * kLanes <= paddedK; g0 += 2 * kLanes)
        DistanceBlock<Vec4, Objects, 2, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
    if (g0 < paddedK)
        DistanceBlock<Vec4, Objects, 1, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
}

// The same in AVX-512 registers: blocks of 16 groups, then one of 8, then
// one of 4. The lanes differ from the four-lane kernel only in which groups
// sit side by side, so every distance has the same bits.
template <int Objects, bool UnitWeights>
ORVELLE_INLINE void WideDistances(const double* const* x, const double* weights, const double* cT, int p,
                                  int paddedK, double* distances)
{
    int g0 = 0;
    for (; g0 + 16 <= paddedK; g0 += 16)
        DistanceBlock<Vec8, Objects, 2, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
    if (g0 + 8 <= paddedK) {
        DistanceBlock<Vec8, Objects, 1, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
        g0 += 8;
    }
    if (g0 < paddedK)
        DistanceBlock<Vec4, Objects, 1, UnitWeights>(x, weights, cT, p, paddedK, g0, distances);
}

// Four distances side by side, lane k between rows x[k] and c[k] (with
// `SameObject` one object x[0] against four groups). Rows are read four
// variables at a time and turned in registers so that each lane still adds
// its terms for q = 1, 2, ..., p' in turn, as the plain loop does.
ORVELLE_INLINE void Transpose4(Vec4& r0, Vec4& r1, Vec4& r2, Vec4& r3)
{
    const Vec4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 2, 6);
    const Vec4 t1 = __builtin_shufflevector(r0, r1, 1, 5, 3, 7);
    const Vec4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 2, 6);
    const Vec4 t3 = __builtin_shufflevector(r2, r3, 1, 5, 3, 7);
    r0 = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r1 = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r2 = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r3 = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

template <bool UnitWeights>
ORVELLE_INLINE void AddTerm(Vec4& acc, const Vec4& x, const Vec4& c, const double* weight)
{
    const Vec4 t = x - c;
    if constexpr (UnitWeights) {
        acc = acc + t * t;
    } else {
        Vec4 w;
        Broadcast(w, *weight);
        acc = acc + t * t * w;
    }
}

template <bool SameObject, bool UnitWeights>
ORVELLE_INLINE void FourDistances(const double* const* x, const double* const* c, const double* weights,
                                  int p, double* distances)
{
    Vec4 acc = {};
    const double *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3];
    const double *x0 = x[0], *x1 = SameObject ? x[0] : x[1], *x2 = SameObject ? x[0] : x[2],
                 *x3 = SameObject ? x[0] : x[3];
    int q = 0;
    for (; q + 4 <= p; q += 4) {
        Vec4 a0, a1, a2, a3, b0, b1, b2, b3;
        Load(a0, c0 + q);
        Load(a1, c1 + q);
        Load(a2, c2 + q);
        Load(a3, c3 + q);
        Transpose4(a0, a1, a2, a3);
        if constexpr (SameObject) {
            Broadcast(b0, x0[q]);
            Broadcast(b1, x0[q + 1]);
            Broadcast(b2, x0[q + 2]);
            Broadcast(b3, x0[q + 3]);
        } else {
            Load(b0, x0 + q);
            Load(b1, x1 + q);
            Load(b2, x2 + q);
            Load(b3, x3 + q);
            Transpose4(b0, b1, b2, b3);
        }
        AddTerm<UnitWeights>(acc, b0, a0, weights + q);
        AddTerm<UnitWeights>(acc, b1, a1, weights + q + 1);
        AddTerm<UnitWeights>(acc, b2, a2, weights + q + 2);
        AddTerm<UnitWeights>(acc, b3, a3, weights + q + 3);
    }
    for (; q < p; ++q) {
        const Vec4 cq = {c0[q], c1[q], c2[q], c3[q]};
        const Vec4 xq = {x0[q], x1[q], x2[q], x3[q]};
        AddTerm<UnitWeights>(acc, xq, cq, weights + q);
    }
    Store(distances, acc);
}

// Bounds on true distances from computed squared distances. A computed sum
// of p' non-negative terms is within a relative (p' + 3) units of rounding of
// the exact one, give or take underflow; the margins below are several times
// that, and each step that rounds is pushed outwards once more.
struct Margins {
    double rho;    // relative error of a computed squared distance
    double alpha;  // absolute error from underflow
    static constexpr double kDown = 1.0 - 0x1p-48;
    static constexpr double kUp = 1.0 + 0x1p-48;

    explicit Margins(int p) : rho((double(p) + 8.0) * 0x1p-50), alpha((double(p) + 8.0) * DBL_MIN) {}
    // At most the true distance whose computed square is d.
    double Lower(double d) const
    {
        const double s = d * (1.0 - rho) - alpha;
        return s > 0.0 ? std::sqrt(s) * kDown : 0.0;
    }
    // At least the true distance whose computed square is d.
    double Upper(double d) const { return std::sqrt(d * (1.0 + rho) + alpha) * kUp; }
    // A distance beyond the returned one is certainly computed as more than
    // `d`: its computed square is at least D^2 (1 - rho) - alpha.
    double Beyond(double d) const { return std::sqrt((d * kUp + alpha) / (1.0 - rho)) * kUp; }
    // At most a - b, a lower bound on a distance from a lower bound a and an
    // upper bound b; 0 when nothing better is known.
    static double LessBy(double a, double b) { return a > b ? (a - b) * kDown : 0.0; }
};

// A plain squared distance between two rows, for the bounds.
double SquaredDistance(const double* a, const double* b, const double* weights, int p)
{
    double d = 0.0;
    for (int q = 0; q < p; ++q) {
        const double t = a[q] - b[q];
        d += t * t * weights[q];
    }
    return d;
}

// What the tasks of one assignment pass share.
struct Pass {
    const KMeansData* data;
    const double* centroids;  // K x p', group after group
    const double* cT;         // p' x paddedK
    int K;
    int paddedK;
    const int* labels;  // the groups before this pass
    double* nearest;
    int* best;
    // Bounds: null when they are not kept.
    double* lower;          // n x K
    const double* between;  // K x K
    const double* moved;    // K
    const Margins* margins;
    long long* computed;  // per task
};

// The nearest group of object i from its row of distances, as the plain
// scan picks it: the first group, replaced only by a strictly smaller
// distance. Every distance becomes the object's new bound.
ORVELLE_INLINE void PickFromRow(const Pass& s, size_t i, const double* d)
{
    int g = 0;
    double smallest = d[0];
    for (int h = 1; h < s.K; ++h)
        if (d[h] < smallest) {
            smallest = d[h];
            g = h;
        }
    s.nearest[i] = smallest;
    s.best[i] = g + 1;
    if (s.lower != nullptr) {
        double* L = s.lower + i * size_t(s.K);
        for (int h = 0; h < s.K; ++h)
            L[h] = s.margins->Lower(d[h]);
    }
}

// Every distance of the listed objects, `Objects` at a time through the
// tiled kernel (the AVX-512 one when `Wide`), the rest half as many at a
// time, down to one by one.
template <int Objects, bool Wide, bool UnitWeights>
ORVELLE_INLINE void FullRows(const Pass& s, const size_t* objects, size_t count, double* scratch)
{
    const KMeansData& data = *s.data;
    const double* w = data.weights.data();
    const double* rows[Objects];
    size_t k = 0;
    for (; k + Objects <= count; k += Objects) {
        for (int o = 0; o < Objects; ++o)
            rows[o] = data.x.data() + objects[k + size_t(o)] * size_t(data.p);
        if constexpr (Wide)
            WideDistances<Objects, UnitWeights>(rows, w, s.cT, data.p, s.paddedK, scratch);
        else
            Distances<Objects, UnitWeights>(rows, w, s.cT, data.p, s.paddedK, scratch);
        for (int o = 0; o < Objects; ++o)
            PickFromRow(s, objects[k + size_t(o)], scratch + size_t(o) * size_t(s.paddedK));
    }
    if constexpr (Objects > 1)
        FullRows<Objects / 2, Wide, UnitWeights>(s, objects + k, count - k, scratch);
}

// Every distance of the objects begin..end-1.
template <int Objects, bool Wide, bool UnitWeights>
ORVELLE_INLINE void FullRange(const Pass& s, size_t begin, size_t end, double* scratch)
{
    size_t objects[kObjectsPerTask];
    for (size_t i = begin; i < end; ++i)
        objects[i - begin] = i;
    FullRows<Objects, Wide, UnitWeights>(s, objects, end - begin, scratch);
    if (s.computed != nullptr)
        *s.computed += static_cast<long long>(end - begin) * s.K;
}

// Lowers the bounds L of one object by how far each centre moved and lists,
// in increasing order, the groups other than its own group `a` that are not
// passed over: those whose lowered bound and whose distance from the own
// centre both leave them a chance. A block of lanes none of which remains is
// skipped whole; the count is returned.
template <class V>
ORVELLE_INLINE int Candidates(double* L, const double* moved, const double* between, int K, int a,
                              double beyond, double viaCentres, int* candidates)
{
    constexpr int W = kWidth<V>;
    V down, far, farViaCentres;
    Broadcast(down, Margins::kDown);
    Broadcast(far, beyond);
    Broadcast(farViaCentres, viaCentres);
    int count = 0;
    int g = 0;
    for (; g + W <= K; g += W) {
        V lower, shift, apart;
        Load(lower, L + g);
        Load(shift, moved + g);
        Load(apart, between + g);
        // Margins::LessBy lane by lane.
        const V bound = lower > shift ? (lower - shift) * down : V{};
        Store(L + g, bound);
        const auto kept = ~((bound > far) | (apart > farViaCentres));
        bool any = false;
        for (int k = 0; k < W; ++k)
            any |= kept[k] != 0;
        if (!any)
            continue;
        for (int k = 0; k < W; ++k) {
            candidates[count] = g + k;
            count += (kept[k] != 0) & (g + k != a);
        }
    }
    for (; g < K; ++g) {
        const double bound = Margins::LessBy(L[g], moved[g]);
        L[g] = bound;
        candidates[count] = g;
        count += !(bound > beyond || between[g] > viaCentres) & (g != a);
    }
    return count;
}

// The objects begin..end-1 with the bounds: the distance to the own group in
// full, then only the groups that the bounds do not rule out. An object for
// which many groups remain goes through the tiled kernel instead.
template <int Objects, bool Wide, bool UnitWeights>
ORVELLE_INLINE void BoundedRange(const Pass& s, size_t begin, size_t end, double* scratch, int* candidates)
{
    const KMeansData& data = *s.data;
    const int p = data.p, K = s.K;
    const double* w = data.weights.data();
    const Margins& m = *s.margins;
    size_t full[kObjectsPerTask];
    size_t fullCount = 0;
    long long computed = 0;

    // The distance of every object to its own group, four objects at a time.
    size_t own[kObjectsPerTask];
    size_t ownCount = 0;
    for (size_t i = begin; i < end; ++i) {
        const int a = s.labels[i] - 1;
        if (a < 0 || a >= K)
            full[fullCount++] = i;
        else
            own[ownCount++] = i;
    }
    double ownDistance[kObjectsPerTask + 3];
    for (size_t k = 0; k < ownCount; k += 4) {
        const double* x[4];
        const double* c[4];
        for (size_t j = 0; j < 4; ++j) {
            const size_t i = own[std::min(k + j, ownCount - 1)];
            x[j] = data.x.data() + i * size_t(p);
            c[j] = s.centroids + size_t(s.labels[i] - 1) * size_t(p);
        }
        FourDistances<false, UnitWeights>(x, c, w, p, ownDistance + k);
    }
    computed += static_cast<long long>(ownCount);

    for (size_t k = 0; k < ownCount; ++k) {
        const size_t i = own[k];
        const int a = s.labels[i] - 1;
        const double* x = data.x.data() + i * size_t(p);
        const double da = ownDistance[k];
        // Group g is passed over when its distance is certainly beyond
        // `beyond`: when its bound, lowered by how far its centre moved, is;
        // or when |c_a - c_g| - |x - c_a| is, the triangle inequality.
        const double beyond = m.Beyond(da);
        const double viaCentres = (beyond / Margins::kDown + m.Upper(da)) * Margins::kUp;
        double* L = s.lower + i * size_t(K);
        const int count = Candidates<Vec4>(L, s.moved, s.between + size_t(a) * size_t(K), K, a, beyond,
                                           viaCentres, candidates);
        L[a] = m.Lower(da);
        // The AVX-512 tiled kernel is so much faster per distance than four
        // groups at a time that it takes an object from a third of the
        // groups on (on plates of noise a quarter to a third measured
        // fastest, three quarters 40 % slower); the narrower kernels from
        // three quarters.
        if (Wide ? 3 * count > K : 4 * count > 3 * K) {
            full[fullCount++] = i;
            continue;
        }
        int bestGroup = a;
        double bestDistance = da;
        for (int k4 = 0; k4 < count; k4 += 4) {
            const double* c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = s.centroids + size_t(candidates[std::min(k4 + j, count - 1)]) * size_t(p);
            double d[4];
            FourDistances<true, UnitWeights>(&x, c, w, p, d);
            for (int j = 0; j < 4 && k4 + j < count; ++j) {
                const int g = candidates[k4 + j];
                L[g] = m.Lower(d[j]);
                if (d[j] < bestDistance || (d[j] == bestDistance && g < bestGroup)) {
                    bestDistance = d[j];
                    bestGroup = g;
                }
            }
        }
        computed += count;
        s.nearest[i] = bestDistance;
        s.best[i] = bestGroup + 1;
    }
    FullRows<Objects, Wide, UnitWeights>(s, full, fullCount, scratch);
    *s.computed += computed + static_cast<long long>(fullCount) * K;
}

// One task's objects, with or without the bounds. The instruction sets
// differ only in how many objects and groups the tiled kernel takes at a
// time.
template <int Objects, bool Wide>
ORVELLE_INLINE void Range(const Pass& s, size_t begin, size_t end, double* scratch, int* candidates,
                          bool bounded, bool unitWeights)
{
    if (bounded) {
        if (unitWeights)
            BoundedRange<Objects, Wide, true>(s, begin, end, scratch, candidates);
        else
            BoundedRange<Objects, Wide, false>(s, begin, end, scratch, candidates);
    } else {
        if (unitWeights)
            FullRange<Objects, Wide, true>(s, begin, end, scratch);
        else
            FullRange<Objects, Wide, false>(s, begin, end, scratch);
    }
}

void RangeGeneric(const Pass& s, size_t begin, size_t end, double* scratch, int* candidates, bool bounded,
                  bool unitWeights)
{
    Range<2, false>(s, begin, end, scratch, candidates, bounded, unitWeights);
}

__attribute__((target("avx2"))) void RangeAvx2(const Pass& s, size_t begin, size_t end, double* scratch,
                                               int* candidates, bool bounded, bool unitWeights)
{
    Range<4, false>(s, begin, end, scratch, candidates, bounded, unitWeights);
}

// Eight objects against 16 groups keep 16 of the 32 AVX-512 registers as
// sums; 8 x 24 measured a quarter slower on an AMD Zen 5. No fused
// multiply-add: the build forbids contracting the product and the sum that
// the plain loop rounds apart.
__attribute__((target("avx512f"))) void RangeAvx512(const Pass& s, size_t begin, size_t end, double* scratch,
                                                    int* candidates, bool bounded, bool unitWeights)
{
    Range<kMaxTiledObjects, true>(s, begin, end, scratch, candidates, bounded, unitWeights);
}

// The range kernel of one instruction set.
void RangeFor(SimdLevel simd, const Pass& s, size_t begin, size_t end, double* scratch, int* candidates,
              bool bounded, bool unitWeights)
{
    switch (simd) {
    case SimdLevel::Avx512:
        RangeAvx512(s, begin, end, scratch, candidates, bounded, unitWeights);
        return;
    case SimdLevel::Avx2:
        RangeAvx2(s, begin, end, scratch, candidates, bounded, unitWeights);
        return;
    case SimdLevel::Generic:
        break;
    }
    RangeGeneric(s, begin, end, scratch, candidates, bounded, unitWeights);
}

// The squared distances of one centre to four others, for the bounds.
ORVELLE_INLINE void CentreDistances(const double* c, const double* const* others, const double* w, int p,
                                    bool unitWeights, double* d)
{
    if (unitWeights)
        FourDistances<true, true>(&c, others, w, p, d);
    else
        FourDistances<true, false>(&c, others, w, p, d);
}

void CentreDistancesGeneric(const double* c, const double* const* others, const double* w, int p,
                            bool unitWeights, double* d)
{
    CentreDistances(c, others, w, p, unitWeights, d);
}

__attribute__((target("avx2"))) void CentreDistancesAvx2(const double* c, const double* const* others,
                                                         const double* w, int p, bool unitWeights, double* d)
{
    CentreDistances(c, others, w, p, unitWeights, d);
}

// Below this many terms a step runs on the calling thread: waking the pool
// would cost more than the work.
constexpr double kInlineWork = 262144.0;

// task(0), ..., task(count - 1), on the pool or, for little work, in turn on
// the calling thread; the tasks write disjoint results either way.
template <class Task>
void Share(ThreadPool& pool, size_t count, double work, const Task& task)
{
    if (work < kInlineWork || pool.Threads() == 1) {
        for (size_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    pool.Run(count, task);
}

// s[q] += x[q] for q = 1..p', a vector of variables at a time.
template <class V>
ORVELLE_INLINE void AddRowIn(double* s, const double* x, size_t p)
{
    constexpr size_t W = size_t(kWidth<V>);
    const size_t pw = p / W * W;
    for (size_t q = 0; q < pw; q += W) {
        V a, b;
        Load(a, s + q);
        Load(b, x + q);
        a = a + b;
        Store(s + q, a);
    }
    for (size_t q = pw; q < p; ++q)
        s[q] += x[q];
}

void AddRowGeneric(double* s, const double* x, size_t p)
{
    AddRowIn<Vec4>(s, x, p);
}

__attribute__((target("avx2"))) void AddRowAvx2(double* s, const double* x, size_t p)
{
    AddRowIn<Vec4>(s, x, p);
}

__attribute__((target("avx512f"))) void AddRowAvx512(double* s, const double* x, size_t p)
{
    AddRowIn<Vec8>(s, x, p);
}

using AddRowKernel = void (*)(double*, const double*, size_t);

AddRowKernel AddRowFor(SimdLevel simd)
{
    return simd == SimdLevel::Avx512 ? AddRowAvx512 : simd == SimdLevel::Avx2 ? AddRowAvx2 : AddRowGeneric;
}

// Beyond this size a squared distance of finite values could overflow; such
// data are searched without bounds.
constexpr double kLargestBounded = 1.0e60;

bool AllModerate(const double* values, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        if (!(std::fabs(values[k]) <= kLargestBounded))
            return false;
    return true;
}

}  // namespace

SimdLevel BestSimdLevel()
{
    static const SimdLevel level = __builtin_cpu_supports("avx512f") ? SimdLevel::Avx512
                                   : __builtin_cpu_supports("avx2")  ? SimdLevel::Avx2
                                                                     : SimdLevel::Generic;
    return level;
}

KMeansAccelerator::KMeansAccelerator(ThreadPool& pool, SimdLevel simd, bool pruning)
    : pool_(pool), simd_(std::min(simd, BestSimdLevel())), pruning_(pruning)
{
}

void KMeansAccelerator::ComputeCentroids(const KMeansData& data, int K, const Partition& partition,
                                         std::vector<double>& centroids)
{
    const size_t p = size_t(data.p);
    const size_t n = size_t(data.n);
    const int* labels = partition.labels.data();
    const int* sizes = partition.sizes.data();
    const AddRowKernel AddRow = AddRowFor(simd_);
    sums_.assign(size_t(K) * p, 0.0);
    centroids.resize(size_t(K) * p);
    // Labels outside 1..K belong to no group. Each group sum adds its
    // objects in increasing order: one thread walks the data in memory
    // order; several share the groups, each walking its own members.
    const double work = double(n) * double(p);
    const bool oneThread = pool_.Threads() == 1 || work < kInlineWork;
    if (oneThread) {
        for (size_t i = 0; i < n; ++i)
            if (labels[i] >= 1 && labels[i] <= K)
                AddRow(sums_.data() + size_t(labels[i] - 1) * p, data.x.data() + i * p, p);
    } else {
        firstMember_.assign(size_t(K) + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if (labels[i] >= 1 && labels[i] <= K)
                ++firstMember_[size_t(labels[i])];
        for (int g = 1; g <= K; ++g)
            firstMember_[size_t(g)] += firstMember_[size_t(g - 1)];
        members_.resize(firstMember_[size_t(K)]);
        std::vector<size_t> next(firstMember_.begin(), firstMember_.end() - 1);
        for (size_t i = 0; i < n; ++i)
            if (labels[i] >= 1 && labels[i] <= K)
                members_[next[size_t(labels[i] - 1)]++] = static_cast<int>(i);
    }
    Share(pool_, size_t(K), oneThread ? 0.0 : work, [&](size_t g) {
        double* s = sums_.data() + g * p;
        if (!oneThread)
            for (size_t k = firstMember_[g]; k < firstMember_[g + 1]; ++k)
                AddRow(s, data.x.data() + size_t(members_[k]) * p, p);
        const int size = sizes[g];
        double* c = centroids.data() + g * p;
        for (size_t q = 0; q < p; ++q)
            c[q] = size == 0 ? data.means[q] : s[q] / static_cast<double>(size);
    });
}

void KMeansAccelerator::ForgetBounds()
{
    boundData_ = nullptr;
    boundK_ = 0;
}

void KMeansAccelerator::MergeGroups(int K, int g1, int g2)
{
    if (boundData_ == nullptr || boundK_ != K || g1 < 1 || g2 <= g1 || g2 > K) {
        ForgetBounds();
        return;
    }
    // Group h of the new numbering was group h, or h + 1 from g2 on; the
    // merged group keeps the centre and bounds of g1, which its next centre
    // moves away from like any other.
    const size_t n = size_t(boundData_->n);
    const size_t p = size_t(boundData_->p);
    const size_t gone = size_t(g2 - 1);
    for (size_t i = 0; i < n; ++i) {
        const double* from = lower_.data() + i * size_t(K);
        double* to = lower_.data() + i * size_t(K - 1);
        for (size_t h = 0; h + 1 < size_t(K); ++h)
            to[h] = from[h < gone ? h : h + 1];
    }
    lower_.resize(n * size_t(K - 1));
    previous_.erase(previous_.begin() + std::ptrdiff_t(gone * p),
                    previous_.begin() + std::ptrdiff_t((gone + 1) * p));
    boundK_ = K - 1;
}

bool KMeansAccelerator::Prunable(const KMeansData& data, const std::vector<double>& centroids, int K) const
{
    if (!pruning_ || K < 2)
        return false;
    for (double w : data.weights)
        if (!(w >= 0.0 && w <= kLargestBounded))
            return false;
    return AllModerate(centroids.data(), size_t(K) * size_t(data.p));
}

void KMeansAccelerator::Transpose(const std::vector<double>& centroids, int K, int p)
{
    const int paddedK = PaddedGroups(K);
    transposed_.assign(size_t(p) * size_t(paddedK), 0.0);
    for (int g = 0; g < K; ++g)
        for (int q = 0; q < p; ++q)
            transposed_[size_t(q) * size_t(paddedK) + size_t(g)] =
                centroids[size_t(g) * size_t(p) + size_t(q)];
}

double KMeansAccelerator::Collect(int K, Partition& partition)
{
    // The SSE in object order, as the plain loop adds it.
    const size_t n = nearest_.size();
    double sse = 0.0;
    partition.sizes.assign(size_t(K), 0);
    partition.labels.resize(n);
    for (size_t i = 0; i < n; ++i) {
        sse += nearest_[i];
        ++partition.sizes[size_t(best_[i] - 1)];
        partition.labels[i] = best_[i];
    }
    computed_ = 0;
    for (long long c : taskComputed_)
        computed_ += c;
    return sse;
}

double KMeansAccelerator::AssignToNearest(const KMeansData& data, const std::vector<double>& centroids, int K,
                                          Partition& partition)
{
    const size_t n = size_t(data.n);
    const int p = data.p;
    partition.labels.resize(n, 0);
    nearest_.resize(n);
    best_.resize(n);
    const size_t tasks = (n + kObjectsPerTask - 1) / kObjectsPerTask;
    taskComputed_.assign(tasks, 0);
    Transpose(centroids, K, p);

    const bool prunable = Prunable(data, centroids, K);
    if (!prunable || boundData_ != &data || boundK_ != K || !dataPrunable_) {
        if (prunable && boundData_ != &data)
            dataPrunable_ = AllModerate(data.x.data(), data.x.size());
        const bool keep = prunable && dataPrunable_;
        ForgetBounds();
        if (keep) {
            lower_.resize(n * size_t(K));
            boundData_ = &data;
            boundK_ = K;
            previous_ = centroids;
        }
        return FullPass(data, K, partition, keep);
    }
    return PrunedPass(data, centroids, K, partition);
}

double KMeansAccelerator::FullPass(const KMeansData& data, int K, Partition& partition, bool keepBounds)
{
    const size_t n = size_t(data.n);
    const Margins margins(data.p);
    const bool unitWeights =
        std::all_of(data.weights.begin(), data.weights.end(), [](double w) { return w == 1.0; });
    const Pass pass{&data,
                    nullptr,
                    transposed_.data(),
                    K,
                    PaddedGroups(K),
                    partition.labels.data(),
                    nearest_.data(),
                    best_.data(),
                    keepBounds ? lower_.data() : nullptr,
                    nullptr,
                    nullptr,
                    &margins,
                    nullptr};
    const SimdLevel simd = simd_;
    Share(pool_, taskComputed_.size(), double(n) * K * data.p, [&](size_t task) {
        thread_local std::vector<double> scratch;
        scratch.resize(kMaxTiledObjects * size_t(pass.paddedK));
        Pass own = pass;
        own.computed = &taskComputed_[task];
        const size_t begin = task * kObjectsPerTask, end = std::min(n, begin + kObjectsPerTask);
        RangeFor(simd, own, begin, end, scratch.data(), nullptr, false, unitWeights);
    });
    return Collect(K, partition);
}

double KMeansAccelerator::PrunedPass(const KMeansData& data, const std::vector<double>& centroids, int K,
                                     Partition& partition)
{
    const size_t n = size_t(data.n);
    const int p = data.p;
    const Margins margins(p);
    const double* w = data.weights.data();

    // How far each centre moved since the bounds were made, and how far the
    // centres are at least from each other.
    moved_.resize(size_t(K));
    between_.assign(size_t(K) * size_t(K), 0.0);
    const bool unitWeights =
        std::all_of(data.weights.begin(), data.weights.end(), [](double v) { return v == 1.0; });
    const SimdLevel simd = simd_;
    Share(pool_, size_t(K), double(K) * K * p / 2, [&](size_t g) {
        const double* c = centroids.data() + g * size_t(p);
        moved_[g] = margins.Upper(SquaredDistance(previous_.data() + g * size_t(p), c, w, p));
        // Row g from the groups above it, four at a time; row h below g is
        // filled from h's own row, so each pair is computed once.
        for (size_t h = g + 1; h < size_t(K); h += 4) {
            const double* others[4];
            for (size_t j = 0; j < 4; ++j)
                others[j] = centroids.data() + std::min(h + j, size_t(K) - 1) * size_t(p);
            double d[4];
            if (simd != SimdLevel::Generic)
                CentreDistancesAvx2(c, others, w, p, unitWeights, d);
            else
                CentreDistancesGeneric(c, others, w, p, unitWeights, d);
            for (size_t j = 0; j < 4 && h + j < size_t(K); ++j)
                between_[g * size_t(K) + h + j] = margins.Lower(d[j]);
        }
    });
    for (size_t g = 0; g < size_t(K); ++g)
        for (size_t h = 0; h < g; ++h)
            between_[g * size_t(K) + h] = between_[h * size_t(K) + g];
    previous_ = centroids;

    const Pass pass{&data,           centroids.data(),        transposed_.data(), K,
                    PaddedGroups(K), partition.labels.data(), nearest_.data(),    best_.data(),
                    lower_.data(),   between_.data(),         moved_.data(),      &margins,
                    nullptr};
    Share(pool_, taskComputed_.size(), double(n) * (p + K), [&](size_t task) {
        thread_local std::vector<double> scratch;
        thread_local std::vector<int> candidates;
        scratch.resize(kMaxTiledObjects * size_t(pass.paddedK));
        candidates.resize(size_t(K));
        Pass own = pass;
        own.computed = &taskComputed_[task];
        const size_t begin = task * kObjectsPerTask, end = std::min(n, begin + kObjectsPerTask);
        RangeFor(simd, own, begin, end, scratch.data(), candidates.data(), true, unitWeights);
    });
    return Collect(K, partition);
}

}  // namespace orvelle
