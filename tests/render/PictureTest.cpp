// Pictures without a window: the SVG's rectangles, the PNG scales, the
// overview's thumbnails and layout, and the refusals of saving and of files.
#include <QBuffer>
#include <QImage>
#include <QXmlStreamReader>

#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "core/ApplicationSettings.h"
#include "io/AssayFile.h"
#include "io/WellNames.h"
#include "io/WellRoles.h"
#include "render/FilePictures.h"
#include "render/GridRecords.h"
#include "render/Overview.h"
#include "render/Painting.h"
#include "render/Picture.h"
#include "support/Recording.h"

namespace orvelle::testing {
namespace {

using render::GridKind;
using render::GridRecord;
using render::PixelRect;
using render::Rgb;

// Builds small plates from known numbers, draws them, and reads the output back to compare
// positions and colours exactly. Images are checked pixel by pixel, an SVG is parsed into
// rectangles, and the layout objects say where each well must lie, so a test fails when drawing
// and layout disagree. Later tests go through files in a temporary directory and check the wording
// of the refusals. Each test makes its own data, so the tests depend on no order between them.
GridRecord Ramp(int rows, int columns, int squareSize, int squaring)
{
    GridRecord record;
    record.rows = rows;
    record.columns = columns;
    record.squareSize = squareSize;
    record.squaringFlag = squaring;
    record.scaleMaximum = 1.0f;
    record.scaleMinimum = -1.0f;
    record.values = Grid<float>(rows, columns);
    // The values climb evenly in storage order across the scale set above: 2 x 3 wells give -1,
    // -0.6, -0.2, 0.2, 0.6 and 1, so no two wells share a value. The max() keeps a single well
    // from dividing zero by zero; it gets -1.
    for (int k = 0; k < rows * columns; ++k)
        record.values.cells()[size_t(k)] =
            -1.0f + 2.0f * static_cast<float>(k) / static_cast<float>(std::max(1, rows * columns - 1));
    return record;
}

// Alpha is dropped, so comparisons are on colour alone. The caller must keep x and y inside the
// image.
Rgb PixelAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// Position and size are whole pixels; toInt() turns an attribute that is absent or not a whole
// number into 0, which then shows up as a rectangle matching no well.
struct SvgRect {
    int x, y, width, height;
    QString fill;
};

// The rectangles of an SVG with the fill of the group around each.
std::vector<SvgRect> RectanglesOf(const std::string& svg, bool& wellFormed)
{
    std::vector<SvgRect> rects;
    // A stack with one entry per open element. The "none" at the bottom is what the root inherits,
    // and it keeps back() valid before anything is pushed.
    std::vector<QString> fills{QStringLiteral("none")};
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    // atEnd() also becomes true after a parse error, so malformed text ends the loop early with
    // the rectangles found so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            // An element's own fill wins; otherwise it inherits. In a group filled #ff0000, a rect
            // without a fill is recorded as #ff0000, and a child with its own fill changes nothing
            // for its siblings.
            const QString fill = a.hasAttribute("fill") ? a.value("fill").toString() : fills.back();
            fills.push_back(fill);
            if (xml.name() == QStringLiteral("rect"))
                rects.push_back({a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(),
                                 a.value("height").toInt(), fill});
        } else if (xml.isEndElement()) {
            // Must match the push for every start element, not just groups, or later siblings
            // would inherit the wrong fill.
            fills.pop_back();
        }
    }
    wellFormed = !xml.hasError();
    return rects;
}

// QColor::name() writes lower-case #rrggbb, and the fills are compared as strings, so the SVG must
// spell its colours the same way.
QString Hex(const Rgb& c)
{
    return QColor(c.red, c.green, c.blue).name();
}

