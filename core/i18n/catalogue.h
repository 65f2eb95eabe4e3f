#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

// The translation catalogue: English user-interface texts are looked up in
// the loaded language file just before they are shown. Filled once at
// start-up, read-only afterwards (also from worker threads, without a lock).

// The process runs in one language, loaded at start-up: every window and
// worker thread reads these, and only loading writes them.
extern QString LanguagesFolder;      // where it came from: Qt's texts and the other languages are read there
extern QStringList LanguageFiles;    // the languages found at start, which the language window offers
extern QString LanguageName;         // the running language ("German"), empty for English; shown as chosen
extern QString LanguageFilePath;     // its file, empty for English: Translate() answers in English then
extern QStringList LanguageStrings;  // that file's lines, where Translate() looks up every text

// The text to show for the English text english; english itself without a
// catalogue or entry.
QString Translate(const QString& english);

// Chooses and loads the language file fileName (the "LanguageFile" setting)
// from the Languages folder shipped with the program, guessing from the
// user's language through LanguageCodes.csv when fileName is blank.
void LoadLanguage(const QString& fileName);
// The same over a given folder and user-interface language identifier.
void LoadLanguageIn(const QString& folder, const QString& fileName, std::uint16_t uiLanguageId);

// Appends the names of the "*lang.txt" files of folder to LanguageFiles.
void FindLanguageFiles(const QString& folder);

// The rest after the first "}" of the first line that begins with "{key}";
// key itself when no line does. Unlike Translate an empty rest is returned as
// is.
QString FindEntry(const QString& key, const QStringList& lines);

// Forgets the loaded catalogue and the lists (English again); for tests.
void ResetLanguage();
