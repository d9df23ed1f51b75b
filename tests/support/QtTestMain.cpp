// The main of every widget test: one QApplication on the offscreen platform,
// the Fusion style and a fixed font, so pixels do not depend on the machine.
// What the application keeps between runs goes to a temporary directory, so
// no test reads or changes the user's own settings. A watchdog fails any
// test that waits for ever (support/Watchdog.h).
#include <QApplication>
#include <QFont>
#include <QSettings>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <clocale>

#include <gtest/gtest.h>

#include "support/Watchdog.h"

namespace {

// Each test starts with nothing kept from an earlier one, as a first run.
class FreshSettings final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvelle"),
                  QStringLiteral("Orvelle"))
            .clear();
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settingsDir;
    if (!settingsDir.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", settingsDir.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    for (QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
        QSettings::setPath(QSettings::NativeFormat, scope, settingsDir.path());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
    orvelle::testing::InstallWatchdog();
    // The toolkit takes the user's locale; numbers in files stay in the C form.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFont font("DejaVu Sans");
    font.setPixelSize(12);
    QApplication::setFont(font);
    return RUN_ALL_TESTS();
}
