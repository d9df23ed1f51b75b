// orvelle-batch: the command-line companion of the desktop application. It
// runs the same computations on the same files, for screening pipelines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/TextFormat.h"
#include "core/ThreadPool.h"
#include "io/OutputGuard.h"

using namespace orvelle::cli;

namespace {

const Command kCommands[] = {
    {"generate", "write a synthetic assay file", RunGenerate},
    {"import", "turn plate-reader exports into assay files (.mtr)", RunImport},
    {"export", "write assays and results as tidy CSV tables", RunExport},
    {"background", "evaluate the background of assays (.bgr)", RunBackground},
    {"approximate", "approximate evaluated backgrounds by a surface (.apr)", RunApproximate},
    {"remove-background", "correct an assay by removing a background", RunRemoveBackground},
    {"well-correction", "correct an assay well by well across its plates", RunWellCorrection},
    {"hits", "count the hits of every well position of assays (.hit)", RunHits},
    {"sigma", "compute the sigma distribution of assays (.sgm)", RunSigma},
    {"kmeans", "partition the plates of an assay by k-means and split it", RunKMeansPartitioning},
    {"normalize", "normalise assays plate by plate (z-score, robust z, B-score, controls)", RunNormalize},
    {"assess", "test assays for systematic error in their hits", RunAssess},
    {"qc", "plate quality from the controls of a layout (Z'-factor, SSMD)", RunQc},
    {"advise", "run every correction on an assay and recommend one", RunAdvise},
    {"replicates", "compare a screen's replicates and summarise them in one assay", RunReplicates},
    {"combine", "combine two channels of a screen well by well into an assay", RunCombine},
#ifdef ORVELLE_PICTURES
    {"render", "draw an assay, a plate or a result as a PNG or SVG picture", RunRender},
    {"report", "write a one-file HTML report of a screen", RunReport},
#endif
};

void PrintHelp()
{
    std::printf(
        "Usage: orvelle-batch COMMAND [OPTION]... [FILE]...\n"
        "Detect and remove systematic error in high-throughput screening assays.\n"
        "Results are written as by the desktop application Orvelle.\n\n"
        "Commands:\n");
    for (const Command& command : kCommands)
        std::printf("  %-18s %s\n", command.name, command.summary);
    std::printf(
        "\n  --threads N        compute on N threads, given before or after the command\n"
        "                     (default: ORVELLE_THREADS, else every processor this\n"
        "                     process may use)\n"
        "  -h, --help         show this help and exit\n"
        "  -V, --version      show the version and exit\n\n"
        "'orvelle-batch COMMAND --help' describes a command.\n"
        "Every command prints the path of each file it writes on standard output,\n"
        "and its messages on standard error.\n"
        "A numbered result (NAME_1-LOG.bgr and its kin) replaces a file of the same\n"
        "name, as pipelines expect fixed names; the desktop application instead\n"
        "numbers on past files that an earlier session wrote.\n"
        "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n");
}

// An interrupted run (Ctrl-C, a pipeline or a batch system ending it) leaves
// no temporary result file behind: the results it had not finished keep
// their older files, and the process then ends by the same signal.
extern "C" void RemoveTemporaryFilesAndEnd(int signal)
{
    // The clean-up has to come before the signal is raised again, because that ends the process.
    orvelle::RemoveTemporaryResultFiles();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    // The signal is blocked while its own handler runs, so the raised one stays pending and takes
    // its default action when the handler returns. The parent process then sees a death by signal,
    // not an ordinary exit status.
    raise(signal);
}

void HandleSignals()
{
    struct sigaction cleanUp {};
    cleanUp.sa_handler = RemoveTemporaryFilesAndEnd;
    sigemptyset(&cleanUp.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaction(signal, &cleanUp, nullptr);
    // A reader of standard output that has gone away is a failed write to
    // report, not a reason to end without a word.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // A write to a closed pipe now fails with EPIPE, which leaves main running to check its output
    // and set the exit status.
    sigaction(SIGPIPE, &ignore, nullptr);
}

int RunCommand(int argc, char** argv)
{
    if (argc < 2) {
        PrintHelp();
        return 2;
    }
    int first = 1;
    try {
        if (const char* fromEnvironment = std::getenv("ORVELLE_THREADS")) {
            int threads = 0;
            if (!orvelle::ThreadPool::ParseThreads(fromEnvironment, threads))
                throw UsageError{
                    orvelle::Format("ORVELLE_THREADS needs a whole number from 1 to %d, not '%s'",
                                    orvelle::ThreadPool::kMostThreads, fromEnvironment)};
        }
        // --threads before the command.
        while (first < argc && std::strncmp(argv[first], "--threads", 9) == 0
               && (argv[first][9] == '\0' || argv[first][9] == '=')) {
            if (argv[first][9] == '=') {
                SetThreads(argv[first] + 10);
                first += 1;
            } else if (first + 1 < argc) {
                SetThreads(argv[first + 1]);
                first += 2;
            } else {
                throw UsageError{"option --threads needs a value"};
            }
        }
    } catch (const UsageError& error) {
        std::fprintf(stderr, "orvelle-batch: %s\nTry 'orvelle-batch --help'.\n", error.text.c_str());
        return 2;
    }
    if (first >= argc) {
        PrintHelp();
        return 2;
    }
    const char* name = argv[first];
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
        PrintHelp();
        return 0;
    }
    if (std::strcmp(name, "--version") == 0 || std::strcmp(name, "-V") == 0) {
        PrintVersion();
        return 0;
    }
    for (const Command& command : kCommands) {
        if (std::strcmp(name, command.name) != 0)
            continue;
        // What a command did not handle itself ends it as a failed run, its
        // unfinished results discarded as the stack unwinds, never as an
        // abort.
        try {
            return command.run(argc, argv, first + 1);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "orvelle-batch: %s: there is not enough memory.\n", name);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "orvelle-batch: %s failed: %s\n", name, failure.what());
        }
        return 1;
    }
    std::fprintf(stderr, "orvelle-batch: unknown command '%s'\nTry 'orvelle-batch --help'.\n", name);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // The handlers must be in place before a command can create temporary result files.
    HandleSignals();
    // Lost output turns a status of 0 into 1, while a failure the command reported itself, such as
    // 2, is kept.
    const int status = RunCommand(argc, argv);
    // Whatever went to standard output (result paths, summaries, a
    // generated assay, help) must have reached it.
    if (!StandardOutputWritten())
        return status == 0 ? 1 : status;
    return status;
}
