/*
 * Wraps one QSettings store per product key as sectioned string and integer values. Each write is
 * flushed and its status checked at once.
 */
#include "core/online/regsettings.h"

#include <QSettings>

RegIniFile::RegIniFile(const QString& key)
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("TORVANE"), key)) {
    // Reading now tells whether the store is there and readable.
    settings_->sync();
}

RegIniFile::~RegIniFile() = default;

bool RegIniFile::isUsable() const {
    return settings_->status() == QSettings::NoError;
}

QString RegIniFile::fileName() const {
    return settings_->fileName();
}

QString RegIniFile::readString(const QString& section, const QString& ident, const QString& def) const {
    // Keys have the form "section/ident", which QSettings stores as the ident inside a group named
    // after the section. An invalid QVariant means the key is missing.
    const QVariant v = settings_->value(section + QLatin1Char('/') + ident);
    return v.isValid() ? v.toString() : def;
}

int RegIniFile::readInteger(const QString& section, const QString& ident, int def) const {
    const QString text = readString(section, ident, QString());
    // Decimal only: an optional sign and digits, nothing else.
    if (text.isEmpty()) return def;
    // "+12" gives 12 and "-7" gives -7. A bare "-" or "12a" gives def, and "99999999999", too
    // large for toInt, also gives def.
    qsizetype i = (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+')) ? 1 : 0;
    if (i == text.size()) return def;
    for (; i < text.size(); ++i)
        if (!text.at(i).isDigit() || text.at(i).unicode() > 127) return def;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : def;
}

bool RegIniFile::writeString(const QString& section, const QString& ident, const QString& value) {
    settings_->setValue(section + QLatin1Char('/') + ident, value);
    // Syncing after every value makes the status reflect this write, so a failure reaches the
    // caller at once.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

bool RegIniFile::writeInteger(const QString& section, const QString& ident, int value) {
    return writeString(section, ident, QString::number(value));
}
