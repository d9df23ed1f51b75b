// The simulation study of the corrections and of the advisor that chooses
// among them. Scenario classes: 96-, 384- and 1536-well plates (the last
// with few plates), Gaussian and heavy-tailed (Student t, 3 df) noise, plates
// that differ in scale and offset, no error, weak error (0.3 noise sd) and
// each error shape at 1 sd, mixes of two shapes, errors that change between
// batches of plates, actives clustered on a few columns of every plate, and
// screens with 20 and 40 % actives. Each screen goes through the correction
// advisor, which runs each correction and tests its result; the planted
// actives then give each correction's true-positive rate and false-positive
// count at the same hit threshold, beside the advisor's choice.
//
// The study is evidence about the advisor, not a target: the advisor's
// constants come from first principles (the family-wise level 0.01, one
// false hit costing one true hit, the three-sigma hit threshold) and none of
// them is fitted to these scenarios.
//
//   quality_simulation [--repetitions N] [--threads N] [--level N]
//
// prints the table in Markdown on standard output. --level N instead runs N
// clean screens (no error, 1 % actives) per plate format and counts how often
// the uncorrected screen's family of tests calls it biased at 0.01, then as
// many with a weak (0.3 sd) row or edge error.
//
// --diagnose 1 prints instead, per scenario, the advisor's false and true
// positives less those of background removal used everywhere, and each
// correction's estimated false hits beside its true ones.
//
// For checks on screens the advisor was not developed on: --seed-offset N
// draws other screens of the same scenarios, --plates-factor F scales every
// scenario's plate count, --effect E gives the actives another effect (in
// noise sd; -4 by default).
//
// Some scenarios scatter negative controls over the plates ((r + 2 c) mod 7
// = 0: about one well in seven, on every row and column), which the control
// surface needs; their wells hold no active.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "quality/QualityComputations.h"

using namespace orvelle;

namespace {

double hitEffect = -4.0;            // an inhibition: hits lie low (--effect)
constexpr double kThreshold = 3.0;  // z < -3 on the low side

enum class Error { None, Row, Column, Edge, Gradient, Drift };
// Indexed by int(error), so the order must follow the enumerators.
const char* const kErrorNames[] = {"none", "row", "column", "edge", "gradient", "drift"};

struct Planted {
    Error error = Error::None;
    double size = 0.0;  // in noise standard deviations
};

struct Scenario {
    const char* name;
    int rows, columns, plates;
    std::vector<Planted> errors;  // added together
    // Errors that change between batches: the plates fall into four
    // batches, and batch b carries only errors[b % errors.size()].
    bool batches = false;
    bool heavyTails = false;      // Student t with 3 df, scaled to sd 1
    bool plateVariation = false;  // each plate its own scale and offset
    double hitRate = 0.01;
    bool clustered = false;  // actives only on three columns of every plate
    bool controls = false;   // negative controls scattered over every plate
};

bool ScatteredControl(int r, int c)
{
    return (r + 2 * c) % 7 == 0;
}

// splitmix64 and Box-Muller: the same numbers on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        // The state advances by an odd constant and the output is mixed from a copy, so a seed of
        // 0 works as well as another.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The upper 53 bits, scaled by 2^-53, give a value from 0 up to but not including 1.
    double Uniform() { return double(Next() >> 11) * 0x1.0p-53; }
    double Normal()
    {
        double u = Uniform();
        // The logarithm of 0 would make the deviate infinite, so a zero is drawn again.
        while (u == 0.0)
            u = Uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * M_PI * Uniform());
    }

private:
    std::uint64_t state_;
};

// The error `e` adds to well (r, c) of plate p of P.
double ErrorAt(const Planted& e, int p, int P, int R, int C, int r, int c)
{
    switch (e.error) {
    case Error::None:
        return 0.0;
    case Error::Row:
        return r == 2 || r == R - 1 ? -e.size : 0.0;
    case Error::Column:
        return c == 3 || c == C - 2 ? -e.size : 0.0;
    case Error::Edge:
        return OnRing(r, c, R, C) ? -e.size : 0.0;
    case Error::Gradient:
        return -e.size * (double(c - 1) / double(C - 1) + double(r - 1) / double(R - 1)) / 2.0;
    case Error::Drift: {
        // Four wells near the plate's centre drift over the run.
        const bool drifting = (r == R / 2 || r == R / 2 + 1) && (c == C / 2 || c == C / 2 + 1);
        return drifting ? -e.size * double(p - 1) / double(P - 1) : 0.0;
    }
    }
    return 0.0;
}

