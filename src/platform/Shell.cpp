// The system shell and the clipboard.
#include "platform/Shell.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

namespace orvelle::platform {

// An address goes to the innermost UrlRecorder alive, which also supplies the answer, and
// otherwise to the desktop. Copying a picture has no such double and reaches the real clipboard.
bool OpenUrl(const std::string& url)
{
    if (UrlRecorder* recorder = UrlRecorder::Innermost()) {
        recorder->urls.push_back(url);
        return recorder->opens;
    }
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void CopyImageToClipboard(const QImage& image)
{
    QGuiApplication::clipboard()->setImage(image);
}

}  // namespace orvelle::platform
