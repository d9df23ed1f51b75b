// The matrix display window on screen: colours, headers and labels, its
// place in the work area, scrolling, the tooltip, activation and closing.
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QToolTip>

#include <functional>

#include "DisplayTestSupport.h"
#include "core/TextFormat.h"
#include "display/NewWindow.h"

namespace orvelle::testing {
namespace {

using render::PixelRect;
using render::Rgb;

// Opens matrix windows on small plate files and compares their painted squares, layout rectangles,
// scroll state, tooltips and place in the work area with fixed values. Open goes through the
// result chosen in the settings, while OpenPath names a file directly, mostly one written by the
// test itself; both return null when no window is made. Settings such as square size and scaling
// have to be set before the call, because a window keeps the values it was opened with. Later
// tests follow what windows share: the list and count of each work area, the active window and the
// legend limits in the settings.
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// A plate file in the layout of an evaluated background.
std::string WritePlate(const TempDir& dir, const std::string& name, int rows, int columns,
                       const std::function<double(int, int)>& value)
{
    // The first line holds the numbers of rows and columns, and each plate row follows on a line
    // of its own. Values are written with six decimals, so anything finer that the function
    // returns is lost. The function receives indices from 0.
    std::string text = Format("%2d %2d", rows, columns);
    for (int r = 0; r < rows; ++r) {
        text += "\n";
        for (int c = 0; c < columns; ++c)
            text += Format("%lf  ", value(r, c));
    }
    return dir.Write(name, text);
}

// Right and bottom are exclusive edges, and the division rounds down: a square from 20 to 40 is
// sampled at 30. The centre lies away from the outline and from the corner mark of controls, so it
// shows the plain fill.
Rgb CentreOf(const QImage& image, const PixelRect& r)
{
    return PixelAt(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class MatrixWindowTest : public DisplayTest {
protected:
    display::CNewWindow* Open(const std::string& name)
    {
        // The choice has to come first, since the call below is given no file and takes it from
        // the settings.
        ChooseResult(name);
        return display::OpenMatrixWindow(&area, settings);
    }
    display::CNewWindow* OpenPath(const std::string& path, const std::string& name)
    {
        return display::OpenMatrixWindow(&area, settings, {path, name});
    }
};

// The colour runs from blue at the scale minimum through white at the middle to red at the
// maximum. On the ramp the middle is 3.5 and each half spans 2.5, so 4 lies 0.5 / 2.5 = 0.2 of the
// way to red and keeps 255 * 0.8 = 204 in green and blue; 2 lies 0.6 of the way to blue and keeps
// 102 in red and green.
TEST_F(MatrixWindowTest, EachSquareTakesTheColourOfItsValue)
{
    struct Case {
        const char* file;
        int autoScale;
        Rgb expected[2][3];
    };
    // The fixed scale shows rounding and clamping. Half way, 1.5 of 3 leaves 127.5, cut to 127;
    // 2.9 leaves about 8.5, cut to 8; and 4, beyond the maximum of 3, gets the same full red as 3
    // itself.
    const Case cases[] = {
        // The ramp 1 .. 6 on its own scale.
        {"ramp.bgr",
         1,
         {{{0, 0, 255}, {102, 102, 255}, {204, 204, 255}}, {{255, 204, 204}, {255, 102, 102}, {255, 0, 0}}}},
        // 0, 1.5, -1.5 / 2.9, 4, 3 on the fixed scale 3 .. -3.
        {"fixed.sgm",
         0,
         {{kWhite, {255, 127, 127}, {127, 127, 255}}, {{255, 8, 8}, {255, 0, 0}, {255, 0, 0}}}},
        // A hit distribution 3 0 1 / 2 5 4 on its own scale 5 .. 0, mid 2.5.
        {"counts.hit",
         1,
         {{{255, 204, 204}, {0, 0, 255}, {102, 102, 255}}, {{204, 204, 255}, {255, 0, 0}, {255, 102, 102}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        settings.MatrixAutoScale = c.autoScale;
        display::CNewWindow* window = Open(c.file);
        ASSERT_NE(window, nullptr);
        const QImage image = ClientPicture(*window);
        const render::MatrixLayout layout = window->Layout();
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 3; ++col) {
                // cellRect counts data squares from 0 and leaves out the headers, whereas the
                // header rectangles count from 1. With squares of 20, cell (0, 0) therefore starts
                // at 20, 20.
                const PixelRect cell = layout.cellRect(r, col);
                EXPECT_EQ(CentreOf(image, cell), c.expected[r][col])
                    << "row " << r + 1 << " column " << col + 1;
                // Without squaring the outline has the colour of the fill.
                EXPECT_EQ(PixelAt(image, cell.left, cell.top), c.expected[r][col]);
            }
        window->close();
    }
}

// With maximum and minimum both 0 there is no range to divide by, and the squares come out as the
// white of the middle.
TEST_F(MatrixWindowTest, AllEqualValuesAreWhiteAndSquaringOutlinesEverySquare)
{
    settings.MatrixSquaring = 1;
    display::CNewWindow* window = Open("zeros.bgr");
    ASSERT_NE(window, nullptr);
    const QImage image = ClientPicture(*window);
    const PixelRect cell = window->Layout().cellRect(1, 1);
    EXPECT_EQ(CentreOf(image, cell), kWhite);
    EXPECT_EQ(PixelAt(image, cell.left, cell.top), kBlack);
    // The outline lies inside the square, so its last black pixel is at right - 1 and bottom - 1.
    EXPECT_EQ(PixelAt(image, cell.right - 1, cell.bottom - 1), kBlack);
}

// Values that are not finite take no part in the scale. The one finite value is then both maximum
// and minimum and is painted white, while its neighbours get the grey kept for this case. The
// tooltip replaces the number with the words missing or inf but still names the place.
TEST_F(MatrixWindowTest, ValuesThatAreNotFiniteAreGrey)
{
    display::CNewWindow* window = Open("nonfinite.sgm");
    ASSERT_NE(window, nullptr);
    const QImage image = ClientPicture(*window);
    const render::MatrixLayout layout = window->Layout();
    EXPECT_EQ(CentreOf(image, layout.cellRect(0, 0)), render::kNonFiniteColour);
    EXPECT_EQ(CentreOf(image, layout.cellRect(0, 1)), kWhite);  // the only finite value: max = min = 1
    EXPECT_EQ(CentreOf(image, layout.cellRect(0, 2)), render::kNonFiniteColour);
    EXPECT_EQ(window->TipAt({30, 30}).text, "missing     1x1     A01");
    EXPECT_EQ(window->TipAt({70, 30}).text, "inf     3x1     A03");
}

TEST_F(MatrixWindowTest, ControlsOfTheLayoutBesideTheFileCarryACornerMark)
{
    // controls.layout.csv makes A01 a negative control; every value is 1.
    display::CNewWindow* window = Open("controls.bgr");
    ASSERT_NE(window, nullptr);
    const QImage image = ClientPicture(*window);
    const render::MatrixLayout layout = window->Layout();
    const PixelRect control = layout.cellRect(0, 0), sample = layout.cellRect(0, 1);
    // Control and sample hold the same value and are compared at the same offset from their
    // corners, so only the mark can make them differ. The centre of the control stays white, which
    // shows that the mark leaves the colour of the value readable.
    EXPECT_EQ(PixelAt(image, control.left + 3, control.top + 2), kBlack);
    EXPECT_EQ(PixelAt(image, sample.left + 3, sample.top + 2), kWhite);
    EXPECT_EQ(CentreOf(image, control), kWhite);
    EXPECT_EQ(window->TipAt({control.left + 5, control.top + 5}).text.toStdString(),
              "1.000000     1x1     A01 (control)");
}

// A header square gets its number only when it is larger than 12 pixels, so 13 and 12 stand on
// either side of the limit. The client area has room for one header square more than the plate in
// each direction: 4 by 3 squares for 3 columns and 2 rows, or 80 by 60 pixels at a size of 20.
TEST_F(MatrixWindowTest, HeaderSquaresCarryNumbersFromSquareSize13On)
{
    for (int s : {20, 13, 12}) {
        SCOPED_TRACE(s);
        settings.MatrixSquareSize = s;
        display::CNewWindow* window = Open("ramp.bgr");
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->clientSize(), ClientFor(*window, QSize(4 * s, 3 * s)));
        const QImage image = ClientPicture(*window);
        const render::MatrixLayout layout = window->Layout();
        // Header squares: a black outline around the header colour.
        const PixelRect corner = layout.cornerRect();
        EXPECT_EQ(PixelAt(image, 0, 0), kBlack);
        EXPECT_EQ(PixelAt(image, 2, 2), render::kHeaderColour);
        // The corner has a black outline and still counts as free of dark pixels, so the search
        // leaves the outline out of account. A find in one of the other header squares therefore
        // means digits.
        EXPECT_FALSE(HasDarkPixels(image, corner));
        for (int k = 1; k <= 3; ++k) {
            const PixelRect header = layout.columnHeaderRect(k);
            EXPECT_EQ(header, (PixelRect{k * s, 0, (k + 1) * s, s}));
            EXPECT_EQ(PixelAt(image, header.left, header.top), kBlack);
            EXPECT_EQ(HasDarkPixels(image, header), s > 12) << "column " << k;
        }
        for (int k = 1; k <= 2; ++k) {
            const PixelRect header = layout.rowHeaderRect(k);
            EXPECT_EQ(header, (PixelRect{0, k * s, s, (k + 1) * s}));
            EXPECT_EQ(HasDarkPixels(image, header), s > 12) << "row " << k;
        }
        window->close();
        // Events left by the closed window are handled before the next size is set and the file
        // opened again.
        QApplication::processEvents();
    }
}

// Scrolling moves whole columns, one for each single step. Layout rectangles are places in the
// view and do not move, so header square 1 stays where it is and only its number changes.
TEST_F(MatrixWindowTest, ScrolledHeaderShowsTheNumbersFromTheFirstVisibleColumn)
{
    area.resize(300, 300);
    const std::string path = WritePlate(dir, "wide.bgr", 32, 48, [](int r, int c) { return r - c; });
    display::CNewWindow* window = OpenPath(path, "wide.bgr");
    ASSERT_NE(window, nullptr);
    // A plate of 48 columns and 32 rows at the default square of 20 needs 980 by 660 pixels, so
    // the window is cut to the work area and gets its scroll bars.
    EXPECT_EQ(window->size(), AreaSize());
    QScrollBar* bar = window->horizontalBar();
    ASSERT_TRUE(bar->isVisible());
    const QImage before = ClientPicture(*window);
    for (int k = 0; k < 5; ++k)
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(window->record().firstColumn, 5);
    EXPECT_EQ(bar->value(), 5);
    const QImage after = ClientPicture(*window);
    const render::MatrixLayout layout = window->Layout();
    // The corner stays empty; the first header square now reads 6, as the
    // sixth read before scrolling.
    EXPECT_FALSE(HasDarkPixels(after, layout.cornerRect()));
    const PixelRect first = layout.columnHeaderRect(1);
    const PixelRect sixth = layout.columnHeaderRect(6);
    // Comparing pictures of header squares avoids reading digits: square 1 after five steps must
    // look exactly like square 6 did before them. The second comparison makes sure that the two
    // pictures are not equal merely because all headers look alike.
    EXPECT_EQ(after.copy(first.left, 0, 20, 20), before.copy(sixth.left, 0, 20, 20));
    EXPECT_NE(after.copy(first.left, 0, 20, 20), before.copy(first.left, 0, 20, 20));
    // The first visible square is row 1, column 6.
    EXPECT_EQ(window->TipAt({25, 25}).text.toStdString(), "-5.000000     6x1     A06");
}

TEST_F(MatrixWindowTest, ScrollNotificationsMoveByLinesPagesAndReleasedThumb)
{
    area.resize(300, 300);
    const std::string path = WritePlate(dir, "wide.bgr", 32, 48, [](int r, int c) { return r + c; });
    display::CNewWindow* window = OpenPath(path, "wide.bgr");
    ASSERT_NE(window, nullptr);
    // The record is held by reference, so each check below sees the state after the scroll action
    // just before it.
    const render::GridRecord& rec = window->record();
    const int visible = rec.visibleRows;
    ASSERT_GT(visible, 0);
    // The last allowed first row puts the final plate row at the bottom of the view. If 11 rows
    // were visible, it would be 32 - 11 = 21.
    EXPECT_EQ(rec.lastFirstRow, 32 - visible);
    QScrollBar* bar = window->verticalBar();

    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // already at the top
    EXPECT_EQ(rec.firstRow, 0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(rec.firstRow, visible);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // Three pages from the top would pass the limit: with 11 visible rows they come to 33, which
    // is held at 21. A further single step changes nothing, and a page back then counts from the
    // held value, giving 21 - 11 = 10.
    EXPECT_EQ(rec.firstRow, rec.lastFirstRow);  // a page down stops at the last first row
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(rec.firstRow, rec.lastFirstRow);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(rec.firstRow, rec.lastFirstRow - visible);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);  // not a notification the window follows
    EXPECT_EQ(rec.firstRow, rec.lastFirstRow - visible);

    // A dragged thumb moves nothing until it is released.
    bar->setSliderDown(true);
    // Position 3 is given while the thumb is held down, so the row changes only at the release
    // below. The bar and the record must then agree on 3.
    bar->setSliderPosition(3);
    EXPECT_EQ(rec.firstRow, rec.lastFirstRow - visible);
    bar->setSliderDown(false);
    EXPECT_EQ(rec.firstRow, 3);
    EXPECT_EQ(bar->value(), 3);

    // A change of size scrolls back to the first row and column.
    window->resize(window->width() - 20, window->height() - 20);
    EXPECT_EQ(rec.firstRow, 0);
    EXPECT_EQ(bar->value(), 0);
    // One square of the client height belongs to the column headers, hence the - 1. The division
    // drops a row that is only partly in view.
    EXPECT_EQ(rec.visibleRows, window->clientSize().height() / 20 - 1);
}

// The text gives the value, then column x row counted from 1, then the well as a row letter and a
// two-digit column. At a square size of 20 the point 70, 50 falls in view column 3 and row 2,
// which reads 3x2 and B03. Points over a header or the corner give an empty rectangle and no text.
TEST_F(MatrixWindowTest, TooltipShowsValueAndColumnByRow)
{
    const std::string path = dir.Write("tip.bgr", " 2  3\n1  2  3  \n4  5  0.5  ");
    display::CNewWindow* window = OpenPath(path, "tip.bgr");
    ASSERT_NE(window, nullptr);
    struct Case {
        QPoint point;
        PixelRect rect;
        const char* text;
    };
    const Case cases[] = {
        {{70, 50}, {60, 40, 80, 60}, "0.500000     3x2     B03"},
        {{25, 25}, {20, 20, 40, 40}, "1.000000     1x1     A01"},
        {{10, 30}, {}, ""},  // header column
        {{30, 10}, {}, ""},  // header row
        {{5, 5}, {}, ""},    // corner
    };
    for (const Case& c : cases) {
        const display::TipTool tool = window->TipAt(c.point);
        EXPECT_EQ(tool.rect, c.rect);
        EXPECT_EQ(tool.text.toStdString(), c.text);
    }

    // Moving the mouse registers the tool; 50 ms later the tip shows the
    // value on one line and column x row on the next.
    QTest::mouseMove(window->client(), QPoint(70, 50));
    // The tool is registered as soon as the mouse moves, so it can be checked without waiting. The
    // visible tip depends on a timer, and qWaitFor keeps events running until it appears or a
    // second has passed.
    EXPECT_EQ(window->tip().text.toStdString(), "0.500000     3x2     B03");
    EXPECT_EQ(window->tip().rect, (PixelRect{60, 40, 80, 60}));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000));
    EXPECT_EQ(QToolTip::text().toStdString(), "0.500000\n3x2\nB03");
    QTest::mouseMove(window->client(), QPoint(10, 30));
    // Moving on to a header square clears the tool at once, while the tip already on screen may
    // take a moment to go, so its disappearance is waited for.
    EXPECT_TRUE(window->tip().rect.empty());
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 1000));
}

// The list and the count belong to one work area. The window in the second area must therefore be
// placed at 0, 0 although the first area already has one, and neither list may show a window of
// the other.
TEST_F(MatrixWindowTest, EachWorkAreaKeepsItsOwnWindowsAndCounts)
{
    display::CNewWindow* first = Open("ramp.bgr");
    ASSERT_NE(first, nullptr);
    QMdiArea other;
    other.resize(400, 300);
    other.show();
    ChooseResult("means.apr");
    display::CNewWindow* elsewhere = display::CNewWindow::Create(&other, settings);
    ASSERT_NE(elsewhere, nullptr);
    // The second area numbers and places its first window as the first.
    EXPECT_EQ(elsewhere->pos(), QPoint(0, 0));
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&area), std::vector<display::CNewWindow*>{first});
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&other),
              std::vector<display::CNewWindow*>{elsewhere});
    EXPECT_EQ(display::DisplayWindows::Of(&other).Count(display::DisplayKind::Matrix), 2);

    // A window destroyed without being closed leaves its list with it, and
    // the active window of its kind is no longer it.
    delete elsewhere;
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(&other).empty());
    // The window is gone at this point, so its pointer serves only as an address to compare with
    // and is not followed.
    EXPECT_NE(Windows().ActiveMatrixWindow, elsewhere);
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&area), std::vector<display::CNewWindow*>{first});
}

