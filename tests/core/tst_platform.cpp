/*
 * Runs Qt Test checks against the plat library: number formatting and parsing, integer scaling,
 * message formatting, mapping locale names to language ids, line splitting and text decoding, file
 * reading and saving, the named lock, and an in-memory INI file. Each slot ending in _data adds
 * named rows, and QtTest runs the matching slot once per row, which reads the columns with QFETCH.
 * Tests that change the environment or the file system undo their changes through EnvGuard or keep
 * them inside a QTemporaryDir. Several tests depend on POSIX calls: fork, setuid, mkfifo and
 * abstract Unix sockets.
 */
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>

#include "core/platform/files.h"
#include "core/platform/inifile.h"
#include "core/platform/locale.h"
#include "core/platform/numconv.h"
#include "core/platform/rtlerror.h"
#include "core/platform/savefile.h"
#include "core/platform/textfile.h"

using plat::FormatSettings;

namespace {

// Starts from default settings and changes only the decimal separator, so a row can test '.' and
// ',' without depending on the machine's locale.
FormatSettings withSeparator(QChar sep) {
    FormatSettings fs;
    fs.decimalSeparator = sep;
    return fs;
}

// Compares bit patterns rather than using ==, so -0.0 and +0.0 count as different and a result one
// unit off in the last place is caught.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Sizes are whole centimetres; volume is the exact text floatToStr must produce for the box's
// volume in cubic metres.
struct Box {
    int w, l, h;
    const char* volume;
};

// Box sizes in cm; their volumes in m³ are what the load tables show.
constexpr Box kBoxes[] = {
    {290, 150, 150, "6.525"},  {140, 130, 75, "1.365"},  {270, 170, 120, "5.508"}, {190, 165, 90, "2.8215"},
    {200, 105, 90, "1.89"},    {200, 140, 105, "2.94"},  {210, 120, 75, "1.89"},   {230, 180, 150, "6.21"},
    {290, 170, 165, "8.1345"}, {215, 215, 160, "7.396"}, {210, 155, 70, "2.2785"}, {140, 135, 105, "1.9845"},
    {185, 160, 125, "3.7"},    {195, 140, 140, "3.822"}, {220, 170, 165, "6.171"}, {180, 140, 130, "3.276"},
    {155, 150, 85, "1.97625"}, {170, 140, 85, "2.023"},
};

// Multiplies in long double and divides by 1000000 cm³ per m³ before narrowing to double; e.g.
// 290*150*150 = 6525000 gives 6.525. The narrowed double is only the nearest value to 6.525, so
// the test checks that formatting turns it back into the short decimal.
double boxVolume(const Box& b) {
    return static_cast<double>(static_cast<long double>(b.w) * b.l * b.h / 1000000);
}

// Sets the locale variables for one test and puts the old values back.
class EnvGuard {
public:
    // Records, for each name, whether it was set and its value; it must be built before anything
    // is changed, or the saved values would be the test's own.
    explicit EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) saved_.append({n, qEnvironmentVariableIsSet(n), qgetenv(n)});
    }
    // Unsets variables that were absent instead of setting them to an empty value, because an
    // empty but set variable is a different state from an unset one.
    ~EnvGuard() {
        for (const Saved& s : saved_) {
            if (s.wasSet)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    // wasSet is needed because qgetenv returns an empty array both for an unset and for an empty
    // variable. name is kept as a pointer, so it must outlive the guard, as string literals do.
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> saved_;
};

// Returns an empty array when the file cannot be opened, so a missing file shows up as a failed
// comparison, not an exception.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On failure QVERIFY and QCOMPARE return only from this helper; the failure is recorded, but the
// calling test keeps running.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

// QtTest runs the private slots in declaration order, treating each name_data slot as the row
// source for the slot of the same name without the suffix.
class TestPlatform : public QObject {
    Q_OBJECT

private slots:
    void floatToStr_data();
    void floatToStr();
    void boxVolumes_data();
    void boxVolumes();
    void volumeSums();
    void tryStrToFloat_data();
    void tryStrToFloat();
    void strToFloatError_data();
    void strToFloatError();
    void tryStrToInt_data();
    void tryStrToInt();
    void strToIntError_data();
    void strToIntError();
    void mulDiv_data();
    void mulDiv();
    void formatS_data();
    void formatS();
    void osErrorMessage();

    void formatSettings();
    void languageIdForLocaleName_data();
    void languageIdForLocaleName();
    void userUiLanguageId_data();
    void userUiLanguageId();

    void splitLines_data();
    void splitLines();
    void decodeUtf8Strict_data();
    void decodeUtf8Strict();
    void decodeByBom_data();
    void decodeByBom();
    void windows1252();
    void readFileErrors();
    void saveInLockedFolder_data();
    void saveInLockedFolder();
    void namedMutexLeavesNoFile();
    void readLines();

    void iniRead_data();
    void iniRead();
    void iniNormalisedText();
    void iniWrite();
    void iniFileRoundTrip();
    void iniFileErrors();
};

// Rows fix the output format: at most 15 significant digits with trailing zeros dropped, plain
// notation from 0.00001 up to below 1E15, otherwise E notation with no plus sign or leading zeros
// in the exponent. The notation is chosen after rounding.
void TestPlatform::floatToStr_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("expected");
    const QChar dot = QLatin1Char('.');
    // 0.1 + 0.2 is the double 0.30000000000000004; rounded to 15 significant digits it is
    // 0.300000000000000, and dropping trailing zeros leaves "0.3".
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << dot << "0.3";
    QTest::newRow("1/3") << 1.0 / 3 << dot << "0.333333333333333";
    QTest::newRow("2/3") << 2.0 / 3 << dot << "0.666666666666667";
    QTest::newRow("6.525") << 6.525 << dot << "6.525";
    QTest::newRow("69.91125") << 69.91125 << dot << "69.91125";
    // The chosen separator is used in E notation too, as the next row shows.
    QTest::newRow("comma") << -0.5 << QChar(QLatin1Char(',')) << "-0,5";
    QTest::newRow("comma sci") << 1.5e-7 << QChar(QLatin1Char(',')) << "1,5E-7";
    QTest::newRow("integer") << 100.0 << dot << "100";
    QTest::newRow("15 digits") << 123456789012345.0 << dot << "123456789012345";
    QTest::newRow("16 digits") << 1234567890123456.0 << dot << "1.23456789012346E15";
    QTest::newRow("1E15") << 1e15 << dot << "1E15";
    QTest::newRow("1E16") << 1e16 << dot << "1E16";
    // 999999999999999.5 rounds to 16 digits' worth (1000000000000000), so it crosses into E
    // notation; the 0.000009999… row likewise rounds up into plain notation.
    QTest::newRow("rounds up to 1E15") << 999999999999999.5 << dot << "1E15";
    QTest::newRow("0.00001") << 0.00001 << dot << "0.00001";
    QTest::newRow("rounds up to 0.00001") << 0.000009999999999999999 << dot << "0.00001";
    QTest::newRow("0.000012345") << 0.000012345 << dot << "0.000012345";
    QTest::newRow("1E-6") << 0.000001 << dot << "1E-6";
    QTest::newRow("1.2345E-6") << 1.2345e-6 << dot << "1.2345E-6";
    QTest::newRow("negative sci") << -1.5e300 << dot << "-1.5E300";
    QTest::newRow("max") << std::numeric_limits<double>::max() << dot << "1.79769313486232E308";
    QTest::newRow("denorm min") << std::numeric_limits<double>::denorm_min() << dot
                                << "4.94065645841247E-324";
    QTest::newRow("+0") << 0.0 << dot << "0";
    // Negative zero prints without a sign.
    QTest::newRow("-0") << -0.0 << dot << "0";
    // Infinities and NaN give fixed upper-case words whatever the separator.
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << dot << "INF";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << dot << "-INF";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << dot << "NAN";
}

