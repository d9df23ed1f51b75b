// Pictures of the display as PNG and SVG.
#include "render/Picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>

#include "core/TextFormat.h"
#include "io/TableText.h"
#include "io/TextFiles.h"
#include "plates/Export.h"

namespace orvelle::render {

namespace {

// Builds pictures as a size plus a paint function that owns its data, and turns them into PNG or
// SVG bytes. GridPicture and HistogramPicture measure the whole layout and defer the drawing to
// the paint function, which PictureImage or PictureSvg calls later. PictureCanBeMade judges the
// size beforehand, and SavePicture runs that check before it draws and writes anything.
int Side(long long pixels)
{
    // Clamping happens in long long, before the narrowing to int. A side of 20000 becomes 16385,
    // one past the limit, so PictureCanBeMade still sees it as too large; a negative side becomes
    // 0 and counts as empty.
    return static_cast<int>(std::clamp<long long>(pixels, 0, kLargestPictureSide + 1LL));
}

std::string Bytes(const QByteArray& bytes)
{
    // PNG data contains zero bytes, so the length is passed along instead of being found from a
    // terminator.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

Picture GridPicture(GridKind kind, GridRecord record)
{
    if (record.rows <= 0 || record.columns <= 0 || record.values.empty())
        return {};  // a window on a file it could not open shows nothing worth saving
    // Drops the window's scroll position before the layout is built, so that both the measured
    // size and the later painting start at the first well.
    record.firstRow = 0;
    record.firstColumn = 0;
    const MatrixLayout layout = GridLayoutOf(kind, record);
    const int gridWidth = Side(layout.contentWidth());
    const int gridHeight = Side(layout.contentHeight());
    Picture picture;
    picture.width = gridWidth;
    picture.height = gridHeight;
    // Measured before the record is moved into the paint function below.
    const int legendWidth =
        kind == GridKind::Matrix ? LegendWidth(record.scaleMaximum, record.scaleMinimum) : 0;
    if (kind == GridKind::Matrix) {
        constexpr int kGap = 10;
        // The sum is clamped again, since a grid already at the cap would pass it with the gap and
        // legend added.
        picture.width = Side(static_cast<long long>(gridWidth) + kGap + legendWidth);
        // A plate of few rows can be lower than the legend, which must not be cut off.
        picture.height = std::max(gridHeight, kLegendHeight);
    }
    const int width = picture.width;
    const int height = picture.height;
    // The function owns the record and copies of the sizes, so the picture can be painted later,
    // and repeatedly, after the window's own data has changed or gone.
    picture.paint = [kind, record = std::move(record), gridWidth, gridHeight, width, height,
                     legendWidth](QPainter& painter) {
        // PaintGrid covers only the grid's area, so the gap and the space beside or below the
        // legend get their white here.
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        painter.save();
        // Keeps anything PaintGrid draws past the grid's edge out of the gap and legend.
        painter.setClipRect(QRect(0, 0, gridWidth, gridHeight));
        PaintGrid(painter, kind, record, gridWidth, gridHeight);
        painter.restore();
        if (kind == GridKind::Matrix)
            PaintLegend(painter, width - legendWidth, 0, record.scaleMaximum, record.scaleMinimum);
    };
    return picture;
}

Picture HistogramPicture(HistogramLayout layout, std::vector<float> barValues)
{
    if (barValues.empty())
        return {};
    // The window's vertical scroll has no place in a whole picture; it has to be cleared before
    // the caption's position sets the height.
    layout.verticalOffset = 0;
    Picture picture;
    // The plot with its margins, and room below it for the minimum and the
    // caption, as the window shows them when it is large enough.
    picture.width = Side(static_cast<long long>(HistogramLayout::kLeftMargin) + layout.plotWidth() + 11);
    picture.height = Side(static_cast<long long>(layout.captionAt().y) + 20);
    const int width = picture.width;
    const int height = picture.height;
    // Computed from barValues before the next statement moves that vector away.
    std::vector<PixelRect> bars = layout.barRects(barValues, 0);
    picture.paint = [layout, values = std::move(barValues), bars = std::move(bars), width,
                     height](QPainter& painter) {
        PaintHistogram(painter, layout, values, 0, bars, width, height);
    };
    return picture;
}

PictureFormat PictureFormatOf(const std::string& path)
{
    const std::string name = FileNameOf(path);
    // The last dot counts, so "plate.v2.PNG" has the extension "png".
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return PictureFormat::Unknown;
    const std::string extension = LowerCase(name.substr(dot + 1));
    if (extension == "png")
        return PictureFormat::Png;
    if (extension == "svg")
        return PictureFormat::Svg;
    return PictureFormat::Unknown;
}

QImage PictureImage(const Picture& picture, int scale)
{
    QImage image(picture.width * scale, picture.height * scale, QImage::Format_RGB32);
    // A failed allocation, or a picture of size zero, gives a null image, on which no painter can
    // work; the caller gets it back as the sign of failure.
    if (image.isNull())
        return image;
    // A new QImage holds uninitialised pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    // The painting keeps its unscaled coordinates while text and lines are drawn at the full
    // resolution: 300 x 200 at scale 2 fills 600 x 400 real pixels.
    painter.scale(scale, scale);
    picture.paint(painter);
    painter.end();
    return image;
}

std::string ImagePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return Bytes(bytes);
}

std::string PicturePng(const Picture& picture, int scale)
{
    return ImagePng(PictureImage(picture, scale));
}

// The picture needs a paint function: an empty Picture has none, and calling an empty
// std::function throws. PictureCanBeMade rules that case out.
std::string PictureSvg(const Picture& picture, const std::string& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(picture.width, picture.height));
    // With the view box equal to the size, one SVG unit is one pixel of the layout.
    generator.setViewBox(QRect(0, 0, picture.width, picture.height));
    generator.setTitle(QString::fromStdString(title));
    generator.setDescription(QStringLiteral("Orvelle"));
    QPainter painter(&generator);
    picture.paint(painter);
    // The generator completes the document when painting ends, so the bytes must not be read
    // before this.
    painter.end();
    return Bytes(bytes);
}

bool PictureCanBeMade(const Picture& picture, const std::string& subject, std::string& error,
                      std::string_view remedy)
{
    if (picture.width <= 0 || picture.height <= 0) {
        error = Format("%s would be empty: the window shows no values.", subject);
        return false;
    }
    // The limit itself is allowed: 16384 passes and 16385 does not.
    if (picture.width <= kLargestPictureSide && picture.height <= kLargestPictureSide)
        return true;
    if (!remedy.empty())
        error =
            Format("%s would be larger than %d pixels on a side; %s.", subject, kLargestPictureSide, remedy);
    else
        error = Format("%s would be %d x %d pixels, larger than %d pixels on a side.", subject, picture.width,
                       picture.height, kLargestPictureSide);
    return false;
}

bool SavePicture(const Picture& picture, const std::string& path, int scale, std::string& error,
                 std::string_view remedy)
{
    const PictureFormat format = PictureFormatOf(path);
    if (format == PictureFormat::Unknown) {
        error = Format("The picture %s needs the extension .png or .svg.", FileNameOf(path));
        return false;
    }
    // Checked for SVG too, although only PNG uses the scale.
    if (scale != 1 && scale != 2) {
        error = Format("A picture is saved at scale 1 or 2, not %d.", scale);
        return false;
    }
    if (!PictureCanBeMade(picture, "The picture " + FileNameOf(path), error, remedy))
        return false;
    const std::string bytes =
        format == PictureFormat::Png ? PicturePng(picture, scale) : PictureSvg(picture, FileNameOf(path));
    // Empty bytes are the failure sign of the drawing functions; writing them would leave an empty
    // file.
    if (bytes.empty()) {
        error = Format("The picture %s cannot be drawn: there is no memory for its %d x %d pixels.",
                       FileNameOf(path), picture.width * scale, picture.height * scale);
        return false;
    }
    return WriteText(path, bytes, error);
}

}  // namespace orvelle::render
