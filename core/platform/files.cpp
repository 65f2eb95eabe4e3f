#include "core/platform/files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstddef>
#include <cstring>

#include "core/config.h"

namespace plat {

QString executablePath() {
    const QString p = QCoreApplication::applicationFilePath();
    if (!p.isEmpty()) return p;
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString executableFolder() {
    return QFileInfo(executablePath()).absolutePath();
}

bool FolderIsWritable(const QString& folder) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    path += QStringLiteral("chk.tmp");
    const QByteArray native = QFile::encodeName(path);
    // Created new and exclusive, then removed at once: the temporary,
    // delete-on-close file of the check.
    const int fd = ::open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(native.constData());
    return true;
}

QString roamingAppDataFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

bool createFolder(const QString& path) {
    return QDir().mkdir(path);
}

bool createFolderPath(const QString& path) {
    if (path.isEmpty()) return false;
    if (QFileInfo(path).isDir()) return true;
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    if (parent != path && !createFolderPath(parent)) return false;
    // Per-user data stays private, as the base directory rules ask of the
    // folders a program creates there.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0) return true;
    return QFileInfo(path).isDir();  // made meanwhile by another process
}
bool folderExists(const QString& path) {
    return QFileInfo(path).isDir();
}
bool fileExists(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}
bool deleteFile(const QString& path) {
    return QFile::remove(path);
}

QStringList listFiles(const QString& folder, const QString& wildcard) {
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(wildcard),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) continue;
        if (re.match(fi.fileName()).hasMatch()) out.append(fi.fileName());
    }
    return out;
}

QString shippedDataPath(const QString& name) {
    const QString beside = executableFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside;
    const QString installed = QStringLiteral(LOADRIX_INSTALL_DATA_DIR) + QLatin1Char('/') + name;
    if (QFileInfo::exists(installed)) return installed;
    const QString relative = executableFolder() + QStringLiteral("/../share/TORVANE/Loadrix/") + name;
    if (QFileInfo::exists(relative)) return QDir::cleanPath(relative);
    return beside;
}

void createNamedMutex(const QString& name) {
    // A socket name in the abstract namespace: system-wide, kept while the
    // process lives and gone with it (a crash too), with no file left
    // behind. Nobody tests whether another process held it.
    static int held = -1;
    if (held >= 0) return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray n = name.toUtf8().left(int(sizeof(address.sun_path)) - 1);
    // sun_path[0] stays 0: that makes the name abstract.
    std::memcpy(address.sun_path + 1, n.constData(), size_t(n.size()));
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        held = fd;
    else
        ::close(fd);
}

}  // namespace plat
