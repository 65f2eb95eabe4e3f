/*
 * Provides the language-window command as a stub that does nothing.
 */
#include "i18n/languagecommand.h"

void showLanguageWindow(TAppForm&) {}
