#pragma once

#include <QString>
#include <QStringList>

#include <QByteArrayList>

#include <filesystem>

// The program's command line: orvendel [DOSSIER], --help, --version.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool folderGiven = false; // DOSSIER may be given and empty
    QString folder;
    QString platform; // Qt's -platform, empty when none was given
    QString display;  // Qt's -display (X11), empty when none was given
    QString error;    // one French line, for Action::Error
};

// The arguments as QApplication is to read them, byte for byte: Qt reads its
// options as "-opt value" or "--opt value" only, so "-opt=value" and
// "--opt=value" are split into those two.
[[nodiscard]] QByteArrayList argumentsForQt(int argc, const char* const* argv);

// Reads the whole command line, the program's name first, before any display
// is reached: Qt's own options (-platform, -style and the like) are accepted
// and left to QApplication. Qt's options given with "=" are read as
// argumentsForQt splits them.
[[nodiscard]] CommandLine parseCommandLine(const QStringList& arguments);

[[nodiscard]] QString usageText();
[[nodiscard]] QString versionText();

// The bytes of the argument that Qt decoded as `argument`, as the system gave
// them: a folder's name need not be valid UTF-8.
[[nodiscard]] std::filesystem::path argumentBytes(const QString& argument, int argc, const char* const* argv);

// DOSSIER seen from the working folder, without its "." names.
[[nodiscard]] std::filesystem::path absoluteFolder(const std::filesystem::path& working,
                                                   const std::filesystem::path& folder);

// Why DOSSIER (as typed, and as a path) cannot be read the cards from, in
// French, with the system's reason; an empty string when it can. An empty
// path, from an empty DOSSIER, does not exist.
[[nodiscard]] QString folderProblem(const QString& typed, const std::filesystem::path& folder);
