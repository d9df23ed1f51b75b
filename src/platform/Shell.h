// The system shell and the clipboard.
#pragma once

#include <string>
#include <vector>

#include "platform/RecorderStack.h"

class QImage;

namespace orvelle::platform {

// Asks the desktop to open an address with its default handler. False when
// no handler (no browser) could be started.
bool OpenUrl(const std::string& url);

// Puts a picture on the clipboard; the clipboard owns it from then on.
void CopyImageToClipboard(const QImage& image);

// While one exists, OpenUrl records the addresses instead of starting a
// browser, so tests never leave the process.
class UrlRecorder final : public RecorderStack<UrlRecorder> {
public:
    std::vector<std::string> urls;
    bool opens = true;  // what OpenUrl answers meanwhile
};

}  // namespace orvelle::platform
