#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "core/engine/planner.h"
#include "core/startup.h"
#include "core/tables/gridmodel.h"
#include "core/tables/results.h"
#include "gui/exchange/commands.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableView;
class QTimer;
class QToolButton;
class QTreeView;
class Calculation;
class UpdateCheckTicker;

// The main window: the two tables with their buttons, the calculation
// buttons, the results list, a progress bar, the status bar and the menus.
// The table operations the file commands use are public methods (the
// commands see them through exchange::TableHost); the controls are private,
// named by objectName (tests find them by name). The values of start-up
// come from context, which outlives the window.
class TAppForm : public QMainWindow, public exchange::TableHost {
    Q_OBJECT
public:
    explicit TAppForm(AppContext& context, QWidget* parent = nullptr);
    ~TAppForm() override;

    AppContext& context() const { return context_; }

    // ---- table accessors (UI thread); hangisi = which one (a data row) ----
    qint64 BlockSayisi() const;      // number of loads
    qint64 ContainerSayisi() const;  // number of containers
    QString BlockName(qint64 hangisi) const;
    double BlockVolume(qint64 hangisi) const;
    QString ContainerName(qint64 hangisi) const;
    double TotalBlockVolume() const;
    double TotalContainerVolume() const;
    qint64 TotalBlockLimitOfContainer() const;
    void HacimHesapla(qint64 SatirNo) override;   // compute volume of row SatirNo (row number)
    void TotalBlockVolumeDegisti() override;      // total load volume changed: status panel
    void TotalContainerVolumeDegisti() override;  // total container volume changed: status panel

    // ---- what the file commands see of this window (exchange::TableHost) ----
    QWidget* dialogParent() override { return this; }
    // Filters set with the captions; the file last chosen in each dialog.
    exchange::FileDialogs& fileDialogs() override { return fileDialogs_; }
    QChar listSeparator() const override { return context_.formatSettings.listSeparator; }
    void clearTable(bool loads) override { loads ? Button2Click() : Button4Click(); }

    // X at the screen's pixels per inch over the design's 96, MulDiv rounding.
    int ScaleDimension(int X) const;
    static int ScaleDimensionAt(int X, int pixelsPerInch);

    // Puts the translated captions, hints, headers, totals and dialog filters
    // on the window and fits the widths meant for text to them (start-up does
    // this once, after loading the catalogue).
    void applyCaptions();
    // Widens the tables' columns so their entries are shown in full.
    void widenColumnsForEntries();

    // Stores the chosen language file name and writes settings.ini at once.
    // Raises plat::FileError when the file cannot be written.
    void SetLanguageFile(const QString& Filename);

    // The panels of the status bar.
    enum StatusPanel : int { CalculatorPanel = 0, LoadTotalPanel = 1, ContainerTotalPanel = 2 };
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // ---- handlers ----
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void Button10Click();
    void Copy1Click();
    void Copy2Click();
    void Paste1Click();
    void Paste2Click();
    void Help2Click();
    void Exit1Click();
    void Print1Click();
    void ExportPdf1Click();
    void Language1Click();
    void SendFeedback1Click();
    void About1Click();
    void ExactSearch1Click();
    void FewestContainers1Click();
    void UpdateNotifications1Click();
    void TimerCheckerTimer();
    void S1SetEditText(int ACol, int ARow, const QString& Value);
    void S2SetEditText(int ACol, int ARow, const QString& Value);
    void ListView1ColumnClick(int column);
    void FormResize();
    void FormShow();

    // The help address for a product name: base + lower-case slug + "/".
    static QString helpAddress(const QString& productName);

    // The window's calculation (one at a time).
    Calculation* calculation() const { return calculation_; }
    // True from a click on Calculate until the calculation has ended.
    bool calculationActive() const;

signals:
    // Emitted when a calculation has ended and its outcome is shown.
    void calculationFinished();
    // A status-bar panel got a new text.
    void statusTextChanged(int panel, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets the results list's columns for its width (and the language).
    void fitResultColumns();
    // A switch of the Help menu: its [Settings] key, stored at once.
    void storeSwitch(const QAction* item, const QString& key);

    // ---- controls; each has its name as objectName, for findChild ----
    QWidget* Panel6 = nullptr;
    QPushButton* Button1 = nullptr;   // Calculate / STOP
    QPushButton* Button3 = nullptr;   // Sample Values
    QPushButton* Button10 = nullptr;  // Save Results
    QToolButton* Button2 = nullptr;   // Clear loads
    QToolButton* Button6 = nullptr;   // Open loads
    QToolButton* Button7 = nullptr;   // Save loads
    QToolButton* Button4 = nullptr;   // Clear containers
    QToolButton* Button8 = nullptr;   // Open containers
    QToolButton* Button9 = nullptr;   // Save containers
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    QWidget* Panel4 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QTableView* S1 = nullptr;
    QTableView* S2 = nullptr;
    GridModel* S1Model = nullptr;
    GridModel* S2Model = nullptr;
    QTreeView* ListView1 = nullptr;
    ResultsModel* Results = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QWidget* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QMenu* File1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Print1 = nullptr;      // the loading list on paper
    QAction* ExportPdf1 = nullptr;  // the loading list as PDF
    QAction* Help2 = nullptr;
    QAction* ExactSearch1 = nullptr;       // the exact search switch, stored in settings.ini
    QAction* FewestContainers1 = nullptr;  // the fewest-containers switch, stored in settings.ini
    QAction* UpdateNotifications1 = nullptr;
    QAction* Language1 = nullptr;
    QAction* SendFeedback1 = nullptr;
    QAction* About1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Copy1 = nullptr;
    QAction* Paste1 = nullptr;
    QAction* Copy2 = nullptr;
    QAction* Paste2 = nullptr;
    QTimer* TimerChecker = nullptr;

    void FormCreate();
    // Sets every control's objectName to its name above.
    void nameControls();
    void buildLayout();
    enum class TableSide { Loads, Containers };
    // One table with its caption, and the column of picture and buttons beside it.
    QWidget* buildTableSide(TableSide which, const QFont& gridFont);
    void buildMenus();
    // The update check has ended: the item becomes usable, the timer stops.
    void updateCheckEnded(bool notificationsOn);
    void openCsv(GridModel* model, int columns, bool loads);
    void saveCsv(GridModel* model, int columns);
    void copyCell(QTableView* grid);
    void pasteCell(QTableView* grid, bool loads);
    // The calculation's reports (see core/engine/calculation.h).
    void showBusySteps();
    void showOutcome(const planning::PlanOutcome& outcome, bool searchingShown);
    void showFailure(const QString& message, bool searchingShown);
    // The loading list of the plan the results list holds.
    QString reportHtml() const;
    // Row 1, column 1 current and selected, scrolled into view.
    static void selectFirstWidthCell(QTableView* grid);

    void showBusyLook();
    void showIdleLook();
    void showWarning(const QString& text);
    void restoreCursor();

    AppContext& context_;
    exchange::FileDialogs fileDialogs_;
    QString reportFile_;  // the PDF last exported
    UpdateCheckTicker* updateCheck_ = nullptr;
    Calculation* calculation_ = nullptr;
    bool starting_ = false;
    bool firstShow_ = true;
};
