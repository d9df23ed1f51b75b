// What the display window tests share: settings as after start-up, a shown
// work area of a known size, recorded messages, the fixture files, and
// reading pixels and texts off the windows.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMdiArea>

#include <string>

#include <gtest/gtest.h>

#include "core/ApplicationSettings.h"
#include "display/DisplayCommands.h"
#include "display/DisplayWindow.h"
#include "display/DisplayWindows.h"
#include "platform/Messages.h"
#include "render/DisplayGeometry.h"
#include "support/Recording.h"

namespace orvelle::testing {

inline std::string DisplayData(const std::string& name)
{
    return std::string(ORVELLE_TEST_DATA) + "/" + name;
}

// A legend that counts its repaints.
class CountingView final : public View {
public:
    void Repaint() override { ++repaints; }
    int repaints = 0;
};

class DisplayTest : public ::testing::Test {
protected:
    static constexpr int kAreaWidth = 800;
    static constexpr int kAreaHeight = 600;

    DisplayTest() : settings(StartupSettings(dir.path().string()))
    {
        settings.LeftView = &legend;
        area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
        area.resize(kAreaWidth, kAreaHeight);
        area.show();
        QApplication::processEvents();
    }
    ~DisplayTest() override
    {
        // The windows go with the work area; their lists are left empty.
        area.closeAllSubWindows();
        QApplication::processEvents();
    }

    QSize AreaSize() const { return area.viewport()->size(); }
    // The work area's record of its windows: the active one of each kind.
    display::DisplayWindows& Windows() { return display::DisplayWindows::Of(&area); }

    // Sets the path strings as the matrix launcher does.
    void ChooseResult(const std::string& name)
    {
        settings.OutputPath = DisplayData(name);
        settings.OutputName = name;
    }
    // Sets the path strings as the histogram and table launchers do.
    void ChooseInput(const std::string& name)
    {
        settings.InputPath = DisplayData(name);
        settings.InputName = name;
    }

    TempDir dir;
    CountingView legend;
    ApplicationSettings settings;
    platform::MessageRecorder messages;
    QMdiArea area;
};

inline QImage ClientPicture(const display::DisplayWindow& window)
{
    return window.client()->grab().toImage();
}

// The client size of a window whose content asks for `content`: a plate too
// small for the caption bar gets a client area as large as the window's
// smallest frame leaves, the content drawn at its top left.
inline QSize ClientFor(const display::DisplayWindow& window, QSize content)
{
    const QSize smallest = window.minimumSize() - window.frameExtent();
    return content.expandedTo(smallest);
}

inline render::Rgb PixelAt(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return {c.red(), c.green(), c.blue()};
}

// Whether any pixel inside the rectangle (edges excluded) is darker than the
// given level: text drawn there.
inline bool HasDarkPixels(const QImage& image, const render::PixelRect& r, int level = 128)
{
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
        for (int x = r.left + 1; x < r.right - 1; ++x)
            if (qGray(image.pixel(x, y)) < level)
                return true;
    return false;
}

}  // namespace orvelle::testing

namespace orvelle::render {
inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}
inline std::ostream& operator<<(std::ostream& out, const PixelRect& r)
{
    return out << "[" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
}  // namespace orvelle::render
