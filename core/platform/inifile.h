#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

namespace plat {

// An INI file held in memory. Reading follows the classic rules: lines trimmed,
// empty lines and ";" comments dropped, "[name]" opens a section, lines before
// the first section ignored, spaces around the first "=" removed; sections and
// keys compare without regard to case and the first of duplicate keys wins.
// Nothing is written until updateFile().
class MemIniFile {
public:
    // Reads fileName now when it exists (UTF-8, BOM skipped). Raises FileError
    // when the file cannot be read or is not valid UTF-8.
    explicit MemIniFile(const QString& fileName);
    // An empty store parsed from text (for tests and callers with own input).
    static MemIniFile fromText(const QString& fileName, const QString& text);

    QString fileName() const { return fileName_; }
    QString readString(const QString& section, const QString& key, const QString& def) const;
    void writeString(const QString& section, const QString& key, const QString& value);
    QStringList sections() const;

    // The whole store as file text: "[name]", its lines, one empty line; CR LF.
    QString toText() const;
    // Writes the store to its file as UTF-8 with BOM. Raises FileError on failure.
    void updateFile() const;

private:
    struct Section {
        QString name;
        QStringList lines;
    };
    MemIniFile() = default;
    void parse(const QString& text);
    int findSection(const QString& name) const;
    static int findKey(const Section& s, const QString& key);

    QString fileName_;
    QVector<Section> sections_;
};

}  // namespace plat
