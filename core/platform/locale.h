#pragma once
#include <QString>
#include <cstdint>

#include "core/platform/numconv.h"

namespace plat {

// Decimal and list separator of the user's locale: list separator ";" where
// the decimal separator is ",", else ",".
FormatSettings systemFormatSettings();

// The process-wide default format settings (taken from the locale once).
const FormatSettings& defaultFormatSettings();

// The user's user-interface language as a Windows language identifier
// (1033 English/US, 1031 German/Germany, ...), derived from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG in that order. 1033 for C/POSIX or unknown locales.
std::uint16_t userUiLanguageId();
// The same mapping for one POSIX locale name such as "de_DE.UTF-8" or "pt_BR".
// Returns 0 when the language is unknown.
std::uint16_t languageIdForLocaleName(const QString& posixName);
// The other way: a POSIX locale name ("de_DE", "pt_BR") for a Windows
// language identifier; empty when the identifier is unknown.
QString localeNameForLanguageId(std::uint16_t id);

}  // namespace plat
