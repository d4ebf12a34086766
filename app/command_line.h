// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>

// The program's command line: orvendel [DOSSIER], --help, --version.
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    QString folder;   // DOSSIER, empty when none was given
    QString platform; // Qt's -platform, empty when none was given
    QString error;    // one French line, for Action::Error
};

// Reads the whole command line, the program's name first, before any display
// is reached: Qt's own options (-platform, -style and the like) are accepted
// and left to QApplication.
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
// French; an empty string when it can.
[[nodiscard]] QString folderProblem(const QString& typed, const std::filesystem::path& folder);
