/*
 * Loads one language file into the shared globals and answers text lookups from it. LoadLanguageIn
 * resets everything and lists the "*lang.txt" files. It then takes the given file name or, when
 * that is blank, the file that LanguageCodes.csv gives for the user-interface language. It reads
 * that file as UTF-8 and builds catalogueIndex from its lines. Translate reads only that index, so
 * it answers in English until a load has succeeded; FindEntry scans whatever lines it is given.
 */
#include "core/i18n/catalogue.h"

#include <QHash>

#include "core/platform/files.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/platform/textfile.h"

QString LanguagesFolder;
QStringList LanguageFiles;
QString LanguageName;
QString LanguageFilePath;
QStringList LanguageStrings;

namespace {
// Key (text between the leading "{" and the first "}") to the rest of the
// line, first occurrence only: the same answers as a walk from the top.
QHash<QString, QString> catalogueIndex;

// Lines that do not begin with "{" or have no "}" are skipped. "{Weight}Gewicht" gives the key
// "Weight" and the value "Gewicht", since the key starts at index 1 and runs close - 1 characters.
void buildIndex() {
    catalogueIndex.clear();
    for (const QString& line : LanguageStrings) {
        if (!line.startsWith(QLatin1Char('{'))) continue;
        const int close = line.indexOf(QLatin1Char('}'));
        if (close < 0) continue;
        const QString key = line.mid(1, close - 1);
        if (!catalogueIndex.contains(key)) catalogueIndex.insert(key, line.mid(close + 1));
    }
}

// Only ASCII A to Z are folded, so the result does not depend on the locale; every other character
// is compared exactly.
QString lowerAZ(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) c = QChar(c.unicode() + 32);
    return s;
}
}  // namespace

QString Translate(const QString& english) {
    if (LanguageFilePath.isEmpty()) return english;
    const auto it = catalogueIndex.constFind(english);
    // An entry whose rest is empty counts as missing, so the English text is shown rather than
    // nothing.
    if (it == catalogueIndex.constEnd() || it->isEmpty()) return english;
    return *it;
}

QString FindEntry(const QString& key, const QStringList& lines) {
    const QString start = QLatin1Char('{') + key + QLatin1Char('}');
    for (const QString& line : lines) {
        if (line.startsWith(start)) return line.mid(line.indexOf(QLatin1Char('}')) + 1);
    }
    return key;
}

void FindLanguageFiles(const QString& folder) {
    // The names are appended rather than replacing the list; LoadLanguageIn clears it through
    // ResetLanguage first.
    LanguageFiles.append(plat::listFiles(folder, QStringLiteral("*lang.txt")));
}

void ResetLanguage() {
    LanguagesFolder.clear();
    LanguageFiles.clear();
    LanguageName.clear();
    LanguageFilePath.clear();
    LanguageStrings.clear();
    catalogueIndex.clear();
}

void LoadLanguage(const QString& fileName) {
    LoadLanguageIn(plat::shippedDataPath(QStringLiteral("Languages")), fileName, plat::userUiLanguageId());
}

void LoadLanguageIn(const QString& folder, const QString& fileName, std::uint16_t uiLanguageId) {
    ResetLanguage();
    LanguagesFolder = folder;
    // Without the folder everything stays reset: English, with no language files offered.
    if (!plat::folderExists(LanguagesFolder)) return;
    FindLanguageFiles(LanguagesFolder);

    QString name = fileName;
    const QString codesPath = LanguagesFolder + QStringLiteral("/LanguageCodes.csv");
    if (name.trimmed().isEmpty() && plat::fileExists(codesPath)) {
        const QString code = QString::number(uiLanguageId);
        QStringList lines;
        // An unreadable codes file leaves lines empty, so nothing matches and the blank name leads
        // to English.
        try {
            lines = plat::readLinesByBom(codesPath);
        } catch (const plat::RtlError&) {
        }
        QString wanted;
        bool matched = false;
        for (const QString& line : lines) {
            const int comma = line.indexOf(QLatin1Char(','));
            if (comma < 0) continue;
            // The first line whose part before the comma equals the decimal identifier wins; a
            // line such as "7, Name.lang.txt" gives "Name.lang.txt" for identifier 7.
            if (line.left(comma).trimmed() == code) {
                wanted = line.mid(comma + 1).trimmed();
                matched = true;
                break;
            }
        }
        if (matched) {
            // The wanted name must be one of the files found, and the spelling from the folder is
            // used.
            for (const QString& f : std::as_const(LanguageFiles)) {
                if (lowerAZ(f) == lowerAZ(wanted)) {
                    name = f;
                    break;
                }
            }
        }
    }

    const QString path = LanguagesFolder + QLatin1Char('/') + name;
    // A blank name at this point (no code matched, or no such file) leaves LanguageFilePath empty,
    // which means English.
    if (name.isEmpty() || !plat::fileExists(path)) return;
    QStringList lines;
    try {
        lines = plat::readLinesUtf8(path);
    } catch (const plat::RtlError&) {
        // A file that is not UTF-8 (or cannot be read) counts as absent: English.
        return;
    }
    // "German.lang.txt" gives "German". A file that the "*lang.txt" pattern matched but that lacks
    // ".lang.txt" is still loaded, with an empty LanguageName.
    const int dot = name.indexOf(QStringLiteral(".lang.txt"));
    LanguageName = dot >= 0 ? name.left(dot) : QString();
    LanguageFilePath = path;
    LanguageStrings = lines;
    // The index is built only after LanguageStrings holds the new lines.
    buildIndex();
}
