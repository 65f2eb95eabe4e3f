#include "core/platform/savefile.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace plat {
namespace {
// Unbuffered writes report each failure with the system's reason; a write
// that stops part-way is repeated for the rest, which then gives that reason.
bool writeAllBytes(QFileDevice& out, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = out.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) return false;
        done += written;
    }
    return true;
}

bool isPipeOrSocket(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}
}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& reason) {
    const QFileInfo target(path);
    // Renaming a finished temporary file over a device would replace the device itself.
    const bool direct = target.exists() && !target.isFile() && !target.isDir();
    if (direct && isPipeOrSocket(path)) {
        // Opening a FIFO to write waits for a reader, maybe for ever.
        reason = QStringLiteral("It is not a regular file");
        return false;
    }
    QFile device(path);
    QSaveFile file(path);
    // A file the user may write in a folder the user may not: no temporary
    // file can be made beside it, so it is written in place. Failures are
    // still reported, but a write that stops part-way leaves it cut off.
    file.setDirectWriteFallback(true);
    QFileDevice& out = direct ? static_cast<QFileDevice&>(device) : file;
    // Unbuffered: with a buffer, commit() would not notice a failure of its
    // own last flush and would put a cut-off file in place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAllBytes(out, bytes) ||
        (!direct && !file.commit())) {
        reason = out.errorString();
        return false;  // an uncommitted temporary file is removed with its QSaveFile
    }
    return true;
}

int removeStaleSaveTemporaries(const QString& path, int minAgeSeconds) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    // The name QSaveFile gives its temporary file: the target's and six
    // letters or digits.
    static const QRegularExpression tail(QStringLiteral("^\\.[A-Za-z0-9]{6}$"));
    const QString prefix = target.fileName();
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minAgeSeconds);
    int removed = 0;
    for (const QFileInfo& entry :
         folder.entryInfoList({prefix + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!tail.match(entry.fileName().mid(prefix.size())).hasMatch()) continue;
        // Only plain files of the program's own saves: no links, nothing
        // written within the last minute.
        if (entry.isSymLink() || !entry.isFile() || entry.lastModified().toUTC() > before) continue;
        if (QFile::remove(entry.filePath())) ++removed;
    }
    return removed;
}

}  // namespace plat
