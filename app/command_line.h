#pragma once

#include <QString>
#include <QStringList>

// The program's command line: orvendel [DOSSIER], --help, --version.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString folder; // DOSSIER, empty when none was given
    QString error;  // one French line, for Action::Error
};

// Reads the arguments left once Qt has taken its own (-platform and the like);
// the first is the program's name.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

// --help and --version are answered before any window system is reached.
// Returns the action when the raw arguments ask for one of them.
[[nodiscard]] CommandLine::Action earlyAction(int argc, const char* const* argv);

[[nodiscard]] QString usageText();
[[nodiscard]] QString versionText();

// Makes DOSSIER the working folder, as `cd DOSSIER` would; returns why it
// could not, in French, or an empty string.
[[nodiscard]] QString enterFolder(const QString& folder);
