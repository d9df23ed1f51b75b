// Pictures of assay and result files.
#include "render/FilePictures.h"

#include <optional>

#include "compute/WellCorrection.h"
#include "core/ApplicationSettings.h"
#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/FileCause.h"
#include "io/Layout.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "io/WellNames.h"
#include "plates/Import.h"
#include "quality/PlateQuality.h"
#include "render/GridRecords.h"
#include "render/WellTrend.h"

namespace orvelle::render {

namespace {

// Turns a path and a request into a picture. PictureOfFile sorts the path by its suffix: reports
// are refused, a single matrix goes through ReadGridRecord, and anything else is read whole as an
// assay. From the assay it draws a well trend, an overview or one plate, asked for in that order.
// An overview is measured first and its thumbnails are made only if it fits. Failures come back as
// false with a message in `error`, while a missing layout stops only the well trend.
enum class FileKind { Assay, SingleMatrix, Report };

bool EndsWith(const std::string& name, std::string_view suffix)
{
    // The length test must come first: for a name of 3 characters and a suffix of 4 the unsigned
    // subtraction would wrap, and compare would throw.
    return name.size() >= suffix.size()
           && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Only the lower-cased suffix decides, so "RUN.BGR" counts as a single matrix. A name with an
// unknown suffix counts as an assay, which leaves it to the assay reader to accept or refuse the
// content.
FileKind KindOf(const std::string& path)
{
    const std::string name = LowerCase(FileNameOf(path));
    if (EndsWith(name, ".bgr") || EndsWith(name, ".apr") || EndsWith(name, ".hit") || EndsWith(name, ".sgm"))
        return FileKind::SingleMatrix;
    if (EndsWith(name, ".cls") || EndsWith(name, ".out"))
        return FileKind::Report;
    return FileKind::Assay;
}

// The plot height of a well trend picture.
constexpr int kWellTrendPicturePlotHeight = 300;

// The thumbnails per row of an overview picture: about a page wide.
constexpr int kOverviewPictureWidth = 1200;

}  // namespace

bool ReadAssayForPicture(const std::string& path, Assay& assay, std::string& error)
{
    std::optional<InputText> input = InputText::Open(path);
    if (!input) {
        error = Format("The file %s cannot be opened for reading: %s.", path, UnreadableCause(path));
        return false;
    }
    NumberScanner scanner = input->Scanner();
    const std::string name = FileNameOf(path);
    // Both steps draw from the same scanner, so the header has to be read before the values. A
    // refused header skips the values and keeps its own message in `error`.
    return ReadAssayHeader(scanner, name, assay, error) && ReadAssayValues(scanner, name, assay, error);
}

int OverviewPixelsPerWell(int rows, int columns)
{
    // Widened before multiplying, so large row and column counts cannot overflow an int.
    const long long wells = static_cast<long long>(rows) * columns;
    // Both limits are inclusive: 16 x 24 = 384 wells still take 4 pixels, 32 x 48 = 1536 take 3,
    // and 33 x 48 = 1584 take 2.
    return wells <= 384 ? 4 : wells <= 1536 ? 3 : 2;
}

ScreenOverview MakeScreenOverview(const Assay& assay, const std::string& assayPath, int across, bool ownRange,
                                  float maximum, float minimum, int pixelsPerWell)
{
    ScreenOverview overview;
    const int ppw = pixelsPerWell > 0 ? pixelsPerWell : OverviewPixelsPerWell(assay.R, assay.C);
    overview.layout = OverviewLayout(assay.P, assay.R, assay.C, ppw, across);
    if (ownRange) {
        ValueRange range;
        // Narrowed to float as ThumbnailImage narrows the values it colours, so the ends of the
        // scale match the drawn values.
        for (double v : assay.values)
            range.Take(static_cast<float>(v));
        // When the range found nothing, the maximum and minimum passed in stay in force.
        if (range.found) {
            maximum = range.largest;
            minimum = range.smallest;
        }
    }
    overview.maximum = maximum;
    overview.minimum = minimum;
    const std::vector<PlateInfo> plates = ReadPlateInfo(assayPath);
    // With the controls of a layout beside the assay, a plate whose Z'-factor
    // falls short is framed.
    std::string layoutError;
    // The reason for a missing layout is dropped here: the overview is still made, with `flagged`
    // left empty, and PaintOverview then frames no plate.
    const std::optional<WellRoles> roles = LayoutOfAssay(assayPath, assay.P, assay.R, assay.C, layoutError);
    if (roles && HasControls(*roles))
        for (const PlateQuality& quality : AssessPlateQuality(assay, *roles, kDefaultZPrimeThreshold))
            overview.labels.flagged.push_back(quality.flagged);
    overview.images.reserve(size_t(assay.P));
    overview.labels.captions.reserve(size_t(assay.P));
    for (int p = 1; p <= assay.P; ++p) {
        overview.images.push_back(ThumbnailImage(assay, p, maximum, minimum, ppw));
        // The plate list may be shorter than the assay. With 10 entries and 12 plates, plates 11
        // and 12 get their number alone.
        overview.labels.captions.push_back(
            OverviewCaption(p, size_t(p) <= plates.size() ? plates[size_t(p - 1)].barcode : std::string()));
    }
    return overview;
}

bool OverviewPictureCanBeMade(const Assay& assay, int across, const std::string& name, std::string& error)
{
    // A trial picture without images or labels is enough, because OverviewPicture takes its size
    // from the layout and the legend.
    const OverviewLayout layout(assay.P, assay.R, assay.C, OverviewPixelsPerWell(assay.R, assay.C), across);
    return PictureCanBeMade(OverviewPicture(layout, {}, {}, 0.0f, 0.0f), "The overview of " + name, error);
}

// The well trend picture of the well the request names.
bool WellTrendPictureOfAssay(const ApplicationSettings& settings, const FilePictureRequest& request,
                             Assay assay, Picture& picture, std::string& error)
{
    const std::string name = FileNameOf(request.path);
    int w = 0;
    std::string why;
    if (!ParseWell(request.well, assay.R, assay.C, w, why)) {
        error = Format("The assay %s has no well %s: %s", name, request.well, why);
        return false;
    }
    if (assay.P < 2) {
        error = Format("The assay %s has one plate: %s, so no well has a trend.", name, kTooFewPlates);
        return false;
    }
    // Unlike the plate and overview pictures, a trend needs the layout, so its failure ends the
    // request with the message left in `error`.
    const std::optional<WellRoles> roles = LayoutOfAssay(request.path, assay.P, assay.R, assay.C, error);
    if (!roles)
        return false;
    // Copied now because the assay is moved into WellTrends below, and the title still needs its
    // shape.
    const int rows = assay.R, columns = assay.C;
    WellTrendPlot plot;
    plot.trend = WellTrends(std::move(assay), *roles, settings).Of(w);
    plot.title = WellTrendTitle(name, rows, columns, plot.trend);
    // The number of fitted values picks the width per plate. It must be read before `plot` is
    // moved into the picture.
    const int plateWidth =
        kWellTrendPlateSteps[WellTrendFirstStep(static_cast<int>(plot.trend.fitted.size()))];
    picture = WellTrendPicture(std::move(plot), plateWidth, kWellTrendPicturePlotHeight);
    return true;
}

bool PictureOfFile(const ApplicationSettings& settings, const FilePictureRequest& request, Picture& picture,
                   std::string& error)
{
    const std::string name = FileNameOf(request.path);
    switch (KindOf(request.path)) {
    case FileKind::Report:
        error = Format("The file %s is a k-means report and holds no plate values to draw.", name);
        return false;
    case FileKind::SingleMatrix: {
        // Plate 0 (the default) and plate 1 both stand for the one matrix, so neither is refused.
        if (request.overview || request.plate > 1 || !request.well.empty()) {
            error = Format(
                "The file %s holds one matrix: it has no plates to choose or overview, and no well trend.",
                name);
            return false;
        }
        GridRecord record;
        const ReadOutcome outcome = ReadGridRecord(settings, request.path, record, error);
        // The two failures differ in who writes the message: it is composed here for a file that
        // cannot be opened, while a refused file has already put its reason in `error`.
        if (outcome == ReadOutcome::CannotOpen) {
            error = Format("The file %s cannot be opened for reading: %s.", request.path,
                           UnreadableCause(request.path));
            return false;
        }
        if (outcome == ReadOutcome::Refused)
            return false;
        picture = GridPicture(GridKind::Matrix, std::move(record));
        return true;
    }
    case FileKind::Assay:
        break;
    }
    Assay assay;
    if (!ReadAssayForPicture(request.path, assay, error))
        return false;
    // A named well is looked at first, so it wins over `overview` and `plate`. The assay can be
    // moved because this branch returns.
    if (!request.well.empty())
        return WellTrendPictureOfAssay(settings, request, std::move(assay), picture, error);
    if (request.overview) {
        // For 24 columns at 4 pixels a cell is 96 + 8 = 104 wide, and (1200 - 8) / 104 gives 11
        // thumbnails to a row.
        const int across = OverviewLayout::AcrossFor(kOverviewPictureWidth, assay.C,
                                                     OverviewPixelsPerWell(assay.R, assay.C));
        if (!OverviewPictureCanBeMade(assay, across, name, error))
            return false;
        // The zeros are only the fallback scale, used when the assay yields no range of its own.
        ScreenOverview overview = MakeScreenOverview(assay, request.path, across, true, 0.0f, 0.0f);
        picture = OverviewPicture(overview.layout, std::move(overview.images), std::move(overview.labels),
                                  overview.maximum, overview.minimum);
        return true;
    }
    const int plate = request.plate == 0 ? 1 : request.plate;
    // Only 0 was replaced by plate 1, so a negative number arrives here and is refused like one
    // beyond the last plate.
    if (plate < 1 || plate > assay.P) {
        error = Format("The assay %s has %d plates: there is no plate %d.", name, assay.P, plate);
        return false;
    }
    // A layout that cannot be read marks nothing; the values still show.
    std::string layoutError;
    const std::optional<WellRoles> roles =
        LayoutOfAssay(request.path, assay.P, assay.R, assay.C, layoutError);
    // Empty roles stand in for a missing layout; MarkNonSamples returns at once on them and leaves
    // the wells unmarked.
    picture =
        GridPicture(GridKind::Matrix, PlateGridRecord(settings, assay, roles ? *roles : WellRoles{}, plate));
    return true;
}

}  // namespace orvelle::render
