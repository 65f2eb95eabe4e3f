// Renders the main window for the eye, in every shipped language: empty, and
// after Sample Values and Calculate. Not a test (ctest does not run it).
//   screenshots OUTPUT_DIR            (QT_SCALE_FACTOR=1.5 for 144 DPI)
// It also writes the File menu and the sample plan's loading list as PDF.
// Each language is chosen the way a user does, through settings.ini in the
// program's data folder (the folder of this executable, where the build puts
// a copy of Languages/).
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "core/i18n/catalogue.h"
#include "core/platform/filefilter.h"
#include "core/startup.h"
#include "gui/mainwindow/mainwindow.h"
#include "support/formparts.h"
#include "support/recordinguserio.h"
#include "support/startedform.h"

namespace {
void waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void setLanguage(const QString& file) {
    QFile ini(QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write settings.ini");
    ini.write(QStringLiteral("[Settings]\r\nLanguageFile=%1\r\n").arg(file).toUtf8());
}
}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: screenshots OUTPUT_DIR");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString dpi = qEnvironmentVariable("QT_SCALE_FACTOR") == QStringLiteral("1.5") ? "144" : "96";
    plat::RecordingUserIO io;  // no message box may block the run
    plat::ScopedUserIO scoped(&io);
    const QList<QPair<QString, QString>> languages = {{"en", ""},
                                                      {"de", "German.lang.txt"},
                                                      {"fr", "French.lang.txt"},
                                                      {"es", "Spanish.lang.txt"},
                                                      {"tr", "Turkish.lang.txt"}};
    for (const auto& [code, file] : languages) {
        setLanguage(file);
        StartedForm form;
        form.show();
        waitUntil([&] { return form.isVisible(); }, 2000);
        QCoreApplication::processEvents();
        const QString stem = out + QStringLiteral("/main-%1-%2").arg(code, dpi);
        form.grab().save(stem + "-empty.png");
        part<QPushButton>(form, "sampleButton")->click();
        part<QPushButton>(form, "calculateButton")->click();
        waitUntil([&] { return part<QPushButton>(form, "calculateButton")->text() != Translate("Calculate"); }, 5000);
        form.grab().save(stem + "-busy.png");
        waitUntil([&] { return !form.calculationActive(); }, 60000);
        QCoreApplication::processEvents();
        form.grab().save(stem + "-sample.png");

        // The File menu with its loading-list items enabled, and the sample
        // plan's loading list as PDF.
        QMenu* fileMenu = part<QMenu>(form, "fileMenu");
        fileMenu->popup(form.mapToGlobal(QPoint(0, 0)));
        waitUntil([&] { return fileMenu->isVisible(); }, 2000);
        QCoreApplication::processEvents();
        fileMenu->grab().save(stem + "-filemenu.png");
        fileMenu->hide();
        io.nextSaveFiles = {stem + "-loadinglist.pdf"};
        form.exportLoadingListPdf();

        // Qt's own texts in the same language: a file dialog and standard buttons.
        QFileDialog dlg(&form);
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setOption(QFileDialog::HideNameFilterDetails);
        dlg.setNameFilters(plat::qtNameFilters(form.fileDialogs().openFilter));
        dlg.setDirectory(QDir::tempPath());
        dlg.show();
        QCoreApplication::processEvents();
        dlg.grab().save(stem + "-filedialog.png");
        dlg.hide();
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
        box.show();
        QCoreApplication::processEvents();
        box.grab().save(stem + "-buttons.png");
    }
    setLanguage(QString());
    return 0;
}
