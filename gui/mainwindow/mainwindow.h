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
class QVBoxLayout;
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
class MainWindow : public QMainWindow, public exchange::TableHost {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppContext& context() const { return context_; }

    // ---- the tables (UI thread); rows are data rows from 1 ----
    qint64 loadCount() const;       // BlockSayisi
    qint64 containerCount() const;  // ContainerSayisi
    QString loadName(qint64 row) const;
    double loadVolume(qint64 row) const;
    QString containerName(qint64 row) const;
    double totalLoadVolume() const;
    double totalContainerVolume() const;
    qint64 totalLoadLimit() const;  // TotalBlockLimitOfContainer
    // The Volume cell of a load row from its three dimensions.
    void updateLoadVolume(qint64 row) override;  // HacimHesapla
    // The status panels' totals, after a table changed.
    void showTotalLoadVolume() override;       // TotalBlockVolumeDegisti
    void showTotalContainerVolume() override;  // TotalContainerVolumeDegisti

    // ---- what the file commands see of this window (exchange::TableHost) ----
    QWidget* dialogParent() override { return this; }
    // Filters set with the captions; the file last chosen in each dialog.
    exchange::FileDialogs& fileDialogs() override { return fileDialogs_; }
    QChar listSeparator() const override { return context_.formatSettings.listSeparator; }
    void clearTable(bool loads) override { loads ? clearLoads() : clearContainers(); }

    // X at the screen's pixels per inch over the design's 96, MulDiv rounding.
    int scaleDimension(int X) const;
    static int scaleDimensionAt(int X, int pixelsPerInch);

    // Puts the translated captions, hints, headers, totals and dialog filters
    // on the window and fits the widths meant for text to them (start-up does
    // this once, after loading the catalogue).
    void applyCaptions();
    // Widens the tables' columns so their entries are shown in full (once
    // shown, the columns are fitted to the tables' widths with their entries).
    void widenColumnsForEntries();

    // Stores the chosen language file name and writes settings.ini at once.
    // Raises plat::FileError when the file cannot be written.
    void setLanguageFile(const QString& fileName);

    // The panels of the status bar.
    enum StatusPanel : int { CalculatorPanel = 0, LoadTotalPanel = 1, ContainerTotalPanel = 2 };
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // ---- what the controls do ----
    void calculateClicked();            // Button1Click: Calculate, or STOP while it runs
    void clearLoads();                  // Button2Click
    void fillSample();                  // Button3Click: Sample Values
    void clearContainers();             // Button4Click
    void openLoads();                   // Button6Click
    void saveLoads();                   // Button7Click
    void openContainers();              // Button8Click
    void saveContainers();              // Button9Click
    void saveResults();                 // Button10Click
    void copyLoadCell();                // Copy1Click
    void copyContainerCell();           // Copy2Click
    void pasteLoadCell();               // Paste1Click
    void pasteContainerCell();          // Paste2Click
    void openOnlineHelp();              // Help2Click
    void exitProgram();                 // Exit1Click
    void printLoadingList();            // Print1Click
    void exportLoadingListPdf();        // ExportPdf1Click
    void chooseLanguage();              // Language1Click
    void sendFeedback();                // SendFeedback1Click
    void showAbout();                   // About1Click
    void exactSearchToggled();          // ExactSearch1Click
    void fewestContainersToggled();     // FewestContainers1Click
    void updateNotificationsClicked();  // UpdateNotifications1Click
    void updateCheckTick();             // TimerCheckerTimer
    void loadCellEdited(int column, int row, const QString& value);       // S1SetEditText
    void containerCellEdited(int column, int row, const QString& value);  // S2SetEditText
    void resultsHeaderClicked(int column);                                // ListView1ColumnClick
    // The load side always takes half of the tables' area.
    void layOutTables();  // FormResize
    // The progress bar directly above the status bar.
    void placeProgressBar();  // FormShow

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
    // Sets the load and container tables' columns (or only's) for their
    // widths: design widths where they fit, never narrower than a header's
    // text or an entry.
    void fitTableColumns(QTableView* only = nullptr);
    // A switch of the Help menu: its [Settings] key, stored at once.
    void storeSwitch(const QAction* item, const QString& key);

