// What every orvelle-batch subcommand shares: option parsing in the usual
// GNU style, the messages and the progress bar of the terminal, and the walk
// over the assays named on the command line.
#pragma once

#include <functional>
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
    void Information(std::string_view text) override;
    int warnings = 0;
    // The file being worked on, named before each warning when set.
    std::string subject;
};

// A text progress bar on standard error while it is a terminal; nothing otherwise.
class TerminalProgressHost final : public ProgressHost {
public:
    std::unique_ptr<Progress> CreateProgress(int rangeMaximum) override;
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

// The settings of a batch run: the start-up defaults, with the working
// directory the process's current directory.
ApplicationSettings BatchSettings();

// Runs `make(context)` once per assay in order, with InputPath and InputName
// set from the path, prints each result path (OutputPath) on standard output,
// and returns the exit status: 0 when every run succeeded, 1 otherwise.
int RunPerAssay(ApplicationSettings& settings, const std::vector<std::string>& assays,
                const std::function<int(ComputationContext&)>& run);

// Prints "orvelle-batch: TEXT" and a hint to --help; returns 2.
int ReportUsage(std::string_view command, const UsageError& error);

// The version line of --version.
void PrintVersion();

}  // namespace orvelle::cli
