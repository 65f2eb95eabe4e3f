/*
 * Shows a fixed-layout dialog for choosing the interface language. Its list holds English plus one
 * item per language file, each drawn with its flag by one routine that both the list's delegate
 * and the closed box use. The text box shows the translators named in the chosen file. OK compares
 * the choice with the language selected when the dialog opened. If they differ and the user
 * confirms a restart, the setting is saved through the host, and a restart script is written and
 * started. The dialog is then accepted and restartStarted is emitted. Flags are looked up by
 * language name, loaded as PNG files from a folder, and cached.
 */
#include "gui/i18n/languagewindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <algorithm>

#include "core/config.h"
#include "core/i18n/catalogue.h"
#include "core/i18n/restart.h"
#include "core/platform/rtlerror.h"
#include "core/platform/textfile.h"
#include "core/startup.h"
#include "gui/icons.h"
#include "gui/objectname.h"
#include "gui/platform/userio.h"

namespace {

constexpr int kImageSize = 16;  // the flag cell; the text starts right after it
constexpr int kTextGap = 4;     // so the text does not touch the flag
constexpr int kItemHeight = 18;
// A language file is named after its language followed by this suffix; the item text is the part
// before it.
const QString kLangSuffix = QStringLiteral(".lang.txt");

// The country image of each language we know a flag of.
const QHash<QString, QString>& flagTable() {
    // Languages missing from this table get "xx" through flagImageName().
    static const QHash<QString, QString> table = {
        {"English", "flag"},
        {"German", "de"},
        {"French", "fr"},
        {"Turkish", "tr"},
        {"Albanian", "al"},
        {"Arabic", "sa"},
        {"Bulgarian", "bg"},
        {"ChineseSimplified", "cn"},
        {"ChineseTraditional", "tw"},
        {"Czech", "cz"},
        {"Dutch", "nl"},
        {"Finnish", "fi"},
        {"Greek", "gr"},
        {"Hebrew", "il"},
        {"Hungarian", "hu"},
        {"Italian", "it"},
        {"Japanese", "jp"},
        {"Korean", "kr"},
        {"Persian", "ir"},
        {"Polish", "pl"},
        {"PortugueseBrazil", "br"},
        {"PortuguesePortugal", "pt"},
        {"Russian", "ru"},
        {"Slovenian", "si"},
        {"Spanish", "es"},
        {"Swedish", "se"},
        {"Ukrainian", "ua"},
        {"Vietnamese", "vi"},
        {"Slovak", "sk"},
    };
    return table;
}

QPixmap ownPicture(const QString& name) {
    // The named image is scaled to the cell size, so its pixmap may come back smaller than 16x16.
    return namedImage(name).pixmap(kImageSize, kImageSize);
}

QPixmap centredInCell(const QPixmap& picture) {
    QPixmap cell(kImageSize, kImageSize);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    // A smaller picture is centred: a 16x11 flag is drawn 2 pixels down. A larger one is offset to
    // the left and up and cropped.
    p.drawPixmap((kImageSize - picture.width()) / 2, (kImageSize - picture.height()) / 2, picture);
    return cell;
}

// The flag at the left of r, the text after it; shared by the list and the closed box.
void drawLanguageItem(QPainter* p, const QRect& r, const QString& text, const QColor& color) {
    // The flag is centred vertically: in an 18-high row it starts 1 pixel down.
    const int top = r.top() + (r.height() - kImageSize) / 2;
    p->drawPixmap(r.left(), top, flagPixmap(flagImageName(text)));
    p->setPen(color);
    p->drawText(r.adjusted(kImageSize + kTextGap, 0, 0, 0),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

class LanguageItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        // The style's selection background only; the item itself is ours.
        opt.text.clear();
        opt.icon = QIcon();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        // Only the panel is drawn, since text and icon were cleared above; the style still
        // supplies selection and hover backgrounds.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
        const auto group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        const auto role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        // save() and restore() keep this item's font and pen from reaching the next item painted.
        p->save();
        p->setFont(opt.font);
        drawLanguageItem(p, opt.rect, text, opt.palette.color(group, role));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // Width is flag, gap, text and 8 pixels of padding; every row is 18 high.
        return QSize(kImageSize + kTextGap + textWidth + 8, kItemHeight);
    }
};

// The closed box shows the selected item the way the list does.
class LanguageComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        const QString text = opt.currentText;
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        // The frame and arrow are drawn with no text or icon, then the item is drawn into the edit
        // field over them.
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        field.adjust(2, 0, 0, 0);
        const QRect item(field.left(), field.top() + (field.height() - kItemHeight) / 2, field.width(),
                         kItemHeight);
        // The clip keeps a long language name from spilling over the arrow.
        painter.setClipRect(field);
        drawLanguageItem(&painter, item, text, palette().color(QPalette::ButtonText));
    }
};

