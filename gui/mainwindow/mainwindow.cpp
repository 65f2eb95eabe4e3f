#include "gui/mainwindow/appform.h"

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
#include "core/online/checker.h"
#include "core/platform/files.h"
#include "core/platform/locale.h"
#include "core/platform/rtlerror.h"
#include "core/tables/sample.h"
#include "core/tables/tables.h"
#include "gui/about/aboutbox.h"
#include "gui/exchange/commands.h"
#include "gui/exchange/tabledrop.h"
#include "gui/i18n/languagecommand.h"
#include "gui/icons.h"
#include "gui/mainwindow/busybar.h"
#include "gui/mainwindow/textfit.h"
#include "gui/online/checkertimer.h"
#include "gui/online/feedbackform.h"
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

TAppForm::TAppForm(AppContext& context, QWidget* parent) : QMainWindow(parent), context_(context) {
    ensureResources();
    S1Model = new GridModel(tables::kBlockColumns, this);
    S2Model = new GridModel(tables::kContainerColumns, this);
    Results = new ResultsModel(this);
    calculation_ = new Calculation(*S1Model, *S2Model, this);
    connect(calculation_, &Calculation::searching, this, &TAppForm::showBusySteps);
    connect(calculation_, &Calculation::finished, this, &TAppForm::showOutcome);
    connect(calculation_, &Calculation::failed, this, &TAppForm::showFailure);
    buildLayout();
    buildMenus();
    nameControls();
    exchange::installOpenOnDrop(*this, *S1, *S1Model, tables::kBlockColumns, true);
    exchange::installOpenOnDrop(*this, *S2, *S2Model, tables::kContainerColumns, false);
    FormCreate();
    // The client area below the menu bar; the menu bar's height is known
    // only once its menus exist.
    resize(734, 541 + menuBar()->sizeHint().height());
}

TAppForm::~TAppForm() {
    calculation_->abandon();
    StopUpdateCheck(1000);
}

void TAppForm::nameControls() {
    const std::pair<QObject*, const char*> named[] = {
        {Panel6, "Panel6"},
        {Button1, "Button1"},
        {Button3, "Button3"},
        {Button10, "Button10"},
        {Button2, "Button2"},
        {Button6, "Button6"},
        {Button7, "Button7"},
        {Button4, "Button4"},
        {Button8, "Button8"},
        {Button9, "Button9"},
        {Panel2, "Panel2"},
        {Panel3, "Panel3"},
        {Panel4, "Panel4"},
        {Splitter1, "Splitter1"},
        {Splitter2, "Splitter2"},
        {Label1, "Label1"},
        {Label2, "Label2"},
        {Label5, "Label5"},
        {Image1, "Image1"},
        {Image2, "Image2"},
        {S1, "S1"},
        {S2, "S2"},
        {S1Model, "S1Model"},
        {S2Model, "S2Model"},
        {ListView1, "ListView1"},
        {Results, "Results"},
        {ProgressBar1, "ProgressBar1"},
        {StatusBar1, "StatusBar1"},
        {StatusPanels[0], "StatusPanel0"},
        {StatusPanels[1], "StatusPanel1"},
        {StatusPanels[2], "StatusPanel2"},
        {File1, "File1"},
        {Help1, "Help1"},
        {Exit1, "Exit1"},
        {Print1, "Print1"},
        {ExportPdf1, "ExportPdf1"},
        {Help2, "Help2"},
        {ExactSearch1, "ExactSearch1"},
        {FewestContainers1, "FewestContainers1"},
        {UpdateNotifications1, "UpdateNotifications1"},
        {Language1, "Language1"},
        {SendFeedback1, "SendFeedback1"},
        {About1, "About1"},
        {PopupMenu1, "PopupMenu1"},
        {PopupMenu2, "PopupMenu2"},
        {Copy1, "Copy1"},
        {Paste1, "Paste1"},
        {Copy2, "Copy2"},
        {Paste2, "Paste2"},
        {TimerChecker, "TimerChecker"},
    };
    for (const auto& [object, name] : named)
        if (object) object->setObjectName(QLatin1String(name));
}

