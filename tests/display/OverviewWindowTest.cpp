// The screen overview window: its thumbnails on the shared scale, the switch
// to the screen's own range (for the plate x well tab too), and a click that
// opens the plate.
#include <QCheckBox>
#include <QTest>

#include <cmath>

#include "DisplayTestSupport.h"
#include "core/TextFormat.h"
#include "display/NewWindow.h"
#include "display/OverviewWindow.h"
#include "io/WellNames.h"
#include "render/Overview.h"

namespace orvelle::testing {
namespace {

// The tests write an assay into dir, open it inside area and check the window's grabbed pixels,
// its layout or the windows it opens. Value repeats the formula of the written file, so the two
// have to change together.
class OverviewWindowTest : public DisplayTest {
protected:
    // 3 plates of 2 x 3 wells; well w of plate p holds p + w / 10, plate 2's
    // well 4 is missing and plate 3 has a list barcode.
    std::string WriteAssay()
    {
        // The header gives plates, rows and columns; then comes one line per well with one value
        // per plate. Well 1 therefore reads "1.1 2.1 3.1", and the finite values run from 1.1 to
        // 3.6.
        std::string text = "3 2 3\n";
        for (int w = 1; w <= 6; ++w) {
            for (int p = 1; p <= 3; ++p)
                text += p == 2 && w == 4 ? "nan " : Format("%f ", p + w / 10.0);
            text += "\n";
        }
        // Only the path of the .mtr file is returned, so the window has to find the barcodes by
        // itself through the shared stem "screen". Plates 1 and 2 have an empty barcode and are
        // captioned by number alone.
        dir.Write("screen.plates.csv", "plate,barcode\n1,\n2,\n3,PL-3\n");
        return dir.Write("screen.mtr", text);
    }
    // Knows nothing of the missing well: callers must replace plate 2, well 4 with NaN themselves.
    static double Value(int p, int w) { return p + w / 10.0; }
};

TEST_F(OverviewWindowTest, ThumbnailsShowEveryPlateOnTheChosenScale)
{
    // Maximum first, then minimum. Both ends differ from the assay's own 3.6 and 1.1, so a scale
    // that failed to switch shows up at either end.
    settings.SetLegendRange(3.0f, 1.0f);
    display::COverviewWindow* window =
        display::COverviewWindow::Create(&area, settings, WriteAssay(), "screen.mtr");
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    struct Case {
        bool ownRange;
        float maximum, minimum;
    };
    // A window opens on its own range, so the first case already is a real switch, and the second
    // one switches back.
    for (const Case& c : {Case{false, 3.0f, 1.0f}, Case{true, 3.6f, 1.1f}}) {
        SCOPED_TRACE(c.ownRange ? "own range" : "legend range");
        window->SetOwnRange(c.ownRange);
        const render::ScreenOverview& o = window->overview();
        EXPECT_FLOAT_EQ(o.maximum, c.maximum);
        EXPECT_FLOAT_EQ(o.minimum, c.minimum);
        const QImage shown = window->canvas()->grab().toImage();
        // Each well is a square of k pixels, sampled at its centre: with k = 10, column 2 is read
        // at t.left + 15, clear of the square's edges.
        const int k = o.layout.pixelsPerWell();
        for (int p = 1; p <= 3; ++p) {
            const render::PixelRect t = o.layout.thumbnailRect(p);
            for (int r = 1; r <= 2; ++r)
                for (int col = 1; col <= 3; ++col) {
                    // The last argument is the plate's number of rows, which the numbering of the
                    // wells depends on.
                    const int w = WellNumber(r, col, 2);
                    // The missing well goes through ScaleColour as NaN, so its expected colour
                    // comes from the same function as that of the other wells.
                    const float v = p == 2 && w == 4 ? std::nanf("") : static_cast<float>(Value(p, w));
                    EXPECT_EQ(PixelAt(shown, t.left + (col - 1) * k + k / 2, t.top + (r - 1) * k + k / 2),
                              render::ScaleColour(v, c.maximum, c.minimum))
                        << "plate " << p << " well " << w;
                }
        }
        EXPECT_EQ(o.labels.captions, (std::vector<std::string>{"1", "2", "3  PL-3"}));

        // The plate x well tab: plate p in row p, well w in column w, on the
        // same scale.
        const QImage plateWell = window->plateWellCanvas()->grab().toImage();
        // Six wells must share the width evenly; a remainder would be lost in the division below
        // and shift the sampled points away from their wells.
        ASSERT_EQ(plateWell.width() % 6, 0);
        const int kw = plateWell.width() / 6;
        const int kh = render::PlateWellPlateHeight(3, kw);
        ASSERT_EQ(plateWell.height(), 3 * kh);
        for (int p = 1; p <= 3; ++p)
            for (int w = 1; w <= 6; ++w) {
                const float v = p == 2 && w == 4 ? std::nanf("") : static_cast<float>(Value(p, w));
                // Plates run downwards in steps of kh and wells across in steps of kw, here by
                // plain well number without regard to the plate's rows and columns.
                EXPECT_EQ(PixelAt(plateWell, (w - 1) * kw + kw / 2, (p - 1) * kh + kh / 2),
                          render::ScaleColour(v, c.maximum, c.minimum))
                    << "plate x well: plate " << p << " well " << w;
            }
    }
}

TEST_F(OverviewWindowTest, OpensOnTheScreensOwnRangeInsideTheWorkArea)
{
    // The legend's range lies far below the screen's values.
    settings.SetLegendRange(3.0f, -3.0f);
    const std::string path = WriteAssay();
    struct Case {
        QSize area;
        int windows;  // opened one after the other
    };
    // Several windows per area test the placement too: a later window is set off from the earlier
    // ones and must still end inside the area, even in the smallest one.
    for (const Case& c :
         {Case{QSize(kAreaWidth, kAreaHeight), 4}, Case{QSize(1600, 900), 3}, Case{QSize(520, 380), 2}}) {
        SCOPED_TRACE(::testing::Message() << c.area.width() << " x " << c.area.height());
        area.resize(c.area);
        QApplication::processEvents();
        for (int n = 1; n <= c.windows; ++n) {
            display::COverviewWindow* window =
                display::COverviewWindow::Create(&area, settings, path, "screen.mtr");
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->ownRange());
            // 3.6 is well 6 of plate 3 and 1.1 is well 1 of plate 1; the missing well takes no
            // part in the range.
            EXPECT_FLOAT_EQ(window->overview().maximum, 3.6f);
            EXPECT_FLOAT_EQ(window->overview().minimum, 1.1f);
            EXPECT_TRUE(QRect(QPoint(0, 0), AreaSize()).contains(window->geometry()))
                << "window " << n << " at " << window->x() << "," << window->y() << " sized "
                << window->width() << " x " << window->height();
        }
        // Clear the area before the next case resizes it, so that its windows are counted and
        // placed from the start again.
        area.closeAllSubWindows();
        QApplication::processEvents();
    }
}

TEST_F(OverviewWindowTest, FewPlatesStandTallBesideLabelledAxesAndThumbnailsGrowWithTheWindow)
{
    area.resize(1800, 900);
    QApplication::processEvents();
    display::COverviewWindow* window =
        display::COverviewWindow::Create(&area, settings, WriteAssay(), "screen.mtr");
    ASSERT_NE(window, nullptr);
    window->ShowPlateWell(true);
    QApplication::processEvents();
    // Three plates fill more than a strip: each as tall as the tallest a plate gets.
    QWidget* image = window->plateWellCanvas();
    EXPECT_EQ(image->height(), 3 * render::kPlateWellTallestPlate);
    // The plate numbers stand to its left, the well positions under it.
    std::vector<QRect> beside;
    // Qt lists direct children in their stacking order, which is the order of creation unless one
    // is raised or lowered. The indices below rely on the plate axis coming before the well axis.
    for (QWidget* axis : image->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (axis != image)
            beside.push_back(axis->geometry());
    // Must hold before beside is indexed.
    ASSERT_EQ(beside.size(), 2u);
    // QRect::right() and bottom() name the last pixel inside, so adding 1 gives the first pixel of
    // a neighbour that touches without a gap.
    EXPECT_EQ(beside[0].right() + 1, image->x());
    EXPECT_EQ(beside[0].height(), image->height());
    EXPECT_EQ(beside[1].top(), image->geometry().bottom() + 1);
    EXPECT_EQ(beside[1].width(), image->width());

    window->close();
    QApplication::processEvents();

    // 40 plates of 96 wells: 16 thumbnails across at first.
    std::string text = "40 8 12\n";
    // The same layout as in WriteAssay: 96 lines, one per well, with 40 values each.
    for (int w = 1; w <= 96; ++w) {
        for (int p = 1; p <= 40; ++p)
            text += Format("%d ", p + w);
        text += "\n";
    }
    window = display::COverviewWindow::Create(&area, settings, dir.Write("wide.mtr", text), "wide.mtr");
    ASSERT_NE(window, nullptr);
    window->resize(700, 500);
    // Runs the event loop for a while, so that a layout that follows the resize by events or a
    // timer is done before it is read.
    QTest::qWait(300);
    const int narrow = window->overview().layout.pixelsPerWell();
    // A copy, as is narrow: overview() describes the new layout once the window has been resized.
    const render::PixelRect before = window->overview().layout.thumbnailRect(1);
    window->resize(1700, 800);
    QTest::qWait(300);
    EXPECT_GT(window->overview().layout.pixelsPerWell(), narrow);
    EXPECT_GT(window->overview().layout.thumbnailRect(1).width(), before.width());
    // The canvas shows the grown thumbnails.
    EXPECT_EQ(window->canvas()->width(), window->overview().layout.contentWidth());
}

TEST_F(OverviewWindowTest, AClickOnAThumbnailOpensThatPlate)
{
    display::COverviewWindow* window =
        display::COverviewWindow::Create(&area, settings, WriteAssay(), "screen.mtr");
    ASSERT_NE(window, nullptr);
    const render::PixelRect t = window->overview().layout.thumbnailRect(3);
    // One pixel inside the top left corner, which already counts as a hit on plate 3.
    QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, QPoint(t.left + 1, t.top + 1));
    ASSERT_EQ(display::OpenWindows<display::CNewWindow>(&area).size(), 1u);
    display::CNewWindow* plate = display::OpenWindows<display::CNewWindow>(&area).front();
    EXPECT_EQ(plate->windowTitle(), QStringLiteral("screen.mtr plate 3"));
    const render::GridRecord& r = plate->record();
    ASSERT_EQ(r.rows, 2);
    ASSERT_EQ(r.columns, 3);
    // The record's values are indexed from 1, hence the + 1 on both indices.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_FLOAT_EQ(r.values.at(row + 1, col + 1),
                            static_cast<float>(Value(3, WellNumber(row + 1, col + 1, 2))));
    // Between the thumbnails nothing opens.
    QTest::mouseClick(window->canvas(), Qt::LeftButton, {}, QPoint(t.right + 2, t.top + 1));
    // Still the one window from the first click.
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&area).size(), 1u);
}

TEST_F(OverviewWindowTest, ARefusedAssayOpensNoWindow)
{
    // The header promises six lines of three values, but only the first is there.
    const std::string path = dir.Write("short.mtr", "3 2 3\n1 2 3\n");
    EXPECT_EQ(display::COverviewWindow::Create(&area, settings, path, "short.mtr"), nullptr);
    // The refusal is reported exactly once, and the message has to name the file.
    ASSERT_EQ(messages.entries.size(), 1u);
    EXPECT_NE(messages.Texts()[0].find("short.mtr"), std::string::npos);
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

}  // namespace
}  // namespace orvelle::testing