// Columns that hold the actives of a clustered library: 3, C / 2 and C - 3.
bool ClusterColumn(int c, int C)
{
    return c == 3 || c == C / 2 || c == C - 3;
}

struct Screen {
    Assay assay;
    WellRoles roles;  // empty without controls
    // One flag per well, plate after plate: well w of plate p is at (p - 1) * wells + w - 1.
    // RunScreen compares it with the advisor's hits index by index.
    std::vector<unsigned char> planted;
};

Screen MakeScreen(const Scenario& s, std::uint64_t seed)
{
    Random random(seed);
    const int R = s.rows, C = s.columns, P = s.plates, wells = R * C;
    Screen screen;
    screen.assay = Assay{P, R, C, ValueTable(size_t(P) * size_t(wells), 0.0)};
    screen.planted.assign(screen.assay.values.size(), 0);
    if (s.controls)
        screen.roles =
            WellRoles{P, R, C, std::vector<WellRole>(screen.assay.values.size(), WellRole::Sample)};
    // A clustered library has the same share of actives as a random one,
    // all on its three columns.
    const double clusteredRate = s.hitRate * double(C) / 3.0;
    for (int p = 1; p <= P; ++p) {
        double scale = 1.0, offset = 0.0;
        if (s.plateVariation) {
            scale = std::exp(0.3 * random.Normal());
            offset = 3.0 * random.Normal();
        }
        const int batch = (p - 1) * 4 / P;
        for (int w = 1; w <= wells; ++w) {
            const int r = (w - 1) % R + 1, c = (w - 1) / R + 1;
            const double rate = s.clustered ? (ClusterColumn(c, C) ? clusteredRate : 0.0) : s.hitRate;
            const bool control = s.controls && ScatteredControl(r, c);
            const bool hit = random.Uniform() < rate && !control;
            if (control)
                screen.roles.roles[size_t(p - 1) * size_t(wells) + size_t(w - 1)] = WellRole::Negative;
            double noise = random.Normal();
            if (s.heavyTails) {
                double chi = 0.0;
                for (int k = 0; k < 3; ++k) {
                    const double z = random.Normal();
                    chi += z * z;
                }
                noise = noise / std::sqrt(chi / 3.0) / std::sqrt(3.0);
            }
            double error = 0.0;
            for (size_t e = 0; e < s.errors.size(); ++e)
                if (!s.batches || e == size_t(batch) % s.errors.size())
                    error += ErrorAt(s.errors[e], p, P, R, C, r, c);
            screen.planted[size_t(p - 1) * size_t(wells) + size_t(w - 1)] = hit;
            screen.assay.at(p, w) = offset + scale * (noise + error + (hit ? hitEffect : 0.0));
        }
    }
    return screen;
}

class NoMessages final : public Messages {
public:
    void Warning(std::string_view text) override
    {
        // All workers report through one instance, so the lock guards the output they share.
        std::lock_guard<std::mutex> lock(mutex_);
        std::fprintf(stderr, "quality_simulation: %.*s\n", int(text.size()), text.data());
    }
    void Information(std::string_view) override {}

private:
    std::mutex mutex_;
};

struct Outcome {
    std::vector<double> tpr, fp;      // per method
    std::vector<double> estimatedFp;  // the advisor's estimate of the false hits, per method
    int chosen = -1;
    bool warned = false;
    bool batchesOffered = false;  // the plates showed a change between batches
};

