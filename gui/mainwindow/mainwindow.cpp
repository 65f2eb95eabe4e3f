#include "gui/mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/config.h"
#include "core/engine/calculation.h"
#include "core/engine/exactreasons.h"
#include "core/engine/fewestbound.h"
#include "core/engine/listing.h"
#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/tables/sample.h"
#include "core/tables/tables.h"
#include "gui/about/aboutwindow.h"
#include "gui/exchange/commands.h"
#include "gui/exchange/tabledrop.h"
#include "gui/i18n/languagecommand.h"
#include "gui/icons.h"
#include "gui/mainwindow/busybar.h"
#include "gui/mainwindow/textfit.h"
#include "gui/objectname.h"
#include "gui/online/feedbackwindow.h"
#include "gui/online/updatecheckticker.h"
#include "gui/planning/griddelegate.h"
#include "gui/planning/resultsdelegate.h"
#include "gui/platform/userio.h"
#include "gui/report/reportcommands.h"

namespace {
// A box with the given margins around one widget (the layout's "with margins").
QWidget* withMargins(QWidget* inner, int left, int top, int right, int bottom) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(0);
    l->addWidget(inner);
    return box;
}

QToolButton* smallButton(AppImage image) {
    auto* b = new QToolButton;
    b->setFixedSize(24, 24);
    b->setIcon(appImage(image));
    b->setIconSize(QSize(16, 16));
    b->setAutoRaise(false);
    return b;
}

QPushButton* bigButton(const QString& text, AppImage image) {
    auto* b = new QPushButton(text);
    b->setFixedSize(140, 30);
    b->setIcon(appImage(image));
    b->setIconSize(QSize(22, 22));
    return b;
}

// The column beside a table: an empty label, a 64x64 picture and three buttons.
QWidget* sidePanel(QLabel*& picture, const QString& pictureName, QToolButton* a, QToolButton* b,
                   QToolButton* c) {
    auto* panel = new QWidget;
    panel->setFixedWidth(64);
    auto* l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* empty = new QLabel;
    empty->setFixedHeight(19);
    l->addWidget(empty);
    picture = new QLabel;
    picture->setFixedSize(64, 64);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(QIcon(QStringLiteral(":/icons/%1.svg").arg(pictureName)).pixmap(64, 64));
    l->addWidget(picture);
    bool first = true;
    for (QToolButton* btn : {a, b, c}) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, first ? 3 : 0, 20, 3);
        row->addWidget(btn);
        l->addLayout(row);
        first = false;
    }
    l->addStretch(1);
    return panel;
}

QTableView* makeGrid(GridModel* model, QWidget* parent, const QFont& font) {
    auto* grid = new QTableView(parent);
    // Headers that go on two lines where one is too narrow for them.
    grid->setHorizontalHeader(new textfit::WrappingHeader(Qt::Horizontal, grid));
    grid->setModel(model);
    grid->setItemDelegate(new LiveEditDelegate(grid));
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(20);
    // The header row is drawn in the window's font, as the cells are (the
    // style may have a font of its own for headers).
    grid->horizontalHeader()->setFont(font);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    // The header row is a fixed row: a click on it selects nothing (the
    // sections still resize).
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setStretchLastSection(false);
    grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->setGridStyle(Qt::SolidLine);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    grid->setWordWrap(false);
    return grid;
}
}  // namespace

MainWindow::MainWindow(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    ensureResources();
    loadsModel = new GridModel(tables::kLoadColumns, this);
    containersModel = new GridModel(tables::kContainerColumns, this);
    resultsModel = new ResultsModel(this);
    NAME_BY_MEMBER(loadsModel);
    NAME_BY_MEMBER(containersModel);
    NAME_BY_MEMBER(resultsModel);
    calculation_ = new Calculation(*loadsModel, *containersModel, this);
    connect(calculation_, &Calculation::searching, this, &MainWindow::showBusySteps);
    connect(calculation_, &Calculation::finished, this, &MainWindow::showOutcome);
    connect(calculation_, &Calculation::failed, this, &MainWindow::showFailure);

    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    auto* central = new QWidget(this);
    auto* main = new QVBoxLayout(central);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    buildTopStrip(*main);
    buildTablesArea();
    areaSplitter = new QSplitter(Qt::Vertical);
    NAME_BY_MEMBER(areaSplitter);
    areaSplitter->setHandleWidth(11);
    areaSplitter->setOpaqueResize(true);
    areaSplitter->setChildrenCollapsible(false);
    areaSplitter->addWidget(tablesArea);
    areaSplitter->addWidget(buildResultsArea(f));
    areaSplitter->setStretchFactor(0, 0);
    areaSplitter->setStretchFactor(1, 1);
    main->addWidget(areaSplitter, 1);
    buildProgressBar(*central);
    buildStatusBar(*main, f);
    setCentralWidget(central);
    areaSplitter->setSizes({250, 541 - 42 - 250 - 36});
    buildMenus();
    buildTableMenus();
    startUpdateCheck();

    exchange::installOpenOnDrop(*this, *loadsTable, *loadsModel, tables::kLoadColumns, true);
    exchange::installOpenOnDrop(*this, *containersTable, *containersModel, tables::kContainerColumns, false);
    setUp();
    // The client area below the menu bar; the menu bar's height is known
    // only once its menus exist.
    resize(734, 541 + menuBar()->sizeHint().height());
}

MainWindow::~MainWindow() {
    calculation_->abandon();
    updateCheck_->stop(1000);
}

