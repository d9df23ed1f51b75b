// What the desktop application keeps for the user between runs: the
// directory of the file dialogs and the recently opened assays. Nothing of a
// computation's settings is kept; they start from their defaults each run.
//
// The values live in the user's configuration directory (on Linux
// $XDG_CONFIG_HOME/Orvelle/Orvelle.conf); tests point QSettings::setPath at a
// temporary directory before anything is read.
#pragma once

#include <QString>
#include <QStringList>

namespace orvelle::platform {

// The directory where the last file dialog ended; empty when none is kept.
QString StoredDialogDirectory();
void StoreDialogDirectory(const QString& directory);

// The recently opened assays, most recent first, as stored.
QStringList StoredRecentAssays();
void StoreRecentAssays(const QStringList& paths);

}  // namespace orvelle::platform