TEST(PictureTest, TheSvgHoldsOneRectanglePerWellInTheWellsColour)
{
    struct Case {
        int rows, columns, squareSize, squaring;
    };
    // A plain plate, a standard plate with outlines, and the single well that is the smallest
    // plate possible.
    for (const Case& c : {Case{2, 3, 20, 0}, Case{8, 12, 6, 1}, Case{1, 1, 30, 1}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " squaring " << c.squaring);
        const GridRecord record = Ramp(c.rows, c.columns, c.squareSize, c.squaring);
        bool wellFormed = false;
        const std::vector<SvgRect> rects = RectanglesOf(
            render::PictureSvg(render::GridPicture(GridKind::Matrix, record), "plate"), wellFormed);
        ASSERT_TRUE(wellFormed);
        const render::MatrixLayout layout = render::GridLayoutOf(GridKind::Matrix, record);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col) {
                // The layout counts rows and columns from 0, while the record's at() below counts
                // from 1.
                PixelRect cell = layout.cellRect(r, col);
                // One pixel goes on every side: a cell from 10 to 20 is expected as a fill from 11
                // to 19, 8 wide.
                if (c.squaring == 1)  // the fill inside the black outline
                    cell = {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
                const QString fill = Hex(render::ScaleColour(record.values.at(r + 1, col + 1), 1.0f, -1.0f));
                // Place, size and colour must all agree. Other rectangles, such as those of the
                // legend, are ignored because they match no well.
                const auto count = std::count_if(rects.begin(), rects.end(), [&](const SvgRect& s) {
                    return s.x == cell.left && s.y == cell.top && s.width == cell.width()
                           && s.height == cell.height() && s.fill == fill;
                });
                // Exactly one, so a well painted twice fails as well as one left out.
                EXPECT_EQ(count, 1) << "well " << r + 1 << "," << col + 1;
            }
    }
}

TEST(PictureTest, ADoubleSizePngRepeatsEachPixelOfTheWells)
{
    const GridRecord record = Ramp(4, 6, 10, 1);
    const render::Picture picture = render::GridPicture(GridKind::Matrix, record);
    const QImage once = render::PictureImage(picture, 1);
    const QImage twice = render::PictureImage(picture, 2);
    // Checked first, because the loops below read pixels of the larger image at doubled
    // coordinates.
    ASSERT_EQ(twice.size(), once.size() * 2);
    const render::MatrixLayout layout = render::GridLayoutOf(GridKind::Matrix, record);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c) {
            const PixelRect cell = layout.cellRect(r, c);
            // Right and bottom are exclusive. The offsets d = 0 to 3 walk a 2 x 2 block: pixel (5,
            // 7) must reappear at (10, 14), (11, 14), (10, 15) and (11, 15). Only wells are
            // compared, so nothing is demanded of how text is scaled.
            for (int y = cell.top; y < cell.bottom; ++y)
                for (int x = cell.left; x < cell.right; ++x)
                    for (int d = 0; d < 4; ++d)
                        ASSERT_EQ(PixelAt(twice, 2 * x + d % 2, 2 * y + d / 2), PixelAt(once, x, y))
                            << x << "," << y;
        }
    // The legend stands beside the plate, not over it.
    EXPECT_GT(picture.width, static_cast<int>(layout.contentWidth()) + render::kLegendWidth - 1);
}

