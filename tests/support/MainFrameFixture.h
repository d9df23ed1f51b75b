// A shown main window over settings of its own, its results going into a
// temporary directory: the common start of the tests that drive the app's
// commands through the main frame.
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/LeftView.h"
#include "app/MainFrame.h"
#include "core/ApplicationSettings.h"
#include "core/Workspace.h"
#include "support/Recording.h"

namespace orvelle::testing {

class MainFrameFixture : public ::testing::Test {
protected:
    MainFrameFixture()
    {
        QApplication::setQuitOnLastWindowClosed(false);
        frame = std::make_unique<app::CMainFrame>(settings);
        frame->show();
        // The main frame starts from the defaults; results go to the test's directory.
        settings.WorkingDirectory = dir.path().string();
    }
    ~MainFrameFixture() override { frame.reset(); }

    Workspace& workspace() const { return frame->leftView()->workspace(); }
    // The names listed under a category, in tree order.
    std::vector<std::string> Names(FileCategory category) const
    {
        std::vector<std::string> names;
        for (int index : workspace().Items(category))
            names.push_back(workspace().FindFileByIndex(index)->name);
        return names;
    }

    TempDir dir;
    ApplicationSettings settings;
    std::unique_ptr<app::CMainFrame> frame;
};

}  // namespace orvelle::testing
