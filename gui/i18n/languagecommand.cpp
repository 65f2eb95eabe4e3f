#include "gui/i18n/languagecommand.h"

LanguageWindow* newLanguageWindow(LanguageHost host, QWidget* parent) {
    // Only the newest window is kept; an earlier, hidden one has no more use.
    if (parent) qDeleteAll(parent->findChildren<LanguageWindow*>(Qt::FindDirectChildrenOnly));
    return new LanguageWindow(std::move(host), parent);
}
