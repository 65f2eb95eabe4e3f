#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The text files of separated values the tables and the results list are
// saved to and the tables are opened from. Plain QtCore, no window needed.
namespace exchange {

// One field as it is written: when it contains the separator, a double quote,
// CR or LF, every double quote is doubled and the whole field is enclosed in
// double quotes; otherwise (an empty field too) it is written unchanged.
QString CsvQuote(const QString& field, QChar separator);

// One line without its line end: every field through CsvQuote, joined by separator.
QString csvLine(const QStringList& fields, QChar separator);

// The bytes of a whole file: UTF-8 without byte-order mark, CR LF after every
// line, the last one included. No lines give zero bytes.
QByteArray csvFileBytes(const QStringList& lines);

// The text of a file: UTF-8 (a UTF-8 byte-order mark skipped); bytes that are
// not valid UTF-8 are decoded by their byte-order mark (UTF-8, UTF-16 LE/BE)
// and as Windows-1252 when they have none.
QString decodeCsvText(const QByteArray& bytes);

// The part of a file a table can take: the text of its first lines, decoded
// as decodeCsvText decodes the whole file, and how many lines follow them
// (CsvReader's lines, as far as the last one that is not empty).
struct CsvHead {
    QString text;
    qsizetype linesBeyond = 0;
};

// Reads a regular file in pieces of chunkBytes, keeping only the text of the
// first `lines` lines (up to and including an earlier empty line, where the
// reading of a table stops) and counting the rest. The result is what
// decodeCsvText and CsvReader give for the whole file. Raises FileError like
// plat::readFileBytes.
CsvHead readCsvHead(const QString& path, QChar separator, qsizetype lines, qint64 chunkBytes = 64 * 1024);

// Reads the lines of a file one at a time and splits them into fields.
//
// A line ends at CR LF, LF or CR; a final line break adds no empty line. The
// line is split at every separator. A field that begins with a double quote
// is read as CsvQuote wrote it: up to the closing quote, doubled quotes giving
// one, separators and line breaks inside kept in the field; such a field that
// is not closed by a quote followed by a separator or the line's end is read
// as an ordinary field. Everywhere else a quote is an ordinary character.
// When a line ends with a separator, the empty field after it is not counted;
// every other empty field is. An empty line gives no field at all.
class CsvReader {
public:
    CsvReader(const QString& text, QChar separator);

    bool atEnd() const { return pos_ >= text_.size(); }
    // The fields of the next line (empty for an empty line); false at the end.
    bool next(QStringList& fields);
    // Passes over the next line without taking its fields apart (far faster
    // for lines that are only counted); empty tells whether it was an empty
    // line. False at the end.
    bool skip(bool& empty);
    // The number (from 1) of the file line on which the line last read began;
    // a line with quoted line breaks spans several file lines.
    qsizetype lineNumber() const { return lineNumber_; }

private:
    bool isLineBreak(qsizetype i) const;
    bool endsField(qsizetype i) const;
    // Consumes the line break at pos_ (CR LF counts as one).
    void skipLineBreak();
    bool readLine(QStringList* fields);
    bool readQuoted(QString* field);
    // Moves over a plain field; returns where it began.
    qsizetype passPlain();

    QString text_;
    QChar sep_;
    qsizetype pos_ = 0;
    qsizetype lineNumber_ = 0;
    qsizetype nextLine_ = 1;
    bool lastEmpty_ = false;
};

// All lines of a text as fields (mostly for tests).
QList<QStringList> parseCsv(const QString& text, QChar separator);

}  // namespace exchange