// The legend's labels stand whole beside its strips, however large the
// values: the legend widens for them, and stays kLegendWidth wide where they
// fit. Nothing of a label spills into the gap before the legend.
TEST(PictureTest, TheLegendIsWideEnoughForItsLabels)
{
    struct Case {
        float maximum, minimum;
        bool wider;  // than kLegendWidth
    };
    for (const Case& c : {Case{3.0f, -3.0f, false}, Case{126.242f, 58.293f, false},
                          Case{1234567.9f, -98765.4f, true}, Case{98765432.0f, 100.0f, true}}) {
        SCOPED_TRACE(std::to_string(c.maximum) + " .. " + std::to_string(c.minimum));
        GridRecord record = Ramp(4, 6, 10, 1);
        // Only the ends of the scale change; the well values stay between -1 and 1. LegendWidth
        // below takes just these two numbers, so they alone decide the expected width.
        record.scaleMaximum = c.maximum;
        record.scaleMinimum = c.minimum;
        const int gridWidth = static_cast<int>(render::GridLayoutOf(GridKind::Matrix, record).contentWidth());
        const render::Picture picture = render::GridPicture(GridKind::Matrix, record);
        const int legend = render::LegendWidth(c.maximum, c.minimum);
        EXPECT_EQ(legend > render::kLegendWidth, c.wider) << legend;
        // The picture is the grid, a gap of 10 pixels and the legend. The columns scanned next are
        // that gap, so this sum must hold before they mean anything.
        ASSERT_EQ(picture.width, gridWidth + 10 + legend);
        const QImage image = render::PictureImage(picture, 1);
        const int legendLeft = picture.width - legend;
        for (int x = gridWidth; x < legendLeft; ++x)
            for (int y = 0; y < image.height(); ++y)
                ASSERT_EQ(PixelAt(image, x, y), (Rgb{255, 255, 255})) << x << "," << y;
        // The top strip is red, 8 pixels from the right edge; the top label
        // is drawn left of the strips.
        EXPECT_EQ(PixelAt(image, picture.width - 8 - 15, 15), (Rgb{255, 0, 0}));
        bool labelled = false;
        // Looks for one dark pixel in the 16 rows around the top strip, stopping short of the
        // strips. White and pure red both have a red part of 255, so only dark lettering falls
        // below 128.
        for (int x = legendLeft; x < picture.width - 38 && !labelled; ++x)
            for (int y = 7; y < 23 && !labelled; ++y)
                labelled = PixelAt(image, x, y).red < 128;
        EXPECT_TRUE(labelled);
    }
}

Assay SmallAssay()
{
    Assay assay;
    assay.P = 3;
    assay.R = 2;
    assay.C = 3;
    // The shape is set first because Wells() is needed here. The values lie between -2 and 2, and
    // some, such as 2 sin(2) = 1.82, exceed the maximum of 1.5 used by the tests, so colours
    // beyond the scale's end are covered too.
    for (int k = 0; k < assay.P * assay.Wells(); ++k)
        assay.values.push_back(std::sin(k) * 2.0);
    assay.at(2, 4) = std::numeric_limits<double>::quiet_NaN();  // a missing well
    return assay;
}

