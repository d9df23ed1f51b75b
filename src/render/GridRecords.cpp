// Grid records from result files and assay plates.
#include "render/GridRecords.h"

#include <algorithm>
#include <optional>

#include "core/ApplicationSettings.h"
#include "io/AssayFile.h"
#include "io/Layout.h"
#include "io/WellNames.h"
#include "io/WellRoles.h"
#include "plates/Annotation.h"

namespace orvelle::render {

namespace {

// Builds the records that the matrix drawing takes, from a single-matrix file or from one plate of
// an assay. Both ways start from the settings, then fill in the shape and the values, then mark
// the wells without a sample. The shape has to be set before the marking, which sizes its grid
// from it. Automatic scaling comes last and replaces the settings' scale only when a range was
// found.
GridRecord RecordOfSettings(const ApplicationSettings& settings)
{
    GridRecord record;
    record.scaleMaximum = settings.MatrixScaleMax;
    record.scaleMinimum = settings.MatrixScaleMin;
    // A size of 0 or less from the settings becomes 1, so a square keeps at least one pixel.
    record.squareSize = std::clamp(settings.MatrixSquareSize, 1, kLargestSquare);
    record.fitFlag = settings.MatrixFitScreen;
    record.squaringFlag = settings.MatrixSquaring;
    return record;
}

void MarkNonSamples(const WellRoles& roles, int p, GridRecord& record)
{
    // Without roles `nonSample` stays as it was, rather than becoming a grid of zeros.
    if (roles.empty())
        return;
    record.nonSample = Grid<unsigned char>(record.rows, record.columns);
    for (int r = 1; r <= record.rows; ++r)
        for (int c = 1; c <= record.columns; ++c)
            record.nonSample.at(r, c) = roles.IsSample(p, WellNumber(r, c, record.rows)) ? 0 : 1;
}

}  // namespace

ReadOutcome ReadGridRecord(const ApplicationSettings& settings, const std::string& path, GridRecord& record,
                           std::string& message)
{
    // Filled before the read, so a file that fails still leaves a record with the settings' scale
    // and its path.
    record = RecordOfSettings(settings);
    record.filePath = path;
    MatrixValues data;
    const ReadOutcome outcome = ReadMatrixValues(path, data, message);
    if (outcome != ReadOutcome::Read)
        return outcome;
    record.rows = data.values.rows();
    record.columns = data.values.columns();
    record.values = std::move(data.values);
    // A layout that cannot be read marks nothing; the values still show.
    std::string layoutError;
    // The file counts as a single plate, hence the plate count of 1 here and plate 1 in the
    // marking.
    const std::optional<WellRoles> roles = LayoutOfAssay(path, 1, record.rows, record.columns, layoutError);
    if (roles)
        MarkNonSamples(*roles, 1, record);
    if (settings.MatrixAutoScale == 1 && data.range.found) {
        record.scaleMaximum = data.range.largest;
        record.scaleMinimum = data.range.smallest;
    }
    return ReadOutcome::Read;
}

GridRecord PlateGridRecord(const ApplicationSettings& settings, const Assay& assay, const WellRoles& roles,
                           int p, const Annotation* annotation)
{
    GridRecord record = RecordOfSettings(settings);
    record.rows = assay.R;
    record.columns = assay.C;
    record.values = Grid<float>(assay.R, assay.C);
    ValueRange range;
    for (int r = 1; r <= assay.R; ++r)
        for (int c = 1; c <= assay.C; ++c) {
            // The assay numbers its wells down the columns while the record is addressed by row
            // and column; WellNumber converts between them.
            const float v = static_cast<float>(assay.at(p, WellNumber(r, c, assay.R)));
            record.values.at(r, c) = v;
            range.Take(v);
        }
    MarkNonSamples(roles, p, record);
    if (annotation != nullptr && !annotation->empty()) {
        record.annotation.resize(size_t(assay.R) * size_t(assay.C));
        // The descriptions lie row by row, unlike the well numbers: row 2, column 3 of a 24-column
        // plate goes to index 1 * 24 + 2 = 26.
        for (int r = 1; r <= assay.R; ++r)
            for (int c = 1; c <= assay.C; ++c)
                record.annotation[size_t(r - 1) * size_t(assay.C) + size_t(c - 1)] =
                    annotation->Describe(p, WellNumber(r, c, assay.R));
    }
    if (settings.MatrixAutoScale == 1 && range.found) {
        record.scaleMaximum = range.largest;
        record.scaleMinimum = range.smallest;
    }
    return record;
}

}  // namespace orvelle::render
