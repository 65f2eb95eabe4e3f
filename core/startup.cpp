#include "core/startup.h"

#include <QDir>
#include <QFileInfo>

#include "core/platform/files.h"
#include "core/platform/rtlerror.h"

plat::TEXEVersionData VersionInfo;
QString ShortVersion;
QString AppTitle;
QString DataFolder;
std::unique_ptr<plat::MemIniFile> SettingsIni;
plat::FormatSettings AppFormatSettings;
QChar ListSeparator = QLatin1Char(',');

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
