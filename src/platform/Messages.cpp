// Modal message boxes and their recording double.
#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace orvelle::platform {

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const Entry& entry : entries)
        texts.push_back(entry.text);
    return texts;
}

void ShowMessage(std::string_view text, MessageIcon icon, QWidget* parent)
{
    if (MessageRecorder* recorder = MessageRecorder::Innermost()) {
        recorder->entries.push_back({std::string(text), icon});
        return;
    }
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Orvelle"),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                    QMessageBox::Ok, parent);
    // The texts are plain: a '<' in a file name must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace orvelle::platform