void TestPlatform::floatToStr() {
    QFETCH(double, value);
    QFETCH(QChar, sep);
    QFETCH(QString, expected);
    QCOMPARE(plat::floatToStr(value, withSeparator(sep)), expected);
}

// One row per box, named by its size such as "290x150x150", so a failing row shows which box it
// was.
void TestPlatform::boxVolumes_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(kBoxes)); ++i) {
        const Box& b = kBoxes[i];
        QTest::addRow("%dx%dx%d", b.w, b.l, b.h) << i;
    }
}

// E.g. 190*165*90 = 2821500, divided by 1000000 gives 2.8215, which must print exactly as the
// table says.
void TestPlatform::boxVolumes() {
    QFETCH(int, index);
    const Box& b = kBoxes[index];
    QCOMPARE(plat::floatToStr(boxVolume(b), FormatSettings()), QString::fromLatin1(b.volume));
}

// Adding all 18 volumes in binary builds up rounding error, yet the 15-digit output must still
// read exactly 69.91125, the decimal total of the table.
void TestPlatform::volumeSums() {
    double sum = 0;
    for (const Box& b : kBoxes) sum += boxVolume(b);
    QCOMPARE(plat::floatToStr(sum, FormatSettings()), QStringLiteral("69.91125"));

    // 10.5 is exact in binary, so seven additions give exactly 73.5; this checks that an exact sum
    // is not disturbed by the rounding step.
    double seven = 0;
    for (int i = 0; i < 7; ++i) seven += 10.5;
    QCOMPARE(plat::floatToStr(seven, FormatSettings()), QStringLiteral("73.5"));
}

