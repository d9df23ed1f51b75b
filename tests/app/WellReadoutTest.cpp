// The well read-out of the View menu: a floating tool window of the frame
// that follows the pointer over the wells of a matrix window and keeps the
// last well once the pointer has left them.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CommandIds.h"
#include "app/Launchers.h"
#include "app/MainFrame.h"
#include "app/WellReadout.h"
#include "display/DisplayWindows.h"
#include "display/NewWindow.h"
#include "display/OverviewWindow.h"
#include "support/MainFrameFixture.h"

namespace orvelle::app {
namespace {

class WellReadoutTest : public testing::MainFrameFixture {};

TEST_F(WellReadoutTest, TheReadOutFollowsThePointerAndKeepsTheLastWell)
{
    EXPECT_EQ(frame->wellReadout(), nullptr);
    frame->Execute(kWellReadout);
    CWellReadout* readout = frame->wellReadout();
    ASSERT_NE(readout, nullptr);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_TRUE(readout->windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(readout->parentWidget(), frame.get());
    EXPECT_EQ(readout->WellText(), QStringLiteral("Point at a well"));

    // A background of 2 x 3 wells.
    const std::string path = dir.Write("run_1-LOG.bgr", " 2  3\n1.0  2.0  3.0  \n4.0  5.0  nan  ");
    const int index = workspace().AddFile(FileCategory::EvaluatedBackground, path, "run_1-LOG.bgr").index;
    LaunchMatrixDisplay(frame->launchContext(), index);
    ASSERT_EQ(display::OpenWindows<display::CNewWindow>(frame->workArea()).size(), 1u);
    display::CNewWindow* window = display::OpenWindows<display::CNewWindow>(frame->workArea())[0];
    QApplication::processEvents();
    const render::MatrixLayout layout = window->Layout();
    const auto centre = [&](int row, int column) {
        const render::PixelRect r = layout.cellRect(row, column);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    struct Case {
        QPoint at;
        const char* well;
        const char* value;
        const char* annotation;
    } cases[] = {
        {centre(0, 1), "A02", "2.000000", "sample"},
        {centre(1, 0), "B01", "4.000000", "sample"},
        {centre(1, 2), "B03", "missing", "sample"},
        // Off the wells (the header column) it keeps the last well.
        {QPoint(2, centre(0, 0).y()), "B03", "missing", "sample"},
        {centre(0, 2), "A03", "3.000000", "sample"},
        {QPoint(centre(0, 0).x(), 2), "A03", "3.000000", "sample"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "at " << c.at.x() << "," << c.at.y());
        QTest::mouseMove(window->client(), c.at);
        EXPECT_EQ(readout->WindowText(), window->windowTitle());
        EXPECT_EQ(readout->WellText().toStdString(), c.well);
        EXPECT_EQ(readout->ValueText().toStdString(), c.value);
        EXPECT_EQ(readout->AnnotationText().toStdString(), c.annotation);
    }
    // The overview's plate x well image tells the plate too, and the
    // layout's word for a control.
    const std::string assay = dir.Write("screen.mtr", "2 1 2\n1 3\n2 5\n");
    dir.Write("screen.layout.csv", "plate,well,role\n*,A01,neg\n");
    display::COverviewWindow* overview =
        display::COverviewWindow::Create(frame->workArea(), settings, assay, "screen.mtr");
    ASSERT_NE(overview, nullptr);
    overview->ShowPlateWell(true);
    QApplication::processEvents();
    QWidget* image = overview->plateWellCanvas();
    const int k = image->width() / 2, h = image->height() / 2;
    struct Plated {
        int plate, well;
        const char* name;
        const char* value;
        const char* annotation;
    } plated[] = {{1, 1, "A01 on plate 1", "1.0000", "neg"}, {2, 2, "A02 on plate 2", "5.0000", "sample"}};
    for (const Plated& c : plated) {
        QTest::mouseMove(image, QPoint((c.well - 1) * k + k / 2, (c.plate - 1) * h + h / 2));
        EXPECT_EQ(readout->WindowText(), overview->windowTitle());
        EXPECT_EQ(readout->WellText().toStdString(), c.name);
        EXPECT_EQ(readout->ValueText().toStdString(), c.value);
        EXPECT_EQ(readout->AnnotationText().toStdString(), c.annotation);
    }

    // Closed and shown again, it is the same window, still showing the last well.
    readout->close();
    frame->Execute(kWellReadout);
    EXPECT_EQ(frame->wellReadout(), readout);
    EXPECT_TRUE(readout->isVisible());
    EXPECT_EQ(readout->WellText(), QStringLiteral("A02 on plate 2"));
}

}  // namespace
}  // namespace orvelle::app