TEST_F(MatrixWindowTest, WindowsCascadeFromTheTopLeftCorner)
{
    display::CNewWindow* first = Open("ramp.bgr");
    display::CNewWindow* second = Open("means.apr");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->pos(), QPoint(0, 0));
    // Each new window is placed 22 pixels further right and down than the one before. The count of
    // 3 after two windows stands for the next one, which is why the zoom below moves the first
    // window to 2 * 22 = 44.
    EXPECT_EQ(second->pos(), QPoint(22, 22));
    EXPECT_EQ(second->windowTitle(), "means.apr");
    EXPECT_EQ(display::DisplayWindows::Of(&area).Count(display::DisplayKind::Matrix), 3);
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&area),
              (std::vector<display::CNewWindow*>{second, first}));

    // A zoom sizes the window for the new square and moves it to the place
    // of the next window to be created.
    first->ZoomIn(2);
    EXPECT_EQ(first->record().squareSize, 22);
    EXPECT_EQ(first->clientSize(), ClientFor(*first, QSize(88, 66)));
    EXPECT_EQ(first->pos(), QPoint(44, 44));
    // The square size is held at 1 and never reaches zero or less: 22 - 30 ends at 1, and after
    // one step in, 2 - 2 ends at 1 again.
    first->ZoomOut(30);
    EXPECT_EQ(first->record().squareSize, 1);
    first->ZoomIn(1);
    first->ZoomOut(2);
    EXPECT_EQ(first->record().squareSize, 1);
}

