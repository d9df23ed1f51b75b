// What every orvelle-batch subcommand shares: option parsing in the usual
// GNU style, the messages and the progress bar of the terminal, and the walk
// over the assays named on the command line.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compute/ComputationWindow.h"
#include "core/ApplicationSettings.h"
#include "core/Reporting.h"

namespace orvelle::cli {

// Warnings go to standard error as "orvelle-batch: TEXT" and are counted;
// information (summaries) goes to standard output.
class TerminalMessages final : public Messages {
public:
    void Warning(std::string_view text) override;
    // "orvelle-batch: FILE: TEXT: CAUSE".
    void FileWarning(std::string_view file, std::string_view text, std::string_view cause) override;
    void Information(std::string_view text) override;
    int warnings = 0;
    // The file being worked on, named before each warning when set.
    std::string subject;
    // Where warnings go: standard error, or the trace stream of the progress
    // bar on a terminal, so that a warning does not land inside the bar.
    std::FILE* stream = stderr;
};

// A text progress bar on standard error while it is a terminal; nothing
// otherwise. Trace lines written to TraceStream() (background removal's
// "Plate    N") share that line: the bar is cleared before each of them and
// drawn again below it, so a trace line never lands inside the bar.
class TerminalProgressHost final : public ProgressHost {
public:
    TerminalProgressHost();
    // Draws on `stream` when `drawBar`: the seam for tests.
    TerminalProgressHost(std::FILE* stream, bool drawBar);
    ~TerminalProgressHost() override;
    TerminalProgressHost(const TerminalProgressHost&) = delete;
    TerminalProgressHost& operator=(const TerminalProgressHost&) = delete;

    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override;
    // Where the computations write their trace: the bar's stream itself when
    // no bar is drawn.
    std::FILE* TraceStream();

    struct Line;  // the terminal line the bar and the trace share

private:
    std::unique_ptr<Line> line_;
    std::FILE* trace_ = nullptr;
};

// A computation's context on the terminal: warnings and the plate trace on
// standard error, sharing the line of the progress bar (standard output
// carries the result paths that pipelines read). Without `trace` the plate
// trace is left out.
struct TerminalRun {
    explicit TerminalRun(ApplicationSettings& settings, bool trace = true);
    TerminalMessages messages;
    TerminalProgressHost progress;
    ComputationContext context;
};

// A usage error: printed with a hint to --help, exit status 2.
struct UsageError {
    std::string text;
};

// Walks argv[first..]: options ("--name", "--name VALUE", "--name=VALUE")
// and the remaining operands. "--" ends the options.
class Arguments {
public:
    Arguments(int argc, char** argv, int first);