// Sample Values and Calculate.
void MainWindow::buildTopStrip(QVBoxLayout& main) {
    topStrip = new QWidget;
    NAME_BY_MEMBER(topStrip);
    topStrip->setFixedHeight(36);
    auto* top = new QHBoxLayout(topStrip);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    sampleButton = bigButton(QStringLiteral("Sample Values"), AppImage::SampleValues);
    calculateButton = bigButton(QStringLiteral("Calculate"), AppImage::Calculate);
    NAME_BY_MEMBER(sampleButton);
    NAME_BY_MEMBER(calculateButton);
    top->addWidget(withMargins(sampleButton, 3, 3, 3, 3));
    top->addWidget(withMargins(calculateButton, 0, 3, 3, 3));
    top->addStretch(1);
    main.addWidget(withMargins(topStrip, 64, 3, 3, 3));
    connect(calculateButton, &QPushButton::clicked, this, &MainWindow::calculateClicked);
    connect(sampleButton, &QPushButton::clicked, this, &MainWindow::fillSample);
}

// The two tables side by side.
void MainWindow::buildTablesArea() {
    tablesArea = new QWidget;
    NAME_BY_MEMBER(tablesArea);
    auto* upper = new QHBoxLayout(tablesArea);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    tablesSplitter = new QSplitter(Qt::Horizontal);
    NAME_BY_MEMBER(tablesSplitter);
    tablesSplitter->setHandleWidth(11);
    tablesSplitter->setOpaqueResize(true);
    tablesSplitter->setChildrenCollapsible(false);
    upper->addWidget(tablesSplitter);
    tablesArea->installEventFilter(this);

    clearLoadsButton = smallButton(AppImage::Clear);
    openLoadsButton = smallButton(AppImage::Open);
    saveLoadsButton = smallButton(AppImage::Save);
    clearContainersButton = smallButton(AppImage::Clear);
    openContainersButton = smallButton(AppImage::Open);
    saveContainersButton = smallButton(AppImage::Save);
    NAME_BY_MEMBER(clearLoadsButton);
    NAME_BY_MEMBER(openLoadsButton);
    NAME_BY_MEMBER(saveLoadsButton);
    NAME_BY_MEMBER(clearContainersButton);
    NAME_BY_MEMBER(openContainersButton);
    NAME_BY_MEMBER(saveContainersButton);
    for (QToolButton* clear : {clearLoadsButton, clearContainersButton})
        clear->setToolTip(QStringLiteral("Clear"));
    for (QToolButton* open : {openLoadsButton, openContainersButton})
        open->setToolTip(QStringLiteral("Open"));
    for (QToolButton* save : {saveLoadsButton, saveContainersButton})
        save->setToolTip(QStringLiteral("Save"));

    loadsSide = buildTableSide(TableSide::Loads, font());
    containersSide = buildTableSide(TableSide::Containers, font());
    NAME_BY_MEMBER(loadsSide);
    NAME_BY_MEMBER(containersSide);
    tablesSplitter->addWidget(loadsSide);
    tablesSplitter->addWidget(containersSide);

    connect(clearLoadsButton, &QToolButton::clicked, this, &MainWindow::clearLoads);
    connect(clearContainersButton, &QToolButton::clicked, this, &MainWindow::clearContainers);
    connect(openLoadsButton, &QToolButton::clicked, this, &MainWindow::openLoads);
    connect(saveLoadsButton, &QToolButton::clicked, this, &MainWindow::saveLoads);
    connect(openContainersButton, &QToolButton::clicked, this, &MainWindow::openContainers);
    connect(saveContainersButton, &QToolButton::clicked, this, &MainWindow::saveContainers);
    connect(loadsModel, &GridModel::cellEdited, this, &MainWindow::loadCellEdited);
    connect(containersModel, &GridModel::cellEdited, this, &MainWindow::containerCellEdited);
}

QWidget* MainWindow::buildTableSide(TableSide which, const QFont& gridFont) {
    // The load side has its picture column on the left, the container side
    // on the right, each next to the window's edge.
    const bool loads = which == TableSide::Loads;
    auto* side = new QWidget;
    auto* row = new QHBoxLayout(side);
    row->setContentsMargins(loads ? 3 : 0, 3, loads ? 0 : 3, 0);
    row->setSpacing(0);
    auto* column = new QWidget;
    auto* inner = new QVBoxLayout(column);
    inner->setContentsMargins(0, 0, loads ? 0 : 2, 0);
    inner->setSpacing(0);
    QLabel*& caption = loads ? loadsCaption : containersCaption;
    caption = new QLabel(loads ? QStringLiteral("List of Loads:") : QStringLiteral("List of Containers:"));
    inner->addWidget(withMargins(caption, 3, 3, 3, 3));
    QTableView*& grid = loads ? loadsTable : containersTable;
    grid = makeGrid(loads ? loadsModel : containersModel, column, gridFont);
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    inner->addWidget(grid, 1);
    QWidget* pictures = loads ? sidePanel(loadsPicture, QStringLiteral("loads64"), clearLoadsButton,
                                          openLoadsButton, saveLoadsButton)
                              : sidePanel(containersPicture, QStringLiteral("containers64"),
                                          clearContainersButton, openContainersButton, saveContainersButton);
    if (loads) {
        NAME_BY_MEMBER(loadsCaption);
        NAME_BY_MEMBER(loadsTable);
        NAME_BY_MEMBER(loadsPicture);
    } else {
        NAME_BY_MEMBER(containersCaption);
        NAME_BY_MEMBER(containersTable);
        NAME_BY_MEMBER(containersPicture);
    }
    if (loads) row->addWidget(pictures);
    row->addWidget(column, 1);
    if (!loads) row->addWidget(pictures);
    return side;
}

