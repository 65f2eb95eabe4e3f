#include "core/platform/widesum.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace plat {

namespace {
// Terms are scaled by 2^-kShift where long double is no wider than double:
// exact for every term above 2^-958, and room for 2^64 terms of the largest.
constexpr int kShift = 64;
constexpr bool kWideLongDouble = std::numeric_limits<long double>::max_exponent > 1024;

// m * 10^e with 1 <= |m| < 10 written as floatToStr writes its E form (the
// exponent of a sum past a double's range is always past its plain form's).
QString scientific(long double mantissa, long exponent, const FormatSettings& fs) {
    const bool negative = mantissa < 0;
    // Fifteen significant digits, as floatToStr.
    auto digits = static_cast<std::int64_t>(std::llround(std::fabs(mantissa) * 1e14L));
    if (digits >= 1000000000000000LL) {
        digits /= 10;
        ++exponent;
    }
    std::string text = std::to_string(digits);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    QString out;
    if (negative) out += QLatin1Char('-');
    out += QLatin1Char(text[0]);
    if (text.size() > 1) {
        out += fs.decimalSeparator;
        out += QString::fromLatin1(text.data() + 1, qsizetype(text.size() - 1));
    }
    out += QLatin1Char('E');
    out += QString::number(exponent);
    return out;
}
}  // namespace

void WideSum::add(double value) {
    plain_ += value;
    if (!std::isfinite(value)) {
        termNotFinite_ = true;
        return;
    }
    wide_ += static_cast<long double>(value);
    scaled_ += std::ldexp(value, -kShift);
}

QString WideSum::text(const FormatSettings& fs) const {
    if (std::isfinite(plain_) || termNotFinite_) return floatToStr(plain_, fs);
    if (kWideLongDouble) {
        if (!std::isfinite(wide_) || wide_ == 0) return floatToStr(plain_, fs);
        auto exponent = static_cast<long>(std::floor(std::log10(std::fabs(wide_))));
        long double mantissa = wide_ / std::pow(10.0L, static_cast<long double>(exponent));
        if (std::fabs(mantissa) >= 10) {
            mantissa /= 10;
            ++exponent;
        }
        return scientific(mantissa, exponent, fs);
    }
    // log10 of the sum from its scaled part: scaled_ * 2^kShift.
    const double log = std::log10(std::fabs(scaled_)) + kShift * std::log10(2.0);
    auto exponent = static_cast<long>(std::floor(log));
    const double mantissa = std::copysign(std::pow(10.0, log - double(exponent)), scaled_);
    return scientific(mantissa, exponent, fs);
}

}  // namespace plat
