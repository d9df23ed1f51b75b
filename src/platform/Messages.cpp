// Modal message boxes and their recording double.
#include "platform/Messages.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/Shell.h"
#include "platform/UiThread.h"

namespace orvelle::platform {

namespace {

// Turns a text into one of three modal windows: a plain message box, a fixed-width summary window
// for information texts holding a line break, or a message box with extra buttons for files just
// written. ShowMessage and ShowWritten first move to the user-interface thread and there look for
// a MessageRecorder, which takes the text before a widget is made. The Make functions only build
// their windows; the modal loop starts in the code that shows them.
constexpr int kTabColumns = 8;

// The widest line in pixels, tabs expanded to the next multiple of 8
// characters as the box shows them.
int LongestLineWidth(const QString& text, const QFontMetrics& metrics)
{
    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString expanded;
        for (QChar c : line) {
            // A tab after 3 characters adds 5 spaces and one at column 8 adds a full 8. The count
            // restarts with each line because the expanded text does.
            if (c == QLatin1Char('\t'))
                expanded += QString(kTabColumns - expanded.size() % kTabColumns, QLatin1Char(' '));
            else
                expanded += c;
        }
        longest = std::max(longest, metrics.horizontalAdvance(expanded));
    }
    return longest;
}

void ShowOnUiThread(std::string_view text, MessageIcon icon, QWidget* parent)
{
    if (MessageRecorder* recorder = MessageRecorder::Innermost()) {
        recorder->entries.push_back({std::string(text), icon});
        return;
    }
    // This may still be null when no window is active; the box then opens without a parent.
    if (parent == nullptr)
        parent = QApplication::activeWindow();
    if (IsSummary(text, icon)) {
        std::unique_ptr<QDialog> box = MakeSummaryBox(text, parent);
        box->exec();
        return;
    }
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Information,
                    QStringLiteral("Orvelle"),
                    QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok,
                    parent);
    // The texts are plain: a '<' in a file name must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
}  // namespace

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const Entry& entry : entries)
        texts.push_back(entry.text);
    return texts;
}

// The icon decides as well as the text: "a\nb" as information is a summary, while the same text as
// a warning stays an ordinary message box. One trailing line break is enough.
bool IsSummary(std::string_view text, MessageIcon icon)
{
    return icon == MessageIcon::Information && text.find('\n') != std::string_view::npos;
}

// The caller owns the result, yet a parent would delete its children too, so the box has to be
// destroyed before its parent.
std::unique_ptr<QDialog> MakeSummaryBox(std::string_view text, QWidget* parent)
{
    auto box = std::make_unique<QDialog>(parent);
    box->setObjectName(QStringLiteral("summaryBox"));
    box->setWindowTitle(QStringLiteral("Orvelle"));
    box->setWindowModality(Qt::ApplicationModal);

    auto* icon = new QLabel(box.get());
    const int iconSize = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    const QString body = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    auto* view = new QPlainTextEdit(box.get());
    view->setObjectName(QStringLiteral("summaryText"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font can resolve to a proportional one, in which the columns of a summary
    // would not line up. QFontInfo tells what was really matched.
    if (!QFontInfo(fixed).fixedPitch()) {
        fixed = QFont(QStringLiteral("DejaVu Sans Mono"));
        fixed.setStyleHint(QFont::Monospace);
        fixed.setFixedPitch(true);
    }
    view->setFont(fixed);
    const QFontMetrics metrics(view->font());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char(' '));
    // Tab stops every 8 characters exactly: a character's advance is rarely
    // a whole number of pixels, and stops at 8 rounded advances drift from
    // the columns, a row whose K has two digits landing a stop away.
    view->setTabStopDistance(kTabColumns * QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char(' ')));
    view->setPlainText(body);

    // As wide as the longest line and as tall as the text, but no taller
    // than the screen leaves room for: beyond that it scrolls.
    const int margins = 2 * static_cast<int>(view->document()->documentMargin()) + 2 * view->frameWidth();
    // Breaks plus one: "a\nb\nc" has 2 breaks and 3 lines, and the height below allows for 4, one
    // to spare. A trailing break counts as an empty last line.
    const int lines = static_cast<int>(body.count(QLatin1Char('\n'))) + 1;
    int width = LongestLineWidth(body, metrics) + margins + charWidth;
    int height = (lines + 1) * metrics.lineSpacing() + margins;
    bool tall = false, wide = false;
    // Without a screen the size stays unlimited and both scroll bars stay off.
    if (QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // 160 pixels are kept for everything around the text: with 1080 available, the view gets
        // at most 920, but never less than four lines.
        const int room = available.height() - 160;
        if (height > room) {
            tall = true;
            height = std::max(room, 4 * metrics.lineSpacing());
            // The vertical bar takes its width from the text, so it is added before the width is
            // checked against the screen.
            width += view->verticalScrollBar()->sizeHint().width();
        }
        if (width > available.width() - 40) {
            wide = true;
            width = available.width() - 40;
        }
    }
    // A scroll bar only where the text does not fit.
    view->setVerticalScrollBarPolicy(tall ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view->setFixedSize(width, height);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(view);
    auto* layout = new QVBoxLayout(box.get());
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The dialog follows the fixed size of the view and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return box;
}

std::unique_ptr<QDialog> MakeWrittenBox(std::string_view text, const std::vector<std::string>& paths,
                                        QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Information, QStringLiteral("Orvelle"),
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("writtenBox"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->setDefaultButton(QMessageBox::Ok);
    // Needed beside the action buttons: with several buttons and no cancel or reject among them,
    // QMessageBox would ignore Escape and the close box.
    box->setEscapeButton(QMessageBox::Ok);
    // With no paths the box has only its OK button.
    if (!paths.empty()) {
        const QFileInfo first(QString::fromStdString(paths.front()));
        QPushButton* open = box->addButton(QStringLiteral("&Open"), QMessageBox::ActionRole);
        open->setObjectName(QStringLiteral("openWritten"));
        QPushButton* folder = box->addButton(QStringLiteral("Show &Folder"), QMessageBox::ActionRole);
        folder->setObjectName(QStringLiteral("showWrittenFolder"));
        const auto openUrl = [](const QString& path) {
            const std::string url = QUrl::fromLocalFile(path).toString().toStdString();
            if (!OpenUrl(url))
                ShowMessage("No program could be started to open " + path.toStdString());
        };
        // The file info is captured by value because the click comes after this function has
        // returned.
        QObject::connect(open, &QPushButton::clicked, box.get(),
                         [openUrl, first] { openUrl(first.absoluteFilePath()); });
        QObject::connect(folder, &QPushButton::clicked, box.get(),
                         [openUrl, first] { openUrl(first.absolutePath()); });
    }
    return box;
}

void ShowWritten(std::string_view text, const std::vector<std::string>& paths, QWidget* parent)
{
    // Capturing by reference relies on RunOnUiThread returning only after the lambda has run.
    RunOnUiThread([&]() {
        if (MessageRecorder* recorder = MessageRecorder::Innermost()) {
            recorder->entries.push_back({std::string(text), MessageIcon::Information});
            return;
        }
        // The active window is looked up inside the lambda, since widgets belong to the
        // user-interface thread.
        std::unique_ptr<QDialog> box =
            MakeWrittenBox(text, paths, parent != nullptr ? parent : QApplication::activeWindow());
        box->exec();
    });
}

void ShowMessage(std::string_view text, MessageIcon icon, QWidget* parent)
{
    RunOnUiThread([&]() { ShowOnUiThread(text, icon, parent); });
}

}  // namespace orvelle::platform
