// The values a display window reads from a single-matrix result file
// (.bgr, .apr, .hit, .sgm), in 32-bit floats, through the one single-matrix
// reader of the assay module.
#pragma once

#include <string>
#include <vector>

#include "core/Grid.h"

namespace orvelle::render {

enum class ReadOutcome {
    Read,        // every value announced by the header was read
    CannotOpen,  // the file could not be opened: the window opens empty
    Refused,     // the file is short or garbled: the message says why, no window opens
};

// Largest and smallest finite value of a file; values that are not finite
// take no part, so a file of nothing but nan has no range.
struct ValueRange {
    bool found = false;
    float largest = 0.0f;
    float smallest = 0.0f;

    void Take(float v);
};

struct MatrixValues {
    Grid<float> values;
    ValueRange range;
};

ReadOutcome ReadMatrixValues(const std::string& path, MatrixValues& out, std::string& message);

// The bars of a histogram: column means (one bar per column) or row means
// (one bar per row). Each sum is a 32-bit float that takes the values in the
// order of the file, row after row, and is then divided by the number of
// values it took.
struct BarValues {
    int rows = 0;
    int columns = 0;
    std::vector<float> bars;
    ValueRange range;  // over the single values of the file, not over the means
};

enum class BarsOf { Columns, Rows };

ReadOutcome ReadBarValues(const std::string& path, BarsOf which, BarValues& out, std::string& message);

}  // namespace orvelle::render
