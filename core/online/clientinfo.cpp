/*
 * Builds the texts that identify the client and reads the service's answer lines. It parses tagged
 * lines, describes the system from os-release and the kernel release, and names the locale. It
 * also derives a keyed machine GUID, computes MD5 digests and scrambles texts reversibly into hex.
 * Each function that reads the system (OsDescription, ReadMachineGuid, ClientLocaleName) gathers
 * its inputs and passes them to a pure "From" or "For" function that does the work and can be
 * called directly. ScrambleText and UnscrambleText share K1 and K2 and only reverse each other
 * under the same seed.
 */
#include "core/online/clientinfo.h"

#include <sys/utsname.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSysInfo>

#include "core/config.h"

namespace {
// The scrambling's multiplier and increment (any fixed pair works, the same
// in both directions).
constexpr std::uint32_t K1 = 52845;
constexpr std::uint32_t K2 = 22719;
}  // namespace

QString TagValue(const QString& line, const QString& name) {
    if (line.isEmpty() || name.isEmpty()) return QString();
    const QString open = QLatin1Char('<') + name.toLower() + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name.toLower() + QLatin1Char('>');
    // Only name is lower-cased; line is compared case-sensitively, so TagValue("<code>42</code>",
    // "Code") gives "42" while "<Code>42</Code>" gives empty.
    if (line.size() < open.size() + close.size()) return QString();
    if (!line.startsWith(open) || !line.endsWith(close)) return QString();
    return line.mid(open.size(), line.size() - open.size() - close.size());
}

QStringList AnswerLines(const QString& body) {
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(current);
            current.clear();
            // CR LF is one break, but CR CR is two, giving an empty line between them.
            if (c == QLatin1Char('\r') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            current += c;
        }
    }
    // A final line break adds no empty last line.
    if (!current.isEmpty()) lines.append(current);
    return lines;
}

QString OsDescriptionFrom(const QByteArray& osRelease, const QString& kernelRelease, bool is64Bit) {
    QString name;
    for (const QByteArray& raw : osRelease.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The loop does not stop, so the last PRETTY_NAME line wins.
        if (!line.startsWith("PRETTY_NAME=")) continue;
        QByteArray v = line.mid(12);
        // Quotes are removed only when the same kind encloses the value, and only the escape \" is
        // undone.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.mid(1, v.size() - 2);
        name = QString::fromUtf8(v).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    }
    if (name.trimmed().isEmpty()) name = QStringLiteral("Linux");
    // "6.1.0-18-amd64": major, minor and the number after them.
    int parts[3] = {0, 0, 0};
    static const QRegularExpression digits(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = digits.match(kernelRelease);
    // An optional group that did not match captures nothing, which becomes 0. "6.1.0-18-amd64"
    // gives 6, 1, 0, "6" gives 6, 0, 0, and a release without leading digits gives 0, 0, 0.
    for (int i = 0; i < 3 && m.hasMatch(); ++i) parts[i] = m.captured(i + 1).toInt();
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name)
        .arg(parts[0])
        .arg(parts[1])
        .arg(parts[2])
        .arg(is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition"));
}

QString OsDescription() {
    QByteArray osRelease;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(path));
        if (QFileInfo(f).isFile() && f.open(QIODevice::ReadOnly)) {
            // The first of the two paths that is a regular file and opens is used, and at most 64
            // KiB of it is read.
            osRelease = f.read(64 * 1024);
            break;
        }
    }
    utsname u{};
    // A failing uname gives an empty release and so version 0.0.0.
    const QString kernel = uname(&u) == 0 ? QString::fromUtf8(u.release) : QString();
    const QString arch = QSysInfo::currentCpuArchitecture();
    // The machine counts as 64-bit when the architecture name contains "64", as "x86_64" or
    // "arm64" do.
    return OsDescriptionFrom(osRelease, kernel, arch.contains(QLatin1String("64")));
}

QString ClientLocaleNameFor(const QLocale& locale) {
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
        locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("xx");
    const QString lang = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1);
    const QString country = QLocale::territoryToCode(locale.territory());
    if (lang.isEmpty() || country.isEmpty()) return QStringLiteral("xx");
    return lang + QLatin1Char('-') + country;
}

QString ClientLocaleName() {
    // The locale of the start: QLocale::system() is read from the
    // environment once.
    static const QString name = ClientLocaleNameFor(QLocale::system());
    return name;
}

QString MachineGuidFor(const QByteArray& machineId) {
    const QByteArray id = machineId.trimmed().toLower();
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    // The ID is trimmed and lower-cased first, so upper-case digits pass. At most 256 bytes were
    // read, and anything other than exactly 32 hex digits gives empty.
    if (!hex32.match(QString::fromLatin1(id)).hasMatch()) return QString();
    const QByteArray key = QByteArrayLiteral(LOADRIX_MACHINE_ID_KEY);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(id, key, QCryptographicHash::Sha256).left(16).toHex();
    const QString h = QString::fromLatin1(mac);
    return h.mid(0, 8) + QLatin1Char('-') + h.mid(8, 4) + QLatin1Char('-') + h.mid(12, 4) + QLatin1Char('-') +
           h.mid(16, 4) + QLatin1Char('-') + h.mid(20, 12);
}

QString ReadMachineGuidFrom(const QStringList& paths) {
    for (const QString& path : paths) {
        QFile f(path);
        if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly)) continue;
        const QString guid = MachineGuidFor(f.read(256));
        // A file with an unusable ID does not end the search; the next path is tried.
        if (!guid.isEmpty()) return guid;
    }
    return QString();
}

QString ReadMachineGuid() {
    return ReadMachineGuidFrom(
        {QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")});
}

QString Md5Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toUpper());
}

QString ScrambleText(const QString& text, std::uint16_t seed) {
    static const char hex[] = "0123456789ABCDEF";
    std::uint32_t state = seed;
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto p = static_cast<std::uint8_t>(ch);
        // Each byte is XORed with the high byte of the state; the state then advances on the
        // output byte c and wraps to 16 bits.
        const auto c = static_cast<std::uint8_t>(p ^ (state >> 8));
        state = ((state + c) * K1 + K2) & 0xFFFF;
        out += QLatin1Char(hex[c >> 4]);
        // Two hex digits per UTF-8 byte, so the output is twice the byte length.
        out += QLatin1Char(hex[c & 15]);
    }
    return out;
}

QString UnscrambleText(const QString& hexText, std::uint16_t seed) {
    // Upper-casing lets lower-case hex through too.
    const QString s = hexText.toUpper();
    QByteArray bytes;
    auto nibble = [](QChar ch) {
        const char16_t c = ch.unicode();
        if (c >= u'0' && c <= u'9') return int(c - u'0');
        if (c >= u'A' && c <= u'F') return int(c - u'A' + 10);
        return -1;
    };
    // The loop needs a full pair, so an odd last digit is ignored.
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        const int hi = nibble(s.at(i)), lo = nibble(s.at(i + 1));
        if (hi < 0 || lo < 0) return QString();
        bytes += char((hi << 4) | lo);
    }
    std::uint32_t state = seed;
    for (char& ch : bytes) {
        // c is read before ch is overwritten, so the state advances on the scrambled byte exactly
        // as ScrambleText advanced it, rebuilding the same state sequence.
        const auto c = static_cast<std::uint8_t>(ch);
        ch = char(c ^ (state >> 8));
        state = ((state + c) * K1 + K2) & 0xFFFF;
    }
    return QString::fromUtf8(bytes);
}
