#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/platform/inifile.h"
#include "core/platform/numconv.h"
#include "core/platform/versioninfo.h"

// What the windows say of the program: its name, version and title.
struct ProgramNames {
    QString productName;   // "Loadrix"
    QString shortVersion;  // "1.0"
    QString appTitle;      // "TORVANE - Loadrix"
};

// The values start-up settles, handed to those who need them. Read-only
// afterwards, but for the settings store, which the windows write through.
struct AppContext {
    plat::TEXEVersionData versionInfo;
    QString shortVersion;  // "%d.%d" of the file version
    QString appTitle;      // "<company> - <product>"
    QString dataFolder;    // the folder of settings.ini; always ends in a path separator
    std::unique_ptr<plat::MemIniFile> settingsIni;  // never null after start-up
    plat::FormatSettings formatSettings;            // the user's number format and list separator

    // The failures start-up reported, in order (each also went to onError).
    QStringList errors;

    ProgramNames names() const { return {versionInfo.ProductName, shortVersion, appTitle}; }
};

// Where start-up looks: the executable (its version block), its folder and
// the per-user application-data folder.
struct StartupPaths {
    QString executable;
    QString executableFolder;
    QString appDataFolder;
    // The running program's own.
    static StartupPaths ofThisProgram();
};

// The start-up steps in their order: version block, data folder, settings
// store, the chosen language (the program's catalogue and Qt's own
// translations), the user's format settings. Every step runs even when an
// earlier one failed, so every value exists afterwards. A failure is kept in
// errors and handed to onError when it happens (the windows show it then).
std::unique_ptr<AppContext> runStartup(const StartupPaths& paths,
                                       const std::function<void(const QString&)>& onError = {});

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
