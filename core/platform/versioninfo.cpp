/*
 * Reads version data stored in a named section of an ELF executable. The whole file is loaded, the
 * section header table is searched, and the section must start with a fixed magic, followed by
 * four 16-bit version parts, a translation pair and NUL-terminated name/value strings.
 * ReadVersionInfo maps twelve known names onto fields; ReadFixedFileVersion keeps only the parts.
 * Failures are thrown as OSError.
 */
#include "core/platform/versioninfo.h"

#include <elf.h>

#include <QFile>
#include <cstring>

#include "core/platform/rtlerror.h"

namespace plat {
namespace {

// Codes and texts of the failures, as the program reports them.
constexpr int kErrorFileNotFound = 2;
constexpr int kErrorResourceTypeNotFound = 1813;
constexpr int kErrorResourceNameNotFound = 1814;
constexpr char kSectionName[] = "lrx_version";
constexpr char kMagic[] = "LRXVERS1";

// Raised when the file is not a 32- or 64-bit ELF image, lacks the section, or the section lacks
// the magic.
[[noreturn]] void raiseNoBlock() {
    throw OSError(kErrorResourceTypeNotFound,
                  QStringLiteral("The specified resource type cannot be found in the image file."));
}

template <typename T>
bool readAt(const QByteArray& file, quint64 offset, T& out) {
    // Two comparisons, so offset plus size is never computed and cannot wrap: size 100, offset 96
    // and an 8-byte T fail because only 4 bytes remain.
    if (offset > quint64(file.size()) || quint64(file.size()) - offset < sizeof(T)) return false;
    std::memcpy(&out, file.constData() + offset, sizeof(T));
    return true;
}

// Finds the named section in an ELF image and returns its bytes.
template <typename Ehdr, typename Shdr>
bool findSection(const QByteArray& file, QByteArray& out) {
    Ehdr eh;
    // A header entry size other than the struct's means the table cannot be read with this layout.
    if (!readAt(file, 0, eh) || eh.e_shoff == 0 || eh.e_shentsize != sizeof(Shdr)) return false;
    Shdr names;
    if (eh.e_shstrndx >= eh.e_shnum ||
        !readAt(file, eh.e_shoff + quint64(eh.e_shstrndx) * sizeof(Shdr), names))
        return false;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        Shdr sh;
        if (!readAt(file, eh.e_shoff + quint64(i) * sizeof(Shdr), sh)) return false;
        const quint64 nameAt = quint64(names.sh_offset) + sh.sh_name;
        if (nameAt >= quint64(file.size())) continue;
        const char* name = file.constData() + nameAt;
        const quint64 room = quint64(file.size()) - nameAt;
        // The name's length plus its terminator must lie in the file, and the terminator is
        // compared too, so a longer name with the same start does not match.
        if (room <= sizeof(kSectionName) - 1 || std::strncmp(name, kSectionName, sizeof(kSectionName)) != 0)
            continue;
        // A NOBITS section has no bytes in the file, and a section reaching past the end is
        // refused.
        if (sh.sh_type == SHT_NOBITS || quint64(sh.sh_offset) > quint64(file.size()) ||
            quint64(file.size()) - sh.sh_offset < sh.sh_size)
            return false;
        out = file.mid(qsizetype(sh.sh_offset), qsizetype(sh.sh_size));
        return true;
    }
    return false;
}

struct Block {
    FixedFileVersion fixed;
    QList<QPair<QString, QString>> strings;  // entry name, value
};

Block readBlock(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // An existing file that will not open gets the access-denied text, a missing one the
        // not-found text.
        const int code = f.exists() ? 5 : kErrorFileNotFound;
        throw OSError(code, code == kErrorFileNotFound
                                ? QStringLiteral("The system cannot find the file specified.")
                                : QStringLiteral("Access is denied."));
    }
    const QByteArray file = f.readAll();
    QByteArray section;
    bool found = false;
    if (file.size() >= EI_NIDENT && std::memcmp(file.constData(), ELFMAG, SELFMAG) == 0) {
        if (file[EI_CLASS] == ELFCLASS64)
            found = findSection<Elf64_Ehdr, Elf64_Shdr>(file, section);
        else if (file[EI_CLASS] == ELFCLASS32)
            found = findSection<Elf32_Ehdr, Elf32_Shdr>(file, section);
    }
    if (!found || section.size() < 8 || std::memcmp(section.constData(), kMagic, 8) != 0) raiseNoBlock();
    // magic, 4 version parts, translation pair
    constexpr int kHeader = 8 + 4 * 2;
    // 16 header bytes plus the 4-byte translation pair: a section shorter than 20 bytes is
    // refused.
    if (section.size() < kHeader + 4)
        throw OSError(kErrorResourceNameNotFound,
                      QStringLiteral("The specified resource name cannot be found in the image file."));
    Block b;
    for (int i = 0; i < 4; ++i) {
        quint16 v;
        // Copied in host byte order; the translation pair after the parts is not read.
        std::memcpy(&v, section.constData() + 8 + 2 * i, 2);
        b.fixed.parts[size_t(i)] = v;
    }
    // The string table follows the translation pair: name\0value\0 ... \0
    int pos = kHeader + 4;
    // Stops at an empty name or the end; a name or value without its closing NUL ends the table
    // and is dropped. "A\0B\0\0" gives one pair, A and B.
    while (pos < section.size() && section[pos] != '\0') {
        const int nameEnd = section.indexOf('\0', pos);
        if (nameEnd < 0) break;
        const int valueEnd = section.indexOf('\0', nameEnd + 1);
        if (valueEnd < 0) break;
        b.strings.append({QString::fromUtf8(section.mid(pos, nameEnd - pos)),
                          QString::fromUtf8(section.mid(nameEnd + 1, valueEnd - nameEnd - 1))});
        pos = valueEnd + 1;
    }
    return b;
}

}  // namespace

TEXEVersionData ReadVersionInfo(const QString& path) {
    const Block b = readBlock(path);
    TEXEVersionData d;
    // fields and names must stay in the same order, since index i links a field to its entry name.
    QString* fields[] = {&d.CompanyName,    &d.FileDescription, &d.FileVersion,      &d.InternalName,
                         &d.LegalCopyright, &d.LegalTrademarks, &d.OriginalFileName, &d.ProductName,
                         &d.ProductVersion, &d.Comments,        &d.PrivateBuild,     &d.SpecialBuild};
    static const char* const names[] = {"CompanyName",      "FileDescription", "FileVersion",
                                        "InternalName",     "LegalCopyright",  "LegalTrademarks",
                                        "OriginalFileName", "ProductName",     "ProductVersion",
                                        "Comments",         "PrivateBuild",    "SpecialBuild"};
    for (int i = 0; i < 12; ++i) {
        // The first entry matching the name, ignoring case, wins; fields with no entry keep their
        // initial values.
        for (const auto& [name, value] : b.strings) {
            if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
                *fields[i] = value;
                break;
            }
        }
    }
    return d;
}

FixedFileVersion ReadFixedFileVersion(const QString& path) {
    return readBlock(path).fixed;
}

}  // namespace plat
