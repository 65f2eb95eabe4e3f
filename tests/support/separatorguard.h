#pragma once
// Test support: a list separator (and decimal separator) for one test.
#include <QChar>

#include "core/platform/numconv.h"

// Sets the separators of a window's format settings (its start-up values)
// for one test and puts the old ones back.
class SeparatorGuard {
public:
    SeparatorGuard(plat::FormatSettings& settings, QChar list, QChar decimal = QLatin1Char('.'))
        : settings_(settings), old_(settings) {
        settings_.listSeparator = list;
        settings_.decimalSeparator = decimal;
    }
    ~SeparatorGuard() { settings_ = old_; }
    SeparatorGuard(const SeparatorGuard&) = delete;
    SeparatorGuard& operator=(const SeparatorGuard&) = delete;

private:
    plat::FormatSettings& settings_;
    const plat::FormatSettings old_;
};
