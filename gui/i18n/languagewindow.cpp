#include "gui/i18n/translateform.h"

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
#include "gui/platform/userio.h"

QPointer<TTranslateForm> TranslateForm;

namespace {

constexpr int kImageSize = 16;  // the flag cell; the text starts right after it
constexpr int kTextGap = 4;     // so the text does not touch the flag
constexpr int kItemHeight = 18;
const QString kLangSuffix = QStringLiteral(".lang.txt");

// The country image of each language we know a flag of.
const QHash<QString, QString>& flagTable() {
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
    return namedImage(name).pixmap(kImageSize, kImageSize);
}

QPixmap centredInCell(const QPixmap& picture) {
    QPixmap cell(kImageSize, kImageSize);
    cell.fill(Qt::transparent);
    QPainter p(&cell);
    p.drawPixmap((kImageSize - picture.width()) / 2, (kImageSize - picture.height()) / 2, picture);
    return cell;
}

// The flag at the left of r, the text after it; shared by the list and the closed box.
void drawLanguageItem(QPainter* p, const QRect& r, const QString& text, const QColor& color) {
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
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
        const auto group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        const auto role = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        p->save();
        p->setFont(opt.font);
        drawLanguageItem(p, opt.rect, text, opt.palette.color(group, role));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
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
        painter.drawComplexControl(QStyle::CC_ComboBox, opt);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        field.adjust(2, 0, 0, 0);
        const QRect item(field.left(), field.top() + (field.height() - kItemHeight) / 2, field.width(),
                         kItemHeight);
        painter.setClipRect(field);
        drawLanguageItem(&painter, item, text, palette().color(QPalette::ButtonText));
    }
};

QFont pixelFont(const QFont& base, int pixels) {
    QFont f = base;
    f.setPixelSize(pixels);
    return f;
}

}  // namespace

QString flagImageName(const QString& itemText) {
    return flagTable().value(itemText, QStringLiteral("xx"));
}

QPixmap flagPixmap(const QString& imageName, const QString& flagFolder) {
    // Images, not pixmaps: a static must not outlive the application with a pixmap in it.
    static QHash<QString, QImage> cache;
    const QString key = flagFolder + QLatin1Char('|') + imageName;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return QPixmap::fromImage(*it);
    QPixmap picture;
    if (imageName == QLatin1String("xx") || imageName == QLatin1String("flag")) {
        picture = ownPicture(imageName);
    } else {
        // Our "vi" is Vietnam; in the ISO list that is "vn" ("vi" is the Virgin Islands).
        const QString iso = imageName == QLatin1String("vi") ? QStringLiteral("vn") : imageName;
        picture.load(flagFolder + QLatin1Char('/') + iso + QStringLiteral(".png"));
        if (picture.isNull()) picture = ownPicture(QStringLiteral("xx"));
    }
    const QPixmap cell = centredInCell(picture);
    cache.insert(key, cell.toImage());
    return cell;
}

int CustomMessageDialog(QWidget* parent, const QString& message, plat::MsgIcon icon, int buttons,
                        const QString& caption, const QStringList& buttonCaptions) {
    return plat::userIO().messageBox(parent, message, caption, icon, buttons, buttonCaptions);
}

QString TTranslateForm::translationPageAddress() {
    return QStringLiteral("https://") + QStringLiteral(LOADRIX_WEB_SITE) + QStringLiteral("/translation/");
}

TTranslateForm::TTranslateForm(LanguageHost host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      host_(std::move(host)) {
    buildLayout();
    FormCreate();
}

void TTranslateForm::buildLayout() {
    setFont(pixelFont(font(), 11));
    setFixedSize(622, 227);

    const QFont big = pixelFont(font(), 16);
    Label1 = new QLabel(this);
    Label1->setFont(big);
    Label1->setGeometry(3, 6, 257, 22);
    Label2 = new QLabel(this);
    Label2->setFont(big);
    Label2->setGeometry(3, 39, 257, 22);

    ComboBox1 = new LanguageComboBox(this);
    ComboBox1->setFont(pixelFont(font(), 13));
    ComboBox1->setItemDelegate(new LanguageItemDelegate(ComboBox1));
    ComboBox1->setMaxVisibleItems(16);
    ComboBox1->setGeometry(263, 4, 355, 24);

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setFont(big);
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setGeometry(263, 32, 355, 151);
    QPalette boxPalette = RichEdit1->palette();
    boxPalette.setColor(QPalette::Base, boxPalette.color(QPalette::Window));
    RichEdit1->setPalette(boxPalette);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(namedImage(QStringLiteral("copy")), QStringLiteral("Copy"));
    SelectAll1 = PopupMenu1->addAction(QStringLiteral("Select All"));
    connect(Copy1, &QAction::triggered, this, &TTranslateForm::Copy1Click);
    connect(SelectAll1, &QAction::triggered, this, &TTranslateForm::SelectAll1Click);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(RichEdit1->viewport()->mapToGlobal(pos)); });

    // Bottom strip, 39 high, under a one-pixel line.
    auto* line = new QFrame(this);
    line->setGeometry(0, 187, 622, 1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);

    Label3 = new QLabel(this);
    Label3->setGeometry(8, 188, 300, 39);
    Label3->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont link = pixelFont(font(), 13);
    link.setUnderline(true);
    Label3->setFont(link);
    QPalette linkPalette = Label3->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    Label3->setPalette(linkPalette);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setToolTip(translationPageAddress());
    Label3->installEventFilter(this);

    Button1 = new QPushButton(this);
    Button1->setFont(pixelFont(font(), 13));
    Button1->setIcon(namedImage(QStringLiteral("tick_button")));
    Button1->setGeometry(622 - 172 - 3, 188 + 3, 172, 33);
    connect(Button1, &QPushButton::clicked, this, &TTranslateForm::Button1Click);
}

