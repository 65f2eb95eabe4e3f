#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace plat {

// Splits text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitLines(const QString& text);

// Reads a whole regular file. Raises FileError with a readable message when it
// cannot, and for anything that is not a regular file (a folder, FIFO, device)
// without waiting on it or reading from it.
QByteArray readFileBytes(const QString& path);

// Opens a regular file for reading in pieces, with the checks and messages of
// readFileBytes. readFileChunk appends up to maxBytes to bytes and returns
// how many came (0 at the end); it raises FileError when the read fails.
void openRegularFile(const QString& path, QFile& file);
qint64 readFileChunk(QFile& file, const QString& path, QByteArray& bytes, qint64 maxBytes);

// Decodes bytes as UTF-8, skipping a UTF-8 BOM. Raises RtlError
// "No mapping for the Unicode character exists in the target multi-byte code page"
// when the bytes are not valid UTF-8.
QString decodeUtf8Strict(const QByteArray& bytes);
// Decodes bytes by their BOM (UTF-8, UTF-16 LE, UTF-16 BE; BOM skipped) and as
// Windows-1252 when there is none.
QString decodeByBom(const QByteArray& bytes);
// Windows-1252 to text (the five undefined bytes map to the C1 code points).
QString decodeWindows1252(const QByteArray& bytes);
QByteArray encodeWindows1252(const QString& text);

// File as UTF-8 lines (strict) and as lines decoded by BOM / Windows-1252.
QStringList readLinesUtf8(const QString& path);
QStringList readLinesByBom(const QString& path);

}  // namespace plat
