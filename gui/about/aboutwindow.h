#pragma once
// The about window: product name and version, the maker's logo and web
// address, the Info menu and a character rain around the central panel.
#include <QDialog>
#include <QRegion>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "core/about/aboutlinks.h"
#include "core/about/rain.h"
#include "core/startup.h"
#include "gui/about/rainimage.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;

class AboutWindow : public QDialog {  // TAboutBox
    Q_OBJECT
public:
    explicit AboutWindow(const ProgramNames& names, QWidget* parent = nullptr);

    // Renders the logo, the icon and the hidden picture at the current DPI.
    void renderImages();  // HighDPIImageYukle

    // ---- rain ----
    // Sizes the grid from the window's outer size and starts the timer.
    void startRain();  // StartMatrix
    // A black image of the window's size and the streams anew.
    void resetRain();  // SetupMatrix
    rain::MatrixRain& rain() { return rain_; }
    const RainImage& rainImage() const { return surface_; }
    // The outer size the rain's grid was sized from when it started.
    int outerWidth = 0;   // bitmapWidth
    int outerHeight = 0;  // bitmapHeight

    // ---- handlers ----
    void rainTick();                    // tmTimerTimer
    void iconDoubleClicked();           // Image1DblClick
    void hiddenPictureDoubleClicked();  // ImageEggDblClick
    void slideStep();                   // TimerEggTimer
    void okClicked();                   // BitBtn1Click
    void infoClicked();                 // BitBtn2Click
    void siteLinkClicked();             // Label5Click
    void creditsTriggered();            // Credits1Click
    void uninstallTriggered();          // Howtouninstall1Click
    void licenseTriggered();            // LicensePrivacyPolicy1Click
    void pixelDensityChanged();         // FormAfterMonitorDpiChanged
    // Opens menu under button, unless this click is the one that closed it.
    void showDropDownMenu(QPushButton* button, QMenu* menu);

    // ---- controls ----
    QFrame* hiddenPanel = nullptr;       // PanelEgg
    QLabel* hiddenPicture = nullptr;     // ImageEgg
    QFrame* centralPanel = nullptr;      // Panel1
    QLabel* logo = nullptr;              // Image2
    QFrame* iconFrame = nullptr;         // Bevel1
    QLabel* programIcon = nullptr;       // Image1
    QLabel* productLabel = nullptr;      // Label2
    QPushButton* okButton = nullptr;     // BitBtn1
    QPushButton* infoButton = nullptr;   // BitBtn2
    QLabel* siteLink = nullptr;          // Label5
    QTimer* rainTimer = nullptr;         // tmTimer
    QTimer* slideTimer = nullptr;        // TimerEgg
    QMenu* infoMenu = nullptr;           // PopupMenu1
    QAction* creditsAction = nullptr;    // Credits1
    QAction* uninstallAction = nullptr;  // Howtouninstall1
    QAction* licenseAction = nullptr;    // LicensePrivacyPolicy1

    // Folders searched for license.txt, in order.
    QStringList licenseFolders;
    // Shows menu at a screen point and returns when it has closed; tests
    // replace it so that nothing blocks.
    std::function<void(QMenu*, const QPoint&)> popupMenu;
    // The system's millisecond tick count; replaceable for tests.
    std::function<std::uint32_t()> tickCount;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const ProgramNames names_;
    void buildLayout();
    void setUpContents();  // FormCreate
    // Repaints what the rain may have changed: the client area outside the
    // panels that cover it.
    void updateRainArea();
    void dpiCheck();

    rain::MatrixRain rain_;
    RainImage surface_;
    QString rainChars_;  // MatrixChars
    qreal imageDpr_ = 0;
    QRegion rainArea_;
    QRect rainAreaFor_[3];  // client area, centralPanel and hiddenPanel it was made for

    bool dragging_ = false;
    QPoint dragFrom_;  // the mouse's last screen position while dragging

    // The drop-down menu last opened, and when it closed.
    std::uint32_t lastMenuClosedAt_ = 0;
    QPushButton* lastMenuButton_ = nullptr;
    QMenu* lastMenu_ = nullptr;
};

// Opens a new about window over parent, modally; returns when it has closed.
// The window is parent's child while it is open and deletes itself when it
// closes: nothing else keeps it.
void showAboutWindow(const ProgramNames& names, QWidget* parent);  // showAboutBox
