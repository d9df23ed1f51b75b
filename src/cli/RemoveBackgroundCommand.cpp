// orvelle-batch remove-background: one assay corrected with one background.
#include <cstdio>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "compute/RemoveBackground.h"
#include "io/OutputGuard.h"
#include "io/TextFiles.h"

namespace orvelle::cli {

namespace {

// Runs the background removal for one assay and one background. The option lambda collects the
// command line into local variables, the check lambda refuses incomplete or doubled requests, and
// only then is the background's path put into the settings. RunOnAssay receives those settings,
// the assay and the output path, together with a callback that runs CRemoveBackground on the
// context it is given.
const std::string kHelp = std::string(
    "Usage: orvelle-batch remove-background [OPTION]... --background FILE --output FILE ASSAY\n"
    "Remove a background from every plate of an assay: each plate is standardised, the\n"
    "evaluated (.bgr) or approximated (.apr) background is subtracted well by well, and\n"
    "the difference is standardised again. The corrected assay is written to the output\n"
    "file, followed by a report on the residual background: the mean corrected value of\n"
    "every well without and with its hits (values beyond -1 and 1), and on how many plates\n"
    "it was below -1. The output's path is printed.\n\n"
    "  --background FILE     the background to subtract (its plate size must be the assay's)\n"
    "  --output FILE         where the corrected assay is written; an existing file is\n"
    "                        replaced once the new one is complete. It may not be the\n"
    "                        assay or the background.\n"
    "  --no-log              do not log-transform the assay's values first\n"
    "  --quiet               do not trace the plates (\"Plate    N\") on standard error\n") + kScreenPickHelp + kHelpVersionHelp + "\n"
    "Exit status: 0 on success, 1 if the correction failed, 2 for a usage error.\n";

}  // namespace

int RunRemoveBackground(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    std::string background, output;
    int backgrounds = 0;
    bool quiet = false;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        // The value lands in a scratch string first, so background and its counter change
        // together.
        std::string text;
        if (SettingOption(args, settings, kNoLog))
            return;
        if (args.Flag("--quiet"))
            quiet = true;
        else if (args.Value("--background", text)) {
            background = text;
            // Counted rather than overwritten silently: two --background options leave backgrounds
            // at 2, which the check refuses instead of using the last one.
            ++backgrounds;
        } else if (args.Value("--output", text))
            output = text;
        else
            AssayArgument(args, pick, assays);
    };
    const auto check = [&] {
        // One assay and one background, as in the desktop command.
        RequireAssays(assays, true);
        // The count, not the path, tells whether the option was given at all.
        if (backgrounds == 0)
            throw UsageError{"option --background is required: the evaluated or approximated background"};
        if (backgrounds > 1)
            throw UsageError{"option --background given more than once: only one background is removed"};
        if (output.empty())
            throw UsageError{"option --output is required: the file that receives the corrected assay"};
        RefuseStandardOutput("--output", output);
    };
    // The test is for the presence of a status, not for its value: a status of 0 also ends the
    // command here, and an empty optional means go on.
    if (const std::optional<int> status =
            ReadCommandLine("remove-background", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    // Here a plain int is tested, so 0 means go on and another value is the exit status. The assay
    // is taken from the list only after this call.
    if (const int status = OpenScreens("remove-background", pick, assays))
        return status;

    settings.BackgroundPath = background;
    // Quiet is inverted because the argument asks whether to trace the plates.
    return RunOnAssay(settings, assays.front(), output, !quiet, [](ComputationContext& context) {
        CRemoveBackground computation(context);
        return computation.Run();
    });
}

}  // namespace orvelle::cli