TEST_F(MatrixWindowTest, ATinyPlateKeepsItsCaptionAndCloseBoxInSight)
{
    // A 2 x 3 plate at the default square and zoomed out to squares of 1.
    for (int s : {20, 1}) {
        SCOPED_TRACE(s);
        settings.MatrixSquareSize = s;
        display::CNewWindow* window = Open("ramp.bgr");
        ASSERT_NE(window, nullptr);
        QStyleOptionTitleBar bar;
        // initFrom fills the option from the whole window, its rectangle included, so it has to
        // run before the rectangle is narrowed to the title bar.
        bar.initFrom(window);
        bar.rect = QRect(0, 0, window->width(),
                         window->style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, window));
        bar.text = window->windowTitle();
        bar.titleBarFlags = window->windowFlags();
        bar.subControls = QStyle::SC_All;
        // The style works out where each part of the title bar goes from the option filled above,
        // so the lambda is used only after rectangle, text and flags are set.
        const auto part = [&](QStyle::SubControl control) {
            return window->style()->subControlRect(QStyle::CC_TitleBar, &bar, control, window);
        };
        const QRect icon = part(QStyle::SC_TitleBarSysMenu);
        const QRect caption = part(QStyle::SC_TitleBarLabel);
        const QRect close = part(QStyle::SC_TitleBarCloseButton);
        EXPECT_TRUE(bar.rect.contains(close)) << close.x() << " in " << bar.rect.width();
        EXPECT_GT(close.left(), icon.right());
        // The caption must have more room than one letter and the dots of a shortened title need,
        // otherwise nothing of the file name could be read.
        EXPECT_GT(caption.width(), window->fontMetrics().horizontalAdvance(QStringLiteral("m...")));
        // The squares keep their size; the room is white beside them.
        EXPECT_EQ(window->record().squareSize, s);
        // Four squares of 1 make content only 4 pixels wide, far less than a title bar needs. The
        // window is widened for its caption, not the squares, so a pixel near the right edge lies
        // beside the plate and is white.
        EXPECT_EQ(window->Layout().contentWidth(), 4 * s);
        const QImage image = ClientPicture(*window);
        EXPECT_EQ(PixelAt(image, image.width() - 2, 1), kWhite);
        window->close();
        QApplication::processEvents();
    }
}