// The results: caption, Save Results and the list.
QWidget* MainWindow::buildResultsArea(const QFont& listFont) {
    auto* area = new QWidget;
    auto* p1 = new QVBoxLayout(area);
    p1->setContentsMargins(3, 0, 3, 3);
    p1->setSpacing(0);
    auto* head = new QWidget;
    head->setFixedHeight(30);
    auto* p10 = new QHBoxLayout(head);
    p10->setContentsMargins(0, 0, 0, 0);
    p10->setSpacing(0);
    resultsCaption = new QLabel(QStringLiteral("Calculation Results:"));
    NAME_BY_MEMBER(resultsCaption);
    resultsCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p10->addWidget(withMargins(resultsCaption, 64, 3, 64, 3), 1);
    saveResultsButton = new QPushButton(QStringLiteral("Save Results"));
    NAME_BY_MEMBER(saveResultsButton);
    saveResultsButton->setFixedSize(140, 30);
    saveResultsButton->setIcon(appImage(AppImage::SaveDisabled));
    saveResultsButton->setIconSize(QSize(22, 22));
    saveResultsButton->setEnabled(false);
    p10->addWidget(saveResultsButton);
    p10->addSpacing(64);
    p1->addWidget(head);
    resultsList = new QTreeView;
    NAME_BY_MEMBER(resultsList);
    resultsList->setHeader(new textfit::WrappingHeader(Qt::Horizontal, resultsList));
    resultsList->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // as a tree view's own
    resultsList->setModel(resultsModel);
    resultsList->setRootIsDecorated(false);
    resultsList->setUniformRowHeights(true);
    resultsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsList->setAlternatingRowColors(false);
    resultsList->setItemDelegate(new ResultsDelegate(resultsList));
    resultsList->header()->setSectionsClickable(true);
    resultsList->header()->setSectionsMovable(false);
    resultsList->header()->setFont(listFont);
    resultsList->header()->setSortIndicatorShown(false);
    resultsList->header()->setStretchLastSection(false);
    resultsList->viewport()->installEventFilter(this);
    auto* listBox = new QWidget;
    auto* lb = new QVBoxLayout(listBox);
    lb->setContentsMargins(64, 0, 65, 0);
    lb->addWidget(resultsList);
    p1->addWidget(listBox, 1);
    connect(saveResultsButton, &QPushButton::clicked, this, &MainWindow::saveResults);
    connect(resultsList->header(), &QHeaderView::sectionClicked, this, &MainWindow::resultsHeaderClicked);
    return area;
}

// The progress bar floats over the bottom edge of the results area,
// directly above the status bar: showing and hiding it then repaints only
// its own strip instead of laying out the whole window again.
void MainWindow::buildProgressBar(QWidget& central) {
    progressBar = new BusyBar(&central);
    NAME_BY_MEMBER(progressBar);
    progressBar->setFixedHeight(17);
    progressBar->setTextVisible(false);
    progressBar->setVisible(false);
}

// The status bar: the calculation's status and the two totals.
void MainWindow::buildStatusBar(QVBoxLayout& main, const QFont& font) {
    statusBar = new QWidget;
    NAME_BY_MEMBER(statusBar);
    statusBar->installEventFilter(this);
    statusBar->setFixedHeight(19);
    // The panels share the bar by what they show (textfit::StatusRowLayout).
    auto* sb = new textfit::StatusRowLayout(statusBar);
    sb->setContentsMargins(2, 0, 2, 0);
    sb->setSpacing(2);
    const int widths[3] = {250, 200, 200};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new textfit::StatusPanel;
        // The design width scaled to the font; a longer text (a total in
        // another language) widens the panel rather than being cut.
        panel->setPreferredWidth(textfit::scaledWidth(widths[i], font));
        panel->setFixedHeight(19);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(3, 0, 3, 0);
        sb->addWidget(panel);
        statusPanels_[i] = panel;
    }
    calculationPanel = statusPanels_[CalculatorPanel];
    loadTotalPanel = statusPanels_[LoadTotalPanel];
    containerTotalPanel = statusPanels_[ContainerTotalPanel];
    NAME_BY_MEMBER(calculationPanel);
    NAME_BY_MEMBER(loadTotalPanel);
    NAME_BY_MEMBER(containerTotalPanel);
    main.addWidget(statusBar);
}

