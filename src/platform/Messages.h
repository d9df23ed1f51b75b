// Modal message boxes: caption "Orvelle", one OK button, a warning icon (or
// an information icon for summaries), the text exactly as given.
//
// Tests install a MessageRecorder so that no modal window ever blocks them;
// every message then lands in the recorder instead of on the screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/Reporting.h"
#include "platform/RecorderStack.h"

class QWidget;

namespace orvelle::platform {

enum class MessageIcon { Warning, Information };

// Shows the message modally over `parent` (or the active window) and returns
// when the user has dismissed it.
void ShowMessage(std::string_view text, MessageIcon icon = MessageIcon::Warning,
                 QWidget* parent = nullptr);

// While one exists, ShowMessage records instead of showing.
class MessageRecorder final : public RecorderStack<MessageRecorder> {
public:
    struct Entry {
        std::string text;
        MessageIcon icon;
    };

    std::vector<Entry> entries;
    std::vector<std::string> Texts() const;
};

// The engine's Messages interface on top of ShowMessage.
class WindowMessages final : public Messages {
public:
    // The boxes open over `parent` (the main window), or over the active
    // window when there is none.
    explicit WindowMessages(QWidget* parent = nullptr) : parent_(parent) {}
    void Warning(std::string_view text) override { ShowMessage(text, MessageIcon::Warning, parent_); }
    void Information(std::string_view text) override { ShowMessage(text, MessageIcon::Information, parent_); }

private:
    QWidget* parent_;
};

}  // namespace orvelle::platform
