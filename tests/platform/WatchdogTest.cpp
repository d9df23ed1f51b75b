// Tests that are stuck on purpose, to show that the widget tests' watchdog
// ends them in seconds with a message naming what they waited for. They are
// disabled in the suite; CTest runs each on its own and expects the
// watchdog's message (tests/platform/CMakeLists.txt).
#include <QDialog>

#include <future>

#include <gtest/gtest.h>

#include "support/Watchdog.h"

namespace {

TEST(WatchdogDemonstration, DISABLED_AnUnansweredDialogFailsTheTestAndIsClosed)
{
    QDialog dialog;
    dialog.setWindowTitle("Nobody answers this");
    dialog.exec();
}

TEST(WatchdogDemonstration, DISABLED_AWaitOutsideTheEventLoopEndsTheRun)
{
    std::promise<void> never;
    orvelle::testing::WaitingFor what("an answer from a thread that never gives one");
    never.get_future().wait();
}

}  // namespace