Outcome RunScreen(const Scenario& s, std::uint64_t seed, Messages& messages)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvelle-simulation-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::string dir = pattern;
    const Screen screen = MakeScreen(s, seed);
    const std::string path = dir + "/screen.mtr";
    std::ofstream(path) << SyntheticAssayText(screen.assay);

    ApplicationSettings settings;
    AssignDefaults(settings);
    settings.WorkingDirectory = dir;
    settings.UseLogTransform = 0;
    settings.InputPath = path;
    settings.InputName = "screen.mtr";
    SilentProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    CAdviseCorrection advisor(context, screen.roles, {kThreshold, HitSide::Low});
    advisor.KeepHits(true);
    Outcome outcome;
    if (advisor.Run() == 1) {
        const Advice& advice = advisor.Result();
        outcome.warned = !advice.warning.empty();
        outcome.batchesOffered = advice.batchesNotOffered.empty();
        double planted = 0.0;
        for (unsigned char h : screen.planted)
            planted += h;
        // Each method in the column of its name: the ones judged only on
        // some screens leave theirs nan on the others.
        std::vector<std::string> names = AdvisedMethodNames();
        names.insert(std::find(names.begin(), names.end(), kBackgroundRemoval) + 1, kBatchBackgroundRemoval);
        outcome.tpr.assign(names.size(), NAN);
        outcome.fp.assign(names.size(), NAN);
        outcome.estimatedFp.assign(names.size(), NAN);
        outcome.chosen = -1;
        for (size_t k = 0; k < advice.methods.size(); ++k) {
            const AdvisedMethod& m = advice.methods[k];
            const size_t column = size_t(std::find(names.begin(), names.end(), m.name) - names.begin());
            if (column == names.size())
                continue;
            if (int(k) == advice.chosen)
                outcome.chosen = int(column);
            double tp = 0.0, fp = 0.0;
            for (size_t i = 0; m.available && i < m.hits.hit.size(); ++i)
                if (m.hits.hit[i])
                    (screen.planted[i] ? tp : fp) += 1.0;
            outcome.tpr[column] = m.available ? tp / planted : NAN;
            outcome.fp[column] = m.available ? fp : NAN;
            outcome.estimatedFp[column] = m.available ? EstimatedFalseHits(m) : NAN;
        }
    }
    std::filesystem::remove_all(dir);
    return outcome;
}

// The advisor's methods in its order, as the table heads them.
const char* const kShort[] = {"none",       "z",        "robust z",  "B",
                              "bg removal", "batch bg", "well corr", "ctrl surface"};
constexpr int kMethodCount = 8;

// The family-wise level on clean screens: how often the uncorrected
// screen's family of tests falls below the level; and on screens with a weak
// error, how often it is seen.
void RunLevel(int screens, int threads)
{
    const Scenario formats[] = {
        {"clean 96", 8, 12, 200, {}},
        {"clean 384", 16, 24, 100, {}},
        {"clean 1536, 20 plates", 32, 48, 20, {}},
        // and the power to see an error well below the hit threshold
        {"384, 100 plates, row 0.3", 16, 24, 100, {{Error::Row, 0.3}}},
        {"384, 100 plates, edge 0.3", 16, 24, 100, {{Error::Edge, 0.3}}},
    };
    std::printf(
        "| screens | format | called biased | row hits | column hits | ring hits | row values | "
        "column values | ring values |\n|---|---|---|---|---|---|---|---|---|\n");
    for (const Scenario& s : formats) {
        std::atomic<int> next{0};
        std::mutex mutex;
        int biased = 0, single[6] = {};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                for (int job; (job = next++) < screens;) {
                    const Screen screen = MakeScreen(s, 7000000 + std::uint64_t(job));
                    AdvisedMethod m;
                    const HitThreshold threshold{kThreshold, HitSide::Low};
                    const PlateHits hits = FindHits(screen.assay, {}, threshold);
                    const HitSurface surface = SurfaceOf(hits);
                    m.tests = TestHitSurface(surface);
                    m.ringBinomialP = RingBinomialP(surface);
                    m.values = TestPositionValues(PositionMedians(screen.assay, {}));
                    const std::vector<double> ps = BiasTestPs(m);
                    std::lock_guard<std::mutex> lock(mutex);
                    biased += BiasFamilyP(m) < kBiasLevel;
                    for (size_t i = 0; i < ps.size(); ++i)
                        single[i] += ps[i] < kBiasLevel;
                }
            });
        for (std::thread& worker : workers)
            worker.join();
        std::printf("| %d | %s | %.1f %% |", screens, s.name, 100.0 * biased / screens);
        for (int count : single)
            std::printf(" %.1f %% |", 100.0 * count / screens);
        std::printf("\n");
    }
}