QWidget* TAppForm::buildTableSide(TableSide which, const QFont& gridFont) {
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
    QLabel*& caption = loads ? Label1 : Label2;
    caption = new QLabel(loads ? QStringLiteral("List of Loads:") : QStringLiteral("List of Containers:"));
    inner->addWidget(withMargins(caption, 3, 3, 3, 3));
    QTableView*& grid = loads ? S1 : S2;
    grid = makeGrid(loads ? S1Model : S2Model, column, gridFont);
    grid->installEventFilter(this);
    inner->addWidget(grid, 1);
    QWidget* pictures = loads ? sidePanel(Image1, QStringLiteral("loads64"), Button2, Button6, Button7)
                              : sidePanel(Image2, QStringLiteral("containers64"), Button4, Button8, Button9);
    if (loads) row->addWidget(pictures);
    row->addWidget(column, 1);
    if (!loads) row->addWidget(pictures);
    return side;
}

void TAppForm::buildLayout() {
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    auto* central = new QWidget(this);
    auto* main = new QVBoxLayout(central);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    // Top strip: Sample Values and Calculate.
    Panel6 = new QWidget;
    Panel6->setFixedHeight(36);
    auto* top = new QHBoxLayout(Panel6);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    Button3 = bigButton(QStringLiteral("Sample Values"), AppImage::SampleValues);
    Button1 = bigButton(QStringLiteral("Calculate"), AppImage::Calculate);
    top->addWidget(withMargins(Button3, 3, 3, 3, 3));
    top->addWidget(withMargins(Button1, 0, 3, 3, 3));
    top->addStretch(1);
    main->addWidget(withMargins(Panel6, 64, 3, 3, 3));

    // Upper area: the two tables side by side.
    Panel2 = new QWidget;
    auto* upper = new QHBoxLayout(Panel2);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    Splitter2 = new QSplitter(Qt::Horizontal);
    Splitter2->setHandleWidth(11);
    Splitter2->setOpaqueResize(true);
    Splitter2->setChildrenCollapsible(false);
    upper->addWidget(Splitter2);
    Panel2->installEventFilter(this);

    Button2 = smallButton(AppImage::Clear);
    Button6 = smallButton(AppImage::Open);
    Button7 = smallButton(AppImage::Save);
    Button4 = smallButton(AppImage::Clear);
    Button8 = smallButton(AppImage::Open);
    Button9 = smallButton(AppImage::Save);
    Button2->setToolTip(QStringLiteral("Clear"));
    Button6->setToolTip(QStringLiteral("Open"));
    Button7->setToolTip(QStringLiteral("Save"));
    Button4->setToolTip(QStringLiteral("Clear"));
    Button8->setToolTip(QStringLiteral("Open"));
    Button9->setToolTip(QStringLiteral("Save"));

    Panel3 = buildTableSide(TableSide::Loads, f);
    Splitter2->addWidget(Panel3);
    Panel4 = buildTableSide(TableSide::Containers, f);
    Splitter2->addWidget(Panel4);

    // Lower area: the results.
    auto* panel1 = new QWidget;
    auto* p1 = new QVBoxLayout(panel1);
    p1->setContentsMargins(3, 0, 3, 3);
    p1->setSpacing(0);
    auto* panel10 = new QWidget;
    panel10->setFixedHeight(30);
    auto* p10 = new QHBoxLayout(panel10);
    p10->setContentsMargins(0, 0, 0, 0);
    p10->setSpacing(0);
    Label5 = new QLabel(QStringLiteral("Calculation Results:"));
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    p10->addWidget(withMargins(Label5, 64, 3, 64, 3), 1);
    Button10 = new QPushButton(QStringLiteral("Save Results"));
    Button10->setFixedSize(140, 30);
    Button10->setIcon(appImage(AppImage::SaveDisabled));
    Button10->setIconSize(QSize(22, 22));
    Button10->setEnabled(false);
    p10->addWidget(Button10);
    p10->addSpacing(64);
    p1->addWidget(panel10);
    ListView1 = new QTreeView;
    ListView1->setModel(Results);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setAlternatingRowColors(false);
    ListView1->setItemDelegate(new ResultsDelegate(ListView1));
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setSectionsMovable(false);
    ListView1->header()->setFont(f);
    ListView1->header()->setSortIndicatorShown(false);
    ListView1->header()->setStretchLastSection(false);
    ListView1->viewport()->installEventFilter(this);
    auto* listBox = new QWidget;
    auto* lb = new QVBoxLayout(listBox);
    lb->setContentsMargins(64, 0, 65, 0);
    lb->addWidget(ListView1);
    p1->addWidget(listBox, 1);

    Splitter1 = new QSplitter(Qt::Vertical);
    Splitter1->setHandleWidth(11);
    Splitter1->setOpaqueResize(true);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(panel1);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    main->addWidget(Splitter1, 1);

    // The progress bar floats over the bottom edge of the results area,
    // directly above the status bar: showing and hiding it then repaints
    // only its own strip instead of laying out the whole window again,
    // which would hold up the calculator's hand-overs.
    ProgressBar1 = new BusyBar(central);
    ProgressBar1->setFixedHeight(17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setVisible(false);

    StatusBar1 = new QWidget;
    StatusBar1->installEventFilter(this);
    StatusBar1->setFixedHeight(19);
    auto* sb = new QHBoxLayout(StatusBar1);
    sb->setContentsMargins(2, 0, 2, 0);
    sb->setSpacing(2);
    const int widths[3] = {250, 200, 200};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new textfit::StatusPanel;
        // The design width scaled to the font; a longer text (a total in
        // another language) widens the panel rather than being cut.
        panel->setPreferredWidth(textfit::scaledWidth(widths[i], f));
        panel->setFixedHeight(19);
        StatusPanels[i] = panel;
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        StatusPanels[i]->setContentsMargins(3, 0, 3, 0);
        sb->addWidget(StatusPanels[i]);
    }
    sb->addStretch(1);
    main->addWidget(StatusBar1);
    setCentralWidget(central);
    Splitter1->setSizes({250, 541 - 42 - 250 - 36});

    connect(Button1, &QPushButton::clicked, this, &TAppForm::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &TAppForm::Button3Click);
    connect(Button10, &QPushButton::clicked, this, &TAppForm::Button10Click);
    connect(Button2, &QToolButton::clicked, this, &TAppForm::Button2Click);
    connect(Button4, &QToolButton::clicked, this, &TAppForm::Button4Click);
    connect(Button6, &QToolButton::clicked, this, &TAppForm::Button6Click);
    connect(Button7, &QToolButton::clicked, this, &TAppForm::Button7Click);
    connect(Button8, &QToolButton::clicked, this, &TAppForm::Button8Click);
    connect(Button9, &QToolButton::clicked, this, &TAppForm::Button9Click);
    connect(S1Model, &GridModel::cellEdited, this, &TAppForm::S1SetEditText);
    connect(S2Model, &GridModel::cellEdited, this, &TAppForm::S2SetEditText);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TAppForm::ListView1ColumnClick);
}