// Sizes are set in pixels to match the dialog's fixed pixel geometry.
QFont pixelFont(const QFont& base, int pixels) {
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

}  // namespace

QString flagImageName(const QString& itemText) {
    // Any name not in the table gets "xx".
    return flagTable().value(itemText, QStringLiteral("xx"));
}

QPixmap flagPixmap(const QString& imageName, const QString& flagFolder) {
    // Images, not pixmaps: a static must not outlive the application with a pixmap in it.
    static QHash<QString, QImage> cache;
    // The folder is part of the key, so the same flag name from two folders is cached twice.
    const QString key = flagFolder + QLatin1Char('|') + imageName;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return QPixmap::fromImage(*it);
    QPixmap picture;
    // These two come from the program's own images, not from the folder.
    if (imageName == QLatin1String("xx") || imageName == QLatin1String("flag")) {
        picture = ownPicture(imageName);
    } else {
        // Our "vi" is Vietnam; in the ISO list that is "vn" ("vi" is the Virgin Islands).
        const QString iso = imageName == QLatin1String("vi") ? QStringLiteral("vn") : imageName;
        picture.load(flagFolder + QLatin1Char('/') + iso + QStringLiteral(".png"));
        // A missing or unreadable PNG falls back to the "xx" picture.
        if (picture.isNull()) picture = ownPicture(QStringLiteral("xx"));
    }
    const QPixmap cell = centredInCell(picture);
    // The cached image is the centred cell, so a later call returns it without loading anything.
    cache.insert(key, cell.toImage());
    return cell;
}

int messageBoxWithCaptions(QWidget* parent, const QString& message, plat::MsgIcon icon, int buttons,
                           const QString& caption, const QStringList& buttonCaptions) {
    return plat::userIO().messageBox(parent, message, caption, icon, buttons, buttonCaptions);
}

QString LanguageWindow::translationPageAddress() {
    // The same address serves as the link's tooltip and is opened when the link is clicked.
    return QStringLiteral("https://") + QStringLiteral(LOADRIX_WEB_SITE) + QStringLiteral("/translation/");
}