// File and Help.
void MainWindow::buildMenus() {
    fileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    NAME_BY_MEMBER(fileMenu);
    // The loading list, once the results list holds a plan.
    printAction = fileMenu->addAction(QStringLiteral("Print..."));
    printAction->setShortcut(QKeySequence::Print);
    exportPdfAction = fileMenu->addAction(QStringLiteral("Export PDF..."));
    NAME_BY_MEMBER(printAction);
    NAME_BY_MEMBER(exportPdfAction);
    const auto planListed = [this] {
        printAction->setEnabled(resultsModel->rowCount() > 0);
        exportPdfAction->setEnabled(resultsModel->rowCount() > 0);
    };
    planListed();
    connect(resultsModel, &QAbstractItemModel::modelReset, this, planListed);
    connect(resultsModel, &QAbstractItemModel::rowsInserted, this, planListed);
    connect(resultsModel, &QAbstractItemModel::rowsRemoved, this, planListed);
    connect(printAction, &QAction::triggered, this, &MainWindow::printLoadingList);
    connect(exportPdfAction, &QAction::triggered, this, &MainWindow::exportLoadingListPdf);
    fileMenu->addSeparator();
    exitAction = fileMenu->addAction(appImage(AppImage::Exit), QStringLiteral("Exit"));
    NAME_BY_MEMBER(exitAction);

    helpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    NAME_BY_MEMBER(helpMenu);
    onlineHelpAction = helpMenu->addAction(appImage(AppImage::Help), QStringLiteral("Online Help"));
    onlineHelpAction->setShortcut(QKeySequence(Qt::Key_F1));
    helpMenu->addSeparator();
    exactSearchAction = helpMenu->addAction(QString::fromLatin1(ExactSearchMenuText));
    exactSearchAction->setCheckable(true);
    exactSearchAction->setChecked(true);
    fewestContainersAction = helpMenu->addAction(QString::fromLatin1(FewestContainersMenuText));
    fewestContainersAction->setCheckable(true);
    updateNotificationsAction = helpMenu->addAction(QStringLiteral("Update Notifications"));
    updateNotificationsAction->setCheckable(true);
    updateNotificationsAction->setChecked(true);
    updateNotificationsAction->setEnabled(false);
    helpMenu->addSeparator();
    languageAction = helpMenu->addAction(appImage(AppImage::Language), QStringLiteral("Language..."));
    sendFeedbackAction =
        helpMenu->addAction(appImage(AppImage::Feedback), QStringLiteral("Send &Feedback..."));
    aboutAction = helpMenu->addAction(appImage(AppImage::About), QStringLiteral("&About..."));
    NAME_BY_MEMBER(onlineHelpAction);
    NAME_BY_MEMBER(exactSearchAction);
    NAME_BY_MEMBER(fewestContainersAction);
    NAME_BY_MEMBER(updateNotificationsAction);
    NAME_BY_MEMBER(languageAction);
    NAME_BY_MEMBER(sendFeedbackAction);
    NAME_BY_MEMBER(aboutAction);
    connect(exitAction, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(onlineHelpAction, &QAction::triggered, this, &MainWindow::openOnlineHelp);
    connect(exactSearchAction, &QAction::triggered, this, &MainWindow::exactSearchToggled);
    connect(fewestContainersAction, &QAction::triggered, this, &MainWindow::fewestContainersToggled);
    // The item's check mark flips before triggered arrives; the handler
    // decides from the mark it had, so undo Qt's flip first.
    connect(updateNotificationsAction, &QAction::triggered, this, [this] {
        updateNotificationsAction->setChecked(!updateNotificationsAction->isChecked());
        updateNotificationsClicked();
    });
    connect(languageAction, &QAction::triggered, this, &MainWindow::chooseLanguage);
    connect(sendFeedbackAction, &QAction::triggered, this, &MainWindow::sendFeedback);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
}

// Copy and Paste on each table.
void MainWindow::buildTableMenus() {
    loadsMenu = new QMenu(this);
    copyLoadAction = loadsMenu->addAction(QStringLiteral("Copy"));
    pasteLoadAction = loadsMenu->addAction(QStringLiteral("Paste"));
    containersMenu = new QMenu(this);
    copyContainerAction = containersMenu->addAction(QStringLiteral("Copy"));
    pasteContainerAction = containersMenu->addAction(QStringLiteral("Paste"));
    NAME_BY_MEMBER(loadsMenu);
    NAME_BY_MEMBER(copyLoadAction);
    NAME_BY_MEMBER(pasteLoadAction);
    NAME_BY_MEMBER(containersMenu);
    NAME_BY_MEMBER(copyContainerAction);
    NAME_BY_MEMBER(pasteContainerAction);
    connect(copyLoadAction, &QAction::triggered, this, &MainWindow::copyLoadCell);
    connect(pasteLoadAction, &QAction::triggered, this, &MainWindow::pasteLoadCell);
    connect(copyContainerAction, &QAction::triggered, this, &MainWindow::copyContainerCell);
    connect(pasteContainerAction, &QAction::triggered, this, &MainWindow::pasteContainerCell);
    connect(loadsTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { loadsMenu->popup(loadsTable->viewport()->mapToGlobal(p)); });
    connect(containersTable, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { containersMenu->popup(containersTable->viewport()->mapToGlobal(p)); });
}

// The update check starts with the first tick of its clock.
void MainWindow::startUpdateCheck() {
    updateCheck_ = new UpdateCheckTicker(context_.names(), this);
    connect(updateCheck_, &UpdateCheckTicker::checkEnded, this, &MainWindow::updateCheckEnded);
    updateCheckTimer = new QTimer(this);
    NAME_BY_MEMBER(updateCheckTimer);
    updateCheckTimer->setInterval(1000);
    connect(updateCheckTimer, &QTimer::timeout, this, &MainWindow::updateCheckTick);
    updateCheckTimer->start();
}

void MainWindow::setUp() {
    setWindowTitle(context_.appTitle);
    // On unless switched off: only "0" turns it off.
    exactSearchAction->setChecked(context_.settingsIni->readString(QStringLiteral("Settings"),
                                                                   QStringLiteral("ExactSearch"),
                                                                   QString()) != QLatin1String("0"));
    // Off unless switched on: only "1" turns it on.
    fewestContainersAction->setChecked(context_.settingsIni->readString(QStringLiteral("Settings"),
                                                                        QStringLiteral("FewestContainers"),
                                                                        QString()) == QLatin1String("1"));

    resultsModel->setFormatSettings(context_.formatSettings);

    // Thumb tracking: the grids scroll while the thumb is dragged.
    loadsTable->verticalScrollBar()->setTracking(true);
    containersTable->verticalScrollBar()->setTracking(true);
    // The tables scroll sideways by whole columns, whatever the style prefers.
    loadsTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    containersTable->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);

    applyCaptions();
}

