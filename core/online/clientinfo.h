#pragma once
#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>

// The client's identity fields, the reader of the service's tagged answer
// lines, the MD5 digest and the reversible scrambling of stored texts.

// The value between "<name>" and "</name>" (name in lower case) when line is
// exactly the opening tag, the value and the closing tag; else empty.
QString TagValue(const QString& line, const QString& name);

// The answer's body split into lines at CR LF, LF or CR; empty lines count.
QStringList AnswerLines(const QString& body);

// One line describing the running system:
// "<PRETTY_NAME> (Version <major>.<minor>, Build <patch>, 64-bit Edition)".
QString OsDescription();
// The same from given parts (the os-release text, the kernel release and
// whether the machine is 64-bit); for tests.
QString OsDescriptionFrom(const QByteArray& osRelease, const QString& kernelRelease, bool is64Bit);

// "language-COUNTRY" of the locale the program started with (en-US), "xx"
// for the C/POSIX locale or one without a language or country.
QString ClientLocaleName();
QString ClientLocaleNameFor(const QLocale& locale);

// An application-specific identifier of this machine: an HMAC-SHA256 of the
// machine ID keyed with this application's key, as a lower-case GUID. The
// machine ID itself never leaves the machine. Empty when none is readable.
QString ReadMachineGuid();
// The same over the given candidate files (the first readable regular file
// holding a machine ID wins).
QString ReadMachineGuidFrom(const QStringList& paths);
// The GUID for one machine ID text (32 hexadecimal digits); empty otherwise.
QString MachineGuidFor(const QByteArray& machineId);

// MD5 (RFC 1321) of the text's UTF-8 bytes as 32 upper-case hex digits.
QString Md5Hex(const QString& text);

// Reversible scrambling of a text into upper-case hex; the state advances
// on the output byte. UnscrambleText gives empty text for a non-hex pair.
QString ScrambleText(const QString& text, std::uint16_t seed);
QString UnscrambleText(const QString& hex, std::uint16_t seed);
