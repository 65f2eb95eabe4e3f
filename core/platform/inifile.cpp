/*
 * Keeps an INI file in memory as a list of sections, each holding its lines in "key=value" form
 * with the spaces around the first "=" removed. Lookups compare names and keys without regard to
 * case. writeString edits a line in place or appends it, and updateFile writes the whole text back
 * at once.
 */
#include "core/platform/inifile.h"

#include <QFileInfo>

#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"

namespace plat {

namespace {

// The name part of a "key=value" line; lines without "=" have none.
bool lineHasKey(const QString& line, const QString& key) {
    // The key is the text before the first "=". A line without "=" never matches, and stored keys
    // are already trimmed, so " Size = 1" matches "size".
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq >= 0 && QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) == 0;
}

}  // namespace

MemIniFile::MemIniFile(const QString& fileName) : fileName_(fileName) {
    // A missing file gives an empty store, not an error.
    if (!QFileInfo::exists(fileName)) return;
    const QByteArray bytes = readFileBytes(fileName);
    QString text;
    try {
        text = decodeUtf8Strict(bytes);
    } catch (const RtlError& e) {
        throw FileError(e.message());
    }
    parse(text);
}

MemIniFile MemIniFile::fromText(const QString& fileName, const QString& text) {
    MemIniFile ini;
    ini.fileName_ = fileName;
    ini.parse(text);
    return ini;
}

void MemIniFile::parse(const QString& text) {
    Section* current = nullptr;
    for (const QString& raw : splitLines(text)) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Duplicate section names make two entries. findSection returns the first one, so keys
            // in a later duplicate can't be reached.
            sections_.append(Section{line.mid(1, line.size() - 2).trimmed(), {}});
            // current is set again after every append, because the append may move the sections
            // already stored.
            current = &sections_.last();
            continue;
        }
        // Lines before the first section are dropped.
        if (!current) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines without "=" are kept as they are, so toText writes them back in their place.
        if (eq < 0)
            current->lines << line;
        else
            current->lines << line.left(eq).trimmed() + QLatin1Char('=') + line.mid(eq + 1).trimmed();
    }
}

int MemIniFile::findSection(const QString& name) const {
    for (int i = 0; i < sections_.size(); ++i)
        if (sections_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int MemIniFile::findKey(const Section& s, const QString& key) {
    for (int i = 0; i < s.lines.size(); ++i)
        if (lineHasKey(s.lines[i], key)) return i;
    return -1;
}

QString MemIniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const int si = findSection(section);
    if (si < 0) return def;
    const Section& s = sections_[si];
    const int ki = findKey(s, key);
    if (ki < 0) return def;
    const QString& line = s.lines[ki];
    // The value is everything after the first "=": "a=b=c" gives "b=c" for key "a".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

// The key is stored as given, not trimmed. The first matching line is replaced and later
// duplicates stay as they are, and a new section goes at the end.
void MemIniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString line = key + QLatin1Char('=') + value;
    int si = findSection(section);
    if (si < 0) {
        sections_.append(Section{section, {}});
        si = static_cast<int>(sections_.size()) - 1;
    }
    Section& s = sections_[si];
    const int ki = findKey(s, key);
    if (ki >= 0)
        s.lines[ki] = line;
    else
        s.lines << line;
}

QStringList MemIniFile::sections() const {
    QStringList names;
    for (const Section& s : sections_) names << s.name;
    return names;
}

// Comments and lines before the first section were dropped during parsing, so they are not written
// back.
QString MemIniFile::toText() const {
    const QLatin1String crlf("\r\n");
    QString text;
    for (const Section& s : sections_) {
        text += QLatin1Char('[') + s.name + QLatin1Char(']') + crlf;
        for (const QString& line : s.lines) text += line + crlf;
        text += crlf;
    }
    return text;
}

void MemIniFile::updateFile() const {
    // QSaveFile leaves an existing file as it was when anything goes wrong.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += toText().toUtf8();
    QString reason;
    if (!writeFileAtomically(fileName_, bytes, reason))
        throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName_, reason));
}

}  // namespace plat
