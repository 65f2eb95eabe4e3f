#pragma once
#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <functional>

#include "gui/platform/userio.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

// What the language window needs from the program around it.
struct LanguageHost {
    // Stores the chosen language file name; raises plat::FileError when the
    // settings cannot be written.
    std::function<void(const QString&)> setLanguageFile;
    // The program the restart script starts again.
    QString executablePath;
    // Where the restart script is written (the folder of settings.ini).
    QString dataFolder;
};

// The language window: the languages found at start with their flags, who
// translated the selected one, and OK, which stores a new choice and
// restarts the program so that it takes effect.
class LanguageWindow : public QDialog {  // TTranslateForm
    Q_OBJECT
public:
    explicit LanguageWindow(LanguageHost host, QWidget* parent = nullptr);

signals:
    // A new language is stored and the program that starts again is on its
    // way: the program ends now, in the normal way.
    void restartStarted();

public:
    // The text of the item selected when the window had opened.
    QString initialLanguage;  // InitialLanguage

    // ---- handlers ----
    // Shows who translated the language selected in the list.
    void showTranslators();        // ComboBox1Change
    void okClicked();              // Button1Click
    void contributeLinkClicked();  // Label3Click
    void copyTriggered();          // Copy1Click
    void selectAllTriggered();     // SelectAll1Click

    // ---- controls ----
    QLabel* languageLabel = nullptr;     // Label1
    QLabel* translatorsLabel = nullptr;  // Label2
    QLabel* contributeLink = nullptr;    // Label3
    QComboBox* languageList = nullptr;   // ComboBox1
    // The translators of the selected language, plain text.
    QPlainTextEdit* translatorsText = nullptr;  // RichEdit1
    QPushButton* okButton = nullptr;            // Button1
    QMenu* translatorsMenu = nullptr;           // PopupMenu1
    QAction* copyAction = nullptr;              // Copy1
    QAction* selectAllAction = nullptr;         // SelectAll1

    // The page where translators sign up.
    static QString translationPageAddress();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void setUpContents();  // FormCreate

    LanguageHost host_;
    bool centred_ = false;
};

// Folder of the 16 x 11 country flags.
inline constexpr char kFlagFolder[] = "/usr/share/flags/countries/16x11";

// The image of a language list item: "flag" for English, a country code
// for the languages we know a flag of, "xx" for any other text.
QString flagImageName(const QString& itemText);

// The image by name at 16 x 16, the flag centred in it; a missing flag file
// gives the picture "xx".
QPixmap flagPixmap(const QString& imageName, const QString& flagFolder = QString::fromLatin1(kFlagFolder));

// A message box whose buttons carry the given captions, in their order.
int messageBoxWithCaptions(QWidget* parent, const QString& message, plat::MsgIcon icon, int buttons,
                           const QString& caption, const QStringList& buttonCaptions);  // CustomMessageDialog