LanguageWindow::LanguageWindow(LanguageHost host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(std::move(host)) {
    // setUpContents() fills widgets that buildLayout() creates, so this order is required.
    buildLayout();
    setUpContents();
}

void LanguageWindow::buildLayout() {
    setFont(pixelFont(font(), 11));
    // All geometry below is absolute and fits this 622x227 size.
    setFixedSize(622, 227);

    const QFont big = pixelFont(font(), 16);
    languageLabel = new QLabel(this);
    NAME_BY_MEMBER(languageLabel);
    languageLabel->setFont(big);
    languageLabel->setGeometry(3, 6, 257, 22);
    translatorsLabel = new QLabel(this);
    NAME_BY_MEMBER(translatorsLabel);
    translatorsLabel->setFont(big);
    translatorsLabel->setGeometry(3, 39, 257, 22);

    languageList = new LanguageComboBox(this);
    NAME_BY_MEMBER(languageList);
    languageList->setFont(pixelFont(font(), 13));
    languageList->setItemDelegate(new LanguageItemDelegate(languageList));
    languageList->setMaxVisibleItems(16);
    languageList->setGeometry(263, 4, 355, 24);

    translatorsText = new QPlainTextEdit(this);
    NAME_BY_MEMBER(translatorsText);
    translatorsText->setFont(big);
    translatorsText->setReadOnly(true);
    translatorsText->setLineWrapMode(QPlainTextEdit::NoWrap);
    translatorsText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    translatorsText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    translatorsText->setGeometry(263, 32, 355, 151);
    QPalette boxPalette = translatorsText->palette();
    boxPalette.setColor(QPalette::Base, boxPalette.color(QPalette::Window));
    translatorsText->setPalette(boxPalette);
    // The default context menu is replaced by translatorsMenu, opened at the click point.
    translatorsText->setContextMenuPolicy(Qt::CustomContextMenu);

    translatorsMenu = new QMenu(this);
    NAME_BY_MEMBER(translatorsMenu);
    copyAction = translatorsMenu->addAction(namedImage(QStringLiteral("copy")), QStringLiteral("Copy"));
    selectAllAction = translatorsMenu->addAction(QStringLiteral("Select All"));
    NAME_BY_MEMBER(copyAction);
    NAME_BY_MEMBER(selectAllAction);
    connect(copyAction, &QAction::triggered, this, &LanguageWindow::copyTriggered);
    connect(selectAllAction, &QAction::triggered, this, &LanguageWindow::selectAllTriggered);
    connect(translatorsText, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        translatorsMenu->exec(translatorsText->viewport()->mapToGlobal(pos));
    });

    // Bottom strip, 39 high, under a one-pixel line.
    auto* line = new QFrame(this);
    line->setGeometry(0, 187, 622, 1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);

    contributeLink = new QLabel(this);
    NAME_BY_MEMBER(contributeLink);
    contributeLink->setGeometry(8, 188, 300, 39);
    contributeLink->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont link = pixelFont(font(), 13);
    link.setUnderline(true);
    contributeLink->setFont(link);
    QPalette linkPalette = contributeLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    contributeLink->setPalette(linkPalette);
    contributeLink->setCursor(Qt::PointingHandCursor);
    contributeLink->setToolTip(translationPageAddress());
    // Clicks on the label are handled in eventFilter().
    contributeLink->installEventFilter(this);

    okButton = new QPushButton(this);
    NAME_BY_MEMBER(okButton);
    okButton->setFont(pixelFont(font(), 13));
    okButton->setIcon(namedImage(QStringLiteral("tick_button")));
    // Right-aligned with a 3-pixel margin: x is 447 and y is 191.
    okButton->setGeometry(622 - 172 - 3, 188 + 3, 172, 33);
    connect(okButton, &QPushButton::clicked, this, &LanguageWindow::okClicked);
}

void LanguageWindow::setUpContents() {
    setWindowTitle(Translate("Language"));
    languageLabel->setText(Translate("User Interface Language:"));
    translatorsLabel->setText(Translate("Translated by:"));
    contributeLink->setText(Translate("Contribute to Translation"));
    // Narrowed to the width of its text, so clicks beside the words miss the link.
    contributeLink->resize(contributeLink->sizeHint().width(),
                           contributeLink->height());  // only the words are the link
    okButton->setText(Translate("OK"));
    copyAction->setText(Translate("Copy"));
    selectAllAction->setText(Translate("Select All"));

    // English has no file and is always listed.
    QStringList names{QStringLiteral("English")};
    for (const QString& file : std::as_const(LanguageFiles)) {
        const qsizetype at = file.indexOf(kLangSuffix);
        // A file name without the suffix yields an empty item.
        names << (at >= 0 ? file.left(at) : QString());
    }
    // Case-insensitive order; names equal but for case keep their original order.
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    languageList->addItems(names);
    qsizetype selected = names.indexOf(QStringLiteral("English"));
    // An empty LanguageName means English (or a file without ".lang.txt",
    // whose empty item would be a blank selection): English stays selected.
    if (!LanguageName.isEmpty()) {
        const qsizetype at = names.indexOf(LanguageName);
        if (at >= 0) selected = at;
    }
    // This is set before the signal is connected, so only the explicit showTranslators() call
    // below runs for it.
    languageList->setCurrentIndex(int(selected));
    showTranslators();
    // OK compares against this to tell whether the language changed.
    initialLanguage = languageList->currentText();
    connect(languageList, &QComboBox::currentIndexChanged, this, &LanguageWindow::showTranslators);
}

