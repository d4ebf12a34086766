#pragma once

#include <QString>

class QWidget;

// Without a usable display Qt ends the process with abort() (a core file, and
// an English text that suggests reinstalling). While QApplication is made,
// Qt's messages are held: if its platform cannot start, the program says so
// in French and exits with status 1; otherwise the held messages go out as
// usual.
class DisplayWatch {
public:
    // The platform and the X11 display asked for on the command line (empty
    // when none), else QT_QPA_PLATFORM's and DISPLAY.
    DisplayWatch(const QString& platform, const QString& display);
    ~DisplayWatch();
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;
};

// The French line for a start with no usable display: the platform asked
// for (empty when none), and DISPLAY and WAYLAND_DISPLAY (null when unset).
[[nodiscard]] QString noDisplayText(const QString& platform, const char* display, const char* waylandDisplay);

// While the program runs: when the connection to the display breaks (the X
// server or the Wayland compositor is gone), Qt prints an English line and
// ends the process. This prints one French line instead and exits with
// status 1. The display is the X11 one asked for with -display, if any.
void watchDisplayConnection(const QString& display);

// That French line, for the named display (empty when its name is unknown).
[[nodiscard]] QString brokenDisplayText(const QString& display);

// On X11 another client may destroy the window (XDestroyWindow, as
// `xdotool windowclose` does); the program then ends as when the window is
// closed, instead of running on without one.
void quitWhenWindowDestroyed(QWidget& window);