// Rows fix the accepted grammar: spaces (not tabs or no-break spaces) around the number, one
// optional sign, ASCII digits with at most one separator and at least one digit, and an optional E
// part with its own sign and integer digits. Results are correctly rounded. Underflow gives a zero
// of the right sign and succeeds, but overflow fails. INF, NAN, hex and thousands separators are
// rejected.
void TestPlatform::tryStrToFloat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    const QChar dot = QLatin1Char('.');
    const QChar comma = QLatin1Char(',');
    const double dmax = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();

    QTest::newRow("plain") << "1.5" << dot << true << 1.5;
    QTest::newRow("blanks") << "  1.5  " << dot << true << 1.5;
    QTest::newRow("plus") << "+1.5" << dot << true << 1.5;
    QTest::newRow("minus") << "-1.5" << dot << true << -1.5;
    // sameDouble sees the sign, so the parse must keep negative zero.
    QTest::newRow("minus zero") << "-0" << dot << true << -0.0;
    QTest::newRow("trailing point") << "5." << dot << true << 5.0;
    QTest::newRow("leading point") << ".5" << dot << true << 0.5;
    QTest::newRow("leading zeros") << "00012" << dot << true << 12.0;
    QTest::newRow("exponent") << "1e5" << dot << true << 1e5;
    QTest::newRow("exponent plus") << "1.5E+3" << dot << true << 1500.0;
    QTest::newRow("exponent minus") << "25e-1" << dot << true << 2.5;
    QTest::newRow("point exponent") << "5.E2" << dot << true << 500.0;
    QTest::newRow("0.1") << "0.1" << dot << true << 0.1;
    // The nearest double to this text is the same one 0.1 + 0.2 produces.
    QTest::newRow("0.3 neighbour") << "0.30000000000000004" << dot << true << 0.1 + 0.2;
    // 9007199254740993 is 2^53 + 1, exactly halfway between the doubles 2^53 and 2^53 + 2; ties go
    // to the even one, 2^53.
    QTest::newRow("half-even") << "9007199254740993" << dot << true << 9007199254740992.0;
    QTest::newRow("comma") << "1,5" << comma << true << 1.5;
    QTest::newRow("max") << "1.7976931348623157E308" << dot << true << dmax;
    QTest::newRow("min normal") << "2.2250738585072014E-308" << dot << true
                                << std::numeric_limits<double>::min();
    QTest::newRow("denorm min") << "4.94065645841247E-324" << dot << true << tiny;
    // Half of denorm_min is about 2.47E-324, so 2.5E-324 rounds up to denorm_min and 2E-324 rounds
    // down to zero.
    QTest::newRow("rounds to denorm min") << "2.5E-324" << dot << true << tiny;
    QTest::newRow("rounds to 0") << "2E-324" << dot << true << 0.0;
    QTest::newRow("1E-400") << "1E-400" << dot << true << 0.0;
    QTest::newRow("-1E-400") << "-1E-400" << dot << true << -0.0;
    // Exponents too large for any integer type are still accepted: a negative one gives 0, and a
    // zero mantissa gives 0 whatever the exponent.
    QTest::newRow("huge negative exponent") << "1E-99999999999999999999" << dot << true << 0.0;
    QTest::newRow("zero huge exponent") << "0E99999999999999999999" << dot << true << 0.0;
    // The digits give 1E-401 and the exponent E401 brings it back to exactly 1. This only works if
    // the exponent is combined with all the digits before rounding, not after 0.000…1 has
    // underflowed.
    QTest::newRow("long fraction") << "0." + QString(400, QLatin1Char('0')) + "1E401" << dot << true << 1.0;

    // Values beyond the largest double fail instead of giving infinity.
    QTest::newRow("overflow") << "1.8E308" << dot << false << 0.0;
    QTest::newRow("1E309") << "1E309" << dot << false << 0.0;
    QTest::newRow("-1E309") << "-1E309" << dot << false << 0.0;
    QTest::newRow("huge exponent") << "1E99999999999999999999" << dot << false << 0.0;
    QTest::newRow("empty") << "" << dot << false << 0.0;
    QTest::newRow("blank") << "   " << dot << false << 0.0;
    QTest::newRow("sign only") << "-" << dot << false << 0.0;
    QTest::newRow("point only") << "." << dot << false << 0.0;
    QTest::newRow("exponent only") << "e5" << dot << false << 0.0;
    QTest::newRow("point exponent only") << ".e5" << dot << false << 0.0;
    QTest::newRow("empty exponent") << "1e" << dot << false << 0.0;
    QTest::newRow("exponent sign only") << "1e+" << dot << false << 0.0;
    QTest::newRow("fraction exponent") << "1e2.5" << dot << false << 0.0;
    QTest::newRow("two signs") << "+-1" << dot << false << 0.0;
    QTest::newRow("blank after sign") << "- 1" << dot << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << dot << false << 0.0;
    QTest::newRow("inner blank") << "1 2" << dot << false << 0.0;
    QTest::newRow("tab before") << "\t1" << dot << false << 0.0;
    QTest::newRow("tab after") << "1\t" << dot << false << 0.0;
    QTest::newRow("no-break space") << QString(QChar(0xA0)) + "1" << dot << false << 0.0;
    QTest::newRow("wrong separator") << "1,5" << dot << false << 0.0;
    QTest::newRow("dot with comma") << "1.5" << comma << false << 0.0;
    QTest::newRow("thousands") << "1,000.5" << dot << false << 0.0;
    QTest::newRow("INF") << "INF" << dot << false << 0.0;
    QTest::newRow("NAN") << "NAN" << dot << false << 0.0;
    QTest::newRow("hex") << "0x10" << dot << false << 0.0;
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << dot << false << 0.0;
}

void TestPlatform::tryStrToFloat() {
    QFETCH(QString, text);
    QFETCH(QChar, sep);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    // Preset to a value no row expects, so a call that reports success without writing the result
    // is caught.
    double value = 42.0;
    QCOMPARE(plat::tryStrToFloat(text, value, withSeparator(sep)), ok);
    if (ok) {
        // Seventeen significant digits are enough to tell any two doubles apart in the failure
        // message.
        QVERIFY2(sameDouble(value, expected), qPrintable(QString::number(value, 'g', 17)));
        // The throwing variant must give the same bits as the try variant for every accepted row.
        QVERIFY(sameDouble(plat::strToFloat(text, withSeparator(sep)), expected));
    }
}

void TestPlatform::strToFloatError_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    // With default settings ',' is not the separator, so this fails, and the message must quote
    // the text with its blanks unchanged.
    QTest::newRow("blanks kept") << " 1,5 ";
    // The message must show "%1" literally, so the text is not put through an
    // argument-substituting formatter.
    QTest::newRow("placeholder") << "%1";
}

void TestPlatform::strToFloatError() {
    QFETCH(QString, text);
    try {
        plat::strToFloat(text, FormatSettings());
        QFAIL("no error raised");
    } catch (const plat::ConvertError& e) {
        // Expected text: the input in single quotes followed by a fixed sentence.
        QCOMPARE(e.message(), "'" + text + "' is not a valid floating point value");
    }
}

