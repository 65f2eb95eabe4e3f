#pragma once
// The about window: product name and version, the maker's logo and web
// address, the Info menu and a character rain around the central panel.
#include <QDialog>
#include <QPointer>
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

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const ProgramNames& names, QWidget* parent = nullptr);

    // Renders the logo and the hidden picture at the current DPI.
    void HighDPIImageYukle();

    // ---- rain ----
    void StartMatrix();
    void SetupMatrix();
    rain::MatrixRain& matrix() { return matrix_; }
    const RainImage& rainImage() const { return surface_; }
    int bitmapWidth = 0;
    int bitmapHeight = 0;

    // ---- handlers ----
    void tmTimerTimer();
    void Image1DblClick();
    void ImageEggDblClick();
    void TimerEggTimer();
    void BitBtn1Click();
    void BitBtn2Click();
    void Label5Click();
    void Credits1Click();
    void Howtouninstall1Click();
    void LicensePrivacyPolicy1Click();
    void FormAfterMonitorDpiChanged();
    void ShowDropDownMenu(QPushButton* button, QMenu* menu);

    // ---- controls ----
    QFrame* PanelEgg = nullptr;
    QLabel* ImageEgg = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Image2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QLabel* Label5 = nullptr;
    QTimer* tmTimer = nullptr;
    QTimer* TimerEgg = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Credits1 = nullptr;
    QAction* Howtouninstall1 = nullptr;
    QAction* LicensePrivacyPolicy1 = nullptr;

    // Folders searched for license.txt, in order.
    QStringList LicenseFolders;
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
    void FormCreate();
    void FormResize();
    // Repaints what the rain may have changed: the client area outside the
    // panels that cover it.
    void updateRainArea();
    void dpiCheck();

    rain::MatrixRain matrix_;
    RainImage surface_;
    QString MatrixChars;
    qreal imageDpr_ = 0;
    QRegion rainArea_;
    QRect rainAreaFor_[3];  // client area, Panel1 and PanelEgg it was made for

    bool dragging = false;
    int dx = 0;
    int dy = 0;

    std::uint32_t LastPopupTick = 0;
    QPushButton* LastPopupButton = nullptr;
    QMenu* LastPopupMenu = nullptr;
};

// The window while it is open.
extern QPointer<TAboutBox> AboutBox;

// Opens a new about window modally; returns when it has closed.
void showAboutBox(const ProgramNames& names, QWidget* parent);
