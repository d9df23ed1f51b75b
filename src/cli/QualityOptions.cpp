// Options of the quality commands.
#include "cli/QualityOptions.h"

#include <cmath>

#include "quality/AssayLayout.h"

namespace orvelle::cli {

// Turns the options shared by the quality commands into one QualityOptions and settles what
// depends on more than the command line. QualityOption tries one argument and answers false for an
// option it does not know, leaving it to the caller. SettleSide belongs after the last argument,
// because it needs the final sideGiven and inhibition setting. LayoutOption then fills the well
// roles and records the layout among the inputs.
bool QualityOption(Arguments& args, QualityOptions& options)
{
    std::string text;
    double number = 0.0;
    long long integer = 0;
    if (args.Value("--layout", text)) {
        if (text.empty())
            throw UsageError{"option --layout needs a file"};
        options.layout = text;
    } else if (args.Number("--hit-z", number)) {
        // Written as a negated comparison so that NaN is refused too; isfinite then turns away
        // infinity.
        if (!(number > 0.0) || !std::isfinite(number))
            throw UsageError{"option --hit-z needs a positive number"};
        options.threshold.z = number;
    } else if (args.Value("--side", text)) {
        if (text == "low")
            options.threshold.side = HitSide::Low;
        else if (text == "high")
            options.threshold.side = HitSide::High;
        else if (text == "both")
            options.threshold.side = HitSide::Both;
        else
            throw UsageError{"option --side takes low, high or both, not '" + text + "'"};
        options.sideGiven = true;
    } else if (args.Number("--tolerance", number)) {
        if (!(number >= 0.0) || !std::isfinite(number))
            throw UsageError{"option --tolerance needs a number of at least 0"};
        options.polish.tolerance = number;
    } else if (args.Integer("--max-iterations", integer)) {
        if (integer < 1 || integer > 1000000)
            throw UsageError{"option --max-iterations needs a whole number from 1 to 1000000"};
        options.polish.maxIterations = int(integer);
    } else {
        return false;
    }
    return true;
}

void SettleSide(QualityOptions& options, const ApplicationSettings& settings)
{
    // An explicit --side wins over the assay type: --side low stays Low even when InhibitionAssay
    // is 0.
    if (!options.sideGiven)
        options.threshold.side = settings.InhibitionAssay == 1 ? HitSide::Low : HitSide::High;
}

bool LayoutOption(const QualityOptions& options, ComputationContext& context, WellRoles& roles)
{
    // A layout named here is read by the computation too: no result may be it.
    context.inputs.Add(options.layout);
    return LayoutForAssay(options.layout, context.settings.InputPath, roles, context.messages);
}

}  // namespace orvelle::cli