void TAppForm::buildMenus() {
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    // The loading list, once the results list holds a plan.
    Print1 = File1->addAction(QStringLiteral("Print..."));
    Print1->setShortcut(QKeySequence::Print);
    ExportPdf1 = File1->addAction(QStringLiteral("Export PDF..."));
    const auto planListed = [this] {
        Print1->setEnabled(Results->rowCount() > 0);
        ExportPdf1->setEnabled(Results->rowCount() > 0);
    };
    planListed();
    connect(Results, &QAbstractItemModel::modelReset, this, planListed);
    connect(Results, &QAbstractItemModel::rowsInserted, this, planListed);
    connect(Results, &QAbstractItemModel::rowsRemoved, this, planListed);
    connect(Print1, &QAction::triggered, this, &TAppForm::Print1Click);
    connect(ExportPdf1, &QAction::triggered, this, &TAppForm::ExportPdf1Click);
    File1->addSeparator();
    Exit1 = File1->addAction(appImage(AppImage::Exit), QStringLiteral("Exit"));
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    Help2 = Help1->addAction(appImage(AppImage::Help), QStringLiteral("Online Help"));
    Help2->setShortcut(QKeySequence(Qt::Key_F1));
    Help1->addSeparator();
    ExactSearch1 = Help1->addAction(QString::fromLatin1(ExactSearchMenuText));
    ExactSearch1->setCheckable(true);
    ExactSearch1->setChecked(true);
    FewestContainers1 = Help1->addAction(QString::fromLatin1(FewestContainersMenuText));
    FewestContainers1->setCheckable(true);
    UpdateNotifications1 = Help1->addAction(QStringLiteral("Update Notifications"));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false);
    Help1->addSeparator();
    Language1 = Help1->addAction(appImage(AppImage::Language), QStringLiteral("Language..."));
    SendFeedback1 = Help1->addAction(appImage(AppImage::Feedback), QStringLiteral("Send &Feedback..."));
    About1 = Help1->addAction(appImage(AppImage::About), QStringLiteral("&About..."));
    connect(Exit1, &QAction::triggered, this, &TAppForm::Exit1Click);
    connect(Help2, &QAction::triggered, this, &TAppForm::Help2Click);
    connect(ExactSearch1, &QAction::triggered, this, &TAppForm::ExactSearch1Click);
    connect(FewestContainers1, &QAction::triggered, this, &TAppForm::FewestContainers1Click);
    // The item's check mark flips before triggered arrives; the handler
    // decides from the mark it had, so undo Qt's flip first.
    connect(UpdateNotifications1, &QAction::triggered, this, [this] {
        UpdateNotifications1->setChecked(!UpdateNotifications1->isChecked());
        UpdateNotifications1Click();
    });
    connect(Language1, &QAction::triggered, this, &TAppForm::Language1Click);
    connect(SendFeedback1, &QAction::triggered, this, &TAppForm::SendFeedback1Click);
    connect(About1, &QAction::triggered, this, &TAppForm::About1Click);

    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"));
    Paste1 = PopupMenu1->addAction(QStringLiteral("Paste"));
    PopupMenu2 = new QMenu(this);
    Copy2 = PopupMenu2->addAction(QStringLiteral("Copy"));
    Paste2 = PopupMenu2->addAction(QStringLiteral("Paste"));
    connect(Copy1, &QAction::triggered, this, &TAppForm::Copy1Click);
    connect(Paste1, &QAction::triggered, this, &TAppForm::Paste1Click);
    connect(Copy2, &QAction::triggered, this, &TAppForm::Copy2Click);
    connect(Paste2, &QAction::triggered, this, &TAppForm::Paste2Click);
    connect(S1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(S1->viewport()->mapToGlobal(p)); });
    connect(S2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu2->popup(S2->viewport()->mapToGlobal(p)); });

    updateCheck_ = new UpdateCheckTicker(context_.names(), this);
    connect(updateCheck_, &UpdateCheckTicker::checkEnded, this, &TAppForm::updateCheckEnded);
    TimerChecker = new QTimer(this);
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, &TAppForm::TimerCheckerTimer);
    TimerChecker->start();
}

