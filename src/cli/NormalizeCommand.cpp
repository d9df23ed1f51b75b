// orvelle-batch normalize: each named assay normalised plate by plate.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/QualityOptions.h"
#include "quality/Normalization.h"
#include "quality/QualityComputations.h"

namespace orvelle::cli {

namespace {

// The names of the normalisations, all of them or those that do (or do
// not) log-transform by default.
std::vector<std::string> MethodNames(std::optional<bool> logs = {})
{
    // Without an argument logs is empty and every method is listed; MethodNames(true) keeps those
    // that log-transform by default and MethodNames(false) the rest. The order is that of the
    // method table.
    std::vector<std::string> names;
    for (const NormalizationMethod& m : NormalizationMethods())
        if (!logs || m.logsByDefault == *logs)
            names.emplace_back(m.name);
    return names;
}

// One line per method, its name and then what it computes, the help's
// continuation lines under its first.
std::string MethodLines()
{
    // A first pass finds the longest name, since the column of the descriptions has to be known
    // before the first line is written.
    std::size_t widest = 0;
    for (const NormalizationMethod& m : NormalizationMethods())
        widest = std::max(widest, m.name.size());
    // Two blanks before the name and two after the longest one: with a longest name of 15 letters
    // the descriptions start after 19 characters.
    const std::size_t column = 2 + widest + 2;
    std::string lines;
    for (const NormalizationMethod& m : NormalizationMethods()) {
        std::string line = "  " + std::string(m.name);
        std::string_view help = m.help;
        // The exit is in the middle, so each method gets at least one pass, and one without a help
        // text still shows its name.
        for (;;) {
            // Pads the name on the first pass; on later ones the line has been cleared and becomes
            // pure indentation.
            line.resize(column, ' ');
            const std::size_t end = std::min(help.find('\n'), help.size());
            lines += line + std::string(help.substr(0, end)) + '\n';
            // No newline is left, so this was the last line. Leaving here also keeps remove_prefix
            // below from going one past the end.
            if (end == help.size())
                break;
            help.remove_prefix(end + 1);
            line.clear();
        }
    }
    return lines;
}

// Begins with a blank because it is appended straight after a full stop. The semicolon is added
// only when both groups have members, so a table with just one kind of method still gives a proper
// sentence.
std::string LogSentence()
{
    std::string text;
    const std::vector<std::string> logging = MethodNames(true), raw = MethodNames(false);
    if (!logging.empty())
        text +=
            " " + ListedWords(logging, " and ") + " log-transform the values first unless --no-log is given";
    if (!logging.empty() && !raw.empty())
        text += ";";
    if (!raw.empty())
        text += " " + ListedWords(raw, " and ") + " work on the raw values unless --log is given";
    return text + ".";
}

// Built during static initialisation, from the method table by way of MethodLines and LogSentence.
// Whatever NormalizationMethods() needs must therefore be ready before main starts. The paragraph
// is assembled first and passed to HelpParagraph as one text, because the length of LogSentence
// depends on the methods.
const std::string kHelp =
    "Usage: orvelle-batch normalize --method M [OPTION]... ASSAY...\n"
    + HelpParagraph("Normalise every plate of each assay and write the result as a corrected assay, "
                    "NAME_K-LOG_M.mtr (NAME_K_M.mtr from raw values) in the working directory, K "
                    "counting from 1 over the assays in the order given; each result's path is "
                    "printed."
                    + LogSentence()
                    + " The statistics of a plate come from its measured sample wells (a nan is a "
                      "missing measurement; controls, empty and other wells of the layout are left "
                      "out), those of control-surface from its measured neg wells; they are applied to every well "
                      "of the plate.")
    + "\nMethods:\n" + MethodLines() + "\n  --method M            the normalisation (required)\n" + kLayoutHelp
    + kPolishHelp
    + "  --log                 log-transform the values first\n"
      "  --no-log              do not log-transform the values first\n" + kWorkdirHelp + kScreenPickHelp + kHelpVersionHelp + "\n"
      "Exit status: 0 on success, 1 if a computation failed, 2 for a usage error.\n";

}  // namespace

// Settles the method, the layout options and the log choice once, then runs a CNormalize for each
// assay with its own set of well roles.
int RunNormalize(int argc, char** argv, int first)
{
    ApplicationSettings settings = BatchSettings();
    std::vector<std::string> assays;
    QualityOptions options;
    // Starts empty because there is no default method; check refuses the command line if it stays
    // so.
    std::optional<Normalization> method;
    // Three states: true for --log, false for --no-log, and empty to leave the choice to the
    // method's own default. If both options are given, the later one counts.
    std::optional<bool> log;
    ScreenPick pick;
    const auto option = [&](Arguments& args) {
        std::string text;
        if (args.Flag("--no-log"))
            log = false;
        else if (args.Flag("--log"))
            log = true;
        else if (args.Value("--method", text)) {
            // An unknown name gives an empty method, and the message lists all the names from the
            // same table as the help.
            method = NormalizationByName(text);
            if (!method)
                throw UsageError{"unknown method '" + text + "': " + ListedWords(MethodNames(), " or ")};
        } else if (!QualityOption(args, options))
            AssayArgument(args, pick, assays, &settings.WorkingDirectory);
    };
    const auto check = [&] {
        // The per-assay function below dereferences method without a test and relies on this
        // check.
        if (!method)
            throw UsageError{"option --method is required"};
        RequireAssays(assays);
    };
    if (const std::optional<int> status =
            ReadCommandLine("normalize", kHelp.c_str(), argc, argv, first, option, check))
        return *status;
    if (const int status = OpenScreens("normalize", pick, assays))
        return status;
    return RunPerAssay(settings, assays, [&](ComputationContext& context) {
        // The roles are made afresh for every assay, because they are moved into the computation
        // and could not be used a second time.
        WellRoles roles;
        // A layout that cannot be used fails this assay before any computation; 0 is the value for
        // failure here, as 1 is for success.
        if (!LayoutOption(options, context, roles))
            return 0;
        CNormalize computation(context, *method, std::move(roles), options.polish, log);
        return computation.Run();
    });
}

}  // namespace orvelle::cli
