// Following one well across the plates: a click on the overview's plate x
// well image opens the well trend of the well under the pointer, whose line
// is the well correction's; the window zooms, copies and saves what it
// shows.
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>

#include <cmath>

#include "DisplayTestSupport.h"
#include "compute/ComputationWindow.h"
#include "core/TextFormat.h"
#include "display/NewWindow.h"
#include "display/OverviewWindow.h"
#include "display/WellTrendWindow.h"
#include "render/FilePictures.h"
#include "render/Overview.h"
#include "render/Painting.h"

namespace orvelle::testing {
namespace {

class WellTrendWindowTest : public DisplayTest {
protected:
    static constexpr int kPlates = 8;
    // 8 plates of 2 x 3 wells; well 5 drifts upwards over the run, the
    // others wobble a little.
    static double Value(int p, int w) { return w == 5 ? 10.0 + 2.0 * p : 10.0 + w + 0.3 * ((p * w) % 3); }
    std::string WriteAssay(int plates = kPlates)
    {
        std::string text = Format("%d 2 3\n", plates);
        for (int w = 1; w <= 6; ++w) {
            for (int p = 1; p <= plates; ++p)
                text += Format("%f ", Value(p, w));
            text += "\n";
        }
        return dir.Write("drift.mtr", text);
    }
    display::COverviewWindow* OpenOverview(int plates = kPlates)
    {
        settings.UseLogTransform = 0;
        settings.RemoveOutliers = 0;
        display::COverviewWindow* window =
            display::COverviewWindow::Create(&area, settings, WriteAssay(plates), "drift.mtr");
        if (window != nullptr)
            window->ShowPlateWell(true);
        QApplication::processEvents();
        return window;
    }
    // The pixel of plate p, well w in the plate x well image.
    static QPoint PlateWellPoint(QWidget* canvas, int plates, int wells, int p, int w)
    {
        const int k = canvas->width() / wells;
        const int h = canvas->height() / plates;
        EXPECT_EQ(h, render::PlateWellPlateHeight(plates, k));
        return QPoint((w - 1) * k + k / 2, (p - 1) * h + h / 2);
    }
    std::vector<display::CWellTrendWindow*> TrendWindows()
    {
        std::vector<display::CWellTrendWindow*> windows;
        for (QMdiSubWindow* window : area.subWindowList())
            if (auto* trend = qobject_cast<display::CWellTrendWindow*>(window))
                windows.push_back(trend);
        return windows;
    }
    // Whether a pixel of this colour lies within two pixels of (x, y).
    static bool ColourNear(const QImage& image, int x, int y, const render::Rgb& colour)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (PixelAt(image, x + dx, y + dy) == colour)
                    return true;
        return false;
    }
};

TEST_F(WellTrendWindowTest, AClickOnTheImageFollowsThatWellWithTheCorrectionsLine)
{
    display::COverviewWindow* overview = OpenOverview();
    ASSERT_NE(overview, nullptr);
    QWidget* image = overview->plateWellCanvas();
    QTest::mouseClick(image, Qt::LeftButton, {}, PlateWellPoint(image, kPlates, 6, 3, 5));
    const auto trends = TrendWindows();
    ASSERT_EQ(trends.size(), 1u);
    display::CWellTrendWindow* window = trends.front();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Well trend: drift.mtr well A03"));
    EXPECT_EQ(area.activeSubWindow(), window);

    // The same well, line and values as the correction gives it.
    Assay assay;
    std::string error;
    ASSERT_TRUE(render::ReadAssayForPicture(dir.File("drift.mtr"), assay, error)) << error;
    const WellTrend expected = WellTrends(assay, WellRoles{}, settings).Of(5);
    const WellTrend& shown = window->plot().trend;
    EXPECT_EQ(shown.well, 5);
    EXPECT_EQ(shown.line.a, expected.line.a);
    EXPECT_EQ(shown.line.b, expected.line.b);
    EXPECT_GT(shown.line.b, 0.0);  // the drift
    EXPECT_EQ(shown.corrected, expected.corrected);
    EXPECT_EQ(window->plot().title, render::WellTrendTitle("drift.mtr", 2, 3, expected));

    // The window shows the line through the line's values, and the markers
    // of the corrected values, where the layout puts them.
    const QImage pixels = window->canvas()->grab().toImage();
    const render::WellTrendLayout& layout = window->layout();
    for (int p : {1, kPlates})
        EXPECT_TRUE(ColourNear(pixels, layout.xOf(p), layout.yOf(p * shown.line.b + shown.line.a),
                               render::kLineColour)
                    || ColourNear(pixels, layout.xOf(p), layout.yOf(shown.corrected[size_t(p - 1)]),
                                  render::kCorrectedColour))
            << "plate " << p;
    for (int p = 1; p <= kPlates; ++p)
        EXPECT_EQ(PixelAt(pixels, layout.xOf(p), layout.yOf(shown.corrected[size_t(p - 1)])),
                  render::kCorrectedColour)
            << "plate " << p;
    EXPECT_NE(window->TipAt(layout.xOf(2)).indexOf(QStringLiteral("plate 2\n")), -1);
    EXPECT_TRUE(window->TipAt(0).isEmpty());

    // A click outside the image, below its last plate, opens nothing more.
    if (image->height() < image->parentWidget()->height()) {
        QTest::mouseClick(image->parentWidget(), Qt::LeftButton, {}, QPoint(2, image->height() + 2));
        EXPECT_EQ(TrendWindows().size(), 1u);
    }
}

// An assay with an annotation beside it names what its wells hold wherever
// a well is pointed at: the plate x well image, a plate's matrix window and
// the well trend, plate by plate; wells it does not annotate say nothing more.
TEST_F(WellTrendWindowTest, TheWellsAnnotationShowsInEveryTooltip)
{
    // Well 5 (A03) holds gene CG5 on plate 2 and another on plate 3; the
    // layout named A01 a control of its own.
    dir.Write("drift.annotation.tsv",
              "plate\twell\tGene\tcontrol\n2\tA03\tCG5\t\n3\tA03\tCG6\t\n2\tA01\t\tgeneA\n");
    display::COverviewWindow* overview = OpenOverview();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->PlateWellTip(2, 5).toStdString(), "plate 2\nwell A03 (5)\n14.0000\nGene CG5");
    EXPECT_EQ(overview->PlateWellTip(1, 5).toStdString(), "plate 1\nwell A03 (5)\n12.0000");
    EXPECT_EQ(overview->PlateWellReading(2, 1).annotation.toStdString(), "control geneA");

