// Test probe for the installed program, loaded with LD_PRELOAD by
// scripts/test-package; never installed. It reads what the running program
// shows, so the test checks the installed binary itself and not the build
// tree, and it can choose a language through the language window.
//
//   LOADRIX_PROBE_OUT       file to append the report to (required)
//   LOADRIX_PROBE_LANGUAGES folder of the installed translations, used to
//                           recognise the "Language..." command in any language
//   LOADRIX_PROBE_CHOOSE    language to choose in the language window; when it
//                           is already chosen the window is closed unchanged
//   LOADRIX_PROBE_QUIT      "1": end the program once nothing is left to do
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTextStream>
#include <QTimer>

namespace {

void report(const QString& line) {
    QFile f(qEnvironmentVariable("LOADRIX_PROBE_OUT"));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream(&f) << line << '\n';
}

// "Language..." and its translations in the installed language files.
QSet<QString> languageCommandTexts() {
    QSet<QString> texts{QStringLiteral("Language...")};
    const QDir dir(qEnvironmentVariable("LOADRIX_PROBE_LANGUAGES"));
    for (const QString& name : dir.entryList({QStringLiteral("*.lang.txt")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("{Language...}")) texts.insert(QString::fromUtf8(line.mid(13)).trimmed());
        }
    }
    return texts;
}

QWidget* mainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && QByteArray(w->metaObject()->className()) == "MainWindow") return w;
    return nullptr;
}

void reportMainWindow(QWidget* form) {
    report(QStringLiteral("exe=") + QCoreApplication::applicationFilePath());
    report(QStringLiteral("pid=%1").arg(::getpid()));
    report(QStringLiteral("window=") + form->windowTitle());
    for (const QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty()) report(QStringLiteral("button=") + b->text());
    for (const QLabel* l : form->findChildren<QLabel*>())
        if (!l->text().isEmpty()) report(QStringLiteral("label=") + l->text());
    if (const QMenuBar* bar = form->findChild<QMenuBar*>()) {
        for (const QAction* menu : bar->actions()) {
            report(QStringLiteral("menu=") + menu->text());
            if (menu->menu())
                for (const QAction* a : menu->menu()->actions())
                    if (!a->text().isEmpty()) report(QStringLiteral("action=") + a->text());
        }
    }
}

void quitIfAsked() {
    if (qEnvironmentVariable("LOADRIX_PROBE_QUIT") == QLatin1String("1")) {
        report(QStringLiteral("quit"));
        QCoreApplication::quit();
    }
}

// Answers whatever modal window the language choice brings up.
void handleModal(const QString& choose) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (box->property("loadrixProbeSeen").toBool()) return;
        box->setProperty("loadrixProbeSeen", true);
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            report(QStringLiteral("question=") + box->text());
            QMetaObject::invokeMethod(yes, &QAbstractButton::click, Qt::QueuedConnection);
            return;
        }
        // Anything else here is an error box: the choice failed.
        report(QStringLiteral("error=") + box->text());
        QCoreApplication::exit(3);
        return;
    }
    if (QByteArray(modal->metaObject()->className()) != "LanguageWindow") return;
    if (modal->property("loadrixProbeSeen").toBool()) return;
    modal->setProperty("loadrixProbeSeen", true);
    auto* combo = modal->findChild<QComboBox*>();
    auto* ok = modal->findChild<QPushButton*>();
    if (!combo || !ok) return;
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    report(QStringLiteral("languages=") + items.join(QLatin1Char(',')));
    report(QStringLiteral("selected=") + combo->currentText());
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (combo->currentText() == choose || combo->findText(choose) < 0) {
        if (dialog) QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        QTimer::singleShot(0, [] { quitIfAsked(); });
        return;
    }
    combo->setCurrentIndex(combo->findText(choose));
    report(QStringLiteral("chose=") + choose);
    QMetaObject::invokeMethod(ok, &QAbstractButton::click, Qt::QueuedConnection);
}

void start() {
    if (qEnvironmentVariableIsEmpty("LOADRIX_PROBE_OUT")) return;
    auto* poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        static bool reported = false;
        const QString choose = qEnvironmentVariable("LOADRIX_PROBE_CHOOSE");
        if (!reported) {
            QWidget* form = mainWindow();
            if (!form) return;
            reported = true;
            reportMainWindow(form);
            if (choose.isEmpty()) {
                quitIfAsked();
                return;
            }
            const QSet<QString> texts = languageCommandTexts();
            for (QAction* a : form->findChildren<QAction*>()) {
                if (texts.contains(a->text())) {
                    // Queued: the window runs modally inside this call.
                    QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
                    return;
                }
            }
            report(QStringLiteral("error=no language command"));
            poll->stop();
            return;
        }
        if (!choose.isEmpty()) handleModal(choose);
    });
    poll->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
