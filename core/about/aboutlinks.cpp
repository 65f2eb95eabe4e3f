/*
 * Builds the about window's web addresses from the configured site name, picks the first folder
 * holding a licence file, and counts the steps of the panel's slide.
 */
#include "core/about/aboutlinks.h"

#include <QFileInfo>

#include "core/config.h"
#include "core/platform/files.h"

namespace about {

QUrl creditsPage() {
    return QUrl(QStringLiteral("https://" LOADRIX_WEB_SITE "/blog/credits-and-acknowledgements/"));
}
QUrl uninstallPage() {
    return QUrl(QStringLiteral("http://" LOADRIX_WEB_SITE "/blog/how-to-uninstall-torvane-software/"));
}
QUrl siteRoot() {
    return QUrl(QStringLiteral("http://" LOADRIX_WEB_SITE "/"));
}
QString siteDomain() {
    QString host = QStringLiteral(LOADRIX_WEB_SITE);
    if (host.startsWith(QLatin1String("www."))) host.remove(0, 4);
    return host;
}

QString findLicenseFile(const QStringList& folders) {
    for (const QString& folder : folders) {
        // An empty folder is skipped so that it never yields the path "/license.txt".
        if (folder.isEmpty()) continue;
        const QString path = folder + QStringLiteral("/license.txt");
        // isFile() follows a symbolic link: a dangling one does not count.
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QStringList licenseFolders() {
    return {plat::executableFolder(), QStringLiteral(LOADRIX_INSTALL_DATA_DIR),
            plat::executableFolder() + QStringLiteral("/../share/TORVANE/Loadrix")};
}

int slideSteps(int left, int clientWidth) {
    int steps = 0;
    // Counts until left passes clientWidth: left 0 and width 10 step to 5, 10 and 15, giving 3; a
    // left already past the width gives 0.
    while (!(clientWidth < left)) {
        left += 5;
        ++steps;
    }
    return steps;
}

}  // namespace about
