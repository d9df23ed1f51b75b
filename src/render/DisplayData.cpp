// Reading the values of a display window.
#include "render/DisplayData.h"

#include <cmath>

#include "io/AssayFile.h"

namespace orvelle::render {

void ValueRange::Take(float v)
{
    if (!std::isfinite(v))
        return;
    // The first finite value seeds both ends. Compared with the initial zeros instead, a file
    // holding 5 and 7 would report 0 as its smallest.
    if (!found) {
        found = true;
        largest = v;
        smallest = v;
        return;
    }
    if (v > largest)
        largest = v;
    if (v < smallest)
        smallest = v;
}

ReadOutcome ReadMatrixValues(const std::string& path, MatrixValues& out, std::string& message)
{
    // Drops the result of an earlier read, so a failed read leaves no values and no range behind.
    out = MatrixValues{};
    SingleMatrix<float> matrix;
    // After a failure the message alone tells the two outcomes apart: empty means the file did not
    // open, a text means it was refused.
    if (!ReadSingleMatrixFile(path, matrix, message))
        return message.empty() ? ReadOutcome::CannotOpen : ReadOutcome::Refused;
    out.values = std::move(matrix);
    for (float v : out.values.cells())
        out.range.Take(v);
    return ReadOutcome::Read;
}

ReadOutcome ReadBarValues(const std::string& path, BarsOf which, BarValues& out, std::string& message)
{
    out = BarValues{};
    SingleMatrix<float> matrix;
    if (!ReadSingleMatrixFile(path, matrix, message))
        return message.empty() ? ReadOutcome::CannotOpen : ReadOutcome::Refused;
    out.rows = matrix.rows();
    out.columns = matrix.columns();
    const size_t columns = static_cast<size_t>(matrix.columns());
    const bool byColumn = which == BarsOf::Columns;
    out.bars.assign(static_cast<size_t>(byColumn ? matrix.columns() : matrix.rows()), 0.0f);
    // Value k of the file belongs to column k mod columns and row k / columns.
    for (size_t k = 0; k < matrix.size(); ++k) {
        const float v = matrix.cells()[k];
        out.range.Take(v);
        // The range skips a nan or an infinity, but the sum takes it, so one such value makes the
        // whole mean non-finite.
        out.bars[byColumn ? k % columns : k / columns] += v;
    }
    // A column bar took one value per row: with 2 rows and 3 columns, column sums are divided by 2
    // and row sums by 3.
    const float divisor = static_cast<float>(byColumn ? matrix.rows() : matrix.columns());
    for (float& bar : out.bars)
        bar = bar / divisor;
    return ReadOutcome::Read;
}

}  // namespace orvelle::render
