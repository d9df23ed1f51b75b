// Pictures of the three display windows of one result file, for the
// documentation: display_screenshots FILE DIRECTORY writes matrix-window.png,
// histogram-window.png and table-window.png (each the whole window with its
// caption and frame, inside a work area of 1100 x 700 pixels).
#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QPixmap>
#include <QStyleFactory>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "core/ApplicationSettings.h"
#include "display/DisplayCommands.h"
#include "display/Histogram.h"
#include "display/NewWindow.h"
#include "display/TableWindow.h"
#include "platform/Messages.h"

namespace {

// Gives each picture a fresh area, so windows opened for one never appear in another. The caller
// owns it and must release it before the QApplication ends.
std::unique_ptr<QMdiArea> WorkArea()
{
    auto area = std::make_unique<QMdiArea>();
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area->resize(1100, 700);
    area->show();
    return area;
}

// Pending events run first so that layout and painting have settled before the grab. A null window
// counts as a failed write and gets the same message. The image format follows from the file
// extension.
bool Save(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    if (window == nullptr || !window->grab().save(path)) {
        std::fprintf(stderr, "display_screenshots: cannot write %s\n", path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Built before the argument count is checked, because the constructor removes Qt's own
    // options, such as -platform, from argc and argv.
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: display_screenshots FILE DIRECTORY\n");
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    // The path keeps the bytes of the command line, while the name goes through QString and comes
    // out as UTF-8.
    const std::string path = argv[1];
    const std::string name = QFileInfo(QString::fromLocal8Bit(argv[1])).fileName().toStdString();
    const QString directory = QString::fromLocal8Bit(argv[2]);

    orvelle::ApplicationSettings settings;
    orvelle::AssignDefaults(settings);
    orvelle::platform::MessageRecorder messages;
    bool ok = true;

    auto matrixArea = WorkArea();
    // The &= always evaluates its right side, so a failed picture is remembered but the later ones
    // are still attempted.
    ok &= Save(orvelle::display::OpenMatrixWindow(matrixArea.get(), settings, {path, name}),
               directory + "/matrix-window.png");

    auto histogramArea = WorkArea();
    orvelle::display::ShowHistograms(histogramArea.get(), settings, {{path, name}});
    const std::vector<orvelle::display::CHistogram*> histograms =
        orvelle::display::OpenWindows<orvelle::display::CHistogram>(histogramArea.get());
    // An empty list becomes a null window, which Save reports as a failure; back() on an empty
    // vector would be undefined.
    ok &= Save(histograms.empty() ? nullptr : histograms.back(), directory + "/histogram-window.png");

    auto tableArea = WorkArea();
    orvelle::display::ShowTables(tableArea.get(), settings, {{path, name}});
    const std::vector<orvelle::display::CTableWindow*> tables =
        orvelle::display::OpenWindows<orvelle::display::CTableWindow>(tableArea.get());
    ok &= Save(tables.empty() ? nullptr : tables.front(), directory + "/table-window.png");

    for (const auto& entry : messages.entries)
        std::fprintf(stderr, "display_screenshots: %s\n", entry.text.c_str());
    // Runs while the areas and the settings still exist, since both are destroyed only when main
    // returns.
    for (QMdiArea* area : {matrixArea.get(), histogramArea.get(), tableArea.get()})
        orvelle::display::ForgetAllDisplayWindows(area);
    // The condition groups as (ok && no messages), so a single recorded message gives status 1
    // even when all three pictures were written. Status 2 is kept for wrong usage.
    return ok && messages.entries.empty() ? 0 : 1;
}