void LanguageWindow::showTranslators() {
    const QString language = languageList->currentText();
    QString translators;
    if (language == QLatin1String("English")) {
        // English has no file to read the names from, so they are fixed here.
        translators = QStringLiteral("Torvane");
    } else {
        try {
            translators =
                FindEntry(QStringLiteral("INFO:Translated By"),
                          plat::readLinesUtf8(LanguagesFolder + QLatin1Char('/') + language + kLangSuffix));
        } catch (const plat::RtlError&) {
            // A file that cannot be read shows an empty list rather than an error.
            translators.clear();
        }
    }
    QStringList lines;
    for (const QString& piece : translators.split(QLatin1Char(','))) {
        // Blanks and control characters go at both ends, as the names were typed by hand.
        qsizetype from = 0, to = piece.size();
        while (from < to && piece[from] <= QLatin1Char(' ')) ++from;
        while (to > from && piece[to - 1] <= QLatin1Char(' ')) --to;
        // A line such as " a , b" becomes "a" and "b".
        lines << piece.mid(from, to - from);
    }
    translatorsText->setPlainText(lines.join(QLatin1Char('\n')));
}

void LanguageWindow::okClicked() {
    const QString chosen = languageList->currentText();
    if (chosen == initialLanguage) {
        // An unchanged choice closes the dialog with nothing written.
        accept();
        return;
    }
    if (messageBoxWithCaptions(this, Translate("Restart Application?"), plat::MsgIcon::Question,
                               plat::MbYes | plat::MbNo, Translate("Confirmation"),
                               {Translate("Yes"), Translate("No")}) != plat::MbYes)
        return;

    // The question has just closed over this window: draw the window whole
    // now rather than after the files are written. Painted directly, not by
    // running the event loop, so neither a second click on OK nor a timer or
    // queued call gets in between the steps below.
    repaint();

    try {
        // The setting is written first; if this fails, no script is written and nothing restarts.
        host_.setLanguageFile(chosen + kLangSuffix);
    } catch (const plat::RtlError& e) {
        showErrorBox(this, errorBoxText(e.message()));
        return;
    }

    const QString script = restartScriptPath(host_.dataFolder);
    try {
        writeRestartScript(script, host_.executablePath);
    } catch (const plat::RtlError& e) {
        showErrorBox(this, errorBoxText(e.message()));
        return;
    }

    // When the script cannot be started the program still ends; the user
    // starts it again by hand and gets the new language all the same.
    plat::userIO().startDetached(QStringLiteral("/bin/sh"), {script}, host_.dataFolder);
    // The dialog is accepted before the signal, so receivers find it closed.
    accept();
    emit restartStarted();
}

void LanguageWindow::contributeLinkClicked() {
    plat::userIO().openUrl(QUrl(translationPageAddress()));
}

void LanguageWindow::copyTriggered() {
    translatorsText->copy();
}

void LanguageWindow::selectAllTriggered() {
    translatorsText->selectAll();
}

void LanguageWindow::showEvent(QShowEvent* event) {
    // Centring happens on the first show only; a later show keeps the dialog where it was.
    if (!centred_) {
        centred_ = true;
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        // The dialog is centred on the available area of the parent's screen, or of its own when
        // it has no parent.
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool LanguageWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contributeLink && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        contributeLinkClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