void MainWindow::applyCaptions() {
    loadsModel->setHeaders({Translate("Name"), Translate("Width"), Translate("Length"), Translate("Height"),
                            Translate("Volume"), Translate("Weight")});
    containersModel->setHeaders(
        {Translate("Name"), Translate("Volume Limit"), Translate("Load Limit"), Translate("Weight Limit")});
    fitTableColumns();

    calculateButton->setText(Translate("Calculate"));
    sampleButton->setText(Translate("Sample Values"));
    saveResultsButton->setText(Translate("Save Results"));
    copyLoadAction->setText(Translate("Copy"));
    copyContainerAction->setText(Translate("Copy"));
    pasteLoadAction->setText(Translate("Paste"));
    pasteContainerAction->setText(Translate("Paste"));
    fileMenu->setTitle(Translate("File"));
    exitAction->setText(Translate("Exit"));
    printAction->setText(Translate("Print..."));
    exportPdfAction->setText(Translate("Export PDF..."));
    helpMenu->setTitle(Translate("Help"));
    onlineHelpAction->setText(Translate("Online Help"));
    exactSearchAction->setText(Translate(QString::fromLatin1(ExactSearchMenuText)));
    fewestContainersAction->setText(Translate(QString::fromLatin1(FewestContainersMenuText)));
    updateNotificationsAction->setText(Translate("Update Notifications"));
    languageAction->setText(Translate("Language..."));
    sendFeedbackAction->setText(Translate("Send Feedback..."));
    aboutAction->setText(Translate("About..."));
    loadsCaption->setText(Translate("List of Loads:"));
    containersCaption->setText(Translate("List of Containers:"));
    resultsCaption->setText(Translate("Calculation Results:"));
    resultsModel->setHeaders({Translate("Name of Container"), Translate("Name of Load"),
                              Translate("Volume of Load"), Translate("Volume of Container"),
                              Translate("Weight")});
    fitResultColumns();
    // Calculate turns into STOP while a calculation runs: room for both.
    textfit::fitButton(*calculateButton, 140, {Translate("Calculate"), Translate("STOP")});
    textfit::fitButton(*sampleButton, 140, {Translate("Sample Values")});
    textfit::fitButton(*saveResultsButton, 140, {Translate("Save Results")});

    showTotalLoadVolume();
    showTotalContainerVolume();

    clearLoadsButton->setToolTip(Translate("Clear"));
    clearContainersButton->setToolTip(Translate("Clear"));
    openLoadsButton->setToolTip(Translate("Load"));
    openContainersButton->setToolTip(Translate("Load"));
    saveLoadsButton->setToolTip(Translate("Save"));
    saveContainersButton->setToolTip(Translate("Save"));

    fileDialogs_.openFilter = Translate("CSV File (*.csv)") + QStringLiteral("|*.csv|") +
                              Translate("Any File (*.*)") + QStringLiteral("|*.*");
    fileDialogs_.saveFilter = Translate("CSV File (*.csv)") + QStringLiteral("|*.csv");
}

// ---- table accessors ----

qint64 MainWindow::loadCount() const {
    return tables::entryCount(loadsModel->cells());
}
qint64 MainWindow::containerCount() const {
    return tables::entryCount(containersModel->cells());
}
QString MainWindow::loadName(qint64 row) const {
    return loadsModel->cell(tables::kLoadName, row);
}
double MainWindow::loadVolume(qint64 row) const {
    return tables::loadVolume(loadsModel->cells(), row, context_.formatSettings);
}
QString MainWindow::containerName(qint64 row) const {
    return containersModel->cell(tables::kContainerName, row);
}
double MainWindow::totalLoadVolume() const {
    return tables::totalLoadVolume(loadsModel->cells(), context_.formatSettings);
}
double MainWindow::totalContainerVolume() const {
    return tables::totalContainerVolume(containersModel->cells(), context_.formatSettings);
}
qint64 MainWindow::totalLoadLimit() const {
    return tables::totalLoadLimit(containersModel->cells());
}

void MainWindow::updateLoadVolume(qint64 row) {
    loadsModel->setCell(
        tables::kVolume, row,
        tables::volumeText(loadsModel->cell(tables::kWidth, row), loadsModel->cell(tables::kLength, row),
                           loadsModel->cell(tables::kHeight, row), context_.formatSettings));
}

// The weight totals join the volume totals once a table has a weight in it,
// as short as a status bar shared by three panels wants them ("· 9027 kg",
// "· no weight limit"): a table without weights shows its total as it always did.
void MainWindow::showTotalLoadVolume() {
    QString text = plat::formatS(Translate("Total Load Volume: %s"),
                                 plat::floatToStr(totalLoadVolume(), plat::defaultFormatSettings()));
    if (tables::hasWeights(loadsModel->cells(), true))
        text += QStringLiteral(" \u00B7 ") +
                plat::formatS(
                    Translate("%s kg"),
                    plat::floatToStr(tables::totalLoadWeight(loadsModel->cells(), context_.formatSettings),
                                     plat::defaultFormatSettings()));
    setStatusText(LoadTotalPanel, text);
}

