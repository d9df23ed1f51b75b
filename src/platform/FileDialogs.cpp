// The open and save file dialogs, and their scripted double.
#include "platform/FileDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <vector>

#include "platform/UserSettings.h"

namespace orvelle::platform {

namespace {

std::vector<std::string_view> SplitBars(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t bar = text.find('|', start);
        if (bar == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return parts;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// "*.mtr;*.txt" becomes "*.mtr *.txt"; "*.*" (every file on the classic
// desktop) becomes "*", which also matches names without a dot.
std::string QtPatterns(std::string_view classic)
{
    std::string patterns;
    size_t start = 0;
    while (start <= classic.size()) {
        size_t end = classic.find(';', start);
        if (end == std::string_view::npos)
            end = classic.size();
        const std::string_view pattern = Trim(classic.substr(start, end - start));
        if (!pattern.empty()) {
            if (!patterns.empty())
                patterns += ' ';
            patterns += pattern == "*.*" ? std::string_view("*") : pattern;
        }
        start = end + 1;
    }
    return patterns;
}

// The directory in which the last open or save dialog ended, in this run or
// an earlier one; the next dialog starts there. Empty until a dialog was
// answered: the first one starts in the process's current directory.
void RememberDirectory(const QString& directory)
{
    if (!directory.isEmpty())
        StoreDialogDirectory(directory);
}

void RememberDirectoryOf(const QString& file)
{
    RememberDirectory(QFileInfo(file).absolutePath());
}

void StartWhereTheLastEnded(QFileDialog& dialog)
{
    const QString last = StoredDialogDirectory();
    if (!last.isEmpty() && QDir(last).exists())
        dialog.setDirectory(last);
}

std::optional<std::string> Scripted(FileDialogScript* script, std::string_view filter, const char* dialog)
{
    ++script->shown;
    script->lastFilter = std::string(filter);
    script->lastDialog = dialog;
    if (script->answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(script->answers.front());
    script->answers.pop_front();
    if (answer)
        RememberDirectoryOf(QFile::decodeName(QByteArray::fromStdString(*answer)));
    return answer;
}

std::optional<std::string> Run(QFileDialog& dialog)
{
    StartWhereTheLastEnded(dialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QStringList files = accepted ? dialog.selectedFiles() : QStringList();
    if (files.isEmpty()) {
        // A cancelled dialog ends in the directory the user went to.
        RememberDirectory(dialog.directory().absolutePath());
        return std::nullopt;
    }
    RememberDirectoryOf(files.front());
    // The engine opens files by their bytes in the file system's encoding.
    return QFile::encodeName(files.front()).toStdString();
}

}  // namespace

std::string ToQtFilter(std::string_view classicFilter)
{
    const std::vector<std::string_view> parts = SplitBars(classicFilter);
    std::string filter;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string_view description = Trim(parts[i]);
        if (description.empty())
            break;  // "||" ends the list
        // The classic description repeats its patterns in parentheses; Qt
        // reads the patterns from there, so they are replaced by the real ones.
        if (description.back() == ')') {
            const size_t open = description.rfind('(');
            if (open != std::string_view::npos)
                description = Trim(description.substr(0, open));
        }
        if (!filter.empty())
            filter += ";;";
        filter += description;
        filter += " (";
        filter += QtPatterns(parts[i + 1]);
        filter += ')';
    }
    return filter;
}

std::optional<std::string> AskOpenFileName(std::string_view classicFilter, QWidget* parent)
{
    if (FileDialogScript* script = FileDialogScript::Innermost())
        return Scripted(script, classicFilter, "open");
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(ToQtFilter(classicFilter)));
    return Run(dialog);
}

std::optional<std::string> AskSaveFileName(std::string_view classicFilter, QWidget* parent)
{
    if (FileDialogScript* script = FileDialogScript::Innermost())
        return Scripted(script, classicFilter, "save");
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // No default suffix: a name typed without extension is used as typed.
    dialog.setDefaultSuffix(QString());
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setNameFilter(QString::fromStdString(ToQtFilter(classicFilter)));
    return Run(dialog);
}

}  // namespace orvelle::platform