// With squares of 40 the plate needs 25 * 40 = 1000 by 17 * 40 = 680 pixels, more than the work
// area in both directions.
TEST_F(MatrixWindowTest, WindowLargerThanTheWorkAreaIsCutToIt)
{
    settings.MatrixSquareSize = 40;
    const std::string path = WritePlate(dir, "large.bgr", 16, 24, [](int r, int c) { return r * c; });
    // This window takes the first place of the cascade. The large one would then go to 22, 22, so
    // finding it at 0, 0 shows that a window cut to the area gives up its cascade offset.
    Open("ramp.bgr");
    display::CNewWindow* window = OpenPath(path, "large.bgr");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), AreaSize()));
    EXPECT_TRUE(window->verticalBar()->isVisible());
    EXPECT_TRUE(window->horizontalBar()->isVisible());
}

// Activating a matrix window copies its scale limits to the legend settings. The three files have
// different scales, so the legend values tell which window was activated last, in addition to the
// pointer.
TEST_F(MatrixWindowTest, ActivationSetsTheLegendAndClosingActivatesTheMostRecentOther)
{
    display::CNewWindow* ramp = Open("ramp.bgr");      // scale 6 .. 1
    display::CNewWindow* means = Open("means.apr");    // 12 .. 2
    display::CNewWindow* levels = Open("levels.sgm");  // 3.5 .. -2
    ASSERT_TRUE(ramp && means && levels);
    EXPECT_EQ(Windows().ActiveMatrixWindow, levels);
    EXPECT_EQ(Windows().ActiveDisplayKind, 0);
    EXPECT_EQ(settings.LegendMaximum, 3.5f);
    EXPECT_EQ(settings.LegendMinimum, -2.0f);
    EXPECT_EQ(area.activeSubWindow(), levels);

    // A click on another window activates it.
    area.setActiveSubWindow(means);
    EXPECT_EQ(Windows().ActiveMatrixWindow, means);
    area.setActiveSubWindow(ramp);
    EXPECT_EQ(Windows().ActiveMatrixWindow, ramp);
    EXPECT_EQ(settings.LegendMaximum, 6.0f);
    EXPECT_EQ(settings.LegendMinimum, 1.0f);

    // Closing the active window makes the most recently opened of the others
    // active, not the one that was active before it.
    const int repaints = legend.repaints;
    ramp->close();
    QApplication::processEvents();
    // The means window was active before ramp, yet levels takes over because it was opened later.
    EXPECT_EQ(Windows().ActiveMatrixWindow, levels);
    EXPECT_EQ(area.activeSubWindow(), levels);
    EXPECT_EQ(settings.LegendMaximum, 3.5f);
    EXPECT_GT(legend.repaints, repaints);
    EXPECT_EQ(display::OpenWindows<display::CNewWindow>(&area),
              (std::vector<display::CNewWindow*>{levels, means}));

    levels->close();
    QApplication::processEvents();
    EXPECT_EQ(Windows().ActiveMatrixWindow, means);
    EXPECT_EQ(settings.LegendMaximum, 12.0f);
    means->close();
    QApplication::processEvents();
    // With no window left to take over, the active pointer is reset to null and does not keep the
    // address of the closed window.
    EXPECT_EQ(Windows().ActiveMatrixWindow, nullptr);
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(&area).empty());
    EXPECT_EQ(display::DisplayWindows::Of(&area).Count(display::DisplayKind::Matrix), 4);  // never decreased
}

