#pragma once
#include "gui/i18n/languagewindow.h"

class QWidget;

// Makes the language window over parent for a modal opening (the Language...
// item). The window is parent's child and stays, hidden, after it closed,
// until the next opening over the same parent deletes it: only the newest is
// kept. The caller connects to its signals, then calls exec().
LanguageWindow* newLanguageWindow(LanguageHost host, QWidget* parent);
