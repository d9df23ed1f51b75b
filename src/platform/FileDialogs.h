// The open and save file dialogs.
//
// Filters are given in the classic form "Input Files (*.mtr)|*.mtr|All Files
// (*.*)|*.*||" and converted to Qt's ("Input Files (*.mtr);;All Files (*)").
// Tests install a FileDialogScript that answers the dialogs in turn.
// Each dialog starts in the directory where the last one ended (the directory
// of the file chosen, or the one shown when it was cancelled), also when that
// was in an earlier run.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RecorderStack.h"

class QWidget;

namespace orvelle::platform {

// Converts a classic filter list to Qt's form.
std::string ToQtFilter(std::string_view classicFilter);

// One existing file, read-only box hidden; nothing when cancelled.
std::optional<std::string> AskOpenFileName(std::string_view classicFilter, QWidget* parent = nullptr);
// A file to write, confirmation before an existing file is replaced, no
// default extension; nothing when cancelled.
std::optional<std::string> AskSaveFileName(std::string_view classicFilter, QWidget* parent = nullptr);

// While one exists, the dialogs take their answers from it in order (an
// empty optional is a Cancel) and record the filters they were shown with.
class FileDialogScript final : public RecorderStack<FileDialogScript> {
public:
    std::deque<std::optional<std::string>> answers;
    int shown = 0;
    std::string lastFilter;  // the classic filter of the last dialog
    std::string lastDialog;  // "open" or "save"
};

}  // namespace orvelle::platform
