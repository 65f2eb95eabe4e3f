#pragma once
#include <QChar>
#include <QString>
#include <cstdint>

namespace plat {

// The number-format part of the user's regional settings.
struct FormatSettings {
    QChar decimalSeparator = QLatin1Char('.');
    QChar listSeparator = QLatin1Char(',');
};

// Decimal text to double: blanks at both ends, optional sign, digits with an
// optional decimal separator, optional exponent. False for anything else and
// for values outside the double range.
bool tryStrToFloat(const QString& text, double& value, const FormatSettings& fs);
// As above, raising ConvertError "'%s' is not a valid floating point value".
double strToFloat(const QString& text, const FormatSettings& fs);

// 32-bit integer text: leading blanks, optional sign, decimal digits or hex
// after "$", "x" or "0x" (two's complement, at most 8 digits). Nothing may follow.
bool tryStrToInt(const QString& text, std::int32_t& value);
// As above, raising ConvertError "'%s' is not a valid integer value".
std::int32_t strToInt(const QString& text);

// General format with 15 significant digits ("0.3", "1E-6", "69.91125").
QString floatToStr(double value, const FormatSettings& fs);

// a*b/c in 64 bits, rounded to nearest with halves away from zero; -1 when c is 0
// or the result does not fit in an int.
int mulDiv(int a, int b, int c);

// Replaces the first "%s" of a (possibly translated) format text by arg.
QString formatS(const QString& format, const QString& arg);

}  // namespace plat
