/*
 * Converts between text and numbers, taking the separators from the FormatSettings passed in and
 * keeping no state of its own. Float parsing reduces the input to a plain ASCII significand and
 * decimal exponent before std::from_chars sees it, so neither the locale nor a huge exponent
 * reaches the converter. Integer parsing takes decimal or hex and checks overflow digit by digit.
 * The throwing variants only wrap the try variants and raise ConvertError when they return false.
 */
#include "core/platform/numconv.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "core/platform/rtlerror.h"

namespace plat {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Beyond these decimal exponents of the leading digit a double is certainly
// infinite or zero; checking them first keeps huge exponents away from from_chars.
constexpr long long kOverflowExponent = 310;
constexpr long long kUnderflowExponent = -330;
// Caps the collected exponent digits so a long exponent cannot overflow long long; a capped value
// is already far past both limits above.
constexpr long long kExponentCap = 1000000000000000;

}  // namespace

bool tryStrToFloat(const QString& text, double& value, const FormatSettings& fs) {
    const QChar space = QLatin1Char(' ');
    qsizetype pos = 0;
    qsizetype end = text.size();
    while (pos < end && text[pos] == space) ++pos;
    while (end > pos && text[end - 1] == space) --end;

    bool negative = false;
    if (pos < end && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    // Collect the significant digits and the decimal exponent of the last one,
    // so the converter only ever sees a plain ASCII "digitsE<exp>".
    std::string digits;
    long long exponent = 0;
    bool anyDigit = false;
    while (pos < end && isAsciiDigit(text[pos])) {
        anyDigit = true;
        // Leading zeros are not stored, but the exponent counts every fractional digit, zero or
        // not: "0.050" leaves digits "50" and exponent -3.
        if (!digits.empty() || text[pos] != QLatin1Char('0'))
            digits += static_cast<char>(text[pos].unicode());
        ++pos;
    }
    // Only the separator from fs is accepted: with ',' as separator, "1.5" stops at '.' and fails
    // below.
    if (pos < end && text[pos] == fs.decimalSeparator) {
        ++pos;
        while (pos < end && isAsciiDigit(text[pos])) {
            anyDigit = true;
            if (!digits.empty() || text[pos] != QLatin1Char('0'))
                digits += static_cast<char>(text[pos].unicode());
            --exponent;
            ++pos;
        }
    }
    if (!anyDigit) return false;

    if (pos < end && (text[pos] == QLatin1Char('e') || text[pos] == QLatin1Char('E'))) {
        ++pos;
        bool expNegative = false;
        if (pos < end && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
            expNegative = text[pos] == QLatin1Char('-');
            ++pos;
        }
        // An exponent marker needs at least one digit, so "1e" and "1e+" are invalid.
        if (pos >= end || !isAsciiDigit(text[pos])) return false;
        long long e = 0;
        while (pos < end && isAsciiDigit(text[pos])) {
            if (e < kExponentCap) e = e * 10 + (text[pos].unicode() - u'0');
            ++pos;
        }
        exponent += expNegative ? -e : e;
    }
    if (pos != end) return false;

    // Only zeros were given; the sign is kept, so "-0" gives negative zero.
    if (digits.empty()) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    // A fraction may have left only zeros counted in the exponent: those are
    // already stripped from the front, only trailing zeros remain to drop.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // Decimal exponent of the leading digit: "12.50" ends as digits "125" with exponent -1, so
    // leading is 1, as in 1.25e1.
    const long long leading = exponent + static_cast<long long>(digits.size()) - 1;
    if (leading > kOverflowExponent) return false;
    // Far below the smallest subnormal, so the value is taken as zero rather than an error.
    if (leading < kUnderflowExponent) {
        value = negative ? -0.0 : 0.0;
        return true;
    }

    std::string ascii = digits + 'e' + std::to_string(exponent);
    double result = 0.0;
    const auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), result);
    if (ptr != ascii.data() + ascii.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // from_chars reports both ends alike; only the large one is an error.
        if (leading > 0) return false;
        result = 0.0;
    } else if (ec != std::errc()) {
        return false;
    }
    if (std::isinf(result)) return false;
    value = negative ? -result : result;
    return true;
}

