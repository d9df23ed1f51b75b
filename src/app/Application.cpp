// Start-up of the desktop application.
#include "app/Application.h"

#include <QFileInfo>
#include <QUrl>

#include <string_view>

#include "app/FileCommands.h"
#include "platform/ModalDialogs.h"

namespace orvelle::app {

// Finds the user guide, brings up the main window and turns the command line into files to list.
// GuideLocations orders the candidates, HelpPageUrlFor takes the first that is a file, and
// StartMainWindow keeps its address in the settings; ReadStartArguments gathers the paths that
// OpenStartFiles passes on to the frame.
std::string HelpPageUrlFor(const std::vector<std::string>& guides)
{
    for (const std::string& guide : guides) {
        const QFileInfo info(QString::fromStdString(guide));
        if (info.isFile())
            return QUrl::fromLocalFile(info.absoluteFilePath()).toString().toStdString();
    }
    return {};
}

std::vector<std::string> GuideLocations(const std::string& applicationDir, const std::string& sourceDir)
{
    std::vector<std::string> guides;
    if (!applicationDir.empty()) {
        const std::string installed = applicationDir + "/../share/doc/orvelle/";
        guides.push_back(installed + "guide.html");
        guides.push_back(installed + "guide.md");
    }
    if (!sourceDir.empty())
        guides.push_back(sourceDir + "/docs/guide.md");
    return guides;
}

std::unique_ptr<CMainFrame> StartMainWindow(ApplicationSettings& settings,
                                            const std::vector<std::string>& guides)
{
    platform::KeepModalDialogsOnScreen();
    auto frame = std::make_unique<CMainFrame>(settings);
    // Must follow the frame's construction, which assigns every default and would overwrite the
    // address; when no guide is found, that default stays.
    const std::string url = HelpPageUrlFor(guides);
    if (!url.empty())
        settings.HelpPageUrl = url;
    frame->show();
    frame->setWindowTitle(QStringLiteral(" Orvelle"));
    return frame;
}

bool ReadStartArguments(const std::vector<std::string>& arguments, StartArguments& start, std::string& error)
{
    start = {};
    bool options = true, open = false;
    std::vector<std::string> files;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg.rfind("--screenshot=", 0) == 0) {
            start.screenshot = arg.substr(std::string_view("--screenshot=").size());
        } else if (options && arg == "--screenshot") {
            if (i + 1 >= arguments.size()) {
                error = "option '--screenshot' requires an argument";
                return false;
            }
            // Steps past the picture's name, so the loop does not also take it for a file.
            start.screenshot = arguments[++i];
        } else if (options && arg == "--open") {
            open = true;
        } else if (!options || arg.empty() || arg[0] != '-') {
            // After "--" a leading dash no longer marks a switch: "-- -a.mtr" gives the file
            // "-a.mtr".
            files.push_back(arg);
        }
    }
    // Decided after the loop, so --open may also follow the names: "a.mtr --open" still lists
    // a.mtr.
    if (open)
        start.open = std::move(files);
    return true;
}

void OpenStartFiles(CMainFrame& frame, const std::vector<std::string>& paths)
{
    std::vector<std::string> full;
    for (const std::string& path : paths)
        full.push_back(FullPath(path));
    OpenDroppedFiles(frame.launchContext(), full);
}

}  // namespace orvelle::app
