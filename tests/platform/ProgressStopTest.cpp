// What the user does while a progress window is up: Escape in its window asks
// the computation to stop, a request to close that window asks it to stop
// and the window to close afterwards, and keys given elsewhere do nothing.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QProgressBar>
#include <QTest>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

#include "platform/ProgressWindow.h"

namespace orvelle::platform {
namespace {

using StopRequest = WindowProgressHost::StopRequest;

TEST(ProgressToolTip, TellsTheStepAndTheTimeLeftBeforeTheWayToStop)
{
    struct Case {
        long long steps;
        int maximum;
        double elapsed;
        const char* tip;
    } cases[] = {
        {0, 5, 0.0, "Starting. Press Escape to stop the computation"},
        {2, 5, 4.0, "Step 2 of 5, about 6 s left. Press Escape to stop the computation"},
        {8, 5, 4.0, "Step 8. Press Escape to stop the computation"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressToolTip(c.steps, c.maximum, c.elapsed).toStdString(), c.tip);

    // The bar's tooltip follows the steps.
    QMdiArea area;
    area.resize(400, 300);
    area.show();
    WindowProgressHost host(&area);
    auto progress = host.CreateProgress(5);
    auto* bar = area.viewport()->findChild<QProgressBar*>(QStringLiteral("851"));
    ASSERT_NE(bar, nullptr);
    progress->Step();
    progress->Step();
    EXPECT_TRUE(bar->toolTip().startsWith(QStringLiteral("Step 2 of 5"))) << bar->toolTip().toStdString();
    EXPECT_TRUE(bar->toolTip().endsWith(QString::fromUtf8(kProgressToolTip)));
}

TEST(ProgressStop, WhatTheUserDoesDuringARunIsKeptForTheCommand)
{
    QMainWindow window;
    auto* area = new QMdiArea(&window);
    window.setCentralWidget(area);
    auto* edit = new QLineEdit;  // a control of the window, not of the work area
    window.setMenuWidget(edit);
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog over(&window);  // a dialog over the window, such as the k-means groups dialog
    over.show();

    const struct {
        const char* what;
        std::function<void()> act;
        StopRequest asked;
    } rows[] = {
        {"Escape in the work area", [&] { QTest::keyClick(area->viewport(), Qt::Key_Escape); },
         StopRequest::Stop},
        {"Escape in another control of the window", [&] { QTest::keyClick(edit, Qt::Key_Escape); },
         StopRequest::Stop},
        {"another key", [&] { QTest::keyClick(edit, Qt::Key_A); }, StopRequest::None},
        {"Escape in a dialog over the window", [&] { QTest::keyClick(&over, Qt::Key_Escape); },
         StopRequest::None},
        {"Shift+Escape", [&] { QTest::keyClick(edit, Qt::Key_Escape, Qt::ShiftModifier); },
         StopRequest::None},
        {"the window system's close", [&] { window.windowHandle()->close(); }, StopRequest::Close},
        {"the window's key to quit", [&] { QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier); },
         StopRequest::Close},
        {"a close, then Escape",
         [&] {
             window.windowHandle()->close();
             QTest::keyClick(edit, Qt::Key_Escape);
         },
         StopRequest::Close},
    };
    WindowProgressHost host(area);
    host.SetQuitKey(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        over.show();
        auto progress = host.CreateProgress(5);
        ASSERT_NE(progress, nullptr);
        auto* bar = area->viewport()->findChild<QProgressBar*>(QStringLiteral("851"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->toolTip().toStdString(), std::string("Starting. ") + kProgressToolTip);
        EXPECT_FALSE(progress->StopRequested());
        row.act();
        EXPECT_EQ(progress->StopRequested(), row.asked != StopRequest::None);
        // A computation the same command starts next stops at once too.
        auto next = host.CreateProgress(5);
        EXPECT_EQ(next->StopRequested(), row.asked != StopRequest::None);
        EXPECT_TRUE(window.isVisible());  // closed by its owner once the run is over
        EXPECT_EQ(host.TakeStopRequest(), row.asked);
        EXPECT_FALSE(next->StopRequested());
        EXPECT_EQ(host.TakeStopRequest(), StopRequest::None);
    }

    // Without a progress window nothing is taken from the user.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(host.TakeStopRequest(), StopRequest::None);
    window.windowHandle()->close();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace orvelle::platform
