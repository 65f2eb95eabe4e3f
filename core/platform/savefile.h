#pragma once
#include <QByteArray>
#include <QString>

namespace plat {

// Writes bytes as the whole content of path through a temporary file that
// replaces the target only when it is complete; on failure the target is
// untouched and reason tells why. An existing device (such as /dev/full) is
// written directly rather than replaced; a FIFO or socket is refused. Where no
// temporary file can be made beside an existing file (a folder the user may
// not write), the file is written in place.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString& reason);

// Removes what a save of path left behind when the program was killed in the
// middle of it: regular files beside path named as the save names its
// temporary file (path, a dot and six letters or digits) that were last
// written more than minAgeSeconds ago, so that a save under way in another
// process is left alone. Returns how many were removed.
int removeStaleSaveTemporaries(const QString& path, int minAgeSeconds = 60);

}  // namespace plat
