#include "core/startup.h"

#include <QDir>
#include <QFileInfo>

#include "core/i18n/catalogue.h"
#include "core/i18n/qttranslations.h"
#include "core/platform/files.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"

QString shortVersionOf(const plat::FixedFileVersion& v) {
    return QStringLiteral("%1.%2").arg(v.major()).arg(v.minor());
}

bool isSystemProgramFolder(const QString& folder) {
    const auto under = [](const QString& path) {
        for (const char* root : {"/usr", "/opt"}) {
            const QString r = QLatin1String(root);
            if (path == r || path.startsWith(r + QLatin1Char('/'))) return true;
        }
        return false;
    };
    const QString cleaned = QDir::cleanPath(QDir(folder).absolutePath());
    if (under(cleaned)) return true;
    // A folder reached through a link counts by where it leads as well.
    const QString canonical = QFileInfo(cleaned).canonicalFilePath();
    return !canonical.isEmpty() && under(canonical);
}

QString chooseDataFolder(const QString& exeFolder, const QString& appData, const QString& company,
                         const QString& product) {
    QString exe = exeFolder;
    while (exe.size() > 1 && exe.endsWith(QLatin1Char('/'))) exe.chop(1);
    // An installed program never writes beside itself, not even when run by
    // root, for whom /usr/bin is writable: the package manager owns it.
    if (!isSystemProgramFolder(exe) && plat::FolderIsWritable(exe)) return exe + QLatin1Char('/');
    // The whole path: on a fresh account even ~/.config may not exist yet.
    const QString productFolder = appData + QLatin1Char('/') + company + QLatin1Char('/') + product;
    plat::createFolderPath(productFolder);
    return productFolder + QLatin1Char('/');
}

std::unique_ptr<plat::MemIniFile> openSettingsIni(const QString& path) {
    try {
        return std::make_unique<plat::MemIniFile>(path);
    } catch (const plat::RtlError&) {
        plat::deleteFile(path);
    }
    return std::make_unique<plat::MemIniFile>(path);
}

QString errorBoxText(const QString& message) {
    QString text = message.trimmed();
    if (!text.isEmpty()) {
        const QChar last = text.back();
        if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?') &&
            last != QLatin1Char(':') && last != QLatin1Char(';'))
            text += QLatin1Char('.');
    }
    return text;
}

StartupPaths StartupPaths::ofThisProgram() {
    return {plat::executablePath(), plat::executableFolder(), plat::roamingAppDataFolder()};
}

std::unique_ptr<AppContext> runStartup(const StartupPaths& paths,
                                       const std::function<void(const QString&)>& onError) {
    auto context = std::make_unique<AppContext>();
    AppContext& c = *context;
    const auto report = [&](const QString& message) {
        c.errors.append(message);
        if (onError) onError(message);
    };

    try {
        c.versionInfo = plat::ReadVersionInfo(paths.executable);
        c.shortVersion = shortVersionOf(plat::ReadFixedFileVersion(paths.executable));
    } catch (const plat::RtlError& e) {
        c.versionInfo = plat::TEXEVersionData{};
        c.shortVersion = QStringLiteral("0.0");
        report(e.message());
    }
    c.appTitle = c.versionInfo.CompanyName + QStringLiteral(" - ") + c.versionInfo.ProductName;

    c.dataFolder = chooseDataFolder(paths.executableFolder, paths.appDataFolder, c.versionInfo.CompanyName,
                                    c.versionInfo.ProductName);
    const QString iniPath = c.dataFolder + QStringLiteral("settings.ini");
    // Saves cut short by a kill leave their temporary files beside the
    // settings; without this they would pile up there.
    plat::removeStaleSaveTemporaries(iniPath);
    try {
        c.settingsIni = openSettingsIni(iniPath);
    } catch (const plat::RtlError& e) {
        c.settingsIni = std::make_unique<plat::MemIniFile>(plat::MemIniFile::fromText(iniPath, QString()));
        report(e.message());
    }

    LoadLanguage(
        c.settingsIni->readString(QStringLiteral("Settings"), QStringLiteral("LanguageFile"), QString()));
    // The standard dialogs and buttons speak the same language.
    LoadQtTranslations(LanguagesFolder, LanguageFilePath);

    c.formatSettings = plat::systemFormatSettings();
    return context;
}