// Once the lists are cleared, closing a window finds no successor. The ramp window is still open
// here, but it is not activated: that would have set the legend maximum to 6, and it stays at the
// 12 of the means window.
TEST_F(MatrixWindowTest, ForgottenWindowsActivateNoneWhenTheyClose)
{
    display::CNewWindow* ramp = Open("ramp.bgr");
    display::CNewWindow* means = Open("means.apr");
    ASSERT_TRUE(ramp && means);
    display::ForgetAllDisplayWindows(&area);
    means->close();
    QApplication::processEvents();
    EXPECT_EQ(Windows().ActiveMatrixWindow, nullptr);
    EXPECT_EQ(settings.LegendMaximum, 12.0f);  // nothing activated since
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(&area).empty());
}

TEST_F(MatrixWindowTest, NewWindowFirstReturnsMaximizedOnesToNormal)
{
    display::CNewWindow* first = Open("ramp.bgr");
    ASSERT_NE(first, nullptr);
    // The geometry is noted before maximizing, because it is the one that the opening of the
    // second window has to bring back.
    const QRect normal = first->geometry();
    first->showMaximized();
    ASSERT_TRUE(first->isMaximized());
    display::CNewWindow* second = Open("means.apr");
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first->isMaximized());
    EXPECT_EQ(first->geometry(), normal);
}