// Rows fix the integer grammar: leading spaces are allowed but trailing ones are not. Hex follows
// a sign and one of $, 0x, 0X, x or X. Hex values of up to 8 significant digits are taken as
// 32-bit two's complement, and leading zeros do not count toward the 8. Decimal values must fit in
// int. Fractions, exponents and tabs are rejected.
void TestPlatform::tryStrToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("expected");
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("leading blank") << " 12" << true << 12;
    QTest::newRow("plus") << "+12" << true << 12;
    QTest::newRow("minus") << "-12" << true << -12;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << std::numeric_limits<int>::min();
    // Hex 10 is 16.
    QTest::newRow("dollar") << "$10" << true << 16;
    QTest::newRow("minus dollar") << "-$10" << true << -16;
    QTest::newRow("0x") << "0x1F" << true << 31;
    QTest::newRow("0X lower digits") << "0X1f" << true << 31;
    QTest::newRow("x") << "xff" << true << 255;
    QTest::newRow("X") << "XFF" << true << 255;
    // FFFFFFFF read as 32-bit two's complement is -1.
    QTest::newRow("all ones") << "$FFFFFFFF" << true << -1;
    QTest::newRow("sign bit") << "$80000000" << true << std::numeric_limits<int>::min();
    // $80000000 is already INT_MIN, and negating it wraps back to INT_MIN instead of failing.
    QTest::newRow("minus sign bit") << "-$80000000" << true << std::numeric_limits<int>::min();
    QTest::newRow("hex leading zeros") << "$000000010" << true << 16;

    // Nine significant hex digits need more than 32 bits.
    QTest::newRow("9 hex digits") << "$100000000" << false << 0;
    QTest::newRow("too big") << "2147483648" << false << 0;
    QTest::newRow("too small") << "-2147483649" << false << 0;
    QTest::newRow("far too big") << "99999999999" << false << 0;
    QTest::newRow("trailing blank") << "123 " << false << 0;
    QTest::newRow("fraction") << "1.0" << false << 0;
    QTest::newRow("4.5") << "4.5" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("bad hex digit") << "$1G" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("dollar only") << "$" << false << 0;
    QTest::newRow("0x only") << "0x" << false << 0;
    QTest::newRow("minus x only") << "-x" << false << 0;
    QTest::newRow("two signs") << "+-1" << false << 0;
    QTest::newRow("blank after sign") << "- 1" << false << 0;
    QTest::newRow("tab") << "\t1" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("fullwidth digit") << QString(QChar(0xFF11)) << false << 0;
}

void TestPlatform::tryStrToInt() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, expected);
    // Preset to 42 so a success that leaves value untouched fails the comparison.
    std::int32_t value = 42;
    QCOMPARE(plat::tryStrToInt(text, value), ok);
    if (ok) {
        QCOMPARE(value, expected);
        QCOMPARE(plat::strToInt(text), expected);
    }
}

void TestPlatform::strToIntError_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("trailing blank") << "123 ";
}

void TestPlatform::strToIntError() {
    QFETCH(QString, text);
    try {
        plat::strToInt(text);
        QFAIL("no error raised");
    } catch (const plat::ConvertError& e) {
        QCOMPARE(e.message(), "'" + text + "' is not a valid integer value");
    }
}

// Rows fix mulDiv as a*b/c with the product in more than 32 bits, rounded half away from zero,
// with the sign coming from all three operands. Both a zero divisor and a result outside int give
// -1. E.g. 55*144 = 7920, divided by 96 is 82.5, which rounds to 83; 85*120/96 = 106.25 gives 106.
void TestPlatform::mulDiv_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");
    const int imax = std::numeric_limits<int>::max();
    const int imin = std::numeric_limits<int>::min();
    QTest::newRow("half up") << 5 << 1 << 2 << 3;
    QTest::newRow("half down") << -5 << 1 << 2 << -3;
    QTest::newRow("half negative divisor") << 5 << 1 << -2 << -3;
    QTest::newRow("both negative") << -5 << 1 << -2 << 3;
    QTest::newRow("below half") << 4 << 1 << 3 << 1;
    QTest::newRow("above half") << 5 << 1 << 3 << 2;
    QTest::newRow("55*144/96") << 55 << 144 << 96 << 83;
    QTest::newRow("55*120/96") << 55 << 120 << 96 << 69;
    QTest::newRow("85*120/96") << 85 << 120 << 96 << 106;
    // (2^31-1)^2 needs about 62 bits, so this fails if the product is kept in 32 bits.
    QTest::newRow("wide product") << imax << imax << imax << imax;
    QTest::newRow("min") << imin << 1 << 1 << imin;
    QTest::newRow("zero divisor") << 5 << 1 << 0 << -1;
    // INT_MIN * -1 = 2^31 is one past INT_MAX, so it counts as too big.
    QTest::newRow("too big") << imin << -1 << 1 << -1;
}

void TestPlatform::mulDiv() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(plat::mulDiv(a, b, c), expected);
}

// Only the first %s is replaced. The argument goes in as it is and is not scanned again, and a %
// not followed by s is left alone.
void TestPlatform::formatS_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("middle") << "Cannot open %s now."
                            << "a.ini"
                            << "Cannot open a.ini now.";
    QTest::newRow("first only") << "%s and %s"
                                << "x"
                                << "x and %s";
    QTest::newRow("arg not rescanned") << "[%s]"
                                       << "%s%1"
                                       << "[%s%1]";
    QTest::newRow("none") << "100% sure"
                          << "x"
                          << "100% sure";
}

void TestPlatform::formatS() {
    QFETCH(QString, format);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    QCOMPARE(plat::formatS(format, arg), expected);
}

// The message is "System Error.  Code: N." with two spaces after the first full stop, then a line
// break and the given text.
void TestPlatform::osErrorMessage() {
    const plat::OSError e(2, QStringLiteral("The system cannot find the file specified."));
    QCOMPARE(e.code(), 2);
    QCOMPARE(e.message(),
             QStringLiteral("System Error.  Code: 2.\nThe system cannot find the file specified."));
}

// defaultFormatSettings must return the same object each time (the addresses are compared) and
// take its decimal separator from the system settings. Its list separator is ';' when the decimal
// separator is ',' and ',' otherwise, so the two never clash.
void TestPlatform::formatSettings() {
    const FormatSettings& fs = plat::defaultFormatSettings();
    QCOMPARE(&plat::defaultFormatSettings(), &fs);
    QCOMPARE(fs.decimalSeparator, plat::systemFormatSettings().decimalSeparator);
    QCOMPARE(fs.listSeparator, fs.decimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(','));
}

