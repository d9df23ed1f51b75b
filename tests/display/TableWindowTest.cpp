// The table window on screen: three-squares-wide cells with their values,
// headers, caption, placement, scrolling, tooltip and the legend.
#include <QPainter>
#include <QScrollBar>

#include "DisplayTestSupport.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"

namespace orvelle::testing {
namespace {

using render::PixelRect;
using render::Rgb;

// What a cell holding `text` looks like: white with a black outline and the
// text centred in the label font of the square size.
QImage ReferenceCell(const PixelRect& cell, int squareSize, const QString& text,
                     render::Rgb fill = {255, 255, 255})
{
    // The format must equal that of Crop, because QImage compares images of different formats as
    // unequal. A new QImage holds undefined pixels until the cell is filled.
    QImage image(cell.width(), cell.height(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The cell is drawn at the origin, so its size matters here but its place in the window
    // doesn't.
    const PixelRect local{0, 0, cell.width(), cell.height()};
    render::FillOutlined(painter, local, {0, 0, 0}, fill);
    painter.setFont(render::LabelFont(render::LabelPixelHeight(render::GridKind::Table, squareSize)));
    painter.setPen(Qt::black);
    if (!text.isEmpty())
        render::DrawCentred(painter, local, text);
    // Painting has to end before the image is handed out, as the painter would still be active on
    // it.
    painter.end();
    return image;
}

QImage Crop(const QImage& image, const PixelRect& r)
{
    // Where r reaches beyond the image, copy() fills in transparent pixels, so a cell cut off by
    // the client area doesn't match its reference.
    return image.copy(r.left, r.top, r.width(), r.height())
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

class TableWindowTest : public DisplayTest {
protected:
    // Returns the front of the window list, which is the table just shown. When a file is refused
    // and no window is added, that is the table from before, or null if there is none.
    display::CTableWindow* Open(const std::string& name)
    {
        display::ShowTables(&area, settings, {{DisplayData(name), name}});
        const std::vector<display::CTableWindow*> list = display::OpenWindows<display::CTableWindow>(&area);
        return list.empty() ? nullptr : list.front();
    }
};

TEST_F(TableWindowTest, CellsHoldTheirValuesWithThreeDecimals)
{
    display::CTableWindow* table = Open("levels.sgm");  // 0.5 1.25 2 / -0.75 3.5 -2
    ASSERT_NE(table, nullptr);
    // Three columns and the header count 3 * 20 - 2 = 58 pixels each, and two rows and the header
    // 20 each. The drawn table ends at 20 + 3 * 60 = 200, which leaves a white strip up to 232.
    EXPECT_EQ(table->clientSize(), QSize(4 * 58, 60));
    const render::MatrixLayout layout = table->Layout();
    // Header rectangles count from 1, with 0 for the corner's row or column, while cellRect counts
    // from 0. Right and bottom edges are exclusive: one cell ends at 80 and the next starts there.
    EXPECT_EQ(layout.columnHeaderRect(1), (PixelRect{20, 0, 80, 20}));
    EXPECT_EQ(layout.columnHeaderRect(3), (PixelRect{140, 0, 200, 20}));
    EXPECT_EQ(layout.cellRect(0, 0), (PixelRect{20, 20, 80, 40}));
    const QImage image = ClientPicture(*table);
    struct Case {
        int row, column;
        const char* text;
    };
    const Case cases[] = {{0, 0, "0.500"}, {0, 2, "2.000"}, {1, 0, "-0.750"}, {1, 1, "3.500"}};
    for (const Case& c : cases) {
        const PixelRect cell = layout.cellRect(c.row, c.column);
        EXPECT_EQ(Crop(image, cell), ReferenceCell(cell, 20, c.text)) << c.text;
        // The counter-check: a wrong text must make the images differ, or the comparison above
        // would prove nothing.
        EXPECT_NE(Crop(image, cell), ReferenceCell(cell, 20, "0.000")) << c.text;
    }
    // Headers: the empty corner, column numbers over three-squares-wide cells.
    EXPECT_EQ(PixelAt(image, 5, 5), render::kHeaderColour);
    EXPECT_FALSE(HasDarkPixels(image, layout.cornerRect()));
    EXPECT_TRUE(HasDarkPixels(image, layout.columnHeaderRect(2)));
    EXPECT_TRUE(HasDarkPixels(image, layout.rowHeaderRect(1)));
    // Beyond the table the client area is white.
    EXPECT_EQ(PixelAt(image, 210, 30), (Rgb{255, 255, 255}));
}

TEST_F(TableWindowTest, NoNumbersAtSquareSize12)
{
    settings.MatrixSquareSize = 12;
    settings.MatrixSquaring = 0;  // has no effect: cells are always outlined
    display::CTableWindow* table = Open("levels.sgm");
    ASSERT_NE(table, nullptr);
    const QImage image = ClientPicture(*table);
    const render::MatrixLayout layout = table->Layout();
    const PixelRect cell = layout.cellRect(0, 1);
    // The header is 12 wide and a cell 36, so the second column spans 12 + 36 = 48 to 84.
    EXPECT_EQ(cell, (PixelRect{48, 12, 84, 24}));
    // An empty text leaves just the outline and the white fill, so any digit drawn in the cell
    // would fail.
    EXPECT_EQ(Crop(image, cell), ReferenceCell(cell, 12, ""));
    EXPECT_FALSE(HasDarkPixels(image, layout.columnHeaderRect(1)));
}

TEST_F(TableWindowTest, NonFiniteValuesReadAsSuch)
{
    display::CTableWindow* table = Open("nonfinite.sgm");
    ASSERT_NE(table, nullptr);
    const QImage image = ClientPicture(*table);
    const render::MatrixLayout layout = table->Layout();
    // NaN gets its own fill besides its text, while infinity below stays on white.
    EXPECT_EQ(Crop(image, layout.cellRect(0, 0)),
              ReferenceCell(layout.cellRect(0, 0), 20, "nan", render::kNonFiniteColour));
    EXPECT_EQ(Crop(image, layout.cellRect(0, 2)), ReferenceCell(layout.cellRect(0, 2), 20, "inf"));
}

TEST_F(TableWindowTest, SizedToContentWithColumnsOf3sMinus2)
{
    orvelle::testing::TempDir files;
    std::string text = " 8 12";
    // The line break goes before each twelfth value, so the first one also ends the header line "
    // 8 12".
    for (int k = 0; k < 96; ++k)
        text += (k % 12 == 0 ? "\n" : "") + std::to_string(k) + "  ";
    display::CTableWindow* table = nullptr;
    display::ShowTables(&area, settings, {{files.Write("plate.bgr", text), "plate.bgr"}});
    table = display::OpenWindows<display::CTableWindow>(&area).front();
    // Twelve columns and the header at 58 each, eight rows and the header at 20 each: 754 x 180.
    EXPECT_EQ(table->clientSize(), QSize(58 * 13, 9 * 20));
    EXPECT_EQ(table->pos(), QPoint(0, 0));
    // 754 pixels hold 12 columns of 3s - 2 = 58 besides the header, though
    // the last cells are drawn 3s wide and run beyond the client area.
    EXPECT_EQ(table->record().visibleColumns, 12);
    // All 12 columns are visible, so there is nothing to scroll to.
    EXPECT_EQ(table->record().lastFirstColumn, 0);
    EXPECT_FALSE(table->horizontalBar()->isVisible());
}

TEST_F(TableWindowTest, CaptionAnnouncesSigmaLevelsOnceTheSigmaCommandWasChosen)
{
    display::CTableWindow* plain = Open("levels.sgm");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->windowTitle(), "levels.sgm");
    // The kind is read when a table opens: the next one gets the sigma caption, and the one
    // already open keeps its title, as checked at the end.
    settings.TableCaptionKind = 7;
    display::CTableWindow* sigma = Open("ramp.bgr");
    ASSERT_NE(sigma, nullptr);
    EXPECT_EQ(sigma->windowTitle(), "Sigma level per well for the file: ramp.bgr");
    // The second table is set off by 22 pixels in both directions from the first.
    EXPECT_EQ(sigma->pos(), QPoint(22, 22));
    EXPECT_EQ(plain->windowTitle(), "levels.sgm");
}

TEST_F(TableWindowTest, ActivationShowsTheTableScaleInTheLegend)
{
    ChooseResult("means.apr");
    display::CNewWindow* matrix = display::OpenMatrixWindow(&area, settings);
    ASSERT_NE(matrix, nullptr);
    display::ShowTables(&area, settings,
                        {{DisplayData("ramp.bgr"), "ramp.bgr"}, {DisplayData("levels.sgm"), "levels.sgm"}});
    const std::vector<display::CTableWindow*> tables = display::OpenWindows<display::CTableWindow>(&area);
    ASSERT_EQ(tables.size(), 2u);
    // The list runs from the table shown last to the one shown first, the reverse of the order of
    // the files.
    display::CTableWindow* levels = tables[0];
    display::CTableWindow* ramp = tables[1];
    // The second file's table is the active one; the tables count their own
    // cascade, apart from the matrix windows.
    EXPECT_EQ(Windows().ActiveTableWindow, levels);
    EXPECT_EQ(ramp->pos(), QPoint(0, 0));
    EXPECT_EQ(Windows().ActiveDisplayKind, 0);
    // The largest and smallest value of levels.sgm, 3.5 and -2, have replaced the matrix window's
    // scale.
    EXPECT_EQ(settings.LegendMaximum, 3.5f);
    EXPECT_EQ(settings.LegendMinimum, -2.0f);
    // An active table doesn't displace the matrix window: each kind keeps its own active window.
    EXPECT_EQ(Windows().ActiveMatrixWindow, matrix);

    area.setActiveSubWindow(ramp);
    EXPECT_EQ(Windows().ActiveTableWindow, ramp);
    EXPECT_EQ(settings.LegendMaximum, 6.0f);
    EXPECT_EQ(settings.LegendMinimum, 1.0f);

    // Without auto scale a new table takes the fixed range from 3 to -3 instead of the 6 and 1
    // found in ramp.bgr.
    settings.MatrixAutoScale = 0;
    display::CTableWindow* fixed = Open("ramp.bgr");
    EXPECT_EQ(settings.LegendMaximum, 3.0f);
    EXPECT_EQ(settings.LegendMinimum, -3.0f);

    fixed->close();
    QApplication::processEvents();
    // Closing passes activity to levels, although ramp was active before fixed opened. The legend
    // returns to 3.5 with auto scale still off, so a table keeps the scale it was opened with.
    EXPECT_EQ(Windows().ActiveTableWindow, levels);
    EXPECT_EQ(settings.LegendMaximum, 3.5f);
}

TEST_F(TableWindowTest, TooltipOverADataCell)
{
    display::CTableWindow* table = Open("levels.sgm");
    ASSERT_NE(table, nullptr);
    // The middle of the cell of row 1, column 2.
    const display::TipTool tool = table->TipAt({110, 30});
    EXPECT_EQ(tool.rect, (PixelRect{80, 20, 140, 40}));
    // The value with six decimals, then column x row, then the well name with a letter for the
    // row.
    EXPECT_EQ(tool.text.toStdString(), "1.250000     2x1     A02");
    // The row header, the column header and the ground beyond x = 200 have no tooltip, which an
    // empty rectangle tells.
    EXPECT_TRUE(table->TipAt({10, 30}).rect.empty());
    EXPECT_TRUE(table->TipAt({110, 10}).rect.empty());
    EXPECT_TRUE(table->TipAt({210, 30}).rect.empty());
}

TEST_F(TableWindowTest, FittedTableIsWiderThanItsWindowAndScrollsHorizontally)
{
    settings.MatrixFitScreen = 1;
    display::CTableWindow* table = Open("levels.sgm");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isMaximized());
    // The squares were fitted to the client area before the horizontal scroll
    // bar took its room.
    const QSize client = table->clientSize();
    const int s = table->record().squareSize;
    const int fittedHeight = client.height() + table->horizontalBar()->height();
    // The fit counts one square per column, header included, though a cell is three squares wide;
    // that is why the table outgrows its window. A client of 1000 with a fitted height of 450
    // gives s = min(250, 150) = 150.
    EXPECT_EQ(s, std::min(client.width() / 4, fittedHeight / 3));
    EXPECT_TRUE(table->horizontalBar()->isVisible());
    // One column's width goes to the header. With s = 150 and a width of 1000, 1000 / 448 = 2
    // leaves one visible column, and the last first column is then 3 - 1 = 2.
    EXPECT_EQ(table->record().visibleColumns, client.width() / (3 * s - 2) - 1);
    EXPECT_EQ(table->record().lastFirstColumn, 3 - table->record().visibleColumns);
    table->horizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(table->record().firstColumn, 1);
    // The point lies just past the headers, in the first visible cell, which after one step
    // belongs to column 2.
    EXPECT_EQ(table->TipAt({s + 1, s + 1}).text.toStdString(), "1.250000     2x1     A02");
}

TEST_F(TableWindowTest, EmptyTableForAFileThatCannotBeOpened)
{
    display::CTableWindow* table = Open("missing.hit");
    ASSERT_NE(table, nullptr);
    // A file that can't be opened gives an empty table without a message, whereas one with bad
    // content, below, gives a message and no table.
    EXPECT_TRUE(messages.entries.empty());
    EXPECT_EQ(table->record().rows, 0);
    EXPECT_EQ(table->record().filePath, DisplayData("missing.hit"));
    // With no rows and columns, only the header's share is left: 58 by 20.
    EXPECT_EQ(table->clientSize(), ClientFor(*table, QSize(58, 20)));
    EXPECT_EQ(PixelAt(ClientPicture(*table), 5, 5), render::kHeaderColour);

    EXPECT_EQ(Open("garbled.hit"), table);  // no new window
    EXPECT_EQ(
        messages.Texts(),
        (std::vector<std::string>{
            "The file garbled.hit holds \"many\" where value 3 of 6 should stand: it is not a number."}));
    // An empty list of files opens nothing and leaves the existing table in place.
    display::ShowTables(&area, settings, {});
    EXPECT_EQ(display::OpenWindows<display::CTableWindow>(&area).size(), 1u);
}

}  // namespace
}  // namespace orvelle::testing
