#pragma once
#include <QString>

// Qt's own translations (standard dialogs and buttons) for the language of a
// shipped language file, so file dialogs and message-box buttons speak the
// program's language.

// The POSIX locale name of the language file languageFile (a name such as
// "German.lang.txt") by its first line in folder's LanguageCodes.csv;
// empty when the table has no such line.
QString LocaleNameOfLanguageFile(const QString& folder, const QString& languageFile);

// Replaces the Qt translations installed earlier by the ones for the language
// file at languageFilePath (in folder); none for an empty path (English).
// Returns the locale name whose Qt translations were installed, or empty.
QString LoadQtTranslations(const QString& folder, const QString& languageFilePath);