void MainWindow::showTotalContainerVolume() {
    QString text = plat::formatS(Translate("Total Container Volume: %s"),
                                 plat::floatToStr(totalContainerVolume(), plat::defaultFormatSettings()));
    if (tables::hasWeights(containersModel->cells(), false)) {
        const double limit = tables::totalWeightLimit(containersModel->cells(), context_.formatSettings);
        text += QStringLiteral(" \u00B7 ") +
                (limit == INFINITY ? Translate("no weight limit")
                                   : plat::formatS(Translate("%s kg"),
                                                   plat::floatToStr(limit, plat::defaultFormatSettings())));
    }
    setStatusText(ContainerTotalPanel, text);
}

int MainWindow::scaleDimensionAt(int X, int pixelsPerInch) {
    return plat::mulDiv(X, pixelsPerInch, 96);
}

int MainWindow::scaleDimension(int X) const {
    // Qt already maps the 96-DPI layout to the screen through its device
    // pixel ratio; what is left to scale is the logical DPI it leaves over.
    return scaleDimensionAt(X, logicalDpiX());
}

void MainWindow::setLanguageFile(const QString& Filename) {
    context_.settingsIni->writeString(QStringLiteral("Settings"), QStringLiteral("LanguageFile"), Filename);
    context_.settingsIni->updateFile();
}

QString MainWindow::statusText(int panel) const {
    return statusPanels_[panel]->text();
}
void MainWindow::setStatusText(int panel, const QString& text) {
    statusPanels_[panel]->setText(text);
    emit statusTextChanged(panel, text);
}

// ---- handlers ----

void MainWindow::loadCellEdited(int, int row, const QString&) {
    updateLoadVolume(row);
    showTotalLoadVolume();
}

void MainWindow::containerCellEdited(int, int, const QString&) {
    showTotalContainerVolume();
}

void MainWindow::clearLoads() {
    loadsModel->clearAll();
    showTotalLoadVolume();
}

void MainWindow::clearContainers() {
    containersModel->clearAll();
    showTotalContainerVolume();
}

void MainWindow::fillSample() {
    planning::writeSampleValues(*loadsModel, *containersModel, context_.formatSettings);
    showTotalLoadVolume();
    showTotalContainerVolume();
    // Names shown in full, before the scroll puts column 1 at the left edge.
    widenColumnsForEntries();
    selectFirstWidthCell(loadsTable);
    selectFirstWidthCell(containersTable);
}

void MainWindow::selectFirstWidthCell(QTableView* grid) {
    const QModelIndex first = grid->model()->index(0, 1);
    grid->setCurrentIndex(first);
    grid->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
    grid->verticalScrollBar()->setValue(0);
    grid->scrollTo(first, QAbstractItemView::PositionAtTop);
    // Column 1 leftmost, when the columns from 1 on can fill the view: a
    // table that cannot scroll that far would otherwise stop part-way and
    // show a sliver of the cut-off names at its left edge.
    const QHeaderView* header = grid->horizontalHeader();
    const bool fills = header->length() - header->sectionPosition(1) >= grid->viewport()->width();
    // The scroll bar counts columns or pixels, by mode.
    grid->horizontalScrollBar()->setValue(!fills ? 0
                                          : grid->horizontalScrollMode() == QAbstractItemView::ScrollPerItem
                                              ? 1
                                              : header->sectionPosition(1));
}

void MainWindow::widenColumnsForEntries() {
    if (isVisible()) {
        // New entries may move the split between the tables (layOutTables).
        layOutTables();
        fitTableColumns();
        return;
    }
    textfit::widenColumnsToContents(*loadsTable, int(loadCount()));
    textfit::widenColumnsToContents(*containersTable, int(containerCount()));
}

bool MainWindow::calculationActive() const {
    return calculation_->running();
}

void MainWindow::calculateClicked() {
    if (calculateButton->text() == Translate("Calculate")) {
        // A second click before the busy look has turned the button into
        // STOP (a fast double click) must not start a second calculation.
        if (calculation_->running()) return;
        planning::PlanOptions options;
        options.exactSearch = exactSearchAction->isChecked();
        options.fewestContainers = fewestContainersAction->isChecked();
        options.translate = [](const QString& text) { return Translate(text); };
        calculation_->start(context_.formatSettings, std::move(options));
    } else {
        calculation_->stop();
    }
}