// The fitted square is the largest that lets 4 squares across and 3 down, headers included, fit in
// the maximized client area; the narrower direction decides.
TEST_F(MatrixWindowTest, FitInFullScreenMaximizesAndFitsTheSquares)
{
    settings.MatrixFitScreen = 1;
    display::CNewWindow* window = Open("ramp.bgr");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isMaximized());
    const QSize client = window->clientSize();
    EXPECT_EQ(window->record().squareSize, std::min(client.width() / 4, client.height() / 3));
    EXPECT_GT(window->record().squareSize, 20);
    // Restored, it takes its creation rectangle.
    window->showNormal();
    // The rectangle for the normal state is worked out from the default square of 20, not the
    // fitted one: 80 + 27 = 107 by 60 + 38 = 98, widened where the minimum size of the window asks
    // for more.
    EXPECT_EQ(window->geometry(),
              QRect(QPoint(2, 2), QSize(4 * 20 + 27, 3 * 20 + 38).expandedTo(window->minimumSize())));
}

// A plate without rows and columns still has its corner square, so the client area is made for one
// square of 20. The scale falls back to 3 and -3, as there are no values to take it from.
TEST_F(MatrixWindowTest, FileThatCannotBeOpenedShowsTheEmptyCorner)
{
    display::CNewWindow* window = Open("missing.bgr");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(window->record().rows, 0);
    EXPECT_EQ(window->record().columns, 0);
    EXPECT_EQ(window->record().scaleMaximum, 3.0f);
    EXPECT_EQ(window->record().scaleMinimum, -3.0f);
    EXPECT_EQ(window->clientSize(), ClientFor(*window, QSize(20, 20)));
    EXPECT_EQ(PixelAt(ClientPicture(*window), 5, 5), render::kHeaderColour);
}

