// How long the sigma distribution takes on screens of 1,000 to 100,000
// plates of 16 x 24 wells, the sorted lookup beside the candidate upkeep it
// replaced (the plain reference of the tests), in one process on the same
// data.
//
// A generated assay (1 % hits), standardised plate by plate as the
// computation does, once per size. Timed: the levels at the hit-rate order
// (1 % of the plates) and the whole mean-sigma search (two bounds and up to
// 100 bisection evaluations; the sorted search includes sorting its copy of
// the values) for a target of 3.0 on the low side of an inhibition assay,
// where the hits lie, and of 2.0 on the high side. Both share the wells out
// among the processors. Run with --benchmark_repetitions=N for min and
// median; the 100,000-plate candidate search takes most of a minute.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

#include "compute/SigmaCandidateReference.h"
#include "compute/SigmaDistribution.h"
#include "compute/SyntheticAssay.h"

namespace {

using namespace orvelle;

const Assay& StandardizedScreen(int plates)
{
    static std::map<int, Assay> screens;
    auto found = screens.find(plates);
    if (found != screens.end())
        return found->second;
    SyntheticAssayParameters q;
    q.plates = plates;
    q.rows = 16;
    q.columns = 24;
    q.edgeEffect = 10;
    q.hitRate = 0.01;
    Assay a = MakeSyntheticAssay(q);
    PlateMatrix plate(a.R, a.C);
    for (int p = 1; p <= a.P; ++p) {
        ExtractPlate(a, p, plate);
        StandardizePlate(plate);
        StorePlate(plate, a, p);
    }
    return screens.emplace(plates, std::move(a)).first->second;
}

SigmaSide SideOf(const benchmark::State& state)
{
    return state.range(1) == 1 ? SigmaSide::Low : SigmaSide::High;
}

double TargetOf(const benchmark::State& state)
{
    return SideOf(state) == SigmaSide::Low ? 3.0 : 2.0;
}

// The levels at the hit-rate order by `evaluate(assay, k, side, levels)`.
template <class Evaluate>
void HitRate(benchmark::State& state, Evaluate evaluate)
{
    const Assay& assay = StandardizedScreen(int(state.range(0)));
    SigmaLevelMatrix levels(assay.R, assay.C);
    const long long k = HitRateOrder(assay.P, double(state.range(2)));
    double mean = 0;
    for (auto _ : state) {
        mean = evaluate(assay, k, SideOf(state), levels);
        benchmark::DoNotOptimize(mean);
    }
    state.counters["k"] = double(k);
    state.counters["mean_sigma"] = mean;
}

void BM_HitRateCandidates(benchmark::State& state)
{
    HitRate(state, reference::CandidateLevels);
}

void BM_HitRateSelection(benchmark::State& state)
{
    HitRate(state, EvaluateSigmaLevels);
}

void BM_MeanSigmaCandidates(benchmark::State& state)
{
    const Assay& assay = StandardizedScreen(int(state.range(0)));
    SigmaLevelMatrix levels(assay.R, assay.C);
    MeanSigmaSearch search;
    for (auto _ : state) {
        search = reference::CandidateSearch(assay, TargetOf(state), SideOf(state), levels);
        benchmark::DoNotOptimize(search.meanSigma);
    }
    state.counters["k"] = double(search.k);
    state.counters["mean_sigma"] = search.meanSigma;
}

void BM_MeanSigmaSorted(benchmark::State& state)
{
    const Assay& assay = StandardizedScreen(int(state.range(0)));
    SigmaLevelMatrix levels(assay.R, assay.C);
    MeanSigmaSearch search;
    for (auto _ : state) {
        // The computation hands its own assay over; the copy is not timed.
        state.PauseTiming();
        Assay copy = assay;
        state.ResumeTiming();
        const SortedWellValues sorted(std::move(copy));
        search = SearchMeanSigma(sorted, TargetOf(state), SideOf(state), levels);
        benchmark::DoNotOptimize(search.meanSigma);
    }
    state.counters["k"] = double(search.k);
    state.counters["mean_sigma"] = search.meanSigma;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"plates", "inhibition"});
    for (int plates : {1000, 10000, 100000})
        for (int inhibition : {1, 0})
            b->Args({plates, inhibition});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// The hit rate in percent as a third argument: the default 1 % on every
// size, and 25 % on 10,000 plates, where the candidate upkeep's cost grows
// with the square of the order.
void HitRateSizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"plates", "inhibition", "rate"});
    for (int plates : {1000, 10000, 100000})
        for (int inhibition : {1, 0})
            b->Args({plates, inhibition, 1});
    b->Args({10000, 1, 25});
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    b->ComputeStatistics("min",
                         [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Old and new run on the same screens, made once per size.
BENCHMARK(BM_HitRateCandidates)->Apply(HitRateSizes);
BENCHMARK(BM_HitRateSelection)->Apply(HitRateSizes);
BENCHMARK(BM_MeanSigmaCandidates)->Apply(Sizes);
BENCHMARK(BM_MeanSigmaSorted)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
