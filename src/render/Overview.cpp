// The screen overview's layout, thumbnails and painting.
#include "render/Overview.h"

#include <QPainter>

#include <algorithm>

#include "core/TextFormat.h"
#include "io/AssayFile.h"
#include "io/WellNames.h"

namespace orvelle::render {

namespace {

// Places, colours and paints the overview of plates and the image of plates against wells.
// OverviewLayout holds the geometry: it maps a plate to its rectangles, a point back to a plate,
// and a scrolled span to the plates it touches. Sums run in long long and are clamped when they
// become pixel coordinates. The images are coloured beforehand, and painting only copies them. The
// picture functions fix their size first, then store a paint function that owns the images it
// needs.
int Clamped(long long v)
{
    // A negative value becomes 0, and a huge one stops at 16 times the largest picture side. It
    // thus still measures as too large, where a plain cast could turn it into a small number.
    return static_cast<int>(std::clamp<long long>(v, 0, kLargestPictureSide * 16LL));
}

}  // namespace

// The divisors used below stay positive because pixels per well and thumbnails per row are raised
// to at least 1. Zero plates are allowed.
OverviewLayout::OverviewLayout(int plates, int rows, int columns, int pixelsPerWell, int across)
    : plates_(std::max(0, plates)),
      rows_(std::max(0, rows)),
      columns_(std::max(0, columns)),
      ppw_(std::max(1, pixelsPerWell)),
      across_(std::max(1, across))
{
}

int OverviewLayout::AcrossFor(int width, int columns, int pixelsPerWell)
{
    // Each cell carries the gap on its right, and the gap at the left edge is taken off the width
    // once. A width of 500 with 24 columns at 4 pixels gives (500 - 8) / 104 = 4.
    const long long cell = static_cast<long long>(std::max(0, columns)) * std::max(1, pixelsPerWell) + kGap;
    return static_cast<int>(std::max<long long>(1, (static_cast<long long>(width) - kGap) / cell));
}

int OverviewLayout::thumbnailWidth() const
{
    return Clamped(static_cast<long long>(columns_) * ppw_);
}

int OverviewLayout::thumbnailHeight() const
{
    return Clamped(static_cast<long long>(rows_) * ppw_);
}

long long OverviewLayout::cellWidth() const
{
    // A cell is at least 60 pixels plus the gap, which leaves a caption room under a narrow
    // thumbnail: 12 columns at 4 pixels are 48 wide, yet the cell takes 68.
    return static_cast<long long>(std::max(thumbnailWidth(), 60)) + kGap;
}

long long OverviewLayout::cellHeight() const
{
    return static_cast<long long>(thumbnailHeight()) + kLabelHeight + kGap;
}

long long OverviewLayout::contentWidth() const
{
    // A row that is not full narrows the content to its plates, and an assay without plates still
    // gets the width of one cell.
    return kGap + static_cast<long long>(std::min(across_, std::max(1, plates_))) * cellWidth();
}

long long OverviewLayout::contentHeight() const
{
    // Rounds up, so a last row with few plates counts: 25 plates at 11 to a row give 35 / 11 = 3
    // rows.
    const long long lines = (static_cast<long long>(plates_) + across_ - 1) / across_;
    return kGap + lines * cellHeight();
}

PixelRect OverviewLayout::thumbnailRect(int p) const
{
    // Counted from 0 for the division: with 11 to a row, plate 13 has index 12 and lands in the
    // second row, second column. The number itself is not checked, so p must be at least 1.
    const long long index = p - 1;
    const long long left = kGap + (index % across_) * cellWidth();
    const long long top = kGap + (index / across_) * cellHeight();
    return {Clamped(left), Clamped(top), Clamped(left + thumbnailWidth()), Clamped(top + thumbnailHeight())};
}

PixelRect OverviewLayout::labelRect(int p) const
{
    const PixelRect t = thumbnailRect(p);
    // The label spans the cell without its gap, so it can be wider than the thumbnail above it.
    return {t.left, t.bottom, Clamped(static_cast<long long>(t.left) + cellWidth() - kGap),
            t.bottom + kLabelHeight};
}

std::optional<int> OverviewLayout::plateAt(long long x, long long y) const
{
    // Tested before dividing, because integer division rounds towards zero and a point in the left
    // or top margin would otherwise fall into the first cell.
    if (x < kGap || y < kGap)
        return std::nullopt;
    const long long column = (x - kGap) / cellWidth();
    const long long line = (y - kGap) / cellHeight();
    // Without this test a point to the right of the last column would be taken for a plate of the
    // next row.
    if (column >= across_)
        return std::nullopt;
    const long long p = line * across_ + column + 1;
    if (p > plates_)
        return std::nullopt;
    const PixelRect t = thumbnailRect(static_cast<int>(p));
    // The cell also holds the label, the gap and the space beside a narrow thumbnail; a point
    // there belongs to no plate.
    if (x >= t.right || y >= t.bottom)
        return std::nullopt;
    return static_cast<int>(p);
}

int OverviewLayout::firstPlateFrom(long long top) const
{
    const long long line = std::max<long long>(0, top - kGap) / cellHeight();
    // The cap of one past the last plate leaves the painting loop empty when the view is scrolled
    // beyond the end.
    return static_cast<int>(std::min<long long>(plates_ + 1LL, line * across_ + 1));
}

int OverviewLayout::endPlateWithin(long long top, long long height) const
{
    const long long bottom = std::max<long long>(0, top + height - kGap);
    // The added 1 takes in the line that the bottom edge cuts. Top 250 and height 300 on cells 102
    // high give 542 / 102 + 1 = 6 lines, which at 11 to a row ends before plate 67.
    const long long lines = bottom / cellHeight() + 1;
    return static_cast<int>(std::min<long long>(plates_ + 1LL, lines * across_ + 1));
}

QImage ThumbnailImage(const Assay& assay, int p, float maximum, float minimum, int pixelsPerWell)
{
    const int k = std::max(1, pixelsPerWell);
    QImage image(assay.C * k, assay.R * k, QImage::Format_RGB32);
    for (int r = 1; r <= assay.R; ++r) {
        for (int c = 1; c <= assay.C; ++c) {
            const Rgb colour =
                ScaleColour(static_cast<float>(assay.at(p, WellNumber(r, c, assay.R))), maximum, minimum);
            const QRgb pixel = qRgb(colour.red, colour.green, colour.blue);
            for (int y = (r - 1) * k; y < r * k; ++y) {
                // Format_RGB32 keeps one QRgb per pixel, which is what allows the scan line to be
                // filled as an array.
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::fill(line + (c - 1) * k, line + c * k, pixel);
            }
        }
    }
    return image;
}

int PlateWellPlateHeight(int plates, int pixelsPerWell)
{
    const int k = std::max(1, pixelsPerWell);
    // With wells 2 pixels wide, 3 plates would get 80 rows each and are held to 32, 20 plates get
    // 12, and 500 plates come to 0 and are raised to 2. The outer maximum wins, so wells wider
    // than 32 pixels give taller plates.
    return std::max(k, std::min(kPlateWellTallestPlate, kPlateWellLeastHeight / std::max(1, plates)));
}

QImage PlateWellImage(const Assay& assay, float maximum, float minimum, int pixelsPerWell, int plateHeight)
{
    const int k = std::max(1, pixelsPerWell);
    const int h = plateHeight > 0 ? plateHeight : k;
    const int W = assay.Wells();
    constexpr long long kSide = 1LL << 20;
    // Compared in long long, so that the int products handed to QImage below cannot overflow.
    if (static_cast<long long>(W) * k > kSide || static_cast<long long>(assay.P) * h > kSide)
        return QImage();  // beyond what an image can hold: the tab stays empty
    QImage image(W * k, assay.P * h, QImage::Format_RGB32);
    // Qt gives a null image when the memory cannot be had, and its scan lines must not be written.
    if (image.isNull())
        return image;  // too large to be held: the tab stays empty
    for (int p = 1; p <= assay.P; ++p) {
        // Only the first pixel row of a plate is coloured; the rest are copied from it, so each
        // value is looked up on the scale once. The pointer holds only while `image` is not
        // shared, since scanLine detaches a shared image.
        auto* first = reinterpret_cast<QRgb*>(image.scanLine((p - 1) * h));
        for (int w = 1; w <= W; ++w) {
            const Rgb colour = ScaleColour(static_cast<float>(assay.at(p, w)), maximum, minimum);
            std::fill(first + (w - 1) * k, first + w * k, qRgb(colour.red, colour.green, colour.blue));
        }
        for (int y = (p - 1) * h + 1; y < p * h; ++y)
            std::copy(first, first + W * k, reinterpret_cast<QRgb*>(image.scanLine(y)));
    }
    return image;
}

std::optional<PlateWell> PlateWellAt(int x, int y, int plates, int wells, int pixelsPerWell, int plateHeight)
{
    const int k = std::max(1, pixelsPerWell);
    const int h = plateHeight > 0 ? plateHeight : k;
    // Negative points are refused before the division, which would round -1 / h to 0 and report
    // plate 1.
    if (x < 0 || y < 0)
        return std::nullopt;
    // With wells 2 wide and plates 32 tall, the point x = 7, y = 40 is plate 2, well 4. The sizes
    // must be those the image was made with.
    const PlateWell at{y / h + 1, x / k + 1};
    if (at.plate > plates || at.well > wells)
        return std::nullopt;
    return at;
}

std::string OverviewCaption(int p, const std::string& barcode)
{
    return barcode.empty() ? Format("%d", p) : Format("%d  %s", p, barcode);
}

void PaintOverview(QPainter& painter, const OverviewLayout& layout, const std::vector<QImage>& images,
                   const OverviewLabels& labels, long long top, int width, int height)
{
    painter.fillRect(QRect(0, 0, width, height), Qt::white);
    painter.setFont(LabelFont(11));
    painter.setPen(Qt::black);
    const int first = layout.firstPlateFrom(top);
    const int end = layout.endPlateWithin(top, height);
    const int shift = static_cast<int>(top);
    for (int p = first; p < end; ++p) {
        const PixelRect t = layout.thumbnailRect(p);
        const QRect target(t.left, t.top - shift, t.width(), t.height());
        // There may be fewer images than plates; a plate without one still gets its caption.
        if (size_t(p) <= images.size())
            painter.drawImage(target.topLeft(), images[size_t(p - 1)]);
        if (size_t(p) <= labels.flagged.size() && labels.flagged[size_t(p - 1)]) {
            // A frame two pixels wide just outside the thumbnail.
            painter.fillRect(target.adjusted(-3, -3, 3, -target.height() - 1), Qt::red);
            // One white pixel stays between thumbnail and frame: for a thumbnail of height H this
            // strip covers rows H + 1 and H + 2 below its top. The frame reaches 3 pixels out, so
            // two neighbours fit within the gap of 8.
            painter.fillRect(target.adjusted(-3, target.height() + 1, 3, 3), Qt::red);
            painter.fillRect(target.adjusted(-3, -3, -target.width() - 1, 3), Qt::red);
            painter.fillRect(target.adjusted(target.width() + 1, -3, 3, 3), Qt::red);
        }
        const PixelRect l = layout.labelRect(p);
        const std::string caption =
            size_t(p) <= labels.captions.size() && !labels.captions[size_t(p - 1)].empty()
                ? labels.captions[size_t(p - 1)]
                : OverviewCaption(p, "");
        painter.drawText(QRect(l.left, l.top - shift + 2, l.width(), l.height() - 2),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(caption));
    }
}

Picture OverviewPicture(const OverviewLayout& layout, std::vector<QImage> images, OverviewLabels labels,
                        float maximum, float minimum)
{
    // The space between the thumbnails and the legend, separate from the gap of the same name
    // inside OverviewLayout.
    constexpr int kGap = 10;
    const long long contentWidth = layout.contentWidth();
    const long long contentHeight = layout.contentHeight();
    Picture picture;
    const int legendWidth = LegendWidth(maximum, minimum);
    picture.width = Clamped(contentWidth + kGap + legendWidth);
    // An overview of few plates is still made tall enough for the legend.
    picture.height = Clamped(std::max<long long>(contentHeight, kLegendHeight));
    const int width = picture.width;
    const int height = picture.height;
    const int gridWidth = Clamped(contentWidth);
    // The paint function owns copies of all it draws, so the picture can be painted after the
    // caller's layout and images are gone.
    picture.paint = [layout, images = std::move(images), labels = std::move(labels), maximum, minimum, width,
                     height, gridWidth, legendWidth](QPainter& painter) {
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        // Fills only the grid's width with white, which leaves the legend's side to the fill
        // above.
        PaintOverview(painter, layout, images, labels, 0, gridWidth, height);
        PaintLegend(painter, width - legendWidth, 0, maximum, minimum);
    };
    return picture;
}

namespace {

// The smallest of 1, 2, 5, 10, 20, 50 ... whose span is at least `least` pixels.
int AxisStep(int pixelsEach, int least)
{
    // For 2 pixels each and a least span of 16, the steps 1, 2 and 5 span 2, 4 and 10, so 10 is
    // taken. The bound of 1 << 28 ends the search while the step still fits an int.
    for (long long step = 1;; step *= 10)
        for (long long m : {1LL, 2LL, 5LL})
            if (step * m * std::max(1, pixelsEach) >= least || step * m > (1LL << 28))
                return static_cast<int>(step * m);
}

}  // namespace

void PaintPlateAxis(QPainter& painter, QRect strip, int plates, int plateHeight, QColor ink)
{
    painter.save();
    painter.translate(strip.topLeft());
    painter.setPen(ink);
    painter.setFont(LabelFont(9));
    const int h = std::max(1, plateHeight);
    const int step = AxisStep(h, 16);
    // Starts at 1 and then keeps to multiples of the step: 1, 10, 20 for a step of 10, but 1, 2, 3
    // for a step of 1.
    for (int p = 1; p <= plates; p = p == 1 && step > 1 ? step : p + step) {
        const int y = (p - 1) * h + h / 2;
        painter.drawLine(strip.width() - 4, y, strip.width() - 1, y);
        // The first plate's number stays whole at the top edge.
        painter.drawText(QRect(16, std::max(0, y - 8), strip.width() - 22, 16),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(p));
    }
    // Moves the origin to the middle of the strip's height, so the quarter turn leaves the title
    // centred and reading upwards. The restore below undoes both for the caller.
    painter.translate(11, strip.height() / 2);
    painter.rotate(-90);
    painter.drawText(QRect(-60, -8, 120, 16), Qt::AlignCenter, QStringLiteral("Plate"));
    painter.restore();
}

void PaintWellAxis(QPainter& painter, QRect strip, int wells, int pixelsPerWell, int rows, QColor ink)
{
    painter.save();
    painter.translate(strip.topLeft());
    painter.setPen(ink);
    painter.setFont(LabelFont(9));
    const int k = std::max(1, pixelsPerWell);
    const int columns = wells / std::max(1, rows);
    // A column is `rows` wells wide in this image. 16 rows at 2 pixels make 32, short of the 40
    // pixels of a label's box, so the step becomes 2.
    const int step = AxisStep(rows * k, 40);
    for (int c = 1; c <= columns; c = c == 1 && step > 1 ? step : c + step) {
        // The first well of the column: column 3 on 16 rows is well 33, whose left edge at 2
        // pixels a well is 64.
        const int w = (c - 1) * rows + 1;
        const int x = (w - 1) * k;
        painter.drawLine(x, 0, x, 3);
        painter.drawText(QRect(x, 4, 40, 14), Qt::AlignLeft | Qt::AlignTop,
                         QString::fromStdString(WellNameOfNumber(w, rows)));
    }
    painter.drawText(QRect(0, 20, std::min(strip.width(), 600), 16), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Well position, down each column"));
    painter.restore();
}

Picture PlateWellPicture(QImage image, float maximum, float minimum, int plateHeight, int pixelsPerWell,
                         int rows)
{
    if (image.isNull())
        return {};
    constexpr int kGap = 10;
    Picture picture;
    const int legendWidth = LegendWidth(maximum, minimum);
    // The image's size is read here because the image is moved into the paint function below.
    picture.width = Clamped(static_cast<long long>(kPlateAxisWidth) + image.width() + kGap + legendWidth);
    picture.height = Clamped(std::max(static_cast<long long>(image.height()) + kWellAxisHeight,
                                      static_cast<long long>(kLegendHeight)));
    const int width = picture.width;
    const int height = picture.height;
    picture.paint = [image = std::move(image), maximum, minimum, width, height, legendWidth, plateHeight,
                     pixelsPerWell, rows](QPainter& painter) {
        painter.fillRect(QRect(0, 0, width, height), Qt::white);
        // The counts are worked back from the image's size, so the plate height and well width
        // must be the ones it was drawn with. A height of 0 counts as 1 here, not as the well
        // width, so the actual height has to be passed.
        const int plates = image.height() / std::max(1, plateHeight);
        const int wells = image.width() / std::max(1, pixelsPerWell);
        PaintPlateAxis(painter, QRect(0, 0, kPlateAxisWidth, image.height()), plates, plateHeight, Qt::black);
        painter.drawImage(QPoint(kPlateAxisWidth, 0), image);
        PaintWellAxis(painter, QRect(kPlateAxisWidth, image.height(), image.width(), kWellAxisHeight), wells,
                      pixelsPerWell, rows, Qt::black);
        PaintLegend(painter, width - legendWidth, 0, maximum, minimum);
    };
    return picture;
}

}  // namespace orvelle::render
