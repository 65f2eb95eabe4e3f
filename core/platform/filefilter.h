#pragma once
#include <QString>
#include <QStringList>

// The rules of the open and save dialogs, apart from the dialogs themselves.
namespace plat {

// A filter list "Label|patterns|Label|patterns" (patterns separated by ";")
// as Qt name filters: each label followed by its patterns in parentheses,
// the form Qt takes its patterns from, whatever the (translated) label holds.
// "*.*" means any file, with or without a dot in its name, as "*" does.
QStringList qtNameFilters(const QString& filter);

// The file a dialog answers for the name the user chose. The default
// extension is added only when the name has none; when opening, a name
// without extension that names an existing file is taken as it is.
QString withDefaultExtension(const QString& file, const QString& extension, bool opening);

}  // namespace plat
