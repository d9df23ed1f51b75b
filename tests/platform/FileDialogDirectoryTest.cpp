// The open and save dialogs start where the last dialog ended, in this run
// or an earlier one.
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include "platform/FileDialogs.h"
#include "support/Dialogs.h"
#include "support/Recording.h"

namespace orvelle::platform {
namespace {

using testing::AnswerNextDialog;
using testing::TempDir;

// Types `path` into the file-name box and presses the Save or Open button,
// as a user does. (QFileDialog::selectFile leaves the box alone while it has
// the keyboard focus, so an answer given that way depends on where the focus
// happens to be.)
void TypeAndAccept(QFileDialog& dialog, const QString& path)
{
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(buttons, nullptr);
    // The box has the focus, as on the machines where that mattered.
    dialog.activateWindow();
    box->setFocus(Qt::OtherFocusReason);
    box->setText(path);
    QPushButton* accept = buttons->button(
        dialog.acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(accept->isEnabled()) << "the button is disabled with " << path.toStdString();
    accept->click();
}

QString Path(const TempDir& dir, const char* name)
{
    return QDir::cleanPath(QString::fromStdString(dir.File(name)));
}

constexpr const char* kAssayFilter = "Input Files (*.mtr)|*.mtr|All Files (*.*)|*.*||";

TEST(FileDialogDirectory, EachDialogStartsWhereTheLastEnded)
{
    TempDir dir;
    for (const char* sub : {"plates", "results", "elsewhere"})
        ASSERT_TRUE(QDir().mkpath(Path(dir, sub)));
    dir.Write("plates/run1.mtr", "1 1 1 5\n");

    // A scripted answer counts as a dialog that ended in the answer's directory.
    {
        FileDialogScript script;
        script.answers = {dir.File("plates/run1.mtr")};
        ASSERT_TRUE(AskOpenFileName(kAssayFilter).has_value());
    }

    // The open dialog starts there; it is cancelled after the user went to results/.
    QString start;
    auto cancelIn = [&](const char* where) {
        return [&, where](QFileDialog& dialog) {
            start = dialog.directory().absolutePath();
            dialog.setDirectory(Path(dir, where));
            dialog.reject();
        };
    };
    const auto first = AnswerNextDialog<QFileDialog>("the first open dialog", cancelIn("results"));
    EXPECT_EQ(AskOpenFileName(kAssayFilter), std::nullopt);
    EXPECT_EQ(start, Path(dir, "plates"));

    // The save dialog starts in results/, where the cancelled one ended; a
    // name chosen in elsewhere/ moves the start of the next dialog there.
    const QString chosen = Path(dir, "elsewhere/corrected.mtr");
    const auto save = AnswerNextDialog<QFileDialog>("the save dialog", [&](QFileDialog& dialog) {
        start = dialog.directory().absolutePath();
        TypeAndAccept(dialog, chosen);
    });
    EXPECT_EQ(AskSaveFileName(kAssayFilter), chosen.toStdString());
    EXPECT_EQ(start, Path(dir, "results"));

    const auto second = AnswerNextDialog<QFileDialog>("the second open dialog", cancelIn("elsewhere"));
    EXPECT_EQ(AskOpenFileName(kAssayFilter), std::nullopt);
    EXPECT_EQ(start, Path(dir, "elsewhere"));
}

TEST(FileDialogDirectory, AVanishedDirectoryIsNotImposed)
{
    TempDir dir;
    {
        FileDialogScript script;
        script.answers = {dir.File("gone/run1.mtr")};  // the directory does not exist
        ASSERT_TRUE(AskOpenFileName(kAssayFilter).has_value());
    }
    QString start;
    const auto answer = AnswerNextDialog<QFileDialog>("the open dialog", [&](QFileDialog& dialog) {
        start = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_EQ(AskOpenFileName(kAssayFilter), std::nullopt);
    EXPECT_NE(start, Path(dir, "gone"));
    EXPECT_TRUE(QDir(start).exists());
}

// The directory as a later run reads it: from the stored settings, not from
// anything this process holds.
QString StoredDirectoryAsANewRunReadsIt()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvelle"),
                       QStringLiteral("Orvelle"));
    return settings.value(QStringLiteral("FileDialogs/Directory")).toString();
}

TEST(FileDialogDirectory, TheDirectoryOutlastsTheRun)
{
    TempDir dir;
    ASSERT_TRUE(QDir().mkpath(Path(dir, "plates")));
    ASSERT_TRUE(QDir().mkpath(Path(dir, "results")));
    {
        FileDialogScript script;
        script.answers = {dir.File("plates/run1.mtr")};
        ASSERT_TRUE(AskOpenFileName(kAssayFilter).has_value());
    }
    EXPECT_EQ(StoredDirectoryAsANewRunReadsIt(), Path(dir, "plates"));

    // An earlier run ended in results/: the first dialog of this one starts there.
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvelle"),
                           QStringLiteral("Orvelle"));
        settings.setValue(QStringLiteral("FileDialogs/Directory"), Path(dir, "results"));
    }
    QString start;
    const auto answer = AnswerNextDialog<QFileDialog>("the save dialog", [&](QFileDialog& dialog) {
        start = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_EQ(AskSaveFileName(kAssayFilter), std::nullopt);
    EXPECT_EQ(start, Path(dir, "results"));
}

}  // namespace
}  // namespace orvelle::platform