void TAppForm::FormCreate() {
    setWindowTitle(context_.appTitle);
    // On unless switched off: only "0" turns it off.
    ExactSearch1->setChecked(context_.settingsIni->readString(QStringLiteral("Settings"),
                                                              QStringLiteral("ExactSearch"),
                                                              QString()) != QLatin1String("0"));
    // Off unless switched on: only "1" turns it on.
    FewestContainers1->setChecked(context_.settingsIni->readString(QStringLiteral("Settings"),
                                                                   QStringLiteral("FewestContainers"),
                                                                   QString()) == QLatin1String("1"));

    Results->setFormatSettings(context_.formatSettings);

    // Thumb tracking: the grids scroll while the thumb is dragged.
    S1->verticalScrollBar()->setTracking(true);
    S2->verticalScrollBar()->setTracking(true);
    // The tables scroll sideways by whole columns, whatever the style prefers.
    S1->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    S2->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);

    applyCaptions();
}

void TAppForm::applyCaptions() {
    S1Model->setHeaders({Translate("Name"), Translate("Width"), Translate("Length"), Translate("Height"),
                         Translate("Volume")});
    textfit::fitSections(*S1->horizontalHeader(), QList<int>(5, ScaleDimension(55)));
    S2Model->setHeaders({Translate("Name"), Translate("Volume Limit"), Translate("Load Limit")});
    textfit::fitSections(*S2->horizontalHeader(), QList<int>(3, ScaleDimension(85)));

    Button1->setText(Translate("Calculate"));
    Button3->setText(Translate("Sample Values"));
    Button10->setText(Translate("Save Results"));
    Copy1->setText(Translate("Copy"));
    Copy2->setText(Translate("Copy"));
    Paste1->setText(Translate("Paste"));
    Paste2->setText(Translate("Paste"));
    File1->setTitle(Translate("File"));
    Exit1->setText(Translate("Exit"));
    Print1->setText(Translate("Print..."));
    ExportPdf1->setText(Translate("Export PDF..."));
    Help1->setTitle(Translate("Help"));
    Help2->setText(Translate("Online Help"));
    ExactSearch1->setText(Translate(QString::fromLatin1(ExactSearchMenuText)));
    FewestContainers1->setText(Translate(QString::fromLatin1(FewestContainersMenuText)));
    UpdateNotifications1->setText(Translate("Update Notifications"));
    Language1->setText(Translate("Language..."));
    SendFeedback1->setText(Translate("Send Feedback..."));
    About1->setText(Translate("About..."));
    Label1->setText(Translate("List of Loads:"));
    Label2->setText(Translate("List of Containers:"));
    Label5->setText(Translate("Calculation Results:"));
    Results->setHeaders({Translate("Name of Container"), Translate("Name of Load"),
                         Translate("Volume of Load"), Translate("Volume of Container")});
    fitResultColumns();
    // Calculate turns into STOP while a calculation runs: room for both.
    textfit::fitButton(*Button1, 140, {Translate("Calculate"), Translate("STOP")});
    textfit::fitButton(*Button3, 140, {Translate("Sample Values")});
    textfit::fitButton(*Button10, 140, {Translate("Save Results")});

    TotalBlockVolumeDegisti();
    TotalContainerVolumeDegisti();

    Button2->setToolTip(Translate("Clear"));
    Button4->setToolTip(Translate("Clear"));
    Button6->setToolTip(Translate("Load"));
    Button8->setToolTip(Translate("Load"));
    Button7->setToolTip(Translate("Save"));
    Button9->setToolTip(Translate("Save"));

    fileDialogs_.openFilter = Translate("CSV File (*.csv)") + QStringLiteral("|*.csv|") +
                              Translate("Any File (*.*)") + QStringLiteral("|*.*");
    fileDialogs_.saveFilter = Translate("CSV File (*.csv)") + QStringLiteral("|*.csv");
}