double strToFloat(const QString& text, const FormatSettings& fs) {
    double value = 0.0;
    if (!tryStrToFloat(text, value, fs))
        throw ConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// Only leading blanks are skipped; a trailing blank fails the digit checks below.
bool tryStrToInt(const QString& text, std::int32_t& value) {
    qsizetype pos = 0;
    const qsizetype end = text.size();
    while (pos < end && text[pos] == QLatin1Char(' ')) ++pos;

    bool negative = false;
    if (pos < end && (text[pos] == QLatin1Char('+') || text[pos] == QLatin1Char('-'))) {
        negative = text[pos] == QLatin1Char('-');
        ++pos;
    }

    // The sign comes before the hex marker, so "-$FF" gives -255, and "0x" is taken as one marker
    // rather than a zero digit.
    bool hex = false;
    if (pos < end &&
        (text[pos] == QLatin1Char('$') || text[pos] == QLatin1Char('x') || text[pos] == QLatin1Char('X'))) {
        hex = true;
        ++pos;
    } else if (pos + 1 < end && text[pos] == QLatin1Char('0') &&
               (text[pos + 1] == QLatin1Char('x') || text[pos + 1] == QLatin1Char('X'))) {
        hex = true;
        pos += 2;
    }
    if (pos >= end) return false;

    std::uint32_t magnitude = 0;
    if (hex) {
        // Leading zeros do not count against the eight digits a 32-bit value holds.
        for (; pos < end; ++pos) {
            const int d = hexDigitValue(text[pos]);
            if (d < 0) return false;
            // Refuses a ninth significant hex digit: shifting a value above 0x0FFFFFFF by four
            // bits would lose its top bits.
            if (magnitude > 0x0FFFFFFFu) return false;
            magnitude = (magnitude << 4) | static_cast<std::uint32_t>(d);
        }
    } else {
        // Negative decimals may reach 2147483648, the magnitude of INT32_MIN. With limit
        // 2147483647, magnitude 214748364 and digit 8 give (2147483647-8)/10 = 214748363, which is
        // smaller, so it fails; digit 7 passes and gives the limit.
        const std::uint32_t limit = negative ? 2147483648u : 2147483647u;
        for (; pos < end; ++pos) {
            if (!isAsciiDigit(text[pos])) return false;
            const std::uint32_t d = text[pos].unicode() - u'0';
            if (magnitude > (limit - d) / 10) return false;
            magnitude = magnitude * 10 + d;
        }
    }
    // Unsigned arithmetic gives the two's complement wrap hex values rely on.
    if (negative) magnitude = 0u - magnitude;
    value = static_cast<std::int32_t>(magnitude);
    return true;
}

std::int32_t strToInt(const QString& text) {
    std::int32_t value = 0;
    if (!tryStrToInt(text, value))
        throw ConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString floatToStr(double value, const FormatSettings& fs) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0.0) return QStringLiteral("0");

    // to_chars rounds correctly and, unlike printf, ignores the C locale.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);  // "-d.ddddddddddddddde+XX"

    const bool negative = sci.front() == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int exponent = std::stoi(sci.substr(ePos + 1));

    QString out;
    if (negative) out += QLatin1Char('-');
    const int count = static_cast<int>(digits.size());
    // Plain notation for exponents -5 to 14, E notation otherwise: 0.3 has exponent -1 and gives
    // "0.3"; 1e-6 has exponent -6 and gives "1E-6"; 1e15 gives "1E15".
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            out += QLatin1Char('0');
            out += fs.decimalSeparator;
            out += QString(-exponent - 1, QLatin1Char('0'));
            out += QLatin1String(digits.data(), count);
        } else {
            const int intCount = exponent + 1;
            if (count <= intCount) {
                out += QLatin1String(digits.data(), count);
                // When the digits end before the separator would sit, zeros pad them: 100 has
                // digits "1" and intCount 3, so two zeros follow.
                out += QString(intCount - count, QLatin1Char('0'));
            } else {
                // 69.91125 has digits "6991125" and exponent 1, so two integer digits, the
                // separator, then "91125".
                out += QLatin1String(digits.data(), intCount);
                out += fs.decimalSeparator;
                out += QLatin1String(digits.data() + intCount, count - intCount);
            }
        }
    } else {
        out += QLatin1Char(digits[0]);
        if (count > 1) {
            out += fs.decimalSeparator;
            out += QLatin1String(digits.data() + 1, count - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(exponent);
    }
    return out;
}

int mulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t quotient = product / c;
    const std::int64_t remainder = product % c;
    const std::int64_t absRem = remainder < 0 ? -remainder : remainder;
    const std::int64_t absDiv = c < 0 ? -static_cast<std::int64_t>(c) : c;
    // Rounds half away from zero by comparing twice the remainder with the divisor: 5*1/2 has
    // quotient 2 and remainder 1, and 2>=2 gives 3; -5*1/2 has quotient -2 and remainder -1, and
    // since the signs differ it gives -3.
    if (2 * absRem >= absDiv) quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    // Like the system call it stands in for, a result that does not fit is -1.
    if (quotient < std::numeric_limits<int>::min() || quotient > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(quotient);
}

// Only the first "%s" is replaced; a format without one comes back unchanged and arg is dropped.
QString formatS(const QString& format, const QString& arg) {
    const qsizetype at = format.indexOf(QLatin1String("%s"));
    if (at < 0) return format;
    QString out = format;
    out.replace(at, 2, arg);
    return out;
}

}  // namespace plat
