#include "core/platform/filefilter.h"

#include <QFileInfo>

namespace plat {

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            patterns.append(pattern == QStringLiteral("*.*") ? QStringLiteral("*") : pattern);
        }
        // Qt reads the patterns from the last parentheses; the dialog hides
        // them, so the user sees the label as translated.
        out.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return out;
}

QString withDefaultExtension(const QString& file, const QString& extension, bool opening) {
    if (file.isEmpty() || extension.isEmpty()) return file;
    const QString base = file.section(QLatin1Char('/'), -1);
    if (base.contains(QLatin1Char('.'))) return file;
    if (opening && QFileInfo::exists(file)) return file;
    return file + QLatin1Char('.') + extension;
}

}  // namespace plat
