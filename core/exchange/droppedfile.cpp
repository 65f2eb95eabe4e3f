#include "core/exchange/droppedfile.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace exchange {

QString singleLocalFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1) return {};
    QUrl url = urls.first();
    if (!url.isLocalFile()) return {};
    // "file://server/share/x.csv" names a file on another machine; read as a
    // local path it would become some other file here.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return {};
    url.setHost(QString());
    const QString path = url.toLocalFile();
    if (path.isEmpty()) return {};
    // Folders are refused, and so are pipes and devices: reading a pipe
    // nobody writes to would never end. A file that has gone since the drag
    // began is handed on, for the open command to report.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) return {};
    return path;
}

}  // namespace exchange
