#pragma once
#include <QByteArray>
#include <QString>

// The restart after a change of language: a small shell script in the data
// folder waits until this process has ended and starts the program again.

// The script's full path: dataFolder, a separator when it has none, "start.sh".
QString restartScriptPath(const QString& dataFolder);

// text quoted for /bin/sh so that no character in it is interpreted.
QByteArray shellQuote(const QByteArray& text);

// The script's bytes for restarting the program at executablePath.
QByteArray restartScriptText(const QString& executablePath);

// Writes the script to path (replacing any earlier one) and makes it
// executable. Raises plat::FileError when it cannot.
void writeRestartScript(const QString& path, const QString& executablePath);