    overview->OpenPlate(2);
    QApplication::processEvents();
    auto* plate = qobject_cast<display::CNewWindow*>(area.activeSubWindow());
    ASSERT_NE(plate, nullptr);
    const render::MatrixLayout grid = render::GridLayoutOf(render::GridKind::Matrix, plate->record());
    const render::PixelRect a03 = grid.cellRect(0, 2);
    const render::PixelRect a02 = grid.cellRect(0, 1);
    EXPECT_EQ(plate->TipAt({a03.left + 1, a03.top + 1}).text.toStdString(),
              "14.000000     3x1     A03     Gene CG5");
    EXPECT_EQ(plate->TipAt({a02.left + 1, a02.top + 1}).text.toStdString().find("Gene"), std::string::npos);

    display::CWellTrendWindow* trend = overview->OpenWellTrend(5);
    ASSERT_NE(trend, nullptr);
    const render::WellTrendLayout& layout = trend->layout();
    EXPECT_TRUE(trend->TipAt(layout.xOf(2)).endsWith(QStringLiteral("\nGene CG5")));
    EXPECT_TRUE(trend->TipAt(layout.xOf(3)).endsWith(QStringLiteral("\nGene CG6")));
    EXPECT_EQ(trend->TipAt(layout.xOf(1)).indexOf(QStringLiteral("Gene")), -1);
}

TEST_F(WellTrendWindowTest, ZoomChangesThePlatesRoomAndThePictureIsTheWindowsPixels)
{
    display::COverviewWindow* overview = OpenOverview();
    ASSERT_NE(overview, nullptr);
    display::CWellTrendWindow* window = overview->OpenWellTrend(2);
    ASSERT_NE(window, nullptr);
    // Eight plates start at the largest room a plate can have.
    const int start = window->pixelsPerPlate();
    EXPECT_EQ(start, std::end(render::kWellTrendPlateSteps)[-1]);
    window->ZoomIn();
    EXPECT_EQ(window->pixelsPerPlate(), start);
    window->ZoomOut();
    EXPECT_LT(window->pixelsPerPlate(), start);
    EXPECT_EQ(window->canvas()->width(), window->layout().width());
    window->ZoomIn();
    EXPECT_EQ(window->pixelsPerPlate(), start);
    for (int k = 0; k < 20; ++k)
        window->ZoomOut();
    EXPECT_EQ(window->pixelsPerPlate(), render::kWellTrendPlateSteps[0]);
    EXPECT_EQ(window->canvas()->width(), window->layout().width());

    // The saved picture and the clipboard hold exactly the window's pixels.
    QApplication::processEvents();
    const QImage grab = window->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture =
        render::PictureImage(window->WholePicture(), 1).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(picture, grab);
    const QImage copied = window->CopyPicture();
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), grab);
    std::string error;
    ASSERT_TRUE(render::SavePicture(window->WholePicture(), dir.File("trend.png"), 1, error)) << error;
    EXPECT_EQ(QImage(QString::fromStdString(dir.File("trend.png"))).convertToFormat(QImage::Format_RGB32),
              grab);
}

