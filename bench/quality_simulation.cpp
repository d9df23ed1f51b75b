// The simulation study of the corrections, in the form of the published
// comparisons of HTS corrections: screens of 1,250 plates of 96 and of 384
// wells, N(0, 1) noise, hits planted in 1 % of the wells with a fixed effect,
// and each systematic error in turn at several sizes. Every screen goes
// through the correction advisor, which runs each correction and the tests
// on its result; the planted hits then give each correction's true-positive
// rate and false-positive count at the same hit threshold, averaged over
// seeded repetitions, beside the advisor's choice.
//
//   quality_simulation [--plates N] [--repetitions N] [--threads N] [--data FILE]
//
// prints the table in Markdown on standard output; --data writes the figures
// as columns for the plot (bench/quality_simulation.sh).
#include <stdlib.h>
#include <unistd.h>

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

constexpr double kHitRate = 0.01;
// A planted well without systematic error is N(-4, 1), so its raw value falls below -3 with
// probability of about 0.84; an unplanted one does so with about 0.00135.
constexpr double kHitEffect = -4.0;  // an inhibition: hits lie low
constexpr double kThreshold = 3.0;   // |z| > 3 on the low side

enum class Error { None, Row, Column, Edge, Gradient, Drift };
// Indexed by int(error), so the order must follow the enumerators.
const char* const kErrorNames[] = {"none", "row", "column", "edge", "gradient", "drift"};

struct Scenario {
    int rows, columns;
    Error error;
    double size;  // in noise standard deviations
};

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

// The error added to well (r, c) of plate p of P.
double ErrorAt(const Scenario& s, int p, int P, int r, int c)
{
    // r and c count from 1. Each error is subtracted, which pushes wells to the side where the
    // hits lie and so can raise false positives.
    const int R = s.rows, C = s.columns;
    switch (s.error) {
    case Error::None:
        return 0.0;
    case Error::Row:
        // On a plate of 8 rows these are rows 2 and 7.
        return r == 2 || r == R - 1 ? -s.size : 0.0;
    case Error::Column:
        return c == 3 || c == C - 2 ? -s.size : 0.0;
    case Error::Edge:
        return OnRing(r, c, R, C) ? -s.size : 0.0;
    case Error::Gradient:
        // Falls linearly from 0 at well (1, 1) to -size at (R, C); the corner (1, C) gets half of
        // it.
        return -s.size * (double(c - 1) / double(C - 1) + double(r - 1) / double(R - 1)) / 2.0;
    case Error::Drift: {
        // Four wells near the plate's centre drift over the run.
        const bool drifting = (r == R / 2 || r == R / 2 + 1) && (c == C / 2 || c == C / 2 + 1);
        // Plate 1 has no drift and plate P the full size. P must be at least 2, or the division is
        // 0 by 0; main refuses fewer plates.
        return drifting ? -s.size * double(p - 1) / double(P - 1) : 0.0;
    }
    }
    return 0.0;
}

struct Screen {
    Assay assay;
    // One flag per well, plate after plate: well w of plate p is at (p - 1) * wells + w - 1.
    // RunScreen compares it with the advisor's hits index by index.
    std::vector<unsigned char> planted;
};

