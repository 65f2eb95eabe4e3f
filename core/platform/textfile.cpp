/*
 * Reads whole files or chunks from regular files only, and turns the bytes into text and lines.
 * The readLines functions pass readFileBytes through a decoder and then splitLines. For chunked
 * reading, openRegularFile must succeed on the QFile before readFileChunk is called on it.
 * Decoding is strict UTF-8 (errors raise RtlError), UTF-8 or UTF-16 chosen by BOM, or a
 * byte-per-character Windows-1252 mapping that encodeWindows1252 reverses through the same table.
 */
#include "core/platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <new>

#include "core/platform/rtlerror.h"

namespace plat {

namespace {

// Windows-1252 0x80..0x9F; the five bytes without a character stay C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool startsWith(const QByteArray& bytes, const char* prefix, int n) {
    return bytes.size() >= n && bytes.startsWith(QByteArrayView(prefix, n));
}

}  // namespace

// A CR directly followed by LF ends one line, not two: "a\r\nb\n" gives "a","b", while "a\n\nb"
// gives "a","","b". Empty text gives an empty list.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

void openRegularFile(const QString& path, QFile& file) {
    const auto cannotOpen = [&path](const QString& reason) {
        return FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    };
    // Only regular files are read: a FIFO would block until a writer came,
    // a device such as /dev/zero never ends. Opened without blocking and
    // checked on the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw cannotOpen(qt_error_string(errno));
    struct stat st {};
    // A folder reports the system's EISDIR text; a FIFO or device gets the fixed text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : 0;
        ::close(fd);
        throw cannotOpen(error ? qt_error_string(error) : QStringLiteral("It is not a regular file"));
    }
    // On success the QFile owns the descriptor and closes it; on failure it is closed here before
    // the throw.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw cannotOpen(file.errorString());
    }
}

qint64 readFileChunk(QFile& file, const QString& path, QByteArray& bytes, qint64 maxBytes) {
    const qsizetype old = bytes.size();
    // The array grows by maxBytes first and is cut back to what actually came; after a failed read
    // it is back at its old size before the throw.
    bytes.resize(old + maxBytes);
    const qint64 got = file.read(bytes.data() + old, maxBytes);
    bytes.resize(old + std::max<qint64>(got, 0));
    if (got < 0) throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return got;
}

QByteArray readFileBytes(const QString& path) {
    QFile file;
    openRegularFile(path, file);
    QByteArray bytes;
    try {
        bytes = file.readAll();
    } catch (const std::bad_alloc&) {
        throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, qt_error_string(ENOMEM)));
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    return bytes;
}

QString decodeUtf8Strict(const QByteArray& bytes) {
    QByteArrayView data(bytes);
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) data = data.sliced(3);
    // Only the one BOM is skipped; Stateless makes a cut-off last sequence an error.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // With ConvertInitialBom, a second BOM after the skipped one stays in the text as U+FEFF.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        throw RtlError(
            QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
    return text;
}

QString decodeByBom(const QByteArray& bytes) {
    QStringDecoder::Encoding encoding;
    qsizetype skip = 0;
    if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        encoding = QStringDecoder::Utf8;
        skip = 3;
    } else if (startsWith(bytes, "\xFF\xFE", 2)) {
        encoding = QStringDecoder::Utf16LE;
        skip = 2;
    } else if (startsWith(bytes, "\xFE\xFF", 2)) {
        encoding = QStringDecoder::Utf16BE;
        skip = 2;
    } else {
        // Without a BOM the bytes are decoded as Windows-1252, which never fails.
        return decodeWindows1252(bytes);
    }
    QStringDecoder decoder(encoding,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Unlike decodeUtf8Strict, no error check follows, so invalid sequences raise nothing.
    return decoder.decode(QByteArrayView(bytes).sliced(skip));
}

QString decodeWindows1252(const QByteArray& bytes) {
    // One character per byte, so the text has exactly the byte count; bytes below 0x80 and from
    // 0xA0 map to the same code point.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        *out++ = (u >= 0x80 && u < 0xA0) ? QChar(kCp1252High[u - 0x80]) : QChar(u);
    }
    return text;
}

QByteArray encodeWindows1252(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        char out = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out = static_cast<char>(u);
        } else {
            // Reverse lookup: a character found at index k becomes byte 0x80+k; one not found
            // stays '?'.
            for (int k = 0; k < 32; ++k) {
                if (kCp1252High[k] == u) {
                    out = static_cast<char>(0x80 + k);
                    break;
                }
            }
            // A character outside the BMP is one character, so one "?".
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        }
        bytes += out;
    }
    return bytes;
}

// Read errors raise FileError and invalid UTF-8 raises RtlError, so no partial line list is ever
// returned.
QStringList readLinesUtf8(const QString& path) {
    return splitLines(decodeUtf8Strict(readFileBytes(path)));
}

QStringList readLinesByBom(const QString& path) {
    return splitLines(decodeByBom(readFileBytes(path)));
}

}  // namespace plat
