#include "core/exchange/csv.h"

#include <QFile>
#include <QStringDecoder>
#include <QVarLengthArray>

#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"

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
            if (!endsField(i + 1)) return false;
            if (field) *field = value;
            pos_ = i + 1;
            nextLine_ += lineBreaks;
            return true;
        }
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
    lineNumber_ = nextLine_;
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
        skipLineBreak();
        return true;
    }
}

namespace {

// What one reading of the lines has counted so far.
struct LineCounts {
    qsizetype lines = 0;
    qsizetype lastWithText = 0;  // number of the last line that was not empty
    // CR and LF characters up to the end of the head; -1 while it is open.
    qsizetype headBreaks = -1;
};

// Follows CsvReader over a text given in pieces, without keeping it. A quote
// at the start of a field makes a quoted field only if a closing quote
// followed by a field end comes, possibly far later; until it is known, the
// lines read as if the quote were ordinary are counted, and the counts from
// the quote are kept aside for the case that the field closes. At most a
// couple of such quotes are open at a time: a field-start quote run decides
// either the older quotes or the new one.
class LineScan {
public:
    LineScan(QChar separator, qsizetype headLines) : sep_(separator.unicode()), headLines_(headLines) {}

    void feed(const QChar* text, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            if (state_ == Plain && open_.isEmpty()) {
                // Most characters: the middle of an unquoted field.
                while (i < n && !isSpecial(text[i].unicode())) ++i;
                if (i == n) break;
            }
            step(text[i].unicode());
        }
    }

    void finish() {
        for (qsizetype i = 0; i < open_.size(); ++i) {
            if (open_[i].quoteSeen) {  // a closing quote at the end of the text
                counts_ = open_[i].counts;
                state_ = Plain;
                break;
            }
        }
        open_.clear();
        if (state_ == Plain || state_ == AfterSep) endLine(false, false);
    }

    const LineCounts& counts() const { return counts_; }

private:
    enum State { LineStart, AfterSep, Plain, AfterCR };
    struct OpenQuote {
        LineCounts counts;
        bool quoteSeen = false;
    };
    static constexpr char16_t kQ = u'"', kCr = u'\r', kLf = u'\n';

    bool isSpecial(char16_t c) const { return c == sep_ || c == kCr || c == kLf; }

    void step(char16_t c) {
        const bool lineBreak = c == kCr || c == kLf;
        if (lineBreak) ++breaks_;
        for (qsizetype i = 0; i < open_.size();) {
            OpenQuote& q = open_[i];
            if (!q.quoteSeen) {
                q.quoteSeen = c == kQ;
                ++i;
            } else if (c == kQ) {  // a doubled quote inside the field
                q.quoteSeen = false;
                ++i;
            } else if (c == sep_ || lineBreak) {
                // The field closed: what was read as ordinary text since its
                // opening quote (later quotes with it) belongs to it.
                counts_ = q.counts;
                state_ = Plain;
                open_.resize(i);
                break;
            } else {
                open_.remove(i);  // not a quoted field after all
            }
        }
        switch (state_) {
            case AfterCR:
                state_ = LineStart;
                if (c == kLf) return;  // CR LF is one line break
                [[fallthrough]];
            case LineStart:
            case AfterSep:
                if (lineBreak) {
                    endLine(state_ == LineStart, true);
                    state_ = c == kCr ? AfterCR : LineStart;
                    return;
                }
                if (c == kQ) open_.append({counts_, false});
                state_ = c == sep_ ? AfterSep : Plain;
                return;
            case Plain:
                if (lineBreak) {
                    endLine(false, true);
                    state_ = c == kCr ? AfterCR : LineStart;
                } else if (c == sep_) {
                    state_ = AfterSep;
                }
                return;
        }
    }

    void endLine(bool empty, bool atBreak) {
        ++counts_.lines;
        if (!empty) counts_.lastWithText = counts_.lines;
        // The head ends with the last line a table takes, or with an empty
        // line before it, where the reading stops.
        if (atBreak && counts_.headBreaks < 0 &&
            (counts_.lines == headLines_ || (empty && counts_.lines < headLines_)))
            counts_.headBreaks = breaks_;
    }

    char16_t sep_;
    qsizetype headLines_;
    State state_ = LineStart;
    LineCounts counts_;
    qsizetype breaks_ = 0;
    QVarLengthArray<OpenQuote, 4> open_;
};

enum class Encoding { Utf8, Utf8Lenient, Windows1252, Utf16LE, Utf16BE };

// Where a piece may end so that decoding the pieces one by one gives the text
// of the whole: before the lead byte of a UTF-8 sequence that may still go
// on; on a UTF-16 code-unit border.
qsizetype safeCut(const QByteArray& bytes, Encoding encoding) {
    const qsizetype n = bytes.size();
    // UTF-16 keeps its last unit back: an odd last byte of the file decodes
    // differently on its own than after a unit.
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE)
        return std::max<qsizetype>(0, (n & ~qsizetype(1)) - 2);
    if (encoding == Encoding::Windows1252) return n;
    for (qsizetype i = n - 1; i >= 0 && i >= n - 3; --i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte
        return b >= 0xC0 ? i : n;
    }
    return n;
}

