#pragma once
#include <QString>

// A control's objectName is the name of the member that holds it, written
// once: where the control is made, NAME_BY_MEMBER(calculateButton) gives it
// the name "calculateButton". Tests find controls by these names.
#define NAME_BY_MEMBER(member) (member)->setObjectName(QStringLiteral(#member))
