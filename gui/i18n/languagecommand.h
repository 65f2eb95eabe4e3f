#pragma once
class TAppForm;

// Opens the language window modally (the main window's Language... item).
void showLanguageWindow(TAppForm& form);