QString decodePiece(QByteArrayView bytes, Encoding encoding, bool* invalid = nullptr) {
    QStringDecoder::Encoding qt = QStringDecoder::Utf8;
    switch (encoding) {
        case Encoding::Windows1252:
            return plat::decodeWindows1252(bytes.toByteArray());
        case Encoding::Utf16LE:
            qt = QStringDecoder::Utf16LE;
            break;
        case Encoding::Utf16BE:
            qt = QStringDecoder::Utf16BE;
            break;
        default:
            break;
    }
    QStringDecoder decoder(qt, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (invalid) *invalid = decoder.hasError();
    return text;
}

bool isUtf16(Encoding e) {
    return e == Encoding::Utf16LE || e == Encoding::Utf16BE;
}

}  // namespace

CsvHead readCsvHead(const QString& path, QChar separator, qsizetype lines, qint64 chunkBytes) {
    chunkBytes = std::max<qint64>(chunkBytes, 1);
    QFile file;
    plat::openRegularFile(path, file);

    QByteArray bytes;
    bool end = false;
    while (!end && bytes.size() < 3) end = plat::readFileChunk(file, path, bytes, chunkBytes) == 0;
    // The encoding as decodeCsvText chooses it: UTF-8 when the whole file is
    // valid UTF-8, else by the byte-order mark. FF and FE never occur in UTF-8.
    qsizetype bom = 0;
    Encoding encoding = Encoding::Utf8, fallback = Encoding::Windows1252;
    if (bytes.startsWith("\xFF\xFE")) {
        encoding = Encoding::Utf16LE;
        bom = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = Encoding::Utf16BE;
        bom = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        fallback = Encoding::Utf8Lenient;
        bom = 3;
    }
    bool utf8 = !isUtf16(encoding);  // so far: the UTF-16 marks are not UTF-8
    // The line structure only depends on CR, LF, quotes and the separator,
    // which read the same in UTF-8, its fallbacks and Windows-1252 when the
    // separator is ASCII; otherwise a late switch reads the file again.
    const bool asciiSeparator = separator.unicode() < 0x80;

    LineScan scan(separator, lines);
    bytes.remove(0, bom);
    for (;;) {
        // What is kept between pieces is at most the start of one character.
        if (!end) end = plat::readFileChunk(file, path, bytes, chunkBytes) == 0;
        const qsizetype cut = end ? bytes.size() : safeCut(bytes, encoding);
        const QByteArrayView piece(bytes.constData(), cut);
        QString text;
        if (encoding == Encoding::Utf8) {
            bool invalid = false;
            text = decodePiece(piece, encoding, &invalid);
            if (invalid) {
                utf8 = false;
                encoding = fallback;
                if (!asciiSeparator) {
                    scan = LineScan(separator, lines);
                    if (!file.seek(bom))
                        throw plat::FileError(
                            QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
                    bytes.clear();
                    end = false;
                    continue;
                }
                text = decodePiece(piece, encoding);
            }
        } else {
            text = decodePiece(piece, encoding);
        }
        scan.feed(text.constData(), text.size());
        bytes.remove(0, cut);
        if (end && bytes.isEmpty()) break;
    }
    scan.finish();
    const LineCounts& counts = scan.counts();

    // The head is read again from the start, up to the line break that ends it.
    if (!file.seek(0))
        throw plat::FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    QByteArray head;
    const qsizetype unit = isUtf16(encoding) ? 2 : 1;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        const auto a = static_cast<unsigned char>(head[i]);
        if (unit == 1) return a;
        const auto b = static_cast<unsigned char>(head[i + 1]);
        return encoding == Encoding::Utf16LE ? char16_t(a | b << 8) : char16_t(a << 8 | b);
    };
    qsizetype headEnd = -1, pos = isUtf16(encoding) ? bom : 0, seen = 0;
    bool lastCr = false;
    end = false;
    for (;;) {
        while (counts.headBreaks >= 0 && headEnd < 0 && pos + unit <= head.size()) {
            const char16_t c = unitAt(pos);
            pos += unit;
            if ((c == u'\r' || c == u'\n') && ++seen == counts.headBreaks) {
                headEnd = pos;
                lastCr = c == u'\r';
            }
        }
        if (end || (headEnd >= 0 && (!lastCr || head.size() >= headEnd + unit))) break;
        end = plat::readFileChunk(file, path, head, chunkBytes) == 0;
    }
    if (headEnd < 0) {
        headEnd = head.size();
    } else if (lastCr && headEnd + unit <= head.size() && unitAt(headEnd) == u'\n') {
        headEnd += unit;
    }
    head.truncate(headEnd);

    CsvHead result;
    // A file changed since the scan may no longer be valid UTF-8 in its head;
    // decodeCsvText then falls back as it does for a whole file.
    result.text = utf8 ? decodeCsvText(head) : plat::decodeByBom(head);
    result.linesBeyond = std::max<qsizetype>(0, counts.lastWithText - lines);
    return result;
}

QList<QStringList> parseCsv(const QString& text, QChar separator) {
    QList<QStringList> lines;
    CsvReader reader(text, separator);
    QStringList fields;
    while (reader.next(fields)) lines.append(fields);
    return lines;
}

}  // namespace exchange
