// Renders the feedback window in every shipped language to PNG files, with
// a rating chosen and some text typed. Not a test; see
// scripts/screenshot-feedback.
//   loadrix-feedbackshots <languages-dir> <out-dir> <suffix>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "core/i18n/catalogue.h"
#include "core/platform/files.h"
#include "core/startup.h"
#include "gui/online/feedbackwindow.h"
#include "support/programnames.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Fewer than three arguments end with exit code 2 before any window is made.
    if (argc < 4) return 2;
    const QString languages = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QString suffix = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(out);
    const ProgramNames names = programNamesAtVersion1();
    // The empty entry stands for English: no language file is loaded for it.
    const QStringList files{QString(), QStringLiteral("German.lang.txt"), QStringLiteral("French.lang.txt"),
                            QStringLiteral("Spanish.lang.txt"), QStringLiteral("Turkish.lang.txt")};
    for (const QString& file : files) {
        // Each pass calls ResetLanguage and then loads only its own file.
        ResetLanguage();
        if (!file.isEmpty()) LoadLanguageIn(languages, file, 0);
        auto* form = new FeedbackWindow(names);
        form->show();
        // The short waits let the window be shown and painted, before the click and before the
        // grab.
        QTest::qWait(50);
        QTest::mouseClick(form->dislikePanel, Qt::LeftButton);
        form->messageEdit->setPlainText(
            QStringLiteral("The load plan for two containers was quick.\nPlease add pallets."));
        form->emailEdit->setText(QStringLiteral("someone@example.com"));
        QTest::qWait(50);
        // The part before the first dot names the file: German.lang.txt with suffix a gives
        // feedback-German-a.png in the output folder.
        const QString name =
            file.isEmpty() ? QStringLiteral("English") : file.section(QLatin1Char('.'), 0, 0);
        form->grab().save(out + QStringLiteral("/feedback-") + name + QLatin1Char('-') + suffix +
                          QStringLiteral(".png"));
        // A new window is made for each language and deleted after its grab.
        delete form;
    }
    return 0;
}
