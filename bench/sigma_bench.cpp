// How long the sigma distribution takes on a large screen.
//
// A generated assay of 10,000 plates of 16 x 24 wells (1 % hits), standardised
// plate by plate as the computation does, once per process. Timed: the levels
// at the hit-rate order (1 % of 10,000 plates: k = 100) and the mean-sigma
// search (two bounds and up to 100 bisection evaluations) for a target of 3.0
// on the low side of an inhibition assay, where the hits lie, and of 2.0 on
// the high side. The wells are shared out among the processors.
#include <benchmark/benchmark.h>

#include "compute/SigmaDistribution.h"
#include "compute/SyntheticAssay.h"

namespace {

using namespace orvelle;

const Assay& StandardizedScreen()
{
    static const Assay assay = [] {
        SyntheticAssayParameters q;
        q.plates = 10000;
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
        return a;
    }();
    return assay;
}

SigmaSide SideOf(const benchmark::State& state)
{
    return state.range(0) == 1 ? SigmaSide::Low : SigmaSide::High;
}

void BM_SigmaHitRate(benchmark::State& state)
{
    const Assay& assay = StandardizedScreen();
    SigmaLevelMatrix levels(assay.R, assay.C);
    const long long k = HitRateOrder(assay.P, 1.0);
    std::vector<double> candidates;
    candidates.reserve(SigmaCandidateBufferSize(assay, k));
    double mean = 0;
    for (auto _ : state) {
        mean = EvaluateSigmaLevels(assay, k, SideOf(state), levels, candidates);
        benchmark::DoNotOptimize(mean);
    }
    state.counters["k"] = double(k);
    state.counters["mean_sigma"] = mean;
}
BENCHMARK(BM_SigmaHitRate)->ArgName("inhibition")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SigmaMeanSigmaSearch(benchmark::State& state)
{
    const Assay& assay = StandardizedScreen();
    SigmaLevelMatrix levels(assay.R, assay.C);
    std::vector<double> candidates;
    candidates.reserve(SigmaCandidateBufferSize(assay, assay.P));
    const double target = SideOf(state) == SigmaSide::Low ? 3.0 : 2.0;
    MeanSigmaSearch search;
    for (auto _ : state) {
        search = SearchMeanSigma(assay, target, SideOf(state), levels, candidates);
        benchmark::DoNotOptimize(search.meanSigma);
    }
    state.counters["k"] = double(search.k);
    state.counters["loop_evaluations"] = search.loopEvaluations;
    state.counters["mean_sigma"] = search.meanSigma;
}
BENCHMARK(BM_SigmaMeanSigmaSearch)
    ->ArgName("inhibition")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