// Per scenario, where the advisor's false positives differ from those of
// background removal used everywhere, and how each correction's estimated
// false hits compare with its true ones (means over the repetitions).
void PrintDiagnosis(const std::vector<Scenario>& scenarios, const std::vector<Outcome>& outcomes,
                    int repetitions)
{
    constexpr int kBackground = 4;
    std::printf("| wells | scenario | advisor FP - bg FP | advisor TPR - bg TPR |");
    for (const char* name : kShort)
        std::printf(" %s FP est / true |", name);
    std::printf("\n|---|---|---|---|");
    for (int m = 0; m < kMethodCount; ++m)
        std::printf("---|");
    std::printf("\n");
    double total = 0.0;
    for (size_t i = 0; i < scenarios.size(); ++i) {
        double dFp = 0.0, dTpr = 0.0, est[kMethodCount] = {}, fp[kMethodCount] = {};
        for (int r = 0; r < repetitions; ++r) {
            const Outcome& o = outcomes[i * size_t(repetitions) + size_t(r)];
            if (o.chosen < 0)
                continue;
            dFp += (o.fp[size_t(o.chosen)] - o.fp[kBackground]) / repetitions;
            dTpr += (o.tpr[size_t(o.chosen)] - o.tpr[kBackground]) / repetitions;
            for (int m = 0; m < kMethodCount; ++m) {
                est[m] += (size_t(m) < o.fp.size() ? o.estimatedFp[size_t(m)] : NAN) / repetitions;
                fp[m] += (size_t(m) < o.fp.size() ? o.fp[size_t(m)] : NAN) / repetitions;
            }
        }
        total += dFp;
        std::printf("| %d | %s | %+.1f | %+.3f |", scenarios[i].rows * scenarios[i].columns,
                    scenarios[i].name, dFp, dTpr);
        for (int m = 0; m < kMethodCount; ++m)
            std::printf(" %.1f / %.1f |", est[m], fp[m]);
        std::printf("\n");
    }
    std::printf("\nAdvisor FP - bg FP, mean over the scenarios: %+.2f\n", total / double(scenarios.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    int repetitions = 3, threads = 15, level = 0;
    bool diagnose = false;
    std::uint64_t seedOffset = 0;
    double platesFactor = 1.0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seed-offset") == 0)
            seedOffset = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--plates-factor") == 0)
            platesFactor = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--effect") == 0)
            hitEffect = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repetitions") == 0)
            repetitions = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--level") == 0)
            level = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--diagnose") == 0)
            diagnose = std::atoi(argv[i + 1]) != 0;
    }
    if (repetitions < 1 || threads < 1 || level < 0 || !(platesFactor > 0.0)) {
        std::fprintf(
            stderr,
            "usage: quality_simulation [--repetitions N] [--threads N] [--level N] [--seed-offset N] "
            "[--plates-factor F] [--effect E] [--diagnose 1]\n");
        return 2;
    }
    if (level > 0) {
        RunLevel(level, threads);
        return 0;
    }

    // Plates per screen: 96 wells 200, 384 wells 100, 1536 wells 20 (few).
    const std::pair<int, int> formats[] = {{8, 12}, {16, 24}, {32, 48}};
    auto platesOf = [&](int rows) {
        return std::max(3, int(std::lround(platesFactor * (rows == 8 ? 200 : rows == 16 ? 100 : 20))));
    };
    std::vector<Scenario> scenarios;
    for (auto [R, C] : formats) {
        const int P = platesOf(R);
        auto add = [&](Scenario s) {
            s.rows = R;
            s.columns = C;
            s.plates = P;
            scenarios.push_back(std::move(s));
        };
        add({"no error", 0, 0, 0, {}});
        add({"no error, heavy tails", 0, 0, 0, {}, false, true});
        add({"no error, plate scale and offset", 0, 0, 0, {}, false, false, true});
        add({"weak row 0.3", 0, 0, 0, {{Error::Row, 0.3}}});
        add({"weak edge 0.3", 0, 0, 0, {{Error::Edge, 0.3}}});
        for (Error e : {Error::Row, Error::Column, Error::Edge, Error::Gradient, Error::Drift})
            add({kErrorNames[int(e)], 0, 0, 0, {{e, 1.0}}});
        add({"edge 1, heavy tails, plate scale and offset",
             0,
             0,
             0,
             {{Error::Edge, 1.0}},
             false,
             true,
             true});
        add({"mix: row 1 + edge 1", 0, 0, 0, {{Error::Row, 1.0}, {Error::Edge, 1.0}}});
        add({"mix: gradient 1 + column 1", 0, 0, 0, {{Error::Gradient, 1.0}, {Error::Column, 1.0}}});
        add({"batches: row 1 / column 1", 0, 0, 0, {{Error::Row, 1.0}, {Error::Column, 1.0}}, true});
        add({"batches: edge 2 / none", 0, 0, 0, {{Error::Edge, 2.0}, {Error::None, 0.0}}, true});
        add({"clustered actives, no error", 0, 0, 0, {}, false, false, false, 0.01, true});
        add({"clustered actives, edge 1", 0, 0, 0, {{Error::Edge, 1.0}}, false, false, false, 0.01, true});
        add({"5 % actives, row 1", 0, 0, 0, {{Error::Row, 1.0}}, false, false, false, 0.05});
        add({"20 % actives, no error", 0, 0, 0, {}, false, false, false, 0.20});
        add({"40 % actives, edge 1", 0, 0, 0, {{Error::Edge, 1.0}}, false, false, false, 0.40});
    }
    // Screens whose layout scatters negative controls, after the others so
    // that these keep their seeds.
    for (auto [R, C] : formats) {
        const int P = platesOf(R);
        auto add = [&](Scenario s) {
            s.rows = R;
            s.columns = C;
            s.plates = P;
            s.controls = true;
            scenarios.push_back(std::move(s));
        };
        add({"scattered controls, no error", 0, 0, 0, {}});
        add({"scattered controls, edge 1", 0, 0, 0, {{Error::Edge, 1.0}}});
        add({"scattered controls, 20 % actives, gradient 1",
             0,
             0,
             0,
             {{Error::Gradient, 1.0}},
             false,
             false,
             false,
             0.20});
        add({"scattered controls, 40 % actives, edge 1",
             0,
             0,
             0,
             {{Error::Edge, 1.0}},
             false,
             false,
             false,
             0.40});
    }
    // Every (scenario, repetition) is one job; the jobs share nothing.
    const size_t jobs = scenarios.size() * size_t(repetitions);
    std::vector<Outcome> outcomes(jobs);
    std::atomic<size_t> next{0};
    NoMessages messages;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (size_t job; (job = next++) < jobs;) {
                const Scenario& s = scenarios[job / size_t(repetitions)];
                const std::uint64_t seed =
                    seedOffset + 1000 * (job / size_t(repetitions)) + job % size_t(repetitions) + 1;
                outcomes[job] = RunScreen(s, seed, messages);
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    if (diagnose) {
        PrintDiagnosis(scenarios, outcomes, repetitions);
        return 0;
    }

    std::printf("| wells | plates | scenario |");
    for (const char* name : kShort)
        std::printf(" TPR %s |", name);
    for (const char* name : kShort)
        std::printf(" FP %s |", name);
    std::printf(
        " advisor's choice | advisor TPR | advisor FP | TPR within 5 %% | and FP margin |\n|---|---|---|");
    for (int m = 0; m < 2 * kMethodCount + 5; ++m)
        std::printf("---|");
    std::printf("\n");
    int withinTpr = 0, withinBoth = 0, warnedScreens = 0;
    // Screens on which the batch background removal was offered, of those
    // whose error changes between batches and of the others.
    int batchScreens = 0, batchOffered = 0, steadyScreens = 0, steadyOffered = 0;
    double worstShare = INFINITY;
    double meanTpr[kMethodCount] = {}, meanFp[kMethodCount] = {}, meanAdvisorTpr = 0.0, meanAdvisorFp = 0.0;
    int wins[kMethodCount] = {}, judged[kMethodCount] = {};
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        double tpr[kMethodCount] = {}, fp[kMethodCount] = {}, advisorTpr = 0.0, advisorFp = 0.0;
        int chosenCount[kMethodCount] = {};
        for (int r = 0; r < repetitions; ++r) {
            const Outcome& o = outcomes[i * size_t(repetitions) + size_t(r)];
            // The control surface is judged only where the layout scatters controls.
            for (int m = 0; m < kMethodCount; ++m) {
                tpr[m] += (size_t(m) < o.tpr.size() ? o.tpr[size_t(m)] : NAN) / repetitions;
                fp[m] += (size_t(m) < o.fp.size() ? o.fp[size_t(m)] : NAN) / repetitions;
            }
            if (o.chosen >= 0) {
                ++chosenCount[o.chosen];
                advisorTpr += o.tpr[size_t(o.chosen)] / repetitions;
                advisorFp += o.fp[size_t(o.chosen)] / repetitions;
            }
            warnedScreens += o.warned;
            (s.batches ? batchScreens : steadyScreens) += 1;
            (s.batches ? batchOffered : steadyOffered) += o.batchesOffered;
        }
        double best = 0.0;
        for (double v : tpr)
            best = std::max(best, v);
        // The fewest false hits of the corrections within 5 % of the best
        // true-positive rate, and the margin allowed above it.
        double fewest = INFINITY;
        for (int m = 0; m < kMethodCount; ++m)
            if (tpr[m] >= 0.95 * best)
                fewest = std::min(fewest, fp[m]);
        for (int m = 0; m < kMethodCount; ++m)
            if (tpr[m] >= 0.95 * best && fp[m] == fewest)
                ++wins[m];
        const double margin = std::max(5.0, 0.1 * fewest);
        const bool closeTpr = advisorTpr >= 0.95 * best;
        const bool closeBoth = closeTpr && advisorFp <= fewest + margin;
        withinTpr += closeTpr;
        withinBoth += closeBoth;
        worstShare = std::min(worstShare, best > 0.0 ? advisorTpr / best : 1.0);
        for (int m = 0; m < kMethodCount; ++m)
            if (!std::isnan(tpr[m])) {
                meanTpr[m] += tpr[m];
                meanFp[m] += fp[m];
                ++judged[m];
            }
        meanAdvisorTpr += advisorTpr / double(scenarios.size());
        meanAdvisorFp += advisorFp / double(scenarios.size());
        std::string choice;
        for (int m = 0; m < kMethodCount; ++m)
            if (chosenCount[m] > 0)
                choice += Format("%s%s x%d", choice.empty() ? "" : ", ", kShort[m], chosenCount[m]);
        std::printf("| %d | %d | %s |", s.rows * s.columns, s.plates, s.name);
        for (double v : tpr)
            std::printf(" %.3f |", v);
        for (double v : fp)
            std::printf(" %.1f |", v);
        std::printf(" %s | %.3f | %.1f | %s | %s |\n", choice.c_str(), advisorTpr, advisorFp,
                    closeTpr ? "yes" : "no", closeBoth ? "yes" : "no");
    }
    const double n = double(scenarios.size());
    std::printf("\n| | advisor |");
    for (const char* name : kShort)
        std::printf(" always %s |", name);
    std::printf("\n|---|---|");
    for (int m = 0; m < kMethodCount; ++m)
        std::printf("---|");
    // A method judged in only some scenarios is averaged over those.
    std::printf("\n| scenarios | %zu |", scenarios.size());
    for (int count : judged)
        std::printf(" %d |", count);
    std::printf("\n| mean TPR | %.3f |", meanAdvisorTpr);
    for (int m = 0; m < kMethodCount; ++m)
        std::printf(" %.3f |", meanTpr[m] / judged[m]);
    std::printf("\n| mean FP | %.1f |", meanAdvisorFp);
    for (int m = 0; m < kMethodCount; ++m)
        std::printf(" %.1f |", meanFp[m] / judged[m]);
    std::printf("\n| scenarios where it is best | |");
    for (int w : wins)
        std::printf(" %d |", w);
    std::printf(
        "\n\nThe advisor's choice is within 5 %% of the best correction's true-positive rate in %d of %zu "
        "scenarios (%.0f %%), and also has no more false positives than the fewest of the corrections "
        "within 5 %% of the best rate plus a margin of max(5, 10 %%) in %d (%.0f %%). Its true-positive "
        "rate is never below %.0f %% of the best. It passed over a correction that removes most of the hits "
        "no positional bias explains, with a warning, on %d of %zu screens. %d repetitions; actives "
        "with effect %.1f, hit threshold z < -%.0f.\n",
        withinTpr, scenarios.size(), 100.0 * withinTpr / n, withinBoth, 100.0 * withinBoth / n,
        100.0 * worstShare, warnedScreens, jobs, repetitions, hitEffect, kThreshold);
    std::printf(
        "\nThe batch background removal was offered on %d of %d screens whose error changes between "
        "batches of plates, and on %d of %d whose plates carry the same error throughout.\n",
        batchOffered, batchScreens, steadyOffered, steadyScreens);
    return 0;
}
