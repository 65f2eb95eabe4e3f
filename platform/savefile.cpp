#include "platform/savefile.h"

#include <QFileInfo>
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
}  // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& reason) {
    const QFileInfo target(path);
    // Renaming a finished temporary file over a device would replace the device itself.
    const bool direct = target.exists() && !target.isFile() && !target.isDir();
    QFile device(path);
    QSaveFile file(path);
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

}  // namespace plat
