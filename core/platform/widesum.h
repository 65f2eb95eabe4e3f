#pragma once
#include <QString>

#include "core/platform/numconv.h"

namespace plat {

// A sum of finite numbers that may pass the largest double (about 1.8e308):
// a thousand volumes of 1e308 each add up to 1e311, which a double holds only
// as infinity. The sum is kept at a scale where it stays finite, and written
// as floatToStr writes a number ("1.2E311"), so a total is stated, not shown
// as "INF".
class WideSum {
public:
    void add(double value);
    WideSum& operator+=(double value) {
        add(value);
        return *this;
    }
    // The sum as a double; infinite where it lies beyond a double's range
    // (or a term was not finite).
    double value() const { return plain_; }
    // The sum in fs, to floatToStr's 15 significant digits; "INF", "-INF" or
    // "NAN" only where a term itself was one.
    QString text(const FormatSettings& fs) const;

private:
    double plain_ = 0;
    long double wide_ = 0;   // where long double reaches further than double
    double scaled_ = 0;      // the sum times 2^-kShift, where it does not
    bool termNotFinite_ = false;
};

}  // namespace plat
