// Channels combined well by well.
#include "screen/Channels.h"

#include <cmath>
#include <limits>
#include <vector>

#include "core/TextFormat.h"
#include "quality/Statistics.h"

namespace orvelle {

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

constexpr struct {
    ChannelCombination how;
    std::string_view name;
} kNames[] = {
    {ChannelCombination::Ratio, "ratio"},
    {ChannelCombination::Difference, "difference"},
    {ChannelCombination::Normalized, "normalized"},
};

double Quotient(double a, double b)
{
    // Testing the divisor first gives nan where a plain division would give an infinity; -0.0
    // compares equal to 0.0 and is caught too.
    return b == 0.0 ? kNan : a / b;
}

// A value an assay can hold, or missing: a combination of two values near
// the largest an assay holds may lie beyond it.
double Held(double value)
{
    // Comparing with nan is false, so a missing value stays missing here.
    return std::fabs(value) <= kLargestAssayValue ? value : kNan;
}

}  // namespace

std::string_view ChannelCombinationName(ChannelCombination how)
{
    for (const auto& entry : kNames)
        if (entry.how == how)
            return entry.name;
    return {};
}

std::optional<ChannelCombination> ChannelCombinationNamed(std::string_view name)
{
    for (const auto& entry : kNames)
        if (entry.name == name)
            return entry.how;
    return std::nullopt;
}

bool CombineChannels(const Assay& a, const Assay& b, const WellRoles& roles, ChannelCombination how,
                     Assay& combined, std::string& error)
{
    // The loops below index `b` with the bounds of `a`, so the shapes must match before any well
    // is read.
    if (a.P != b.P || a.R != b.R || a.C != b.C) {
        error =
            Format("The channels differ in shape: %d plates of %d x %d wells against %d plates of %d x %d.",
                   a.P, a.R, a.C, b.P, b.R, b.C);
        return false;
    }
    // The result is emptied before the channels are read, so `combined` must not be the same
    // object as `a` or `b`.
    combined = Assay();
    combined.P = a.P;
    combined.R = a.R;
    combined.C = a.C;
    combined.values.resize(a.values.size());
    const int wells = a.Wells();
    std::vector<double> samples;
    for (int p = 1; p <= a.P; ++p) {
        // The median is taken afresh for each plate, so a plate that reads high overall in `b`
        // does not shift its neighbours.
        double median = kNan;
        if (how == ChannelCombination::Normalized) {
            samples.clear();
            for (int w = 1; w <= wells; ++w)
                if (roles.IsSample(p, w))
                    samples.push_back(b.at(p, w));
            median = MedianOf(samples);
        }
        for (int w = 1; w <= wells; ++w) {
            const double x = a.at(p, w), y = b.at(p, w);
            double value = kNan;
            if (!std::isnan(x) && !std::isnan(y)) {
                // With x = 50, y = 80 and a plate median of 100, the ratio is 0.625, the
                // difference -30 and the normalised value 50 / (80 / 100) = 62.5.
                if (how == ChannelCombination::Ratio)
                    value = Quotient(x, y);
                else if (how == ChannelCombination::Difference)
                    value = x - y;
                else if (median != 0.0 && !std::isnan(median))
                    value = Quotient(x, y / median);
            }
            combined.at(p, w) = Held(value);
        }
    }
    return true;
}

}  // namespace orvelle
