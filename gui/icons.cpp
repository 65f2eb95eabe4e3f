#include "gui/icons.h"

#include <QFile>
#include <QHash>
#include <QString>

// The resources live in a static library: make sure they are registered
// before the first icon is loaded.
void ensureResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    (void)done;
}

QIcon appImage(AppImage image) {
    const int index = int(image);
    // Rendered once per image: the calculator's hand-overs switch images on
    // every run.
    static QHash<int, QIcon> rendered;
    if (const auto it = rendered.constFind(index); it != rendered.constEnd()) return *it;
    ensureResources();
    static const QHash<int, QString> names = {
        {int(AppImage::Exit), "exit"},
        {int(AppImage::Help), "help"},
        {int(AppImage::Feedback), "feedback"},
        {int(AppImage::Language), "flag"},
        {int(AppImage::About), "about"},
        {int(AppImage::Clear), "Item6"},
        {int(AppImage::Open), "Item7"},
        {int(AppImage::SampleValues), "database"},
        {int(AppImage::Calculate), "sign-right"},
        {int(AppImage::Stop), "sign-error"},
        {int(AppImage::Save), "save48"},
        {int(AppImage::SaveDisabled), "saveblack48"},
    };
    const QString name = names.value(index);
    if (name.isEmpty()) return QIcon();
    QIcon icon(QStringLiteral(":/icons/%1.svg").arg(name));
    // A disabled button shows its image unchanged.
    for (const QSize& s : {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48)})
        icon.addPixmap(icon.pixmap(s, QIcon::Normal), QIcon::Disabled);
    rendered.insert(index, icon);
    return icon;
}

QIcon namedImage(const QString& name) {
    ensureResources();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
