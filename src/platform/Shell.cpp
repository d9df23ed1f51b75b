// The system shell and the clipboard.
#include "platform/Shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace orvelle::platform {

namespace {
std::vector<UrlRecorder*>& Recorders()
{
    static std::vector<UrlRecorder*> recorders;
    return recorders;
}
}  // namespace

UrlRecorder::UrlRecorder()
{
    Recorders().push_back(this);
}

UrlRecorder::~UrlRecorder()
{
    auto& recorders = Recorders();
    recorders.erase(std::remove(recorders.begin(), recorders.end(), this), recorders.end());
}

void OpenUrl(const std::string& url)
{
    if (!Recorders().empty()) {
        Recorders().back()->urls.push_back(url);
        return;
    }
    QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void CopyImageToClipboard(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

}  // namespace orvelle::platform