void MainWindow::showBusySteps() {
    showBusyLook();
    resultsModel->resetSortState();
    resultsModel->clear();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void MainWindow::showBusyLook() {
    calculateButton->setText(Translate(QStringLiteral("STOP")));
    calculateButton->setIcon(appImage(AppImage::Stop));
    setStatusText(CalculatorPanel, Translate(QStringLiteral("Calculating all possibilities...")));
    progressBar->setRange(0, 0);  // marquee
    progressBar->setVisible(true);
}

void MainWindow::showIdleLook() {
    progressBar->setRange(0, 100);
    progressBar->setVisible(false);
    calculateButton->setText(Translate(QStringLiteral("Calculate")));
    calculateButton->setIcon(appImage(AppImage::Calculate));
    saveResultsButton->setEnabled(true);
    saveResultsButton->setIcon(appImage(AppImage::Save));
}

void MainWindow::showWarning(const QString& text) {
    plat::userIO().messageBox(this, text, Translate(QStringLiteral("WARNING")), plat::MsgIcon::Warning,
                              plat::MbOk);
}

void MainWindow::restoreCursor() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void MainWindow::showOutcome(const planning::PlanOutcome& outcome, bool searchingShown) {
    if (outcome.status == planning::PlanStatus::Refused) {
        // A refused calculation is not a success: the warning, and the
        // status, the results and Save Results stay as they were.
        showWarning(formatArgs(Translate(outcome.refusal), outcome.refusalArgs));
        emit calculationFinished();
        return;
    }
    // A search that ended before its first look shows its busy steps now,
    // and the window paints once.
    if (!searchingShown) showBusySteps();
    // Every placed load of the plan (or of the last attempt), per container
    // in slot order; names and limits as the container table reads now.
    const planning::Listing listing =
        planning::listAssignment(outcome.listing.containers, outcome.containerCount, containersModel->cells(),
                                 context_.formatSettings);
    resultsModel->addRows(listing.rows, listing.fills);
    if (outcome.status == planning::PlanStatus::Impossible) {
        setStatusText(CalculatorPanel, Translate(QString::fromLatin1(NoAssignmentStatusText)));
        restoreCursor();
        // The box comes before the idle look: Calculate stays STOP while it
        // is open.
        showWarning(outcome.reason);
    } else {
        // The status follows what is listed: a STOP that came after the
        // search had completed an attempt still lists a complete plan.
        setStatusText(CalculatorPanel,
                      outcome.status == planning::PlanStatus::Success
                          ? planning::successText(outcome, [](const QString& t) { return Translate(t); })
                          : Translate(QStringLiteral("Operation STOPPED!")));
    }
    showIdleLook();
    restoreCursor();
    emit calculationFinished();
}

void MainWindow::showFailure(const QString& message, bool searchingShown) {
    // The busy steps come first, as when they were shown before the search failed.
    if (!searchingShown) showBusySteps();
    showWarning(message);
    showIdleLook();
    restoreCursor();
    emit calculationFinished();
}

void MainWindow::openLoads() {
    exchange::openTableCommand(*this, *loadsModel, tables::kLoadColumns, true);
    widenColumnsForEntries();
}
void MainWindow::saveLoads() {
    exchange::saveTableCommand(*this, *loadsModel, tables::kLoadColumns);
}
void MainWindow::openContainers() {
    exchange::openTableCommand(*this, *containersModel, tables::kContainerColumns, false);
    widenColumnsForEntries();
}
void MainWindow::saveContainers() {
    exchange::saveTableCommand(*this, *containersModel, tables::kContainerColumns);
}
void MainWindow::saveResults() {
    exchange::saveResultsCommand(*this, resultsModel->rows());
}
void MainWindow::copyLoadCell() {
    exchange::copyCellCommand(*loadsTable, *loadsModel);
}
void MainWindow::copyContainerCell() {
    exchange::copyCellCommand(*containersTable, *containersModel);
}
void MainWindow::pasteLoadCell() {
    exchange::pasteCellCommand(*this, *loadsTable, *loadsModel, true);
}
void MainWindow::pasteContainerCell() {
    exchange::pasteCellCommand(*this, *containersTable, *containersModel, false);
}

QString MainWindow::helpAddress(const QString& productName) {
    const QString slug = productName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("http://") + QStringLiteral(LOADRIX_WEB_SITE) + QStringLiteral("/help/") + slug +
           QLatin1Char('/');
}

void MainWindow::openOnlineHelp() {
    plat::userIO().openUrl(QUrl(helpAddress(context_.versionInfo.ProductName)));
}

void MainWindow::exitProgram() {
    close();
}

QString MainWindow::reportHtml() const {
    report::ReportInput in;
    in.title = context_.appTitle;
    in.status = statusText(CalculatorPanel);
    in.made = QDateTime::currentDateTime();
    in.locale = QLocale::system();
    in.formatSettings = context_.formatSettings;
    report::takeListedPlan(*resultsModel, in);
    in.loads = loadsModel->cells();
    in.containers = containersModel->cells();
    return report::loadingListHtml(in);
}
void MainWindow::printLoadingList() {
    report::printCommand(this, reportHtml());
}
void MainWindow::exportLoadingListPdf() {
    report::exportPdfCommand(this, reportHtml(), context_.appTitle, QDate::currentDate(), reportFile_);
}

void MainWindow::chooseLanguage() {
    LanguageHost host;
    host.setLanguageFile = [this](const QString& file) { setLanguageFile(file); };
    host.executablePath = plat::executablePath();
    host.dataFolder = context_.dataFolder;
    LanguageWindow* window = newLanguageWindow(std::move(host), this);
    // The restart step: closing the main window ends the program (and the
    // dialog's own loop).
    connect(window, &LanguageWindow::restartStarted, this, &QWidget::close);
    window->exec();
}
void MainWindow::sendFeedback() {
    showFeedbackWindow(context_.names(), this);
}
void MainWindow::showAbout() {
    showAboutWindow(context_.names(), this);
}
// Qt has flipped the check mark already; the mark is the new state. Stored at
// once; a settings file that cannot be written keeps the switch for this run.
void MainWindow::storeSwitch(const QAction* item, const QString& key) {
    const bool on = item->isChecked();
    context_.settingsIni->writeString(QStringLiteral("Settings"), key,
                                      on ? QStringLiteral("1") : QStringLiteral("0"));
    try {
        context_.settingsIni->updateFile();
    } catch (const plat::RtlError&) {
    }
}

void MainWindow::exactSearchToggled() {
    storeSwitch(exactSearchAction, QStringLiteral("ExactSearch"));
}

void MainWindow::fewestContainersToggled() {
    storeSwitch(fewestContainersAction, QStringLiteral("FewestContainers"));
}
// Called with the mark as it was before the click: the click flips it and
// stores the new state.
void MainWindow::updateNotificationsClicked() {
    const bool on = !updateNotificationsAction->isChecked();
    updateNotificationsAction->setChecked(on);
    updateCheck_->storeNotificationsOn(on);
}
void MainWindow::updateCheckTick() {
    updateCheck_->tick();
}
void MainWindow::updateCheckEnded(bool notificationsOn) {
    updateCheckTimer->stop();
    updateNotificationsAction->setEnabled(true);
    if (!notificationsOn) updateNotificationsAction->setChecked(false);
}

void MainWindow::resultsHeaderClicked(int column) {
    resultsModel->sortByColumn(column);
}

void MainWindow::layOutTables() {
    // The load side takes half of the upper area; where one table's headers
    // need more than its half and the other table has room to spare, the
    // split moves by what is needed (the load table has six columns to the
    // container table's four, and some languages' headers are long).
    int loads = tablesArea->width() / 2;
    const int other = std::max(0, tablesArea->width() - loads - tablesSplitter->handleWidth());
    QWidget* loadSide = tablesSplitter->widget(0);
    QWidget* containerSide = tablesSplitter->widget(1);
    if (loadSide && containerSide && isVisible()) {
        // A column needs its header and its entries (as fitTableColumns fits them).
        const auto need = [](QTableView* table, int rows) {
            int sum = 0;
            const QHeaderView* header = table->horizontalHeader();
            for (int i = 0; i < header->count(); ++i)
                sum += std::max(header->sectionSizeHint(i), textfit::entryWidth(*table, i, rows));
            return sum;
        };
        // What each side's table shows at the half: its side's share less
        // the side's other parts (pictures, frame, scroll bar).
        const int loadView = loads - (loadSide->width() - loadsTable->viewport()->width());
        const int containerView = other - (containerSide->width() - containersTable->viewport()->width());
        const int loadShort = need(loadsTable, int(loadCount())) - loadView,
                  containerShort = need(containersTable, int(containerCount())) - containerView;
        if (loadShort > 0 && containerShort < 0)
            loads += std::min(loadShort, -containerShort);
        else if (containerShort > 0 && loadShort < 0)
            loads -= std::min(containerShort, -loadShort);
    }
    tablesSplitter->setSizes(
        {loads, std::max(0, tablesArea->width() - loads - tablesSplitter->handleWidth())});
}

void MainWindow::placeProgressBar() {
    // Status bar at the very bottom (the layout keeps it there), the
    // progress bar directly above it.
    const QRect bar = statusBar->geometry();
    progressBar->setGeometry(0, bar.top() - progressBar->height(), centralWidget()->width(),
                             progressBar->height());
    progressBar->raise();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C and Ctrl+V in a table are its pop-up menu's Copy and Paste (the
    // table view's own copy would take the current cell, not the selection's
    // first one). An open cell editor has the focus and keeps its own keys.
    if ((watched == loadsTable || watched == containersTable) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            watched == loadsTable ? copyLoadCell() : copyContainerCell();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            watched == loadsTable ? pasteLoadCell() : pasteContainerCell();
            return true;
        }
    }
    if (watched == tablesArea && event->type() == QEvent::Resize) layOutTables();
    // The columns of a list fit its new width (a scroll bar that comes or
    // goes changes it too): their headers on one line or two, the last to
    // the edge.
    for (QTableView* table : {loadsTable, containersTable})
        if (table && isVisible() && watched == table->viewport() && event->type() == QEvent::Resize)
            fitTableColumns(table);
    if (resultsList && isVisible() && watched == resultsList->viewport() && event->type() == QEvent::Resize)
        fitResultColumns();
    if (watched == statusBar && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeProgressBar();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::fitTableColumns(QTableView* only) {
    // Before the window shows, the tables' widths are not known yet: the
    // design widths; from then on the columns share the table's width,
    // each wide enough for its header and its entries (an entry no wider
    // than the table).
    for (QTableView* table : {loadsTable, containersTable}) {
        if (only && table != only) continue;
        QHeaderView& header = *table->horizontalHeader();
        const QList<int> widths(header.count(), scaleDimension(table == loadsTable ? 55 : 85));
        if (!isVisible()) {
            textfit::fitSections(header, widths);
            continue;
        }
        const int rows = int(table == loadsTable ? loadCount() : containerCount());
        const int available = table->viewport()->width();
        QList<int> entries;
        for (int col = 0; col < header.count(); ++col)
            entries.append(std::min(textfit::entryWidth(*table, col, rows), std::max(available, 100)));
        textfit::fitSectionsInto(header, widths, available, entries);
        // The scroll bars' ranges now: a scroll that follows at once must
        // reach the new positions.
        table->doItemsLayout();
    }
}

void MainWindow::fitResultColumns() {
    // Every column shows whole at the list's width: the fill bars are drawn
    // to their full length.
    textfit::fitSectionsInto(*resultsList->header(), {100, 100, 85, 125, 70},
                             resultsList->viewport()->width());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        placeProgressBar();
        layOutTables();
        // The lists have their real widths only now.
        fitTableColumns();
        fitResultColumns();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing during a calculation: the search ends at once, and its worker
    // with it.
    calculation_->abandon();
    // A waiting update check never holds the exit up.
    updateCheck_->stop(1000);
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
}
