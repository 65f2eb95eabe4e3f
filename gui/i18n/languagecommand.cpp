#include "gui/i18n/languagecommand.h"

#include "core/platform/files.h"
#include "gui/i18n/translateform.h"
#include "gui/mainwindow/appform.h"

void showLanguageWindow(TAppForm& form) {
    LanguageHost host;
    host.setLanguageFile = [&form](const QString& file) { form.SetLanguageFile(file); };
    // Closing the main window ends the program (and the dialog's own loop).
    host.endApplication = [&form] { form.close(); };
    host.executablePath = plat::executablePath();
    // Only the newest window is kept; an earlier, hidden one has no more use.
    delete TranslateForm.data();
    TranslateForm = new TTranslateForm(std::move(host), &form);
    TranslateForm->exec();
}
