/*
 * Holds the real Qt implementation of every call that shows or asks something, and the switchable
 * current object. userIO() returns the object given to setUserIO, or else a function-static
 * WidgetUserIO. messageBox maps its bit flags to Qt standard buttons in a fixed order, relabels
 * them and maps the clicked one back; fitToScreen swaps a too-large box's text label for a
 * scrolling area. The start-up and error-box functions at the end go through userIO(), so a
 * replacement object receives their boxes too.
 */
#include "gui/platform/userio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include "core/platform/filefilter.h"
#include "core/startup.h"

namespace plat {
namespace {
// Null means the real object is in use; the pointer is not owned.
UserIO* current = nullptr;

// A text too long for the screen (a server's notice of many lines, a word
// of thousands of letters) is shown in a scrolling area of the box, so the
// box and its buttons stay on the screen.
void fitToScreen(QMessageBox& box) {
    const QScreen* screen =
        box.parentWidget() ? box.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize avail = screen->availableGeometry().size();
    const QSize wanted = box.sizeHint();
    // Example: with 1040 pixels of available height the limit is 780, so a box 900 tall gets the
    // scrolling area.
    if (wanted.height() <= avail.height() * 3 / 4 && wanted.width() <= avail.width() * 3 / 4) return;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    // When the box's text label is not found in its grid layout, the box is left as it is.
    if (!grid || !label || grid->indexOf(label) < 0) return;
    int row = 0, column = 0, rows = 0, columns = 0;
    // The area takes over the label's cell and span in the grid.
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
    grid->removeWidget(label);
    label->hide();
    // Read-only, plain text, broken inside a word wider than the area.
    auto* area = new QPlainTextEdit(&box);
    area->setObjectName(QStringLiteral("LongText"));
    area->setPlainText(box.text());
    area->setReadOnly(true);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setBackgroundRole(QPalette::Window);
    // Example: a 1920 by 1040 available area gives 480 by 520.
    area->setFixedSize(std::min(480, avail.width() * 3 / 5), avail.height() / 2);
    grid->addWidget(area, row, column, rows, columns);
}
}  // namespace

UserIO& userIO() {
    static WidgetUserIO real;
    return current ? *current : real;
}

void setUserIO(UserIO* io) {
    current = io;
}

int WidgetUserIO::messageBox(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                             int buttons, const QStringList& buttonCaptions) {
    // Without a parent the active window is used, so the box belongs to what the user is looking
    // at.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // texts from files or servers are never rich text
    box.setText(text);
    box.setWindowTitle(caption);
    switch (icon) {
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::None:
            break;
    }
    struct Pair {
        int ours;
        QMessageBox::StandardButton qt;
    };
    // Buttons are added in this order regardless of how the flags were combined, and captions
    // apply in it. For MbOk|MbCancel with captions A and B, Ok shows A and Cancel shows B;
    // captionIndex counts only the buttons added.
    static const Pair order[] = {{MbYes, QMessageBox::Yes},
                                 {MbNo, QMessageBox::No},
                                 {MbOk, QMessageBox::Ok},
                                 {MbCancel, QMessageBox::Cancel}};
    int captionIndex = 0;
    for (const Pair& p : order) {
        if (!(buttons & p.ours)) continue;
        QAbstractButton* b = box.addButton(p.qt);
        if (captionIndex < buttonCaptions.size()) b->setText(buttonCaptions[captionIndex]);
        ++captionIndex;
    }
    fitToScreen(box);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Pair& p : order)
        if (p.qt == clicked) return p.ours;
    // When the clicked button matches no pair, the answer is Cancel if offered, else No, else Ok.
    // For MbYes|MbNo this gives MbNo.
    return (buttons & MbCancel) ? MbCancel : (buttons & MbNo) ? MbNo : MbOk;
}

QString WidgetUserIO::openFileName(QWidget* parent, const FileDialogRequest& r) {
    QFileDialog dlg(parent);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilters(qtNameFilters(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile lets the open dialog accept a name that does not exist.
    dlg.setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
    // No default suffix in the dialog itself: it would add "csv" to an
    // existing file without extension too.
    if (!r.initialFile.isEmpty()) dlg.selectFile(r.initialFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return withDefaultExtension(dlg.selectedFiles().first(), r.defaultExtension, true);
}

QString WidgetUserIO::saveFileName(QWidget* parent, const FileDialogRequest& r) {
    QFileDialog dlg(parent);
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    dlg.setNameFilters(qtNameFilters(r.filter));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog adds it before asking about overwriting, so the question is
    // about the file that will be written.
    dlg.setDefaultSuffix(r.defaultExtension);
    // Overwriting is confirmed only when the request asks for it.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !r.confirmOverwrite);
    if (!r.initialFile.isEmpty()) dlg.selectFile(r.initialFile);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return withDefaultExtension(dlg.selectedFiles().first(), r.defaultExtension, false);
}

bool WidgetUserIO::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool WidgetUserIO::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool WidgetUserIO::startDetached(const QString& program, const QStringList& args, const QString& workDir) {
    return QProcess::startDetached(program, args, workDir);
}

void WidgetUserIO::beep() {
    QApplication::beep();
}

}  // namespace plat

std::unique_ptr<AppContext> startShowingErrors() {
    // Each failure message runStartup reports is passed through errorBoxText into an error box
    // without a parent.
    return runStartup(StartupPaths::ofThisProgram(),
                      [](const QString& message) { showErrorBox(nullptr, errorBoxText(message)); });
}

void showErrorBox(QWidget* parent, const QString& text) {
    // Goes through userIO(), so a replacement object records the box instead of showing it.
    plat::userIO().messageBox(parent, text, QString::fromLatin1(kApplicationTitle), plat::MsgIcon::Error,
                              plat::MbOk);
}
