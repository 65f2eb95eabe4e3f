/*
 * Gives the program's file-system helpers on a POSIX system: locating the executable and its
 * folder, testing whether a folder takes new files, finding the configuration folder, listing
 * files by wildcard, and finding a shipped data file. The lookup of shipped data tries three
 * locations in a fixed order. It also opens a named POSIX semaphore that stays open for the life
 * of the process.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace plat {

// If Qt reports no path, the kernel's link to the running executable is resolved instead.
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
    // Because of O_EXCL, an existing chk.tmp also makes the folder count as not writable.
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(native.constData());
    return true;
}

QString roamingAppDataFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QStringLiteral("/.config");
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

bool createFolder(const QString& path) {
    // Creates only the last level: it fails when the parent is missing or the folder already
    // exists.
    return QDir().mkdir(path);
}
bool folderExists(const QString& path) {
    return QFileInfo(path).isDir();
}
bool fileExists(const QString& path) {
    const QFileInfo fi(path);
    // Anything that exists and is not a folder counts, including devices.
    return fi.exists() && !fi.isDir();
}
bool deleteFile(const QString& path) {
    return QFile::remove(path);
}

QStringList listFiles(const QString& folder, const QString& wildcard) {
    // The pattern is matched against the whole file name, ignoring case, so "*.txt" also matches
    // "A.TXT".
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

// Tried in order: beside the executable, then the install data folder, then the share folder
// relative to the executable.
QString shippedDataPath(const QString& name) {
    const QString beside = executableFolder() + QLatin1Char('/') + name;
    if (QFileInfo::exists(beside)) return beside;
    const QString installed = QStringLiteral(LOADRIX_INSTALL_DATA_DIR) + QLatin1Char('/') + name;
    if (QFileInfo::exists(installed)) return installed;
    const QString relative = executableFolder() + QStringLiteral("/../share/TORVANE/Loadrix/") + name;
    if (QFileInfo::exists(relative)) return QDir::cleanPath(relative);
    // When no location holds the file, the path beside the executable is returned anyway.
    return beside;
}

void createNamedMutex(const QString& name) {
    // Kept open for the life of the process; nobody tests whether it existed.
    const QByteArray n = "/" + name.toUtf8();
    static sem_t* held = nullptr;
    // Without O_EXCL an existing semaphore is opened, and the initial count of 1 applies only when
    // this call creates it.
    held = sem_open(n.constData(), O_CREAT, 0600, 1);
    (void)held;
}

}  // namespace plat
