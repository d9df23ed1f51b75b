// The system shell and the clipboard.
#pragma once

#include <string>

class QImage;

namespace orvelle::platform {

// Asks the desktop to open an address with its default handler; the outcome
// is not checked.
void OpenUrl(const std::string& url);

// Puts a picture on the clipboard; the clipboard owns it from then on.
void CopyImageToClipboard(const QImage& image);

}  // namespace orvelle::platform
