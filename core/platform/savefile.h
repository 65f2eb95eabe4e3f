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

}  // namespace plat