void TestPlatform::languageIdForLocaleName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    // The table maps locale names to the ids the library must return. A bare language gives the id
    // of one of its country forms; e.g. "pt" equals "pt_PT", not "pt_BR". Text after '.' or '@' is
    // ignored, '-' works like '_', an unknown country falls back to the language's id, and
    // anything without a known language gives 0.
    const struct {
        const char* name;
        int id;
    } rows[] = {
        {"en_US", 1033},
        {"en_GB", 2057},
        {"en", 1033},
        {"de_DE", 1031},
        {"de_AT", 3079},
        {"de_CH", 2055},
        {"de", 1031},
        {"fr_FR", 1036},
        {"fr_BE", 2060},
        {"fr_CA", 3084},
        {"fr_CH", 4108},
        {"fr", 1036},
        {"tr_TR", 1055},
        {"sq_AL", 1052},
        {"ar_SA", 1025},
        {"ar_EG", 1025},
        {"bg_BG", 1026},
        {"zh_CN", 2052},
        {"zh_SG", 4100},
        {"zh_TW", 1028},
        {"zh_HK", 3076},
        {"zh", 2052},
        {"cs_CZ", 1029},
        {"nl_NL", 1043},
        {"nl_BE", 2067},
        {"nl", 1043},
        {"fi_FI", 1035},
        {"el_GR", 1032},
        {"he_IL", 1037},
        {"hu_HU", 1038},
        {"it_IT", 1040},
        {"it_CH", 2064},
        {"it", 1040},
        {"ja_JP", 1041},
        {"ko_KR", 1042},
        {"fa_IR", 1065},
        {"pl_PL", 1045},
        {"pt_BR", 1046},
        {"pt_PT", 2070},
        {"pt", 2070},
        {"ru_RU", 1049},
        {"sl_SI", 1060},
        {"es_ES", 3082},
        {"es_MX", 2058},
        {"es", 3082},
        {"sv_SE", 1053},
        {"sv_FI", 2077},
        {"sv", 1053},
        {"uk_UA", 1058},
        {"vi_VN", 1066},
        {"sk_SK", 1051},
        {"da_DK", 1030},
        {"nb_NO", 1044},
        {"no_NO", 1044},
        {"ro_RO", 1048},
        {"hr_HR", 1050},
        {"sr_RS", 3098},
        {"et_EE", 1061},
        {"lv_LV", 1062},
        {"lt_LT", 1063},
        {"ca_ES", 1027},
        {"id_ID", 1057},
        {"th_TH", 1054},
        {"hi_IN", 1081},
        // Encoding, modifier and the other separator.
        {"de_DE.UTF-8", 1031},
        {"sr_RS@latin", 3098},
        {"ca_ES.UTF-8@valencia", 1027},
        {"de-AT", 3079},
        // Unknown country, unknown language, no language.
        {"de_XX", 1031},
        {"xx_YY", 0},
        {"C", 0},
        {"C.UTF-8", 0},
        {"POSIX", 0},
        {"", 0},
    };
    // Each row is named by its locale text, so a failure names the locale.
    for (const auto& r : rows) QTest::addRow("%s", r.name) << QString::fromLatin1(r.name) << r.id;
}

void TestPlatform::languageIdForLocaleName() {
    QFETCH(QString, name);
    QFETCH(int, expected);
    QCOMPARE(int(plat::languageIdForLocaleName(name)), expected);
}

// Rows fix the lookup order LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG; only the first
// colon-separated entry of LANGUAGE counts. C, POSIX and unknown names give the same id as en_US
// rather than 0. "LC_ALL C wins" shows that C stops the search instead of being skipped to reach
// LANG.
void TestPlatform::userUiLanguageId_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray() << 1033;
    QTest::newRow("LANG") << QByteArray() << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8")
                          << 1031;
    QTest::newRow("LC_MESSAGES over LANG")
        << QByteArray() << QByteArray() << QByteArray("fr_CA.UTF-8") << QByteArray("de_DE.UTF-8") << 3084;
    QTest::newRow("LC_ALL over LC_MESSAGES") << QByteArray() << QByteArray("it_CH.UTF-8")
                                             << QByteArray("fr_CA.UTF-8") << QByteArray("de_DE") << 2064;
    QTest::newRow("LANGUAGE first entry")
        << QByteArray("pt_BR:de") << QByteArray("it_CH") << QByteArray() << QByteArray("de_DE") << 1046;
    QTest::newRow("LC_ALL C wins") << QByteArray() << QByteArray("C") << QByteArray() << QByteArray("de_DE")
                                   << 1033;
    QTest::newRow("C.UTF-8") << QByteArray() << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << 1033;
    QTest::newRow("POSIX") << QByteArray() << QByteArray() << QByteArray() << QByteArray("POSIX") << 1033;
    QTest::newRow("unknown") << QByteArray() << QByteArray() << QByteArray() << QByteArray("xx_YY") << 1033;
}

void TestPlatform::userUiLanguageId() {
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(int, expected);
    // Built before any qputenv so it saves the outer values, and restores them when the slot
    // returns, whether or not a check failed.
    EnvGuard guard({"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"});
    // An empty column leaves the variable set but empty, so the rows also require empty variables
    // to be passed over like unset ones.
    qputenv("LANGUAGE", language);
    qputenv("LC_ALL", lcAll);
    qputenv("LC_MESSAGES", lcMessages);
    qputenv("LANG", lang);
    QCOMPARE(int(plat::userUiLanguageId()), expected);
}

