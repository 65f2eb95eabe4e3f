#pragma once
// Test support: the program's names as start-up gives them, from the version
// block of the running executable, with a fixed version for stable pictures.
#include "core/platform/files.h"
#include "core/platform/versioninfo.h"
#include "core/startup.h"

inline ProgramNames programNamesAtVersion1() {
    const plat::TEXEVersionData version = plat::ReadVersionInfo(plat::executablePath());
    return {version.ProductName, QStringLiteral("1.0"),
            version.CompanyName + QStringLiteral(" - ") + version.ProductName};
}
