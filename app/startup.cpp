/*
 * Holds shared start-up state and the helpers that fill and report it. chooseDataFolder picks a
 * writable folder, openSettingsIni opens an ini file by path, and errorBoxText with showErrorBox
 * present a failure as a sentence in an error message box.
 */
#include "app/startup.h"

#include "platform/files.h"
#include "platform/rtlerror.h"
#include "platform/userio.h"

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

QString chooseDataFolder(const QString& exeFolder, const QString& appData, const QString& company,
                         const QString& product) {
    QString exe = exeFolder;
    while (exe.size() > 1 && exe.endsWith(QLatin1Char('/'))) exe.chop(1);
    if (plat::FolderIsWritable(exe)) return exe + QLatin1Char('/');
    // The whole path: on a fresh account even ~/.config may not exist yet.
    const QString productFolder = appData + QLatin1Char('/') + company + QLatin1Char('/') + product;
    plat::createFolderPath(productFolder);
    return productFolder + QLatin1Char('/');
}

std::unique_ptr<plat::MemIniFile> openSettingsIni(const QString& path) {
    try {
        return std::make_unique<plat::MemIniFile>(path);
    } catch (const plat::RtlError&) {
        // A file that fails to open is deleted so the second attempt starts without it; an
        // exception from that attempt reaches the caller.
        plat::deleteFile(path);
    }
    return std::make_unique<plat::MemIniFile>(path);
}

QString errorBoxText(const QString& message) {
    QString text = message.trimmed();
    if (!text.isEmpty()) {
        const QChar last = text.back();
        // Text ending in sentence or list punctuation is kept; "Disk full" becomes "Disk full.",
        // and blank text stays empty.
        if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?') &&
            last != QLatin1Char(':') && last != QLatin1Char(';'))
            text += QLatin1Char('.');
    }
    return text;
}

void showErrorBox(QWidget* parent, const QString& text) {
    plat::userIO().messageBox(parent, text, QString::fromLatin1(kApplicationTitle), plat::MsgIcon::Error,
                              plat::MbOk);
}