TEST_F(WellTrendWindowTest, FewPlatesStillLeaveRoomForTheWholeTitleAndKey)
{
    const QFontMetrics metrics(render::LabelFont(12));
    const int key = metrics.horizontalAdvance(QStringLiteral("corrected value"));
    for (const int plates : {2, 3, 8}) {
        SCOPED_TRACE(::testing::Message() << plates << " plates");
        display::COverviewWindow* overview = OpenOverview(plates);
        ASSERT_NE(overview, nullptr);
        display::CWellTrendWindow* window = overview->OpenWellTrend(5);
        ASSERT_NE(window, nullptr);
        for (int k = 0; k < 20; ++k)
            window->ZoomOut();  // the plates at their narrowest
        const std::string& title = window->plot().title;
        const int titleEnd = 8 + metrics.horizontalAdvance(QString::fromStdString(title));
        // Saved as shown: the last characters of the title (the slope's last
        // digits and "plate") and the key's last entry are inside the picture.
        const QImage picture =
            render::PictureImage(window->WholePicture(), 1).convertToFormat(QImage::Format_RGB32);
        EXPECT_GE(picture.width(), titleEnd) << title;
        EXPECT_EQ(window->canvas()->width(), picture.width());
        const auto inked = [&](int left, int right, int top, int bottom) {
            for (int y = top; y < bottom; ++y)
                for (int x = std::max(0, left); x < std::min(right, picture.width()); ++x)
                    if (qGray(picture.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(titleEnd - 12, titleEnd, 6, 20)) << title;
        EXPECT_LE(render::WellTrendLayout::kLeft + 3 * 20 + key, picture.width());
        window->close();
        overview->close();
        QApplication::processEvents();
    }
}

TEST_F(WellTrendWindowTest, ThePlateByWellTabIsSavedWithItsLegend)
{
    settings.SetLegendRange(20.0f, 10.0f);
    display::COverviewWindow* overview = OpenOverview();
    ASSERT_NE(overview, nullptr);
    ASSERT_TRUE(overview->showsPlateWell());
    const QImage image = overview->plateWellCanvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const render::Picture picture = overview->WholePicture();
    // The plate axis on the left, the well axis below, the legend beside.
    EXPECT_EQ(picture.width, render::kPlateAxisWidth + image.width() + 10 + render::kLegendWidth);
    EXPECT_EQ(picture.height, std::max(image.height() + render::kWellAxisHeight, render::kLegendHeight));
    const QImage saved = render::PictureImage(picture, 1).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(saved.copy(render::kPlateAxisWidth, 0, image.width(), image.height()), image);
    // Both axes carry their labels.
    const QImage plates = saved.copy(0, 0, render::kPlateAxisWidth, image.height());
    const QImage wells =
        saved.copy(render::kPlateAxisWidth, image.height(), image.width(), render::kWellAxisHeight);
    const auto inked = [](const QImage& part) {
        int dark = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                dark += qGray(part.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(inked(plates), 20);
    EXPECT_GT(inked(wells), 20);
    // The legend's top strip is the scale's maximum colour.
    EXPECT_EQ(PixelAt(saved, picture.width - render::kLegendWidth + 80, 15), (render::Rgb{255, 0, 0}));
    // Back on the thumbnails, the picture is the overview's again.
    overview->ShowPlateWell(false);
    const render::Picture thumbnails = overview->WholePicture();
    EXPECT_FALSE(thumbnails.width == picture.width && thumbnails.height == picture.height);
}

TEST_F(WellTrendWindowTest, AWellNamedFromTheKeyboardIsFollowedToo)
{
    display::COverviewWindow* overview = OpenOverview();
    ASSERT_NE(overview, nullptr);
    auto* entry = overview->findChild<QLineEdit*>();
    ASSERT_NE(entry, nullptr);
    struct Case {
        const char* typed;
        int well;  // 0: refused with a message
    };
    for (const Case& c : {Case{"A03", 5}, Case{"b2", 4}, Case{"6", 6}, Case{"C01", 0}, Case{"7", 0}}) {
        SCOPED_TRACE(c.typed);
        messages.entries.clear();
        for (display::CWellTrendWindow* window : TrendWindows())
            delete window;
        entry->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(entry, Qt::Key_Return);
        const auto trends = TrendWindows();
        if (c.well == 0) {
            EXPECT_TRUE(trends.empty());
            ASSERT_EQ(messages.entries.size(), 1u);
            EXPECT_NE(messages.Texts()[0].find(std::string("has no well ") + c.typed), std::string::npos)
                << messages.Texts()[0];
        } else {
            ASSERT_EQ(trends.size(), 1u);
            EXPECT_EQ(trends.front()->plot().trend.well, c.well);
            EXPECT_TRUE(messages.entries.empty());
        }
    }
}

TEST_F(WellTrendWindowTest, AnAssayOfOnePlateHasNoTrend)
{
    display::COverviewWindow* overview = OpenOverview(1);
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(overview->OpenWellTrend(1), nullptr);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{kTooFewPlates});
    EXPECT_TRUE(TrendWindows().empty());
    EXPECT_EQ(overview->OpenWellTrend(7), nullptr);  // no such well: nothing said
    EXPECT_EQ(messages.entries.size(), 1u);
}

}  // namespace
}  // namespace orvelle::testing