TEST(PictureTest, OverviewThumbnailsTakeTheColoursOfThePlatesMatrix)
{
    const Assay assay = SmallAssay();
    ApplicationSettings settings;
    AssignDefaults(settings);
    // Automatic scaling would derive other limits; fixed ones let the matrix and the thumbnail,
    // which is handed 1.5 and -2 directly, share one scale.
    settings.MatrixAutoScale = 0;
    settings.MatrixScaleMax = 1.5f;
    settings.MatrixScaleMin = -2.0f;
    constexpr int kPixels = 3;
    for (int p = 1; p <= assay.P; ++p) {
        const GridRecord record = render::PlateGridRecord(settings, assay, WellRoles{}, p);
        const QImage matrix = render::PictureImage(render::GridPicture(GridKind::Matrix, record), 1);
        const QImage thumbnail = render::ThumbnailImage(assay, p, 1.5f, -2.0f, kPixels);
        ASSERT_EQ(thumbnail.size(), QSize(assay.C * kPixels, assay.R * kPixels));
        const render::MatrixLayout layout = render::GridLayoutOf(GridKind::Matrix, record);
        for (int r = 0; r < assay.R; ++r)
            for (int c = 0; c < assay.C; ++c) {
                const PixelRect cell = layout.cellRect(r, c);
                // The middle of the cell is sampled, away from any outline at its edge.
                const Rgb inMatrix =
                    PixelAt(matrix, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                // Visits the whole block of the well: with 3 pixels a side, d = 5 is column 2, row
                // 1.
                for (int d = 0; d < kPixels * kPixels; ++d)
                    EXPECT_EQ(PixelAt(thumbnail, c * kPixels + d % kPixels, r * kPixels + d / kPixels),
                              inMatrix)
                        << "plate " << p << " well " << WellName(r + 1, c + 1);
            }
    }
    // Wells are numbered down the columns, so with 2 rows well 4 is row 2, column 2, which is
    // pixel (1, 1) at one pixel per well.
    EXPECT_EQ(PixelAt(render::ThumbnailImage(assay, 2, 1.5f, -2.0f, 1), 1, 1), render::kNonFiniteColour);
}

TEST(PictureTest, ThePlateByWellImageTakesEachWellsThumbnailColour)
{
    const Assay assay = SmallAssay();
    constexpr int kPixels = 2;
    const QImage image = render::PlateWellImage(assay, 1.5f, -2.0f, kPixels);
    ASSERT_EQ(image.size(), QSize(assay.Wells() * kPixels, assay.P * kPixels));
    for (int p = 1; p <= assay.P; ++p) {
        // At one pixel per well, the thumbnail's coordinates are simply column and row less one.
        const QImage thumbnail = render::ThumbnailImage(assay, p, 1.5f, -2.0f, 1);
        for (int r = 1; r <= assay.R; ++r)
            for (int c = 1; c <= assay.C; ++c) {
                // Plates run down the image and wells across it in number order. Row 2, column 2
                // of this plate is well 4, so its block starts at x = 3 * kPixels.
                const int w = WellNumber(r, c, assay.R);
                for (int d = 0; d < kPixels * kPixels; ++d)
                    EXPECT_EQ(
                        PixelAt(image, (w - 1) * kPixels + d % kPixels, (p - 1) * kPixels + d / kPixels),
                        PixelAt(thumbnail, c - 1, r - 1))
                        << "plate " << p << " well " << WellName(r, c);
            }
    }
    // The missing well 4 of plate 2.
    EXPECT_EQ(PixelAt(image, 3 * kPixels, 1 * kPixels + 1), render::kNonFiniteColour);
}

TEST(PictureTest, AClickOnThePlateByWellImagePicksItsPlateAndWell)
{
    struct Case {
        int x, y, pixels;
        int plate, well;  // 0: none
    };
    // The image has 3 plates of 6 wells. At 4 pixels it is 24 x 12, so (23, 11) is the last pixel,
    // giving well 23 / 4 + 1 = 6 and plate 11 / 4 + 1 = 3, and (24, 0) and (0, 12) are just
    // outside. The negative clicks matter because -1 / 4 is 0 in C++, which without a check would
    // pick the first well.
    const Case cases[] = {
        {0, 0, 1, 1, 1},  {5, 2, 1, 3, 6},   {0, 0, 4, 1, 1},  {3, 3, 4, 1, 1},
        {4, 3, 4, 1, 2},  {23, 11, 4, 3, 6}, {24, 0, 4, 0, 0}, {0, 12, 4, 0, 0},
        {-1, 0, 4, 0, 0}, {0, -1, 4, 0, 0},  {2, 1, 0, 2, 3},  // a pixel size below 1 counts as 1, as in the image
    };
    for (const Case& c : cases) {
        const auto at = render::PlateWellAt(c.x, c.y, 3, 6, c.pixels);
        if (c.plate == 0) {
            EXPECT_FALSE(at) << c.x << "," << c.y << " at " << c.pixels;
            // The result is empty here and must not be dereferenced.
            continue;
        }
        ASSERT_TRUE(at) << c.x << "," << c.y << " at " << c.pixels;
        EXPECT_EQ(at->plate, c.plate) << c.x << "," << c.y << " at " << c.pixels;
        EXPECT_EQ(at->well, c.well) << c.x << "," << c.y << " at " << c.pixels;
    }
}

TEST(PictureTest, TheOverviewFindsEachPlateUnderItsThumbnail)
{
    struct Case {
        int plates, rows, columns, pixels, across;
    };
    // One plate in a row with room for five, then two screens whose last row is partly filled: 17
    // plates at 4 across leave one in the fifth row, and 2000 at 9 across leave two.
    for (const Case& c : {Case{1, 8, 12, 4, 5}, Case{17, 16, 24, 3, 4}, Case{2000, 32, 48, 2, 9}}) {
        SCOPED_TRACE(::testing::Message() << c.plates << " plates, " << c.across << " across");
        const render::OverviewLayout layout(c.plates, c.rows, c.columns, c.pixels, c.across);
        for (int p = 1; p <= c.plates; ++p) {
            const PixelRect t = layout.thumbnailRect(p);
            ASSERT_EQ(t.width(), c.columns * c.pixels);
            ASSERT_EQ(layout.plateAt(t.left, t.top), p);
            ASSERT_EQ(layout.plateAt(t.right - 1, t.bottom - 1), p);
            ASSERT_EQ(layout.plateAt(t.right, t.top), std::nullopt);    // the gap to the right
            ASSERT_EQ(layout.plateAt(t.left, t.bottom), std::nullopt);  // the label below
            // A page whose top is inside the thumbnail starts at or before it.
            const long long top = t.top + t.height() / 2;
            // The two calls bound the plates a page has to draw, first included and end excluded.
            // Even a page one pixel high, starting halfway down a thumbnail, must include its
            // plate.
            ASSERT_LE(layout.firstPlateFrom(top), p);
            ASSERT_GT(layout.endPlateWithin(top, 1), p);
        }
        const PixelRect last = layout.thumbnailRect(c.plates);
        EXPECT_GE(layout.contentHeight(), last.bottom + render::OverviewLayout::kLabelHeight);
        // A page as high as the whole content reaches every plate, so the end is one past the
        // last.
        EXPECT_EQ(layout.endPlateWithin(0, static_cast<int>(layout.contentHeight())), c.plates + 1);
    }
}

TEST(PictureTest, PlatesWhoseControlsFailAreFramedInTheOverview)
{
    TempDir dir;
    // 2 plates of 1 x 4 wells: wells 1-2 negative, 3-4 positive controls.
    // Plate 1 separates them well, plate 2 not at all.
    const std::string path = dir.Write("qc.mtr", "2 1 4\n0 0\n0.1 5\n10 0.2\n10.1 5.1\n");
    // Found by its name beside qc.mtr; the star applies each role to both plates. In the assay
    // file a line is a well and a column a plate, so plate 1 has negatives 0 and 0.1 against
    // positives 10 and 10.1, while plate 2 has 0 and 5 against 0.2 and 5.1.
    dir.Write("qc.layout.csv", "plate,well,role\n*,A01,neg\n*,A02,neg\n*,A03,pos\n*,A04,pos\n");
    Assay assay;
    std::string error;
    ASSERT_TRUE(render::ReadAssayForPicture(path, assay, error)) << error;
    const render::ScreenOverview overview = render::MakeScreenOverview(assay, path, 2, true, 0.0f, 0.0f);
    EXPECT_EQ(overview.labels.flagged, (std::vector<bool>{false, true}));
    const render::Picture picture = render::OverviewPicture(overview.layout, overview.images, overview.labels,
                                                            overview.maximum, overview.minimum);
    const QImage image = render::PictureImage(picture, 1);
    for (int p = 1; p <= 2; ++p) {
        const PixelRect t = overview.layout.thumbnailRect(p);
        // Samples just outside the thumbnail's left edge, where the frame runs. Comparing with p
        // == 2 checks both that plate 2 is framed and that plate 1 is not.
        EXPECT_EQ(PixelAt(image, t.left - 2, t.top + 1) == (Rgb{255, 0, 0}), p == 2) << "plate " << p;
    }
    // Without a layout beside the assay nothing is flagged.
    const std::string bare = dir.Write("bare.mtr", "2 1 4\n0 0\n0.1 5\n10 0.2\n10.1 5.1\n");
    // The assay passed is the same; only the path differs, so the missing layout alone explains
    // the empty flags.
    EXPECT_TRUE(render::MakeScreenOverview(assay, bare, 2, true, 0.0f, 0.0f).labels.flagged.empty());
}

TEST(PictureTest, SavingRefusesWhatCannotBecomeAPicture)
{
    TempDir dir;
    const render::Picture plate = render::GridPicture(GridKind::Matrix, Ramp(2, 2, 10, 0));
    const render::Picture empty = render::GridPicture(GridKind::Matrix, GridRecord{});
    render::Picture huge = plate;
    // Only the stated width is raised, which reaches the size limit without building a huge plate.
    huge.width = render::kLargestPictureSide + 1;
    struct Case {
        const render::Picture* picture;
        std::string path;
        int scale;
        const char* message;
    };
    const Case cases[] = {
        {&plate, dir.File("plate.jpg"), 1, "needs the extension .png or .svg"},
        {&plate, dir.File("plate.png"), 3, "scale 1 or 2"},
        {&empty, dir.File("plate.png"), 1, "would be empty"},
        {&huge, dir.File("plate.png"), 1, "larger than"},
        {&plate, dir.File("no-such-directory/plate.svg"), 1, "cannot be written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(render::SavePicture(*c.picture, c.path, c.scale, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refusal must leave no file behind. This relies on the successful save coming after the
        // loop, since on a file system that ignores case Plate.PNG and plate.png are the same
        // file.
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    std::string error;
    // The extension is accepted in capitals, and reading the file back proves that scale 2 reached
    // the saved pixels.
    ASSERT_TRUE(render::SavePicture(plate, dir.File("Plate.PNG"), 2, error)) << error;
    const QImage saved(QString::fromStdString(dir.File("Plate.PNG")));
    EXPECT_EQ(saved.size(), QSize(plate.width * 2, plate.height * 2));
}

TEST(PictureTest, FilesWithoutPlatesOrWithoutTheAskedPlateOrWellAreRefused)
{
    TempDir dir;
    const std::string assay = dir.Write("a.mtr", "2 1 2\n1 2\n3 4\n");
    struct Case {
        std::string path;
        int plate;
        bool overview;
        std::string well;
        const char* message;
    };
    // The entries of a braced list are evaluated in order, so a_1.bgr is written before the two
    // later cases name it with File(). The assay has 2 plates of 2 wells, which puts plate 3, well
    // 3 and row B just out of range; short.mtr promises two wells and holds one.
    const Case cases[] = {
        {dir.Write("a_1.cls", "2-Gr\n1\n2\n"), 0, false, "", "holds no plate values"},
        {dir.Write("a_1.out", "report\n"), 0, false, "", "holds no plate values"},
        {assay, 3, false, "", "there is no plate 3"},
        {dir.Write("a_1.bgr", " 1  2\n1.0 2.0\n"), 2, false, "", "holds one matrix"},
        {dir.File("a_1.bgr"), 0, true, "", "holds one matrix"},
        {dir.File("a_1.bgr"), 0, false, "1", "holds one matrix"},
        {dir.Write("short.mtr", "2 1 2\n1 2\n"), 0, false, "", "short.mtr"},
        {dir.File("missing.mtr"), 0, false, "", "cannot be opened"},
        {assay, 0, false, "3", "has no well 3"},
        {assay, 0, false, "B01", "has no well B01"},
        {dir.Write("one.mtr", "1 1 2\n1\n2\n"), 0, false, "A01", "one plate"},
    };
    ApplicationSettings settings;
    AssignDefaults(settings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + c.well);
        render::Picture picture;
        std::string error;
        EXPECT_FALSE(render::PictureOfFile(settings, {c.path, c.plate, c.overview, c.well}, picture, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The counterparts that must succeed: a plate, the overview, and one well asked for by name
    // and by number. With a single row, A02 and 2 are the same well.
    for (const render::FilePictureRequest& fine :
         {render::FilePictureRequest{assay, 2, false, ""}, render::FilePictureRequest{assay, 0, true, ""},
          render::FilePictureRequest{assay, 0, false, "A02"},
          render::FilePictureRequest{assay, 0, false, "2"}}) {
        SCOPED_TRACE(fine.well);
        render::Picture picture;
        std::string error;
        EXPECT_TRUE(render::PictureOfFile(settings, fine, picture, error)) << error;
        EXPECT_GT(picture.width, 0);
    }
}

}  // namespace
}  // namespace orvelle::testing
