// orvelle-batch generate: a synthetic assay file for demonstrations, tests and
// benchmarks.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/ComputationWindow.h"
#include "compute/SyntheticAssay.h"
#include "core/TextFormat.h"
#include "io/FileCause.h"
#include "io/OutputGuard.h"

namespace orvelle::cli {

namespace {

const std::string kHelp =
    std::string(
        "Usage: orvelle-batch generate [OPTION]... FILE\n"
        "Write a synthetic assay file (FILE, or - for standard output): plates of\n"
        "normally distributed values around a base level with systematic errors that\n"
        "every plate shares, drifting wells and hits. The same options give the same file.\n"
        "The path of FILE is printed once it is written.\n\n"
        "  --plates N            number of plates (default 100)\n"
        "  --rows N              rows per plate (default 8)\n"
        "  --columns N           columns per plate (default 12)\n"
        "  --seed N              seed of the random generator (default 1)\n"
        "  --base X              level of an unaffected well (default 100)\n"
        "  --noise X             standard deviation of the noise (default 5)\n"
        "  --row-effect X        added per row: row r gets (r-1)*X (default 0)\n"
        "  --column-effect X     added per column: column c gets (c-1)*X (default 0)\n"
        "  --edge-effect X       added to every well of the outer rows and columns (default 0)\n"
        "  --drift-wells LIST    comma-separated wells (1-based, down the columns) that drift\n"
        "  --drift X             added per plate to a drifting well: plate p gets (p-1)*X\n"
        "  --hit-rate F          share of wells (0 to 1) that are hits on a plate (default 0)\n"
        "  --hit-effect X        added to a hit well (default -30, an inhibition)\n")
    + kHelpVersionHelp;

// Turns "1,9,17" into 1, 9 and 17, keeping order and duplicates. One bad piece refuses the whole
// list, and the message quotes the full text rather than the piece.
std::vector<int> ParseWellList(const std::string& text)
{
    std::vector<int> wells;
    size_t start = 0;
    // The bound is <= so that the piece after a trailing comma is still looked at: "1," has size
    // 2, and after the first piece start is 2, which gives one more pass with an empty piece. An
    // empty text gets one pass in the same way.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        // The last piece has no comma after it. Taking the end of the text as one makes start size
        // + 1 below, and that ends the loop.
        if (comma == std::string::npos)
            comma = text.size();
        long long well = 0;
        // The upper limit, 1073741824, fits an int, so the cast below cannot change the number.
        if (!ParseInteger(text.substr(start, comma - start), well) || well < 1 || well > (1 << 30))
            throw UsageError{Format("--drift-wells needs well numbers like 1,9,17, not '%s'", text)};
        wells.push_back(static_cast<int>(well));
        start = comma + 1;
    }
    return wells;
}

}  // namespace

// Fills the parameters from the options, builds the complete file text in memory and only then
// writes it, either to standard output or to the one file named. Values are checked one by one as
// they are read; the total size is checked once all options are known.
int RunGenerate(int argc, char** argv, int first)
{
    SyntheticAssayParameters q;
    std::vector<std::string> files;
    const auto option = [&](Arguments& args) {
        long long n = 0;
        double x = 0;
        std::string text;
        // Returns false when the current argument is not the option called name, so the next one
        // can be tried. True means the argument was used up and target set; a number out of range
        // throws and leaves target as it was.
        auto count = [&](const char* name, int& target) {
            if (!args.Integer(name, n))
                return false;
            if (n < 1 || n > 1000000)
                throw UsageError{Format("%s needs a whole number from 1 to 1000000", name)};
            target = static_cast<int>(n);
            return true;
        };
        // Stops at the first of the three that takes the argument. The return is needed because a
        // used argument must not be offered to the branches below as well.
        if (count("--plates", q.plates) || count("--rows", q.rows) || count("--columns", q.columns))
            return;
        if (args.Integer("--seed", n)) {
            // The conversion to unsigned is defined for negative numbers too: a seed of -1 becomes
            // 18446744073709551615, so each integer read gives a distinct seed.
            q.seed = static_cast<std::uint64_t>(n);
        } else if (args.Finite("--base", x)) {
            q.base = x;
        } else if (args.Finite("--noise", x)) {
            // Zero is allowed and stands for plates without noise.
            if (x < 0)
                throw UsageError{"--noise must not be negative"};
            q.noise = x;
        } else if (args.Finite("--row-effect", x)) {
            q.rowEffect = x;
        } else if (args.Finite("--column-effect", x)) {
            q.columnEffect = x;
        } else if (args.Finite("--edge-effect", x)) {
            q.edgeEffect = x;
        } else if (args.Value("--drift-wells", text)) {
            q.driftWells = ParseWellList(text);
        } else if (args.Finite("--drift", x)) {
            q.drift = x;
        } else if (args.Finite("--hit-rate", x)) {
            // Both ends are allowed: 0 for no hits, 1 for every well a hit.
            if (x < 0 || x > 1)
                throw UsageError{"--hit-rate needs a share from 0 to 1"};
            q.hitRate = x;
        } else if (args.Finite("--hit-effect", x)) {
            // A lone "-" names standard output. It is recognised here and stored as a file name,
            // so that check counts it like any other output.
            q.hitEffect = x;
        } else if (args.Flag("-")) {
            files.emplace_back("-");
        } else {
            args.Operand(files);
        }
    };
    const auto check = [&] {
        if (files.size() != 1)
            throw UsageError{"name exactly one output file (or - for standard output)"};
        // The cast comes first so that the whole product is computed in 64 bits. Each factor is at
        // most 1000000, so the largest product is 10^18, which still fits. 1000 plates of 1000 by
        // 200 wells make exactly 200 million and pass.
        if (static_cast<long long>(q.plates) * q.rows * q.columns > 200000000LL)
            throw UsageError{"more than 200 million values asked for"};
    };
    if (const std::optional<int> status =
            ReadCommandLine("generate", kHelp.c_str(), argc, argv, first, option, check))
        return *status;

    // The text exists in full before any output is opened, so the limit on the number of values
    // also bounds the memory used here.
    const std::string text = SyntheticAssayText(MakeSyntheticAssay(q));
    if (files[0] == "-") {
        // No path is printed in this case, since standard output carries the assay itself.
        return WriteStandardOutput(text) ? 0 : 1;
    }
    std::string error;
    // The outcomes differ in who words the message: for a file that could not be started the cause
    // is looked up here, while for one that broke off the text comes back in error.
    switch (WriteWholeResult(files[0], text, error)) {
    case WholeResult::Written:
        // The file is complete by now, but a caller reading the path from standard output would
        // miss it, so a failed print also counts as a failure.
        return PrintResultPath(files[0]) ? 0 : 1;
    case WholeResult::NotStarted:
        std::fprintf(stderr, "orvelle-batch: %s: %s: %s\n", files[0].c_str(), kCannotWrite,
                     UnwritableCause(files[0]).c_str());
        return 1;
    case WholeResult::NotCompleted:
        return ReportFailure(error);
    }
    // Reached only if the result is none of the three cases above; it counts as a failure.
    return 1;
}

}  // namespace orvelle::cli
