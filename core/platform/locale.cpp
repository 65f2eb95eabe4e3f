/*
 * Supplies number-format defaults from the system locale, and maps between POSIX locale names and
 * Windows language identifiers through one fixed table. Name lookups need lower-case language and
 * upper-case country, joined by "-", which languageIdForLocaleName builds from names like
 * "de_AT.UTF-8".
 */
#include "core/platform/locale.h"

#include <QLocale>
#include <QtGlobal>

namespace plat {

FormatSettings systemFormatSettings() {
    FormatSettings fs;
    const QString point = QLocale::system().decimalPoint();
    if (!point.isEmpty()) fs.decimalSeparator = point.front();
    // A comma as decimal separator makes ";" the list separator, so that "1,5;2,5" stays readable
    // as a list. Any other decimal separator gives ",".
    fs.listSeparator = fs.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    return fs;
}

const FormatSettings& defaultFormatSettings() {
    // The settings are computed on the first call only, so later changes to the system locale are
    // not seen.
    static const FormatSettings settings = systemFormatSettings();
    return settings;
}

namespace {

struct LanguageEntry {
    const char* name;  // "ll" for the language's default, "ll-CC" for one country
    std::uint16_t id;
};

// Windows language identifiers for the languages the program is translated to
// or likely to meet; each language's plain entry is its default.
constexpr LanguageEntry kLanguages[] = {
    {"ar", 1025},    {"ar-SA", 1025}, {"bg", 1026},    {"ca", 1027},    {"cs", 1029},    {"da", 1030},
    {"de", 1031},    {"de-DE", 1031}, {"de-AT", 3079}, {"de-CH", 2055}, {"de-LU", 4103}, {"de-LI", 5127},
    {"el", 1032},    {"en", 1033},    {"en-US", 1033}, {"en-GB", 2057}, {"en-AU", 3081}, {"en-CA", 4105},
    {"en-NZ", 5129}, {"en-IE", 6153}, {"en-ZA", 7177}, {"es", 3082},    {"es-ES", 3082}, {"es-MX", 2058},
    {"et", 1061},    {"fa", 1065},    {"fi", 1035},    {"fr", 1036},    {"fr-FR", 1036}, {"fr-BE", 2060},
    {"fr-CA", 3084}, {"fr-CH", 4108}, {"fr-LU", 5132}, {"he", 1037},    {"hi", 1081},    {"hr", 1050},
    {"hu", 1038},    {"id", 1057},    {"it", 1040},    {"it-IT", 1040}, {"it-CH", 2064}, {"ja", 1041},
    {"ko", 1042},    {"lt", 1063},    {"lv", 1062},    {"nb", 1044},    {"nl", 1043},    {"nl-NL", 1043},
    {"nl-BE", 2067}, {"no", 1044},    {"pl", 1045},    {"pt", 2070},    {"pt-PT", 2070}, {"pt-BR", 1046},
    {"ro", 1048},    {"ru", 1049},    {"sk", 1051},    {"sl", 1060},    {"sq", 1052},    {"sr", 3098},
    {"sv", 1053},    {"sv-SE", 1053}, {"sv-FI", 2077}, {"th", 1054},    {"tr", 1055},    {"uk", 1058},
    {"vi", 1066},    {"zh", 2052},    {"zh-CN", 2052}, {"zh-SG", 4100}, {"zh-TW", 1028}, {"zh-HK", 3076},
};

// The match is exact and case-sensitive; 0 means the name is not in the table.
std::uint16_t lookup(const QString& name) {
    for (const LanguageEntry& e : kLanguages)
        if (name == QLatin1String(e.name)) return e.id;
    return 0;
}

}  // namespace

// The loop keeps the latest plain match but stops at the first entry with a country. 1031 gives
// "de", then "de-DE" and stops, returning "de_DE". 1044 gives "nb", then "no", returning "no". An
// id not in the table gives an empty string.
QString localeNameForLanguageId(std::uint16_t id) {
    // The entry with a country says more than the plain language.
    QString found;
    for (const LanguageEntry& e : kLanguages) {
        if (e.id != id) continue;
        found = QString::fromLatin1(e.name);
        if (found.contains(QLatin1Char('-'))) break;
    }
    return found.replace(QLatin1Char('-'), QLatin1Char('_'));
}

std::uint16_t languageIdForLocaleName(const QString& posixName) {
    QString name = posixName.trimmed();
    // "ll_CC.encoding@modifier": only language and country matter.
    const qsizetype at = name.indexOf(QLatin1Char('@'));
    if (at >= 0) name.truncate(at);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);

    QString language = name;
    QString country;
    qsizetype sep = 0;
    while (sep < name.size() && name[sep] != QLatin1Char('_') && name[sep] != QLatin1Char('-')) ++sep;
    if (sep == name.size()) sep = -1;
    if (sep >= 0) {
        language = name.left(sep);
        country = name.mid(sep + 1);
    }
    language = language.toLower();
    country = country.toUpper();
    // An empty name, or one starting with a separator, gives 0.
    if (language.isEmpty()) return 0;

    // A country not in the table falls back to the language: "de_BE" finds no "de-BE" and gives
    // 1031. "C" gives "c", which is not in the table, so 0.
    if (!country.isEmpty()) {
        if (const std::uint16_t id = lookup(language + QLatin1Char('-') + country)) return id;
    }
    return lookup(language);
}

std::uint16_t userUiLanguageId() {
    QString name;
    const QStringList languages =
        qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Only the first entry of LANGUAGE is tried. If it is not in the table, LC_ALL and the rest
    // are not consulted, and the result is 1033.
    if (!languages.isEmpty()) name = languages.front();
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!name.isEmpty()) break;
        name = qEnvironmentVariable(var);
    }
    const std::uint16_t id = languageIdForLocaleName(name);
    // A name not in the table, or no name set at all, falls back to 1033.
    return id != 0 ? id : 1033;
}

}  // namespace plat
