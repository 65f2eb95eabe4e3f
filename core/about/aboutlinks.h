#pragma once
// What the about window opens and where it finds the licence; no window.
#include <QString>
#include <QStringList>
#include <QUrl>

// Fixed addresses of the maker's web site opened from this window.
namespace about {
QUrl creditsPage();
QUrl uninstallPage();
QUrl siteRoot();
// The site's domain as shown under the panel ("torvane.com").
QString siteDomain();
// "license.txt" in the first of folders that has it as a file (a symbolic
// link counts when its target is a file); empty when none has.
QString findLicenseFile(const QStringList& folders);
// Beside the executable, then the installed data folder.
QStringList licenseFolders();
// How many 5-pixel steps a panel at left needs to leave a client area of
// clientWidth entirely.
int slideSteps(int left, int clientWidth);
}  // namespace about
