// A saved picture holds the window's own pixels: a PNG of a matrix, table or
// histogram window equals the grab of its client area wherever both show
// the plate, and the picture goes on where the window is scrolled away.
#include <QImage>

#include "DisplayTestSupport.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"
#include "render/Picture.h"

namespace orvelle::testing {
namespace {

class SavedPictureTest : public DisplayTest {
protected:
    // The saved PNG against the grab, over the part both hold; the window's
    // client from its first row and column is compared.
    void ExpectSamePixels(const display::DisplayWindow& window, int compareWidth, int compareHeight)
    {
        const std::string path = dir.File("window.png");
        std::string error;
        ASSERT_TRUE(render::SavePicture(window.WholePicture(), path, 1, error)) << error;
        const QImage saved = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
        const QImage grab = ClientPicture(window).convertToFormat(QImage::Format_RGB32);
        const int width = std::min({compareWidth, saved.width(), grab.width()});
        const int height = std::min({compareHeight, saved.height(), grab.height()});
        ASSERT_GT(width, 0);
        ASSERT_GT(height, 0);
        int differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (saved.pixel(x, y) != grab.pixel(x, y) && ++differing <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": saved " << PixelAt(saved, x, y)
                                  << ", window " << PixelAt(grab, x, y);
        EXPECT_EQ(differing, 0);
    }
};

TEST_F(SavedPictureTest, MatrixAndTablePicturesAreTheWindowsPixels)
{
    for (const char* name : {"ramp.bgr", "levels.sgm", "controls.bgr", "nonfinite.sgm"}) {
        SCOPED_TRACE(name);
        ChooseResult(name);
        display::CNewWindow* matrix = display::OpenMatrixWindow(&area, settings);
        ASSERT_NE(matrix, nullptr);
        const render::MatrixLayout layout = matrix->Layout();
        ExpectSamePixels(*matrix, static_cast<int>(layout.contentWidth()),
                         static_cast<int>(layout.contentHeight()));

        display::ShowTables(&area, settings, {{DisplayData(name), name}});
        ASSERT_FALSE(display::OpenWindows<display::CTableWindow>(&area).empty());
        display::CTableWindow* table = display::OpenWindows<display::CTableWindow>(&area).front();
        const render::MatrixLayout grid = table->Layout();
        ExpectSamePixels(*table, static_cast<int>(grid.contentWidth()),
                         static_cast<int>(grid.contentHeight()));
    }
}

TEST_F(SavedPictureTest, HistogramPicturesAreTheWindowsPixels)
{
    display::ShowHistograms(&area, settings, {{DisplayData("crossing.bgr"), "crossing.bgr"}});
    ASSERT_EQ(display::OpenWindows<display::CHistogram>(&area).size(), 2u);
    for (display::CHistogram* window : display::OpenWindows<display::CHistogram>(&area)) {
        // The plot and its labels; the window's ground goes on beyond them.
        const render::Picture picture = window->WholePicture();
        ExpectSamePixels(*window, picture.width, picture.height);
    }
}

TEST_F(SavedPictureTest, APictureOfAScrolledWindowIsWhole)
{
    ChooseResult("ramp.bgr");
    settings.MatrixSquareSize = 150;
    display::CNewWindow* matrix = display::OpenMatrixWindow(&area, settings);
    ASSERT_NE(matrix, nullptr);
    matrix->ZoomIn(150);  // far larger than the work area: scroll bars appear
    ASSERT_GT(matrix->record().lastFirstColumn + matrix->record().lastFirstRow, 0);
    const render::Picture picture = matrix->WholePicture();
    const render::MatrixLayout whole(render::GridKind::Matrix, 2, 3, matrix->record().squareSize);
    EXPECT_EQ(picture.width, whole.contentWidth() + 10 + render::kLegendWidth);
    EXPECT_EQ(picture.height, whole.contentHeight());
    // The last well is in the picture, in its colour.
    const QImage image = render::PictureImage(picture, 1);
    const render::PixelRect last = whole.cellRect(1, 2);
    const render::GridRecord& r = matrix->record();
    EXPECT_EQ(PixelAt(image, (last.left + last.right) / 2, (last.top + last.bottom) / 2),
              render::ScaleColour(r.values.at(2, 3), r.scaleMaximum, r.scaleMinimum));
}

}  // namespace
}  // namespace orvelle::testing
