#pragma once
// The program's pictures (SVG, compiled into the window library), by name
// for the windows and by number for the main window's image list.
#include <QIcon>

// Registers the program's images (icons, pictures) once.
void ensureResources();

// The main window's images, numbered as in its image list.
enum class AppImage : int {
    Exit = 0,
    Help = 1,
    Feedback = 3,
    Language = 4,
    About = 5,
    Clear = 11,
    Open = 12,
    SampleValues = 48,
    Calculate = 49,
    Stop = 50,
    Save = 51,
    SaveDisabled = 52,
};
QIcon appImage(AppImage image);

// One of the program's pictures by name (":/icons/<name>.svg"); an empty icon,
// and no warning, when there is none of that name.
QIcon namedImage(const QString& name);
