#pragma once
#include <QString>
#include <QStringList>

namespace plat {

// Full path and folder (without trailing separator) of the running executable.
QString executablePath();
QString executableFolder();

// True when a new file "chk.tmp" can be created exclusively in folder; the
// file is removed again at once. An existing "chk.tmp" makes the answer false.
bool FolderIsWritable(const QString& folder);

// The per-user roaming application-data folder ($XDG_CONFIG_HOME, else
// ~/.config), without trailing separator.
QString roamingAppDataFolder();

// Creates one folder level; false when it could not (it may exist already).
bool createFolder(const QString& path);
// Creates path with every missing level above it (new levels readable only
// by the user); true when it exists as a folder afterwards.
bool createFolderPath(const QString& path);
bool folderExists(const QString& path);
bool fileExists(const QString& path);
bool deleteFile(const QString& path);

// Names (without folder) of the non-folder entries of folder whose name
// matches the wildcard pattern, case-insensitively, hidden files included,
// in the order the file system lists them.
QStringList listFiles(const QString& folder, const QString& wildcard);

// A data file or folder shipped with the program: beside the executable,
// else in the installed data folder. Returns the path beside the executable
// when neither exists.
QString shippedDataPath(const QString& name);

// Named system-wide mutex, created and kept for the life of the process; it
// leaves nothing behind when the process ends. The result is not needed by
// anyone; several instances may run.
void createNamedMutex(const QString& name);

}  // namespace plat