// CR LF, LF and a lone CR each end a line. A break at the very end adds no empty line, while LF
// followed by CR counts as two breaks. Spaces and tabs inside lines are kept.
void TestPlatform::splitLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "a" << QStringList{"a"};
    QTest::newRow("CR LF") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
    QTest::newRow("CR") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("final break") << "a\n" << QStringList{"a"};
    QTest::newRow("empty last line") << "a\r\n\r\n" << QStringList{"a", ""};
    QTest::newRow("only break") << "\r\n" << QStringList{""};
    QTest::newRow("LF CR is two") << "a\n\rb" << QStringList{"a", "", "b"};
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("blanks kept") << " a \t\n" << QStringList{" a \t"};
}

void TestPlatform::splitLines() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(plat::splitLines(text), expected);
}

// One leading BOM is dropped and a second is kept as U+FEFF. Every malformed, overlong, surrogate
// or out-of-range sequence must raise RtlError instead of being replaced.
void TestPlatform::decodeUtf8Strict_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << QByteArray("abc") << true << "abc";
    QTest::newRow("BOM") << QByteArray("\xEF\xBB\xBF\xC3\xA4") << true << QString(QChar(0xE4));
    QTest::newRow("second BOM kept") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << true
                                     << QString(QChar(0xFEFF)) + "x";
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80") << true << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("empty") << QByteArray() << true << "";
    QTest::newRow("lone continuation") << QByteArray("a\x80z") << false << "";
    QTest::newRow("FF") << QByteArray("\xFF") << false << "";
    QTest::newRow("cut off") << QByteArray("a\xC3") << false << "";
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false << "";
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false << "";
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false << "";
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9") << false << "";
}

void TestPlatform::decodeUtf8Strict() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    try {
        const QString text = plat::decodeUtf8Strict(bytes);
        QVERIFY(ok);
        QCOMPARE(text, expected);
    } catch (const plat::RtlError& e) {
        QVERIFY(!ok);
        QCOMPARE(
            e.message(),
            QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
    }
}

// The leading bytes choose the decoding. A UTF-8 BOM gives lenient UTF-8, with U+FFFD for bad
// bytes. FF FE gives UTF-16 little-endian and FE FF big-endian. Without a BOM the bytes are read
// as Windows-1252, even when they would be valid UTF-8.
void TestPlatform::decodeByBom_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    const QString ae(QChar(0xE4));
    QTest::newRow("UTF-8") << QByteArray("\xEF\xBB\xBF\xC3\xA4") << ae;
    // The literal is split so the hex escape \xBF cannot swallow the following 'a' as another hex
    // digit.
    QTest::newRow("UTF-8 lenient") << QByteArray(
                                          "\xEF\xBB\xBF"
                                          "a\xFF")
                                   << "a" + QString(QChar(0xFFFD));
    // The length 6 is given because the data holds NUL bytes, which would otherwise end the array
    // early.
    QTest::newRow("UTF-16 LE") << QByteArray(
                                      "\xFF\xFE"
                                      "a\0\xE4\0",
                                      6)
                               << "a" + ae;
    QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0a\0\xE4", 6) << "a" + ae;
    QTest::newRow("1252") << QByteArray("caf\xE9 \x80") << "caf" + QString(QChar(0xE9)) + " " + QChar(0x20AC);
    QTest::newRow("1252 UTF-8 bytes") << QByteArray("\xC3\xA4") << QString(QChar(0xC3)) + QChar(0xA4);
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPlatform::decodeByBom() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(plat::decodeByBom(bytes), expected);
}

// Every byte 0 to 255 must decode and encode back unchanged. high gives the character for bytes
// 0x80 to 0x9F, and every other byte maps to the code point of the same value.
void TestPlatform::windows1252() {
    const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QByteArray all;
    QString expected;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        expected += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    QCOMPARE(plat::decodeWindows1252(all), expected);
    QCOMPARE(plat::encodeWindows1252(expected), all);

    const QString unmappable =
        QString(QChar(0x0100)) + QString::fromUcs4(U"\U0001F600") + QChar(0xDC00) + "a";
    QCOMPARE(plat::encodeWindows1252(unmappable), QByteArray("???a"));
}

// Open failures must read: Cannot open file, the path in double quotes, a full stop, then the
// system's reason text.
void TestPlatform::readFileErrors() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath("missing.txt");
    try {
        plat::readFileBytes(missing);
        QFAIL("no error raised");
    } catch (const plat::FileError& e) {
        QCOMPARE(e.message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    try {
        plat::readFileBytes(dir.path());
        QFAIL("no error raised");
    } catch (const plat::FileError& e) {
        QCOMPARE(e.message(), "Cannot open file \"" + dir.path() + "\". Is a directory");
    }
    // Neither waits for a writer nor reads without end.
    const QString fifo = dir.filePath("fifo");
    // A FIFO with no writer would block an ordinary open or read, so it must be rejected as not a
    // regular file before any read.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        // Paths missing on this system are skipped rather than failed.
        if (!QFileInfo::exists(path)) continue;
        try {
            plat::readFileBytes(path);
            QFAIL("no error raised");
        } catch (const plat::FileError& e) {
            QCOMPARE(e.message(), "Cannot open file \"" + path + "\". It is not a regular file");
        }
    }
}

