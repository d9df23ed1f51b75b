// orvelle: the desktop application.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/Application.h"
#include "app/Pictures.h"
#include "plates/Export.h"

namespace {

void PrintHelp()
{
    std::printf(
        "Usage: orvelle [OPTION]... [FILE]\n"
        "  or:  orvelle --open FILE...\n"
        "Detect and remove systematic error in high-throughput screening assays.\n"
        "\n"
        "Opens the main window. Assay and result files are opened from its File\n"
        "menu; a FILE named without --open is neither read nor listed.\n"
        "\n"
        "      --open            list each FILE in the file tree as File > Open would,\n"
        "                        under the category of its extension (.mtr, .bgr, .apr,\n"
        "                        .hit, .sgm)\n"
        "      --screenshot=PNG  once the window is shown, save a picture of it in PNG\n"
        "                        and quit\n"
        "      --help            display this help and exit\n"
        "      --version         output version information and exit\n"
        "\n"
        "The toolkit's own options (such as -platform and -style) are accepted too;\n"
        "other options are ignored.\n");
}

void PrintVersion()
{
    std::printf("orvelle (Orvelle) %s\n", ORVELLE_VERSION);
}

// The main window and its floating toolbar as they stand on the screen.
QPixmap Picture(orvelle::app::CMainFrame& frame)
{
    QRect area = frame.frameGeometry();
    if (QToolBar* toolbar = frame.zoomToolbar(); toolbar != nullptr && toolbar->isVisible())
        area = area.united(toolbar->frameGeometry());
    QPixmap shot;
    if (QScreen* screen = frame.screen())
        shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (!shot.isNull())
        return shot;
    // Without a real screen the widgets are drawn into the picture instead.
    shot = QPixmap(area.size());
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(frame.geometry().topLeft() - area.topLeft(), frame.grab());
    if (QToolBar* toolbar = frame.zoomToolbar(); toolbar != nullptr && toolbar->isVisible())
        painter.drawPixmap(toolbar->geometry().topLeft() - area.topLeft(), toolbar->grab());
    return shot;
}

}  // namespace

int main(int argc, char** argv)
{
    // Our own options are read first, so --help and --version need no display.
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0)
            break;
        if (std::strcmp(arg, "--help") == 0) {
            PrintHelp();
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            PrintVersion();
            return 0;
        }
    }

    QApplication app(argc, argv);
    // The toolkit switches to the user's locale; result files keep the C
    // number form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("Orvelle"));
    QApplication::setApplicationVersion(QStringLiteral(ORVELLE_VERSION));
    QApplication::setWindowIcon(orvelle::app::ApplicationIcon());

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments())
        arguments.push_back(QFile::encodeName(argument).toStdString());
    orvelle::app::StartArguments start;
    std::string error;
    if (!orvelle::app::ReadStartArguments(arguments, start, error)) {
        std::fprintf(stderr, "orvelle: %s\nTry 'orvelle --help' for more information.\n", error.c_str());
        return 2;
    }
    screenshot = start.screenshot;

    // Refused before the window opens: writing into a FIFO would wait for a
    // reader for ever, and a directory or a device is no picture file.
    struct stat existing {};
    if (!screenshot.empty() && ::stat(screenshot.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        std::fprintf(stderr, "orvelle: cannot write the picture %s: it is not a regular file\n",
                     screenshot.c_str());
        return 1;
    }

    const std::string applicationDir = QCoreApplication::applicationDirPath().toStdString();
    auto frame = orvelle::app::StartMainWindow(
        orvelle::Settings(), orvelle::app::GuideLocations(applicationDir, ORVELLE_SOURCE_DIR));

    // Listed once the window is up, so that a refusal shows over it.
    if (!start.open.empty())
        QTimer::singleShot(0, frame.get(),
                           [&frame, &start] { orvelle::app::OpenStartFiles(*frame, start.open); });

    if (!screenshot.empty()) {
        QTimer::singleShot(1000, frame.get(), [&frame, &screenshot]() {
            // Written as every result is: under a temporary name, then put
            // in place, so a FIFO or a device at that name is refused.
            QByteArray png;
            QBuffer buffer(&png);
            std::string error = "the picture cannot be made";
            const bool saved = buffer.open(QIODevice::WriteOnly) && Picture(*frame).save(&buffer, "PNG")
                               && orvelle::WriteText(screenshot, png.toStdString(), error);
            if (!saved)
                std::fprintf(stderr, "orvelle: cannot write the picture %s: %s\n", screenshot.c_str(),
                             error.c_str());
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
