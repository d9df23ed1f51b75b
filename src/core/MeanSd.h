// The one mean and sample standard deviation of the program: the plate
// standardisation, the quality figures and their tables all take them from
// here, so that they agree to the last bit.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace orvelle {

struct MeanSd {
    std::size_t n = 0;  // the values that take part
    double mean = 0.0;
    double sd = 0.0;  // divisor n - 1
};

// The mean and sample standard deviation of the values[i] for which
// `takesPart(i)` holds, both sums running in index order. With no value
// taking part the mean is 0 / 0, with one the deviation is; a caller that
// shows them says what such a figure reads as.
template <class TakesPart>
MeanSd MeanAndSd(std::span<const double> values, TakesPart takesPart)
{
    MeanSd s;
    double sum = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (takesPart(i)) {
            sum += values[i];
            ++s.n;
        }
    s.mean = sum / static_cast<double>(s.n);
    double squares = 0.0;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (takesPart(i)) {
            const double d = values[i] - s.mean;
            squares += d * d;
        }
    s.sd = std::sqrt(squares / (static_cast<double>(s.n) - 1.0));
    return s;
}

}  // namespace orvelle
