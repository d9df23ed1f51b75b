// Start-up of the desktop application.
#include "app/Application.h"

#include <QFileInfo>
#include <QUrl>

#include "platform/ModalDialogs.h"

namespace orvelle::app {

// Creates the main window and finds the page its help opens. GuideLocations lists the candidate
// paths in order of preference; StartMainWindow passes such a list to HelpPageUrlFor, where the
// first regular file wins.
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
    // An empty directory adds nothing; otherwise the path would begin with "/../share" and be
    // looked up from the file system's root.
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
    const std::string url = HelpPageUrlFor(guides);
    // Set after the frame is built, since building it assigns every default; when no guide is
    // found, that default stays.
    if (!url.empty())
        settings.HelpPageUrl = url;
    frame->show();
    frame->setWindowTitle(QStringLiteral(" Orvelle"));
    return frame;
}

}  // namespace orvelle::app
