// The values kept between runs, under one organisation and application name
// whatever the process was called.
#include "platform/UserSettings.h"

#include <QSettings>

namespace orvelle::platform {

namespace {

constexpr const char* kDialogDirectoryKey = "FileDialogs/Directory";
constexpr const char* kRecentAssaysKey = "RecentFiles/Assays";

QSettings Store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvelle"),
                     QStringLiteral("Orvelle"));
}

}  // namespace

QString StoredDialogDirectory()
{
    return Store().value(kDialogDirectoryKey).toString();
}

void StoreDialogDirectory(const QString& directory)
{
    Store().setValue(kDialogDirectoryKey, directory);
}

QStringList StoredRecentAssays()
{
    return Store().value(kRecentAssaysKey).toStringList();
}

void StoreRecentAssays(const QStringList& paths)
{
    Store().setValue(kRecentAssaysKey, paths);
}

}  // namespace orvelle::platform