// Runs f as an ordinary user (nobody) in a child process when this one is
// root, so that folder permissions apply; returns the child's exit code.
static int asOrdinaryUser(const std::function<int()>& f) {
    // Without root the permissions already apply, so f runs in this process. As root, the fork
    // keeps the change of user to the child.
    if (::geteuid() != 0) return f();
    const pid_t child = ::fork();
    if (child == 0) {
        // The group is dropped first because once the user id is unprivileged, setgid is no longer
        // allowed; 99 reports that dropping privileges failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(f());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // 98 marks a child that did not exit normally, for example one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// In a folder the user may not write no temporary file can be made: a file
// the user may write there is written in place; one the user may not write
// still fails with the reason, and neither leaves anything beside it.
void TestPlatform::saveInLockedFolder_data() {
    QTest::addColumn<bool>("fileWritable");
    QTest::newRow("writable file") << true;
    QTest::newRow("read-only file") << false;
}
// The locked folder gets read and search rights only, so nothing can be created or renamed in it.
void TestPlatform::saveInLockedFolder() {
    QFETCH(bool, fileWritable);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath("locked");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + "/table.csv";
    writeAll(path, "old\r\n");
    const auto all = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto write = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    QVERIFY(QFile::setPermissions(path, fileWritable ? all | write : all));
    QVERIFY(QFile::setPermissions(folder, all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // QTemporaryDir is created owner-only, so search rights for everyone let the child reach the
    // locked folder; owner write is kept so the temporary directory can still be cleaned up.
    QVERIFY(QFile::setPermissions(
        dir.path(), all | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // 0 means saved, 1 means failed with a reason, and 2 means failed without one; no row expects
    // 2.
    const int result = asOrdinaryUser([&] {
        QString reason;
        if (plat::writeFileAtomically(path, "new\r\n", reason)) return 0;
        return reason.isEmpty() ? 2 : 1;
    });
    QCOMPARE(result, fileWritable ? 0 : 1);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(fileWritable ? "new\r\n" : "old\r\n"));
    // Hidden entries are listed too, so any left-over temporary or backup file next to table.csv
    // fails the test.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"table.csv"});
}

// The named lock holds its name while the process runs and leaves no file.
void TestPlatform::namedMutexLeavesNoFile() {
    // The process id keeps concurrent runs from sharing a name.
    const QString name = QStringLiteral("Loadrix_test_%1").arg(::getpid());
    plat::createNamedMutex(name);
    // QDir::System also lists sockets, FIFOs and device entries, so any shared-memory object or
    // named semaphore carrying the name would be found.
    const QStringList shm = QDir(QStringLiteral("/dev/shm")).entryList(QDir::AllEntries | QDir::System);
    for (const QString& entry : shm) QVERIFY2(!entry.contains(name), qPrintable(entry));
    // A second holder of the same name is refused: the name is taken.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    // Value-initialisation leaves sun_path[0] zero, which puts the name in the abstract namespace,
    // where no file is created.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray n = name.toUtf8();
    std::memcpy(address.sun_path + 1, n.constData(), size_t(n.size()));
    // The length covers the leading zero byte plus the name, with no terminator, because abstract
    // names are delimited by length; one extra byte would make a different name.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(n.size()));
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length);
    // errno is saved before close, which may overwrite it.
    const int error = errno;
    ::close(fd);
    QCOMPARE(bound, -1);
    // EADDRINUSE means that exact abstract name is already bound, which shows createNamedMutex
    // holds it.
    QCOMPARE(error, EADDRINUSE);
}

// readFileBytes keeps the BOM, while both line readers drop it. Without a BOM, byte E4 is read as
// Windows-1252 by readLinesByBom, but readLinesUtf8 must reject it.
void TestPlatform::readLines() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString utf8 = dir.filePath("utf8.txt");
    writeAll(utf8, "\xEF\xBB\xBF\xC3\xA4\r\nb\r\n");
    QCOMPARE(plat::readFileBytes(utf8), QByteArray("\xEF\xBB\xBF\xC3\xA4\r\nb\r\n"));
    QCOMPARE(plat::readLinesUtf8(utf8), (QStringList{QString(QChar(0xE4)), "b"}));
    QCOMPARE(plat::readLinesByBom(utf8), (QStringList{QString(QChar(0xE4)), "b"}));

    const QString ansi = dir.filePath("ansi.txt");
    writeAll(ansi, "\xE4\nb");
    QCOMPARE(plat::readLinesByBom(ansi), (QStringList{QString(QChar(0xE4)), "b"}));
    QVERIFY_THROWS_EXCEPTION(plat::RtlError, plat::readLinesUtf8(ansi));
}

namespace {

// Mixes CR LF, LF and a lone CR as line ends. It holds comments, blank lines, a key repeated in
// another case, a line without '=', an empty key, a padded section name, a second section
// differing only in case, an unclosed bracket, and a last line without a break.
const char* const kIniText =
    "stray=before any section\r\n"
    "; comment\r\n"
    "[Main]\r\n"
    "  Name = Truck 1  \r\n"
    "\r\n"
    "  ; indented comment\r\n"
    "Formula = a=b\r\n"
    "NAME=second\r\n"
    "just text\r\n"
    "=no key\r\n"
    "empty=\r\n"
    "[ Other ]\n"
    "Key=1\r"
    "[main]\n"
    "Extra=hidden\n"
    "[Broken\n"
    "[Last]";

}  // namespace

// Lookup ignores the case of section and key and trims spaces around keys and values. The value
// starts after the first '='. The first of two same-named keys or sections wins, and lines before
// any section are never found.
void TestPlatform::iniRead_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trimmed") << "Main"
                             << "Name"
                             << "Truck 1";
    QTest::newRow("any case") << "MAIN"
                              << "name"
                              << "Truck 1";
    QTest::newRow("first = splits") << "Main"
                                    << "Formula"
                                    << "a=b";
    QTest::newRow("empty value") << "Main"
                                 << "empty"
                                 << "";
    QTest::newRow("empty key") << "Main"
                               << ""
                               << "no key";
    // A line without '=' is kept as text but is not a key, so it yields the default.
    QTest::newRow("text line is no key") << "Main"
                                         << "just text"
                                         << "<def>";
    QTest::newRow("section name trimmed") << "Other"
                                          << "Key"
                                          << "1";
    // [main] stays a separate section, but lookup stops at the earlier [Main], whose keys do not
    // include Extra.
    QTest::newRow("duplicate section hidden") << "Main"
                                              << "Extra"
                                              << "<def>";
    QTest::newRow("before sections") << ""
                                     << "stray"
                                     << "<def>";
    QTest::newRow("missing key") << "Other"
                                 << "Nope"
                                 << "<def>";
    QTest::newRow("missing section") << "Nope"
                                     << "Key"
                                     << "<def>";
}

void TestPlatform::iniRead() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const auto ini = plat::MemIniFile::fromText("x.ini", QString::fromLatin1(kIniText));
    QCOMPARE(ini.readString(section, key, "<def>"), expected);
}

// toText keeps sections in file order with trimmed names and writes entries as trimmed key=value,
// ending each section with an empty line and using CR LF throughout. Comments, blank lines and
// lines before the first section are dropped. Lines without '=', such as "[Broken", are kept as
// they are. An empty source gives an empty text, not a lone break.
void TestPlatform::iniNormalisedText() {
    const auto ini = plat::MemIniFile::fromText("x.ini", QString::fromLatin1(kIniText));
    QCOMPARE(ini.fileName(), QStringLiteral("x.ini"));
    QCOMPARE(ini.sections(), (QStringList{"Main", "Other", "main", "Last"}));
    QCOMPARE(ini.toText(),
             QStringLiteral("[Main]\r\nName=Truck 1\r\nFormula=a=b\r\nNAME=second\r\njust text\r\n"
                            "=no key\r\nempty=\r\n\r\n"
                            "[Other]\r\nKey=1\r\n\r\n"
                            "[main]\r\nExtra=hidden\r\n[Broken\r\n\r\n"
                            "[Last]\r\n\r\n"));
    QCOMPARE(plat::MemIniFile::fromText("x.ini", "").toText(), QString());
}

void TestPlatform::iniWrite() {
    auto ini = plat::MemIniFile::fromText("x.ini", "[A]\r\nk1=1\r\nk2=2\r\n[B]\r\nk=b\r\n");
    // Replacing a value rewrites the whole line, so the key takes the case given here, as the
    // expected text "K1=one" shows.
    ini.writeString("a", "K1", "one");     // in place, section found in any case
    ini.writeString("A", "k3", "3");       // end of its section
    ini.writeString("New", "n", "x = y");  // new section at the end
    ini.writeString("B", "k", "");
    QCOMPARE(ini.readString("A", "k1", "<def>"), QStringLiteral("one"));
    QCOMPARE(ini.readString("new", "N", "<def>"), QStringLiteral("x = y"));
    QCOMPARE(ini.toText(), QStringLiteral("[A]\r\nK1=one\r\nk2=2\r\nk3=3\r\n\r\n"
                                          "[B]\r\nk=\r\n\r\n"
                                          "[New]\r\nn=x = y\r\n\r\n"));
}

// Opening a missing file gives an empty INI and creates nothing, and writeString changes memory
// only. updateFile writes UTF-8 with a BOM and CR LF line ends, and reading the file back must
// give identical text.
void TestPlatform::iniFileRoundTrip() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("settings.ini");

    plat::MemIniFile ini(path);
    QVERIFY(ini.sections().isEmpty());
    QVERIFY(!QFile::exists(path));

    ini.writeString("Main", "Name", QString::fromUtf8("Lkw \xC3\xA4"));
    ini.writeString("Main", "Count", "3");
    QVERIFY(!QFile::exists(path));
    ini.updateFile();
    QCOMPARE(readAll(path), QByteArray("\xEF\xBB\xBF[Main]\r\nName=Lkw \xC3\xA4\r\nCount=3\r\n\r\n"));

    const plat::MemIniFile back(path);
    QCOMPARE(back.readString("main", "name", ""), QString::fromUtf8("Lkw \xC3\xA4"));
    QCOMPARE(back.toText(), ini.toText());

    // Written by hand without BOM and with LF only.
    writeAll(path, "[S]\nk = v\n");
    // The temporary is built inside an expression here, so the braces needed further on are not.
    QCOMPARE(plat::MemIniFile(path).readString("S", "k", ""), QStringLiteral("v"));
}

