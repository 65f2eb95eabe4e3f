#pragma once
#include "gui/i18n/languagewindow.h"

class QWidget;

// Makes the language window over parent for a modal opening (the Language...
// item): only the newest window is kept, an earlier, hidden one is deleted.
// The caller connects to its signals, then calls exec().
LanguageWindow* newLanguageWindow(LanguageHost host, QWidget* parent);