// ---- table accessors ----

qint64 TAppForm::BlockSayisi() const {
    return tables::entryCount(S1Model->cells());
}
qint64 TAppForm::ContainerSayisi() const {
    return tables::entryCount(S2Model->cells());
}
QString TAppForm::BlockName(qint64 hangisi) const {
    return S1Model->cell(tables::kBlockName, hangisi);
}
double TAppForm::BlockVolume(qint64 hangisi) const {
    return tables::blockVolume(S1Model->cells(), hangisi, context_.formatSettings);
}
QString TAppForm::ContainerName(qint64 hangisi) const {
    return S2Model->cell(tables::kContainerName, hangisi);
}
double TAppForm::TotalBlockVolume() const {
    return tables::totalBlockVolume(S1Model->cells(), context_.formatSettings);
}
double TAppForm::TotalContainerVolume() const {
    return tables::totalContainerVolume(S2Model->cells(), context_.formatSettings);
}
qint64 TAppForm::TotalBlockLimitOfContainer() const {
    return tables::totalBlockLimitOfContainer(S2Model->cells());
}

void TAppForm::HacimHesapla(qint64 SatirNo) {
    S1Model->setCell(
        tables::kVolume, SatirNo,
        tables::volumeText(S1Model->cell(tables::kWidth, SatirNo), S1Model->cell(tables::kLength, SatirNo),
                           S1Model->cell(tables::kHeight, SatirNo), context_.formatSettings));
}

