#include "core/i18n/restart.h"

#include <QFile>
#include <QFileInfo>

#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"

QString restartScriptPath(const QString& dataFolder) {
    QString path = dataFolder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path + QStringLiteral("start.sh");
}

QByteArray shellQuote(const QByteArray& text) {
    // Inside single quotes the shell takes every byte literally; a quote
    // itself has to leave the quotes, be escaped and reopen them.
    QByteArray out("'");
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

QByteArray restartScriptText(const QString& executablePath) {
    QByteArray script;
    script += "#!/bin/sh\n";
    script += "# This file was created automatically to restart the program.\n";
    script += "# It is safe to delete this file.\n";
    script += "sleep 1\n";
    // Absolute, so exec never searches PATH; the bytes as the file system
    // has them, not re-encoded.
    const QString absolute = QFileInfo(executablePath).absoluteFilePath();
    script += "exec " + shellQuote(QFile::encodeName(absolute)) + "\n";
    return script;
}

void writeRestartScript(const QString& path, const QString& executablePath) {
    const auto cannotWrite = [&path](const QString& reason) {
        return plat::FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason));
    };
    // A link at the script's place is replaced, never written through: its
    // target would be overwritten and made executable.
    if (QFileInfo(path).isSymLink()) {
        QFile link(path);
        if (!link.remove()) throw cannotWrite(link.errorString());
    }
    QString reason;
    if (!plat::writeFileAtomically(path, restartScriptText(executablePath), reason))
        throw cannotWrite(reason);
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    // It is run through /bin/sh, so a failure here does not stop the restart.
    QFile::setPermissions(path, mode);
}
