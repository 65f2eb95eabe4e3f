#include "gui/i18n/languagecommand.h"

LanguageWindow* newLanguageWindow(LanguageHost host, QWidget* parent) {
    // Only the newest window is kept; an earlier, hidden one has no more use.
    delete TranslateForm.data();
    TranslateForm = new LanguageWindow(std::move(host), parent);
    return TranslateForm;
}