    // ---- controls; each has its member's name as objectName, for findChild ----
    // The top strip.
    QWidget* topStrip = nullptr;             // Panel6
    QPushButton* sampleButton = nullptr;     // Button3: Sample Values
    QPushButton* calculateButton = nullptr;  // Button1: Calculate, STOP while it runs
    // The two tables side by side, each with its caption, picture and buttons.
    QSplitter* areaSplitter = nullptr;             // Splitter1: tables above, results below
    QWidget* tablesArea = nullptr;                 // Panel2
    QSplitter* tablesSplitter = nullptr;           // Splitter2
    QWidget* loadsSide = nullptr;                  // Panel3
    QLabel* loadsCaption = nullptr;                // Label1
    QTableView* loadsTable = nullptr;              // S1
    GridModel* loadsModel = nullptr;               // the cells of S1
    QLabel* loadsPicture = nullptr;                // Image1
    QToolButton* clearLoadsButton = nullptr;       // Button2
    QToolButton* openLoadsButton = nullptr;        // Button6
    QToolButton* saveLoadsButton = nullptr;        // Button7
    QWidget* containersSide = nullptr;             // Panel4
    QLabel* containersCaption = nullptr;           // Label2
    QTableView* containersTable = nullptr;         // S2
    GridModel* containersModel = nullptr;          // the cells of S2
    QLabel* containersPicture = nullptr;           // Image2
    QToolButton* clearContainersButton = nullptr;  // Button4
    QToolButton* openContainersButton = nullptr;   // Button8
    QToolButton* saveContainersButton = nullptr;   // Button9
    // The results.
    QLabel* resultsCaption = nullptr;          // Label5
    QPushButton* saveResultsButton = nullptr;  // Button10: Save Results
    QTreeView* resultsList = nullptr;          // ListView1
    ResultsModel* resultsModel = nullptr;      // the rows of ListView1
    QProgressBar* progressBar = nullptr;       // ProgressBar1
    // The status bar and its three panels.
    QWidget* statusBar = nullptr;                            // StatusBar1
    QLabel* calculationPanel = nullptr;                      // the calculation's status
    QLabel* loadTotalPanel = nullptr;                        // Total Load Volume
    QLabel* containerTotalPanel = nullptr;                   // Total Container Volume
    QLabel* statusPanels_[3] = {nullptr, nullptr, nullptr};  // the three, by StatusPanel
    // The menus.
    QMenu* fileMenu = nullptr;                     // File1
    QAction* printAction = nullptr;                // Print1: the loading list on paper
    QAction* exportPdfAction = nullptr;            // ExportPdf1: the loading list as PDF
    QAction* exitAction = nullptr;                 // Exit1
    QMenu* helpMenu = nullptr;                     // Help1
    QAction* onlineHelpAction = nullptr;           // Help2
    QAction* exactSearchAction = nullptr;          // ExactSearch1: the switch, stored in settings.ini
    QAction* fewestContainersAction = nullptr;     // FewestContainers1: the switch, stored in settings.ini
    QAction* updateNotificationsAction = nullptr;  // UpdateNotifications1
    QAction* languageAction = nullptr;             // Language1
    QAction* sendFeedbackAction = nullptr;         // SendFeedback1
    QAction* aboutAction = nullptr;                // About1
    // The tables' pop-up menus.
    QMenu* loadsMenu = nullptr;               // PopupMenu1
    QAction* copyLoadAction = nullptr;        // Copy1
    QAction* pasteLoadAction = nullptr;       // Paste1
    QMenu* containersMenu = nullptr;          // PopupMenu2
    QAction* copyContainerAction = nullptr;   // Copy2
    QAction* pasteContainerAction = nullptr;  // Paste2
    // The update check's clock.
    QTimer* updateCheckTimer = nullptr;  // TimerChecker

    // The window is built by one function per screen area, top to bottom.
    void buildTopStrip(QVBoxLayout& main);
    void buildTablesArea();
    enum class TableSide { Loads, Containers };
    // One table with its caption, and the column of picture and buttons beside it.
    QWidget* buildTableSide(TableSide which, const QFont& gridFont);
    QWidget* buildResultsArea(const QFont& listFont);
    void buildProgressBar(QWidget& central);
    void buildStatusBar(QVBoxLayout& main, const QFont& font);
    void buildMenus();
    void buildTableMenus();
    // The update check's ticker and its clock.
    void startUpdateCheck();
    // Settings and start values.
    void setUp();  // FormCreate
    // The update check has ended: the item becomes usable, the timer stops.
    void updateCheckEnded(bool notificationsOn);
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
    bool firstShow_ = true;
};
