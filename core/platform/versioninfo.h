#pragma once
#include <QString>
#include <array>
#include <cstdint>

namespace plat {

// The twelve strings of an executable's version block, in this order.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// The fixed part of a version block: the four 16-bit parts of the file version.
struct FixedFileVersion {
    std::array<std::uint16_t, 4> parts{};
    std::uint16_t major() const { return parts[0]; }
    std::uint16_t minor() const { return parts[1]; }
};

// Reads the version block embedded in the ELF file at path (section
// "lrx_version"). Raises OSError when the file cannot be read, has no block
// or the block has no translation table.
TEXEVersionData ReadVersionInfo(const QString& path);
// The file version of the same block; raises like ReadVersionInfo.
FixedFileVersion ReadFixedFileVersion(const QString& path);

}  // namespace plat
