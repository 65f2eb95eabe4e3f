/*
 * Formats an OS error message from its code and system text, keeping the code.
 */
#include "core/platform/rtlerror.h"

namespace plat {

OSError::OSError(int code, const QString& systemText)
    : RtlError(QStringLiteral("System Error.  Code: %1.\n%2").arg(QString::number(code), systemText)),
      code_(code) {}

}  // namespace plat