void TAppForm::TotalBlockVolumeDegisti() {
    setStatusText(LoadTotalPanel,
                  plat::formatS(Translate("Total Load Volume: %s"),
                                plat::floatToStr(TotalBlockVolume(), plat::defaultFormatSettings())));
}

void TAppForm::TotalContainerVolumeDegisti() {
    setStatusText(ContainerTotalPanel,
                  plat::formatS(Translate("Total Container Volume: %s"),
                                plat::floatToStr(TotalContainerVolume(), plat::defaultFormatSettings())));
}

int TAppForm::ScaleDimensionAt(int X, int pixelsPerInch) {
    return plat::mulDiv(X, pixelsPerInch, 96);
}

int TAppForm::ScaleDimension(int X) const {
    // Qt already maps the 96-DPI layout to the screen through its device
    // pixel ratio; what is left to scale is the logical DPI it leaves over.
    return ScaleDimensionAt(X, logicalDpiX());
}

void TAppForm::SetLanguageFile(const QString& Filename) {
    context_.settingsIni->writeString(QStringLiteral("Settings"), QStringLiteral("LanguageFile"), Filename);
    context_.settingsIni->updateFile();
}

QString TAppForm::statusText(int panel) const {
    return StatusPanels[panel]->text();
}
void TAppForm::setStatusText(int panel, const QString& text) {
    StatusPanels[panel]->setText(text);
    emit statusTextChanged(panel, text);
}

// ---- handlers ----

void TAppForm::S1SetEditText(int, int ARow, const QString&) {
    HacimHesapla(ARow);
    TotalBlockVolumeDegisti();
}

void TAppForm::S2SetEditText(int, int, const QString&) {
    TotalContainerVolumeDegisti();
}

void TAppForm::Button2Click() {
    S1Model->clearAll();
    TotalBlockVolumeDegisti();
}

void TAppForm::Button4Click() {
    S2Model->clearAll();
    TotalContainerVolumeDegisti();
}

void TAppForm::Button3Click() {
    planning::writeSampleValues(*S1Model, *S2Model, context_.formatSettings);
    TotalBlockVolumeDegisti();
    TotalContainerVolumeDegisti();
    // Names shown in full, before the scroll puts column 1 at the left edge.
    widenColumnsForEntries();
    selectFirstWidthCell(S1);
    selectFirstWidthCell(S2);
}