Screen MakeScreen(const Scenario& s, int plates, std::uint64_t seed)
{
    Random random(seed);
    Screen screen;
    screen.assay =
        Assay{plates, s.rows, s.columns, ValueTable(size_t(plates) * size_t(s.rows * s.columns), 0.0)};
    screen.planted.assign(screen.assay.values.size(), 0);
    for (int p = 1; p <= plates; ++p)
        for (int w = 1; w <= s.rows * s.columns; ++w) {
            // Wells are numbered down the columns: with 8 rows, w = 10 gives r = 9 % 8 + 1 = 2 and
            // c = 9 / 8 + 1 = 2.
            const int r = (w - 1) % s.rows + 1, c = (w - 1) / s.rows + 1;
            // The hit is drawn before the noise, from the same generator; changing the order of
            // the draws changes every screen of a given seed.
            const bool hit = random.Uniform() < kHitRate;
            screen.planted[size_t(p - 1) * size_t(s.rows * s.columns) + size_t(w - 1)] = hit;
            screen.assay.at(p, w) = random.Normal() + ErrorAt(s, p, plates, r, c) + (hit ? kHitEffect : 0.0);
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

// Stays with empty vectors and chosen = -1 when the advisor's run does not return 1; main
// recognises a failed job by that.
struct Outcome {
    std::vector<double> tpr, fp;  // per method
    int chosen = -1;
};

Outcome RunScreen(const Scenario& s, int plates, std::uint64_t seed, Messages& messages)
{
    // mkdtemp replaces the X's in place with a unique name, so jobs running at once can all call
    // their file screen.mtr.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvelle-simulation-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::string dir = pattern;
    const Screen screen = MakeScreen(s, plates, seed);
    const std::string path = dir + "/screen.mtr";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the advisor runs.
    std::ofstream(path) << SyntheticAssayText(screen.assay);

    ApplicationSettings settings;
    AssignDefaults(settings);
    settings.WorkingDirectory = dir;
    // The simulated values scatter around 0, and a negative value has no logarithm.
    settings.UseLogTransform = 0;
    settings.InputPath = path;
    settings.InputName = "screen.mtr";
    SilentProgressHost progress;
    ComputationContext context{settings, messages, progress, nullptr, nullptr};
    // The low side matches the negative kHitEffect; the two must change together.
    CAdviseCorrection advisor(context, {}, {kThreshold, HitSide::Low});
    advisor.KeepHits(true);
    Outcome outcome;
    if (advisor.Run() == 1) {
        const Advice& advice = advisor.Result();
        outcome.chosen = advice.chosen;
        double planted = 0.0;
        for (unsigned char h : screen.planted)
            planted += h;
        for (const AdvisedMethod& m : advice.methods) {
            double tp = 0.0, fp = 0.0;
            for (size_t i = 0; m.available && i < m.hits.hit.size(); ++i)
                if (m.hits.hit[i])
                    (screen.planted[i] ? tp : fp) += 1.0;
            // An unavailable method still gets an entry, NAN, so that position m means the same
            // method in tpr, fp, kShort and chosen. With 90 of 120 planted hits found the rate is
            // 0.75.
            outcome.tpr.push_back(m.available ? tp / planted : NAN);
            outcome.fp.push_back(m.available ? fp : NAN);
        }
    }
    std::filesystem::remove_all(dir);
    return outcome;
}

// The advisor's methods in its order, as the table heads them.
const char* const kShort[] = {"none", "z", "robust z", "B", "bg removal", "well corr"};
// Must equal the length of kShort and the number of methods in the advice; main takes an outcome
// of another length as NAN.
constexpr int kMethodCount = 6;

}  // namespace

int main(int argc, char** argv)
{
    int plates = 1250, repetitions = 3, threads = 5;
    std::string dataPath;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--plates") == 0)
            plates = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--repetitions") == 0)
            repetitions = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--data") == 0)
            dataPath = argv[i + 1];
    }
    // atoi gives 0 for text that is no number, so such a value is refused here too.
    if (plates < 2 || repetitions < 1 || threads < 1) {
        std::fprintf(
            stderr, "usage: quality_simulation [--plates N] [--repetitions N] [--threads N] [--data FILE]\n");
        return 2;
    }

    std::vector<Scenario> scenarios;
    // Each format has one clean scenario and 5 errors at 3 sizes, 32 scenarios in all; 3
    // repetitions make 96 jobs.
    for (auto [rows, columns] : {std::pair{8, 12}, {16, 24}}) {
        scenarios.push_back({rows, columns, Error::None, 0.0});
        for (Error error : {Error::Row, Error::Column, Error::Edge, Error::Gradient, Error::Drift})
            for (double size : {0.5, 1.0, 2.0})
                scenarios.push_back({rows, columns, error, size});
    }
    // Every (scenario, repetition) is one job; the jobs share nothing.
    const size_t jobs = scenarios.size() * size_t(repetitions);
    // Sized before the threads start, so each worker writes its own elements without a lock and
    // nothing is reallocated.
    std::vector<Outcome> outcomes(jobs);
    std::atomic<size_t> next{0};
    NoMessages messages;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            // The atomic increment hands each job number to one worker, and a free worker takes
            // the next.
            for (size_t job; (job = next++) < jobs;) {
                const Scenario& s = scenarios[job / size_t(repetitions)];
                // The seed depends on the job alone, not on the thread. With 3 repetitions job 7
                // is scenario 2, repetition 1, seed 2002. Seeds stay distinct up to 1,000
                // repetitions.
                const std::uint64_t seed = 1000 * (job / size_t(repetitions)) + job % size_t(repetitions) + 1;
                outcomes[job] = RunScreen(s, plates, seed, messages);
            }
        });
    // The outcomes may be read only after every worker has ended.
    for (std::thread& worker : workers)
        worker.join();

    std::printf("| plate | error | size |");
    for (const char* name : kShort)
        std::printf(" TPR %s |", name);
    for (const char* name : kShort)
        std::printf(" FP %s |", name);
    std::printf(" advisor's choice | advisor TPR | within 5 %% |\n|---|---|---|");
    // The first three separators are already printed; these are the 12 figures and the 3 advisor
    // columns.
    for (int m = 0; m < 2 * kMethodCount + 3; ++m)
        std::printf("---|");
    std::printf("\n");
    std::FILE* data = dataPath.empty() ? nullptr : std::fopen(dataPath.c_str(), "w");
    if (data != nullptr)
        std::fprintf(data, "# wells error size tpr(none z robust-z B bg well) fp(...) advisor_tpr\n");
    int within = 0;
    for (size_t i = 0; i < scenarios.size(); ++i) {
        const Scenario& s = scenarios[i];
        double tpr[kMethodCount] = {}, fp[kMethodCount] = {}, advisor = 0.0;
        int chosenCount[kMethodCount] = {};
        for (int r = 0; r < repetitions; ++r) {
            const Outcome& o = outcomes[i * size_t(repetitions) + size_t(r)];
            for (int m = 0; m < kMethodCount; ++m) {
                // A single NAN makes the whole mean NAN, so a method is averaged only if it gave a
                // figure in every repetition.
                tpr[m] += (o.tpr.size() == kMethodCount ? o.tpr[size_t(m)] : NAN) / repetitions;
                fp[m] += (o.fp.size() == kMethodCount ? o.fp[size_t(m)] : NAN) / repetitions;
            }
            if (o.chosen >= 0) {
                ++chosenCount[o.chosen];
                // The choice can differ between repetitions, so this mean may mix methods and even
                // exceed the best single one. A repetition without a choice counts as 0.
                advisor += o.tpr[size_t(o.chosen)] / repetitions;
            }
        }
        double best = 0.0;
        // Comparing with NAN is false, so methods without a mean are passed over.
        for (double v : tpr)
            if (v > best)
                best = v;
        // The 5 % are relative: a best rate of 0.80 asks for at least 0.76.
        const bool close = advisor >= 0.95 * best;
        within += close;
        std::string choice;
        // Lists the choices in table order, for example "none x1, B x2".
        for (int m = 0; m < kMethodCount; ++m)
            if (chosenCount[m] > 0)
                choice += Format("%s%s x%d", choice.empty() ? "" : ", ", kShort[m], chosenCount[m]);
        std::printf("| %d | %s | %.1f |", s.rows * s.columns, kErrorNames[int(s.error)], s.size);
        for (double v : tpr)
            std::printf(" %.3f |", v);
        for (double v : fp)
            std::printf(" %.1f |", v);
        std::printf(" %s | %.3f | %s |\n", choice.c_str(), advisor, close ? "yes" : "no");
        if (data != nullptr) {
            std::fprintf(data, "%d %s %.1f", s.rows * s.columns, kErrorNames[int(s.error)], s.size);
            for (double v : tpr)
                std::fprintf(data, " %.4f", v);
            for (double v : fp)
                std::fprintf(data, " %.2f", v);
            std::fprintf(data, " %.4f\n", advisor);
        }
    }
    if (data != nullptr)
        std::fclose(data);
    // The constants are printed as whole numbers; a threshold of 2.7 would appear as 3.
    std::printf(
        "\nThe advisor's choice is within 5 %% of the best correction's true-positive rate in %d of %zu "
        "scenarios (%.0f %%); %d plates per screen, %d repetitions, hits at %.0f %% with effect %.0f, "
        "hit threshold z < -%.0f.\n",
        within, scenarios.size(), 100.0 * within / double(scenarios.size()), plates, repetitions,
        100.0 * kHitRate, kHitEffect, kThreshold);
    return 0;
}