    // True and advances when the current argument is the flag `name`.
    bool Flag(std::string_view name);
    // True and stores the value when the current argument is option `name`.
    bool Value(std::string_view name, std::string& value);
    bool Number(std::string_view name, double& value);
    // Option `name` for a quantity that must be a finite number (not inf,
    // not nan).
    bool Finite(std::string_view name, double& value);
    bool Integer(std::string_view name, long long& value);
    // Option `name` for a single-precision setting (the sigma thresholds):
    // a finite number within the range of a float.
    bool Single(std::string_view name, float& value);
    // True when the current argument is --help (-h) or --version (-V),
    // after printing `help` or the version line.
    bool HelpOrVersion(const char* help);
    // True while arguments remain.
    bool More() const { return index_ < static_cast<int>(args_.size()); }
    // Takes the current argument as an operand; throws UsageError for an
    // unknown option.
    void Operand(std::vector<std::string>& operands);

private:
    std::vector<std::string> args_;
    int index_ = 0;
    bool optionsEnded_ = false;
};

// A command's argument loop: --help or --version anywhere ends it with
// 0 after printing `help` or the version line; `option` takes each other
// argument (throwing UsageError for one it does not know), then `check`
// looks at them all. A UsageError is reported for `command` (exit status
// 2). The exit status to end with, or none when the command goes on.
std::optional<int> ReadCommandLine(std::string_view command, const char* help, int argc, char** argv,
                                   int first, const std::function<void(Arguments&)>& option,
                                   const std::function<void()>& check = {});

// Where a command takes an assay it also takes a screen (NAME.screen, as the
// import writes it beside the assays of several replicates or channels): a
// screen of one assay stands for that assay, and in a screen of several,
// --replicate N and --channel N pick one. 0 where not given.
struct ScreenPick {
    int replicate = 0;
    int channel = 0;
};
// True and stores the number when the current argument is --replicate N or
// --channel N (a whole number from 1).
bool ScreenPickOption(Arguments& args, ScreenPick& pick);
// Puts for every screen among `assays` the assay it stands for. 0 when all
// went well; else, after saying why on standard error, 2 for a choice to
// make (a screen of several assays and no pick that leaves one: the message
// names every assay left to choose from; a pick that no assay fits, or a
// pick without a screen) and 1 for a screen file that cannot be read.
int OpenScreens(std::string_view command, const ScreenPick& pick, std::vector<std::string>& assays);

// The switches of the settings that several commands take, each one
// only by a command whose `taken` names it.
enum SettingSwitch : unsigned {
    kNoLog = 1,              // --no-log: UseLogTransform 0
    kNoOutliers = 2,         // --no-outliers: RemoveOutliers 0
    kNoInhibition = 4,       // --no-inhibition: InhibitionAssay 0
    kOutlierSigmaValue = 8,  // --outlier-sigma X: OutlierSigma
    kHitSigmaValue = 16,     // --hit-sigma X: HitSigma
};
// True and sets `settings` when the current argument is one of the
// switches of `taken`.
bool SettingOption(Arguments& args, ApplicationSettings& settings, unsigned taken);
// What ends the option loop of a command on assays: --workdir DIR when
// `workdir` is given, --replicate N or --channel N, or else an assay (or
// screen) named. Throws UsageError for an unknown option.
void AssayArgument(Arguments& args, ScreenPick& pick, std::vector<std::string>& assays,
                   std::string* workdir = nullptr);
// Throws UsageError when `assays` names none or, with `one`, more than one.
void RequireAssays(const std::vector<std::string>& assays, bool one = false);

// The lines of the help that several commands share, as their options
// read them.
inline constexpr const char* kWorkdirHelp =
    "  --workdir DIR         write the results into DIR (default: current directory)\n";
inline constexpr const char* kScreenPickHelp =
    "  --replicate N, --channel N\n"
    "                        of a screen (.screen) named for the assay, the assay\n"
    "                        of that replicate and channel\n";
inline constexpr const char* kHelpVersionHelp =
    "  -h, --help            show this help and exit\n"
    "  -V, --version         show the version and exit\n";

// The settings of a batch run: the start-up defaults, with the working
// directory the process's current directory.
ApplicationSettings BatchSettings();

// Runs `make(context)` once per assay in order, with InputPath and InputName
// set from the path, prints each result path (OutputPath) on standard output,
// and after it every other file the run put in place (the layout kept beside
// a background), and returns the exit status: 0 when every run succeeded, 1
// otherwise. Every
// assay named, with the files kept beside it, is among the context's inputs,
// so no run writes over a file that a later one reads. With `printPaths`
// false nothing is printed: standard output carries a table.
int RunPerAssay(ApplicationSettings& settings, const std::vector<std::string>& assays,
                const std::function<int(ComputationContext&)>& run, bool printPaths = true);

// Runs `run` once on `assay`, writing `output` (InputPath, InputName,
// OutputPath and OutputName set from them), with the plate trace on
// standard error unless `trace` is false; then prints the output and every
// other file the run put in place. Returns the exit status, 0 or 1.
int RunOnAssay(ApplicationSettings& settings, const std::string& assay, const std::string& output, bool trace,
               const std::function<int(ComputationContext&)>& run);

// The help's paragraphs: `text` filled greedily into lines of at most
// `width` characters (a longer word stands alone on its line), the first
// behind `first`, every other behind `indent`; each line ends in a line
// break.
std::string HelpParagraph(std::string_view text, std::string_view first = {}, std::string_view indent = {},
                          std::size_t width = 79);
// "a, b and c" with `last` = " and ": the words as a sentence lists them,
// `last` before the last one and a comma before every other.
std::string ListedWords(const std::vector<std::string>& words, std::string_view last);

// Writes `text` to standard output at once. False, after saying so on
// standard error, when standard output cannot take it (a closed pipe, a
// full disk).
bool WriteStandardOutput(std::string_view text);
// Writes a result path and a line break to standard output. False, after
// saying so on standard error, when standard output cannot take it (a
// closed pipe, a full disk): a pipeline would miss the result.
bool PrintResultPath(const std::string& path);
// Prints `first` (when not empty), then every other path of `placed` (the
// files a run put in place, see PlacedResults) that is not among `skip`,
// one a line: a command names every file it wrote, its main result first.
bool PrintResultPaths(const std::string& first, const std::vector<std::string>& placed,
                      const std::vector<std::string>& skip = {});
// Flushes standard output at the end of a command. False, after saying so
// (once in a run), when anything written there was lost.
bool StandardOutputWritten();

// Sets the threads of the engine from the value of --threads; throws
// UsageError when it is not a whole number from 1 to ThreadPool::kMostThreads.
void SetThreads(const std::string& text);

// Throws UsageError when `name`, the value of `option`, is "-": standard
// output takes a table or a page (export, hits --list, report), and no
// other result is written to it, nor to a file of that name.
void RefuseStandardOutput(std::string_view option, const std::string& name);

// Prints "orvelle-batch: TEXT" on standard error; returns 1, the exit
// status of a command that failed.
int ReportFailure(const std::string& text);

// Throws UsageError unless `operands` name exactly one screen (NAME.screen).
void RequireOneScreen(const std::vector<std::string>& operands);

// Prints "orvelle-batch: TEXT" and a hint to --help; returns 2.
int ReportUsage(std::string_view command, const UsageError& error);

// The version line of --version.
void PrintVersion();

}  // namespace orvelle::cli
