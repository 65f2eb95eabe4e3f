#pragma once
#include <QString>
#include <functional>

#include "core/engine/exactbounds.h"
#include "core/platform/numconv.h"

// The exact search's texts for the user: English, passed through Translate
// where they are shown.

inline constexpr const char* ExactSearchMenuText = "Exact Search";
inline constexpr const char* NoAssignmentStatusText = "No assignment exists.";

// The English format text of a reason, with its "%s" placeholders.
QString exactReasonFormat(ExactReasonKind kind, bool weighed = false);

// The one-sentence reason: its format passed through translate, the
// placeholders filled in order with loadName and the numbers in the general
// format of fs.
QString exactReasonText(const ExactReason& reason, const QString& loadName, const plat::FormatSettings& fs,
                        const std::function<QString(const QString&)>& translate);
