#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// The translation catalogue: English user-interface texts are looked up in
// the loaded language file just before they are shown. Filled once at
// start-up, read-only afterwards (also from worker threads, without a lock).

extern QString LanguagesFolder;
extern QStringList LanguageFiles;
extern QString LanguageName;
extern QString LanguageFilePath;
extern QStringList LanguageStrings;

// The text to show for the English text e; e itself without a catalogue or entry.
QString Translate(const QString& e);

// Chooses and loads the language file n (the "LanguageFile" setting) from the
// Languages folder shipped with the program, guessing from the user's
// language through LanguageCodes.csv when n is blank.
void LoadLanguage(const QString& n);
// The same over a given folder and user-interface language identifier.
void LoadLanguageIn(const QString& folder, const QString& n, std::uint16_t uiLanguageId);

// Appends the names of the "*lang.txt" files of folder to LanguageFiles.
void FindLanguageFiles(const QString& folder);

// The rest after the first "}" of the first line that begins with "{k}"; k
// itself when no line does. Unlike Translate an empty rest is returned as is.
QString FindEntry(const QString& k, const QStringList& lines);

// Forgets the loaded catalogue and the lists (English again); for tests.
void ResetLanguage();
