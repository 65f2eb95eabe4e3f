#pragma once
#include <QString>

class QMimeData;

namespace exchange {

// The path of the one local file that data carries, or an empty text when it
// carries anything else: no URL, several, a folder, a pipe or device, a URL
// that is not a local file (a file URL naming another host included), or
// plain text.
QString singleLocalFile(const QMimeData* data);

}  // namespace exchange