// Non-UTF-8 content must fail with the decoding message, so MemIniFile reads strictly as UTF-8
// rather than by BOM. A directory path must fail too.
void TestPlatform::iniFileErrors() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString bad = dir.filePath("bad.ini");
    writeAll(bad, "[S]\r\nk=caf\xE9\r\n");
    try {
        plat::MemIniFile ini(bad);
        QFAIL("no error raised");
    } catch (const plat::FileError& e) {
        QCOMPARE(
            e.message(),
            QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"));
    }

    const QString folder = dir.filePath("folder.ini");
    QVERIFY(QDir().mkdir(folder));
    // Braces make this statement build a temporary instead of declaring a variable named folder.
    QVERIFY_THROWS_EXCEPTION(plat::FileError, plat::MemIniFile{folder});

    const QString unreachable = dir.filePath("no/such/folder/x.ini");
    auto ini = plat::MemIniFile::fromText(unreachable, "[S]\r\nk=v\r\n");
    try {
        ini.updateFile();
        QFAIL("no error raised");
    } catch (const plat::FileError& e) {
        // Only the head of the message is fixed; the reason after it comes from the system and
        // must simply be non-empty.
        const QString head = "Cannot write file \"" + unreachable + "\". ";
        QVERIFY2(e.message().startsWith(head) && e.message().size() > head.size(), qPrintable(e.message()));
    }
    // A failed write must not leave a file behind.
    QVERIFY(!QFile::exists(unreachable));
}

// Builds a QCoreApplication main without a GUI. The moc output is included because TestPlatform
// declares Q_OBJECT in this .cpp file.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