// Both files are refused before a window counts as created. The count stays at 1, so the next
// window that does open still gets the first place of the cascade.
TEST_F(MatrixWindowTest, ShortOrGarbledFileOpensNoWindow)
{
    EXPECT_EQ(Open("short.bgr"), nullptr);
    EXPECT_EQ(Open("garbled.hit"), nullptr);
    EXPECT_EQ(
        messages.Texts(),
        (std::vector<std::string>{
            "The file short.bgr is incomplete: 6 values expected, 2 found",
            "The file garbled.hit holds \"many\" where value 3 of 6 should stand: it is not a number."}));
    EXPECT_TRUE(display::OpenWindows<display::CNewWindow>(&area).empty());
    EXPECT_EQ(display::DisplayWindows::Of(&area).Count(display::DisplayKind::Matrix), 1);
    EXPECT_EQ(Windows().ActiveMatrixWindow, nullptr);
}

// Without a parent area the call reports one message and returns null, and the count of the
// existing area is not touched.
TEST_F(MatrixWindowTest, NoWorkAreaNoWindow)
{
    ChooseResult("ramp.bgr");
    EXPECT_EQ(display::OpenMatrixWindow(nullptr, settings), nullptr);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Can't create a window with these attributes"}));
    EXPECT_EQ(display::DisplayWindows::Of(&area).Count(display::DisplayKind::Matrix), 1);
}

// The record holds copies made at opening. Changing the maximum to 10, the square to 30 and
// squaring to 1 afterwards leaves the open window at 3, 20 and 0; such changes count only for
// windows opened later.
TEST_F(MatrixWindowTest, WindowKeepsTheSettingsItWasOpenedWith)
{
    settings.MatrixAutoScale = 0;
    display::CNewWindow* window = Open("ramp.bgr");
    ASSERT_NE(window, nullptr);
    settings.MatrixScaleMax = 10;
    settings.MatrixSquareSize = 30;
    settings.MatrixSquaring = 1;
    EXPECT_EQ(window->record().scaleMaximum, 3.0f);
    EXPECT_EQ(window->record().squareSize, 20);
    EXPECT_EQ(window->record().squaringFlag, 0);
    EXPECT_EQ(window->record().filePath, DisplayData("ramp.bgr"));
}

}  // namespace
}  // namespace orvelle::testing
