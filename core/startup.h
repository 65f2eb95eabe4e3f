#pragma once
#include <QString>
#include <memory>

#include "core/platform/inifile.h"
#include "core/platform/numconv.h"
#include "core/platform/versioninfo.h"

// Program-wide values settled once at start-up and read-only afterwards.
extern plat::TEXEVersionData VersionInfo;
extern QString ShortVersion;
extern QString AppTitle;
extern QString DataFolder;  // always ends in a path separator
extern std::unique_ptr<plat::MemIniFile> SettingsIni;
extern plat::FormatSettings AppFormatSettings;
extern QChar ListSeparator;

// "Loadrix": the application's title, also the caption of start-up error boxes.
inline constexpr char kApplicationTitle[] = "Loadrix";

// "%d.%d" of the file version's major and minor number.
QString shortVersionOf(const plat::FixedFileVersion& v);

// True for a folder under /usr (with /usr/local) or /opt, where installed
// programs live; symbolic links are followed.
bool isSystemProgramFolder(const QString& folder);

// The folder of settings.ini: the program folder when it is writable and not
// a system program folder, else <appData>/<company>/<product>/ (both levels
// created). Always ends in "/".
QString chooseDataFolder(const QString& exeFolder, const QString& appData, const QString& company,
                         const QString& product);

// Opens the store over path; an unreadable or corrupt file is deleted and the
// store opened again (that second attempt raises to the caller).
std::unique_ptr<plat::MemIniFile> openSettingsIni(const QString& path);

// The text of a start-up error box: a full stop added when the text does not
// end in punctuation.
QString errorBoxText(const QString& message);
