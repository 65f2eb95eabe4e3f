/*
 * Finds the locale of a shipped language file through LanguageCodes.csv and installs Qt's own
 * "qtbase" translations for it. installed owns the one translator this code has placed in the
 * application. Each call to LoadQtTranslations first removes that translator, so at most one is
 * ever installed.
 */
#include "core/i18n/qttranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/textfile.h"

namespace {
// The translator must outlive its installation, so it is kept here and not as a local.
std::unique_ptr<QTranslator> installed;
}  // namespace

QString LocaleNameOfLanguageFile(const QString& folder, const QString& languageFile) {
    QStringList lines;
    try {
        lines = plat::readLinesByBom(folder + QStringLiteral("/LanguageCodes.csv"));
    } catch (const plat::RtlError&) {
        return {};
    }
    for (const QString& line : lines) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0) continue;
        // The file name is compared without case. A matching line with an unusable identifier is
        // skipped, and the search goes on.
        if (line.mid(comma + 1).trimmed().compare(languageFile, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const uint id = line.left(comma).trimmed().toUInt(&ok);
        // Only identifiers that fit in 16 bits are passed on.
        if (ok && id <= 0xFFFF) return plat::localeNameForLanguageId(std::uint16_t(id));
    }
    return {};
}

QString LoadQtTranslations(const QString& folder, const QString& languageFilePath) {
    // Removal comes before every early return, so a call with an empty path (English) takes the
    // earlier translations away.
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    if (languageFilePath.isEmpty() || !QCoreApplication::instance()) return {};
    const QString name = LocaleNameOfLanguageFile(folder, QFileInfo(languageFilePath).fileName());
    if (name.isEmpty()) return {};
    auto translator = std::make_unique<QTranslator>();
    // "qtbase_de_DE.qm", then "qtbase_de.qm".
    if (!translator->load(QLocale(name), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    // The translator is installed before ownership moves to installed. On a failed load the early
    // return lets the unique_ptr delete it.
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return name;
}