void TAppForm::selectFirstWidthCell(QTableView* grid) {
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

void TAppForm::widenColumnsForEntries() {
    textfit::widenColumnsToContents(*S1, int(BlockSayisi()));
    textfit::widenColumnsToContents(*S2, int(ContainerSayisi()));
}

bool TAppForm::calculationActive() const {
    return calculation_->running();
}

void TAppForm::Button1Click() {
    if (Button1->text() == Translate("Calculate")) {
        // A second click before the busy look has turned the button into
        // STOP (a fast double click) must not start a second calculation.
        if (calculation_->running()) return;
        planning::PlanOptions options;
        options.exactSearch = ExactSearch1->isChecked();
        options.fewestContainers = FewestContainers1->isChecked();
        options.translate = [](const QString& text) { return Translate(text); };
        calculation_->start(context_.formatSettings, std::move(options));
    } else {
        calculation_->stop();
    }
}

void TAppForm::showBusySteps() {
    showBusyLook();
    ResultsModel::resetSortState();
    Results->clear();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

void TAppForm::showBusyLook() {
    Button1->setText(Translate(QStringLiteral("STOP")));
    Button1->setIcon(appImage(AppImage::Stop));
    setStatusText(CalculatorPanel, Translate(QStringLiteral("Calculating all possibilities...")));
    ProgressBar1->setRange(0, 0);  // marquee
    ProgressBar1->setVisible(true);
}

void TAppForm::showIdleLook() {
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setVisible(false);
    Button1->setText(Translate(QStringLiteral("Calculate")));
    Button1->setIcon(appImage(AppImage::Calculate));
    Button10->setEnabled(true);
    Button10->setIcon(appImage(AppImage::Save));
}

void TAppForm::showWarning(const QString& text) {
    plat::userIO().messageBox(this, text, Translate(QStringLiteral("WARNING")), plat::MsgIcon::Warning,
                              plat::MbOk);
}

void TAppForm::restoreCursor() {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TAppForm::showOutcome(const planning::PlanOutcome& outcome, bool searchingShown) {
    if (outcome.status == planning::PlanStatus::Refused) {
        // A refused calculation is not a success: the warning, and the
        // status, the results and Save Results stay as they were.
        showWarning(Translate(outcome.refusal));
        emit calculationFinished();
        return;
    }
    // A search that ended before its first look shows its busy steps now,
    // and the window paints once.
    if (!searchingShown) showBusySteps();
    // Every placed load of the plan (or of the last attempt), per container
    // in slot order; names and limits as the container table reads now.
    const planning::Listing listing = planning::listAssignment(
        outcome.listing.containers, outcome.containerCount, S2Model->cells(), context_.formatSettings);
    Results->addRows(listing.rows, listing.fills);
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

void TAppForm::showFailure(const QString& message, bool searchingShown) {
    // The busy steps come first, as when they were shown before the search failed.
    if (!searchingShown) showBusySteps();
    showWarning(message);
    showIdleLook();
    restoreCursor();
    emit calculationFinished();
}

void TAppForm::Button6Click() {
    exchange::openTableCommand(*this, *S1Model, tables::kBlockColumns, true);
    widenColumnsForEntries();
}
void TAppForm::Button7Click() {
    exchange::saveTableCommand(*this, *S1Model, tables::kBlockColumns);
}
void TAppForm::Button8Click() {
    exchange::openTableCommand(*this, *S2Model, tables::kContainerColumns, false);
    widenColumnsForEntries();
}
void TAppForm::Button9Click() {
    exchange::saveTableCommand(*this, *S2Model, tables::kContainerColumns);
}
void TAppForm::Button10Click() {
    exchange::saveResultsCommand(*this, Results->rows());
}
void TAppForm::Copy1Click() {
    exchange::copyCellCommand(*S1, *S1Model);
}
void TAppForm::Copy2Click() {
    exchange::copyCellCommand(*S2, *S2Model);
}
void TAppForm::Paste1Click() {
    exchange::pasteCellCommand(*this, *S1, *S1Model, true);
}
void TAppForm::Paste2Click() {
    exchange::pasteCellCommand(*this, *S2, *S2Model, false);
}

QString TAppForm::helpAddress(const QString& productName) {
    const QString slug = productName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("http://") + QStringLiteral(LOADRIX_WEB_SITE) + QStringLiteral("/help/") + slug +
           QLatin1Char('/');
}

void TAppForm::Help2Click() {
    plat::userIO().openUrl(QUrl(helpAddress(context_.versionInfo.ProductName)));
}

void TAppForm::Exit1Click() {
    close();
}

QString TAppForm::reportHtml() const {
    report::ReportInput in;
    in.title = context_.appTitle;
    in.status = statusText(CalculatorPanel);
    in.made = QDateTime::currentDateTime();
    in.locale = QLocale::system();
    in.formatSettings = context_.formatSettings;
    report::takeListedPlan(*Results, in);
    in.loads = S1Model->cells();
    in.containers = S2Model->cells();
    return report::loadingListHtml(in);
}
void TAppForm::Print1Click() {
    report::printCommand(this, reportHtml());
}
void TAppForm::ExportPdf1Click() {
    report::exportPdfCommand(this, reportHtml(), context_.appTitle, QDate::currentDate(), reportFile_);
}

void TAppForm::Language1Click() {
    LanguageHost host;
    host.setLanguageFile = [this](const QString& file) { SetLanguageFile(file); };
    host.executablePath = plat::executablePath();
    host.dataFolder = context_.dataFolder;
    TTranslateForm* window = newLanguageWindow(std::move(host), this);
    // The restart step: closing the main window ends the program (and the
    // dialog's own loop).
    connect(window, &TTranslateForm::restartStarted, this, &QWidget::close);
    window->exec();
}
void TAppForm::SendFeedback1Click() {
    showFeedbackForm(context_.names(), this);
}
void TAppForm::About1Click() {
    showAboutBox(context_.names(), this);
}
// Qt has flipped the check mark already; the mark is the new state. Stored at
// once; a settings file that cannot be written keeps the switch for this run.
void TAppForm::storeSwitch(const QAction* item, const QString& key) {
    const bool on = item->isChecked();
    context_.settingsIni->writeString(QStringLiteral("Settings"), key,
                                      on ? QStringLiteral("1") : QStringLiteral("0"));
    try {
        context_.settingsIni->updateFile();
    } catch (const plat::RtlError&) {
    }
}

void TAppForm::ExactSearch1Click() {
    storeSwitch(ExactSearch1, QStringLiteral("ExactSearch"));
}

void TAppForm::FewestContainers1Click() {
    storeSwitch(FewestContainers1, QStringLiteral("FewestContainers"));
}
// Called with the mark as it was before the click: the click flips it and
// stores the new state.
void TAppForm::UpdateNotifications1Click() {
    const bool on = !UpdateNotifications1->isChecked();
    UpdateNotifications1->setChecked(on);
    WriteShowUpdate(on);
}
void TAppForm::TimerCheckerTimer() {
    updateCheck_->tick();
}
void TAppForm::updateCheckEnded(bool notificationsOn) {
    TimerChecker->stop();
    UpdateNotifications1->setEnabled(true);
    if (!notificationsOn) UpdateNotifications1->setChecked(false);
}

void TAppForm::ListView1ColumnClick(int column) {
    Results->ListView1ColumnClick(column);
}

void TAppForm::FormResize() {
    // The load side always takes half of the upper area.
    const int half = Panel2->width() / 2;
    Splitter2->setSizes({half, std::max(0, Panel2->width() - half - Splitter2->handleWidth())});
}

void TAppForm::FormShow() {
    // Status bar at the very bottom (the layout keeps it there), the
    // progress bar directly above it.
    const QRect bar = StatusBar1->geometry();
    ProgressBar1->setGeometry(0, bar.top() - ProgressBar1->height(), centralWidget()->width(),
                              ProgressBar1->height());
    ProgressBar1->raise();
}

bool TAppForm::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+C and Ctrl+V in a table are its pop-up menu's Copy and Paste (the
    // table view's own copy would take the current cell, not the selection's
    // first one). An open cell editor has the focus and keeps its own keys.
    if ((watched == S1 || watched == S2) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            watched == S1 ? Copy1Click() : Copy2Click();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            watched == S1 ? Paste1Click() : Paste2Click();
            return true;
        }
    }
    if (watched == Panel2 && event->type() == QEvent::Resize) FormResize();
    // The last column of the results takes the rest of the list's width.
    if (ListView1 && watched == ListView1->viewport() && event->type() == QEvent::Resize)
        textfit::fitLastSection(*ListView1->header(), ListView1->viewport()->width());
    if (watched == StatusBar1 && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        FormShow();
    return QMainWindow::eventFilter(watched, event);
}

void TAppForm::fitResultColumns() {
    // Every column shows whole at the list's width: the bar in the last one
    // is drawn to its full length.
    textfit::fitSectionsInto(*ListView1->header(), {120, 120, 120, 200}, ListView1->viewport()->width());
}

void TAppForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        FormShow();
        FormResize();
        // The list has its real width only now.
        fitResultColumns();
    }
}

void TAppForm::closeEvent(QCloseEvent* event) {
    // Closing during a calculation: the search ends at once, and its worker
    // with it.
    calculation_->abandon();
    // A waiting update check never holds the exit up.
    StopUpdateCheck(1000);
    QMainWindow::closeEvent(event);
    QCoreApplication::quit();
}
