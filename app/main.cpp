#include <QApplication>
#include <QScreen>

#include "app/appform.h"
#include "app/startup.h"
#include "platform/files.h"

int main(int argc, char* argv[]) {
    plat::createNamedMutex(QStringLiteral("TORVANE_Loadrix"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/loadrix.svg")));
    TAppForm form;
    // Centred on the screen at start.
    if (const QScreen* screen = form.screen()) {
        const QRect avail = screen->availableGeometry();
        form.move(avail.center() - form.rect().center());
    }
    form.show();
    return app.exec();
}