void TTranslateForm::FormCreate() {
    setWindowTitle(Translate("Language"));
    Label1->setText(Translate("User Interface Language:"));
    Label2->setText(Translate("Translated by:"));
    Label3->setText(Translate("Contribute to Translation"));
    Label3->resize(Label3->sizeHint().width(), Label3->height());  // only the words are the link
    Button1->setText(Translate("OK"));
    Copy1->setText(Translate("Copy"));
    SelectAll1->setText(Translate("Select All"));

    QStringList names{QStringLiteral("English")};
    for (const QString& file : std::as_const(LanguageFiles)) {
        const qsizetype at = file.indexOf(kLangSuffix);
        names << (at >= 0 ? file.left(at) : QString());
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    ComboBox1->addItems(names);
    qsizetype selected = names.indexOf(QStringLiteral("English"));
    // An empty LanguageName means English (or a file without ".lang.txt",
    // whose empty item would be a blank selection): English stays selected.
    if (!LanguageName.isEmpty()) {
        const qsizetype at = names.indexOf(LanguageName);
        if (at >= 0) selected = at;
    }
    ComboBox1->setCurrentIndex(int(selected));
    ComboBox1Change();
    InitialLanguage = ComboBox1->currentText();
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TTranslateForm::ComboBox1Change);
}

void TTranslateForm::ComboBox1Change() {
    const QString language = ComboBox1->currentText();
    QString translators;
    if (language == QLatin1String("English")) {
        translators = QStringLiteral("Torvane");
    } else {
        try {
            translators =
                FindEntry(QStringLiteral("INFO:Translated By"),
                          plat::readLinesUtf8(LanguagesFolder + QLatin1Char('/') + language + kLangSuffix));
        } catch (const plat::RtlError&) {
            translators.clear();
        }
    }
    QStringList lines;
    for (const QString& piece : translators.split(QLatin1Char(','))) {
        // Blanks and control characters go at both ends, as the names were typed by hand.
        qsizetype from = 0, to = piece.size();
        while (from < to && piece[from] <= QLatin1Char(' ')) ++from;
        while (to > from && piece[to - 1] <= QLatin1Char(' ')) --to;
        lines << piece.mid(from, to - from);
    }
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TTranslateForm::Button1Click() {
    const QString chosen = ComboBox1->currentText();
    if (chosen == InitialLanguage) {
        accept();
        return;
    }
    if (CustomMessageDialog(this, Translate("Restart Application?"), plat::MsgIcon::Question,
                            plat::MbYes | plat::MbNo, Translate("Confirmation"),
                            {Translate("Yes"), Translate("No")}) != plat::MbYes)
        return;

    try {
        host_.setLanguageFile(chosen + kLangSuffix);
    } catch (const plat::RtlError& e) {
        showErrorBox(this, errorBoxText(e.message()));
        return;
    }
    // User input stays queued: a second click on OK must not start all this again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const QString script = restartScriptPath(host_.dataFolder);
    try {
        writeRestartScript(script, host_.executablePath);
    } catch (const plat::RtlError& e) {
        showErrorBox(this, errorBoxText(e.message()));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // When the script cannot be started the program still ends; the user
    // starts it again by hand and gets the new language all the same.
    plat::userIO().startDetached(QStringLiteral("/bin/sh"), {script}, host_.dataFolder);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    accept();
    emit restartStarted();
}

void TTranslateForm::Label3Click() {
    plat::userIO().openUrl(QUrl(translationPageAddress()));
}

void TTranslateForm::Copy1Click() {
    RichEdit1->copy();
}

void TTranslateForm::SelectAll1Click() {
    RichEdit1->selectAll();
}

void TTranslateForm::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
        if (screen) move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

bool TTranslateForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label3Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
