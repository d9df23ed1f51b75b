// orvelle-batch combine: two channels of a screen made one, well by well.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "core/TextFormat.h"
#include "io/Layout.h"
#include "io/OutputGuard.h"
#include "io/ResultName.h"
#include "plates/Import.h"
#include "plates/ScreenFile.h"
#include "quality/AssayLayout.h"
#include "quality/QualityComputations.h"
#include "screen/Channels.h"
#include "screen/ScreenRuns.h"

namespace orvelle::cli {

namespace {

// Runs the combine subcommand, which turns two channels of one screen into a new assay per
// replicate. Option values are gathered into locals first and checked together once the whole
// command line is read, so the order of the options does not matter. The screen file is then read,
// its channels and replicates are matched against the request, and the combination is worked out
// before any result is written. Results go to disk only after their names have been compared with
// the inputs, and the written paths are printed last.
const std::string kHelp = std::string(
    "Usage: orvelle-batch combine --method M [OPTION]... SCREEN\n"
    "Combine two channels A and B of a screen (NAME.screen, as import writes it) well\n"
    "by well, in every replicate, into an assay of its own:\n"
    "  ratio       A / B\n"
    "  difference  A - B\n"
    "  normalized  A / (B / the median of B over the plate's sample wells): A with the\n"
    "              other channel's deviation from its plate's typical well divided\n"
    "              out, on A's own scale\n"
    "A well missing in either channel is missing (nan), and so is a quotient by zero.\n"
    "The result is NAME_M.mtr, or with several replicates NAME_M_R1.mtr, ... and the\n"
    "screen file NAME_M.screen naming them; beside each assay the plate list and\n"
    "layout of channel A's. Every command reads the result as any assay or screen.\n\n"
    "  --method M            ratio, difference or normalized\n"
    "  --channels A,B        the channels combined (default 2,1: channel 2 by channel 1)\n"
    "  --replicate N         only replicate N (default: every replicate)\n"
    "  --layout FILE         the layout of the plate medians (default: the one beside\n"
    "                        channel A's assay; without one every well counts)\n"
    "  -o, --output NAME     the results' name without extension (default NAME_M)\n") + kWorkdirHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if the channels could not be combined, 2 for a usage\n"
    "error.\n";

}  // namespace

// Status 2 comes only out of ReadCommandLine; from the reading of the screen on, each failure
// returns 1.
int RunCombine(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> operands;
    std::string method, channelList, layout, output;
    std::optional<ChannelCombination> how;
    // The order matters, since A is the numerator or minuend: by default channel 2 is divided by
    // channel 1, or has it subtracted.
    int channelA = 2, channelB = 1;
    // 0 stands for every replicate. The range check below refuses a typed 0, so it cannot be taken
    // for this default.
    long long onlyReplicate = 0;
    bool workdirGiven = false;
    const auto option = [&](Arguments& args) {
        if (args.Integer("--replicate", onlyReplicate)) {
            if (onlyReplicate < 1 || onlyReplicate > 1000000)
                throw UsageError{Format("--replicate needs a whole number from 1, not %d", onlyReplicate)};
        } else if (args.Value("--workdir", settings.WorkingDirectory)) {
            workdirGiven = true;
        } else if (!args.Value("--method", method) && !args.Value("--channels", channelList)
                   && !args.Value("--layout", layout) && !args.Value("--output", output)
                   && !args.Value("-o", output))
            args.Operand(operands);
    };
    const auto check = [&] {
        RequireOneScreen(operands);
        if (method.empty())
            throw UsageError{"no method named: --method ratio, difference or normalized"};
        how = ChannelCombinationNamed(method);
        if (!how)
            throw UsageError{"--method takes ratio, difference or normalized"};
        // For "2,1" the comma is at index 1, so a = 2 and b = 1. The upper bound of 1000000 keeps
        // the casts to int below lossless.
        if (!channelList.empty()) {
            const size_t comma = channelList.find(',');
            long long a = 0, b = 0;
            if (comma == std::string::npos || !ParseInteger(channelList.substr(0, comma), a)
                || !ParseInteger(channelList.substr(comma + 1), b) || a < 1 || b < 1 || a > 1000000
                || b > 1000000)
                throw UsageError{"--channels takes two channel numbers, A,B (2,1 for example)"};
            if (a == b)
                throw UsageError{"--channels takes two different channels"};
            channelA = static_cast<int>(a);
            channelB = static_cast<int>(b);
        }
        RefuseStandardOutput("--output", output);
        // Only an explicit --workdir conflicts with a directory in --output; the default working
        // directory is simply not used then.
        if (workdirGiven && output.find('/') != std::string::npos)
            throw UsageError{"--output " + output + " names its own directory: leave out --workdir, or give "
                             "--output a name without a directory"};
    };
    // Past this point there is exactly one operand and `how` holds a value, which operands.front()
    // and *how below rely on.
    if (const std::optional<int> status =
            ReadCommandLine("combine", kHelp.c_str(), argc, argv, first, option, check))
        return *status;

    const std::string screenPath = operands.front();
    Screen screen;
    std::string error;
    if (!ReadScreenFile(screenPath, screen, error))
        return ReportFailure(error);
    const std::vector<int> channels = screen.Channels();
    // The default pair is checked too, so a screen without a channel 2 fails here when --channels
    // is not given.
    for (const int channel : {channelA, channelB})
        if (std::find(channels.begin(), channels.end(), channel) == channels.end())
            return ReportFailure(Format("%s holds no channel %d.", screenPath, channel));
    std::vector<int> replicates;
    for (const int replicate : screen.Replicates())
        if (onlyReplicate == 0 || replicate == onlyReplicate)
            replicates.push_back(replicate);
    if (replicates.empty())
        return ReportFailure(Format("%s holds no replicate %d.", screenPath, onlyReplicate));
    // The directory of the screen is dropped: for runs/S.screen and ratio the default is S_ratio,
    // placed in the working directory and not beside the screen.
    if (output.empty())
        output = ResultStem(FileNameOf(screenPath)) + "_" + method;
    const std::string base =
        output.find('/') != std::string::npos ? output : JoinPath(settings.WorkingDirectory, output);

    TerminalMessages messages;
    InputFiles inputs;
    inputs.Add(screenPath);
    if (!layout.empty())
        inputs.Add(layout);
    // Setting the subject first makes a warning raised while this layout is read name the assay it
    // concerns.
    const LayoutReader layoutOf = [&](const std::string& assay, WellRoles& roles) {
        messages.subject = assay;
        return LayoutForAssay(layout, assay, roles, messages);
    };
    CombinedChannels combined;
    // An empty `error` on failure leaves no text to report, so only the exit status tells of it.
    if (!CombineScreenChannels(screen, screenPath, replicates, channelA, channelB, *how, layoutOf, base,
                               inputs, combined, error))
        return error.empty() ? 1 : ReportFailure(error);
    // Must stay ahead of Write: a result named like the screen or the given layout would otherwise
    // replace it.
    if (const std::optional<std::string> overwrite = OverwrittenInput(combined.Outputs(), inputs))
        return ReportFailure(*overwrite);

    std::vector<std::string> written;
    if (!combined.Write(written, error))
        return ReportFailure(error);
    // The first path is empty because no result is the main one. Status 1 here can mean that the
    // files are in place but their paths could not be printed.
    return PrintResultPaths({}, written) && StandardOutputWritten() ? 0 : 1;
}

}  // namespace orvelle::cli
