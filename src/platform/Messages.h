// Modal message boxes: caption "Orvelle", one OK button, a warning icon (or
// an information icon for summaries), the text exactly as given.
//
// Tests install a MessageRecorder so that no modal window ever blocks them;
// every message then lands in the recorder instead of on the screen.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Reporting.h"
#include "platform/RecorderStack.h"

class QDialog;
class QWidget;

namespace orvelle::platform {

enum class MessageIcon { Warning, Information };

// Shows the message modally over `parent` (or the active window) and returns
// when the user has dismissed it. From a worker thread the box is shown by
// the user-interface thread while the worker waits.
void ShowMessage(std::string_view text, MessageIcon icon = MessageIcon::Warning, QWidget* parent = nullptr);

// A summary of several lines (an information message holding a line break)
// is shown as it is laid out, without wrapping: in a fixed-width font, in a
// box as wide as its longest line, scrolling when it is taller than the
// screen. The box, not yet shown.
std::unique_ptr<QDialog> MakeSummaryBox(std::string_view text, QWidget* parent = nullptr);
bool IsSummary(std::string_view text, MessageIcon icon);

// A word that files were written: `text` (which names them) with an
// information icon and the buttons "Open" (the first of `paths`, with the
// desktop's program for it), "Show Folder" (the folder that holds it) and
// OK, which Escape and the close box also mean. A MessageRecorder records
// the text as an information message. The box, not yet shown, for tests.
void ShowWritten(std::string_view text, const std::vector<std::string>& paths, QWidget* parent = nullptr);
std::unique_ptr<QDialog> MakeWrittenBox(std::string_view text, const std::vector<std::string>& paths,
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
