/*
 * Writes and reads CSV text with a chosen separator. For writing, CsvQuote guards one field,
 * csvLine joins a record, and csvFileBytes ends every line with CRLF and encodes the text as
 * UTF-8. For reading, decodeCsvText turns bytes into text. CsvReader then walks that text with one
 * position and one line counter, and next (which collects fields) and skip (which only passes over
 * them) share readLine. parseCsv gathers every record, and an empty line becomes an empty list.
 */
#include "exchange/csv.h"

#include "platform/rtlerror.h"
#include "platform/savefile.h"
#include "platform/textfile.h"

namespace exchange {

namespace {
constexpr QChar kQuote = QLatin1Char('"');
constexpr QChar kCR = QLatin1Char('\r');
constexpr QChar kLF = QLatin1Char('\n');
}  // namespace

QString CsvQuote(const QString& field, QChar separator) {
    bool quote = false;
    for (const QChar c : field) {
        if (c == separator || c == kQuote || c == kCR || c == kLF) {
            quote = true;
            break;
        }
    }
    if (!quote) return field;
    QString out;
    out.reserve(field.size() + 2);
    out += kQuote;
    for (const QChar c : field) {
        // Quotes inside the field are doubled: a"b becomes "a""b".
        if (c == kQuote) out += kQuote;
        out += c;
    }
    out += kQuote;
    return out;
}

QString csvLine(const QStringList& fields, QChar separator) {
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) line += separator;
        line += CsvQuote(fields[i], separator);
    }
    return line;
}

QByteArray csvFileBytes(const QStringList& lines) {
    QString text;
    qsizetype size = 0;
    // Two extra characters per line for the CRLF added below.
    for (const QString& line : lines) size += line.size() + 2;
    text.reserve(size);
    for (const QString& line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

QString decodeCsvText(const QByteArray& bytes) {
    try {
        return plat::decodeUtf8Strict(bytes);
    } catch (const plat::RtlError&) {
        // Text that is not valid UTF-8 is decoded by its byte order mark instead.
        return plat::decodeByBom(bytes);
    }
}

CsvReader::CsvReader(const QString& text, QChar separator) : text_(text), sep_(separator) {}

bool CsvReader::isLineBreak(qsizetype i) const {
    return text_[i] == kCR || text_[i] == kLF;
}

bool CsvReader::endsField(qsizetype i) const {
    return i >= text_.size() || text_[i] == sep_ || isLineBreak(i);
}

void CsvReader::skipLineBreak() {
    // A CR followed by LF counts as one line break; pos_ must be on a CR or an LF.
    if (text_[pos_] == kCR && pos_ + 1 < text_.size() && text_[pos_ + 1] == kLF) ++pos_;
    ++pos_;
    ++nextLine_;
}

bool CsvReader::readQuoted(QString* field) {
    // pos_ is at the opening quote. Nothing is consumed unless the field
    // closes. Without a field to fill the line is only passed over.
    QString value;
    qsizetype lineBreaks = 0;
    const qsizetype n = text_.size();
    qsizetype i = pos_ + 1;
    while (i < n) {
        const QChar c = text_[i];
        if (c == kQuote) {
            if (i + 1 < n && text_[i + 1] == kQuote) {
                if (field) value += kQuote;
                i += 2;
                continue;
            }
            // A closing quote followed by other text, as in "ab"x, fails the whole quoted read.
            // The caller then takes the field as plain text from the opening quote, with the
            // quotes included.
            if (!endsField(i + 1)) return false;
            if (field) *field = value;
            pos_ = i + 1;
            nextLine_ += lineBreaks;
            return true;
        }
        // Counted the same way as skipLineBreak counts: CRLF once, and a lone CR or LF once each,
        // so lineNumber_ stays right after a multi-line field.
        if (c == kLF || (c == kCR && !(i + 1 < n && text_[i + 1] == kLF))) ++lineBreaks;
        if (field) value += c;
        ++i;
    }
    return false;
}

qsizetype CsvReader::passPlain() {
    const qsizetype start = pos_;
    while (!endsField(pos_)) ++pos_;
    return start;
}

bool CsvReader::next(QStringList& fields) {
    fields.clear();
    return readLine(&fields);
}

bool CsvReader::skip(bool& empty) {
    if (!readLine(nullptr)) return false;
    empty = lastEmpty_;
    return true;
}

bool CsvReader::readLine(QStringList* fields) {
    if (atEnd()) return false;
    // lineNumber_ is the line on which this record starts, before line breaks inside quoted fields
    // move nextLine_ on.
    lineNumber_ = nextLine_;
    // A line that starts with a line break has no fields: next returns an empty list for it and
    // skip reports it as empty.
    lastEmpty_ = isLineBreak(pos_);
    if (lastEmpty_) {
        skipLineBreak();
        return true;
    }
    for (;;) {
        if (fields) {
            QString field;
            if (text_[pos_] != kQuote || !readQuoted(&field)) {
                const qsizetype start = passPlain();
                field = text_.mid(start, pos_ - start);
            }
            fields->append(field);
        } else if (text_[pos_] != kQuote || !readQuoted(nullptr)) {
            passPlain();
        }
        if (atEnd()) return true;
        if (text_[pos_] == sep_) {
            ++pos_;
            // A separator at the end of the line: the empty field after it is not counted.
            if (atEnd()) return true;
            if (isLineBreak(pos_)) {
                skipLineBreak();
                return true;
            }
            continue;
        }
        // Both field readers stop only at the end of the text, at a separator or at a line break,
        // so pos_ is on a line break here.
        skipLineBreak();
        return true;
    }
}

QList<QStringList> parseCsv(const QString& text, QChar separator) {
    QList<QStringList> lines;
    CsvReader reader(text, separator);
    QStringList fields;
    while (reader.next(fields)) lines.append(fields);
    return lines;
}

}  // namespace exchange
