#pragma once
#include <QString>
#include <memory>

class QSettings;

// The online services' own store of values under the current user, an
// INI-style view with sections: QSettings in the native format under the
// organisation "TORVANE", application = the product's key. Every value is
// written as text and flushed at once.
class RegIniFile {
public:
    // Opens (and creates when missing) the store of the product key.
    explicit RegIniFile(const QString& key);
    ~RegIniFile();
    RegIniFile(const RegIniFile&) = delete;
    RegIniFile& operator=(const RegIniFile&) = delete;

    // False when the store cannot be read or written (a message for it is
    // recorded by the caller); reads then give their defaults.
    bool isUsable() const;
    QString fileName() const;

    QString readString(const QString& section, const QString& ident, const QString& def) const;
    // The value as a decimal integer; def when missing or not one.
    int readInteger(const QString& section, const QString& ident, int def) const;
    // Both return false when the value could not be stored.
    bool writeString(const QString& section, const QString& ident, const QString& value);
    bool writeInteger(const QString& section, const QString& ident, int value);

private:
    std::unique_ptr<QSettings> settings_;
};

// No program-wide store: the update check opens its own at the start of its
// run and keeps it (UpdateCheck::store()), so only the worker touches it until
// the check is done, and the program writes to it through the check after.
