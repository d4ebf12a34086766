// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line: orvendel [DOSSIER], --help, --version.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"

// Registers the enum so that QTest can carry it in a data column and QFETCH can read it back.
Q_DECLARE_METATYPE(CommandLine::Action)

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void qtOptions_data();
    void qtOptions();
    void texts();
    void folderProblem_data();
    void folderProblem();
    void folderArgument_data();
    void folderArgument();
};

// Each row gives the arguments after the program's name, then the action, folder and French error
// expected; an empty folder or error means none.
void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CommandLine::Action>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");

    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << A::Run << ""
                             << "";
    QTest::newRow("folder") << QStringList{"/tmp/mes cartes"} << A::Run << "/tmp/mes cartes"
                            << "";
    QTest::newRow("--help") << QStringList{"--help"} << A::Help << ""
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << A::Help << ""
                        << "";
    QTest::newRow("--version") << QStringList{"--version"} << A::Version << ""
                               << "";
    // A version option wins over a folder given beside it, and that folder is then not reported.
    QTest::newRow("-v with a folder") << QStringList{"x", "-v"} << A::Version << ""
                                      << "";
    QTest::newRow("--h") << QStringList{"--h"} << A::Help << ""
                         << "";
    QTest::newRow("-help") << QStringList{"-help"} << A::Help << ""
                           << "";
    // Qt's options are passed over with their values, so xcb is neither a folder nor an unknown
    // option.
    QTest::newRow("--help after Qt's options")
        << QStringList{"-platform", "xcb", "-style=fusion", "--help"} << A::Help << ""
        << "";
    // -reverse takes no value, so cartes after it is the folder.
    QTest::newRow("Qt's options and a folder")
        << QStringList{"--platform", "offscreen", "-reverse", "cartes"} << A::Run << "cartes"
        << "";
    QTest::newRow("--help=x") << QStringList{"--help=x"} << A::Error << ""
                              << "orvendel : l'option « --help » ne prend pas de valeur";
    QTest::newRow("unknown option, as typed") << QStringList{"--bogus"} << A::Error << ""
                                              << "orvendel : option inconnue : « --bogus »";
    QTest::newRow("unknown option with a value") << QStringList{"cartes", "-bogus=3"} << A::Error << ""
                                                 << "orvendel : option inconnue : « -bogus=3 »";
    QTest::newRow("two folders") << QStringList{"a", "b"} << A::Error << ""
                                 << "orvendel : un seul dossier à la fois";
    // After --, an argument that looks like an option is the folder.
    QTest::newRow("folder after --") << QStringList{"--", "-v"} << A::Run << "-v"
                                     << "";
    // An empty argument still runs, with an empty folder; parse then expects folderGiven to be
    // true, since the arguments contain the empty string.
    QTest::newRow("empty folder") << QStringList{""} << A::Run << ""
                                  << "";
    // Each Qt option that takes a value is an error when it is the last argument, and the error
    // names it as typed, with one dash or two.
    for (const char* option : {"-platform", "--style", "-display", "-qwindowgeometry", "-platformtheme"}) {
        QTest::addRow("%s without its value", option)
            << QStringList{"cartes", option} << A::Error << ""
            << QStringLiteral("orvendel : l'option « %1 » demande une valeur").arg(QLatin1String(option));
    }
    // An empty value after = counts as none, and the error names the option without the =.
    QTest::newRow("empty value after =") << QStringList{"--platform=", "cartes"} << A::Error << ""
                                         << "orvendel : l'option « --platform » demande une valeur";
    QTest::newRow("empty value") << QStringList{"-style", ""} << A::Error << ""
                                 << "orvendel : l'option « -style » demande une valeur";
    // The word after an option that takes a value is its value even when it looks like an option,
    // so -x=y is not refused.
    QTest::newRow("a value that looks like an option")
        << QStringList{"-qwindowtitle", "-x=y", "cartes"} << A::Run << "cartes"
        << "";
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(CommandLine::Action, action);
    QFETCH(QString, folder);
    QFETCH(QString, error);

    // The parser gets the whole list with the program's name first, as argv holds it.
    const CommandLine line = parseCommandLine(QStringList{"orvendel"} + arguments);
    QCOMPARE(line.action, action);
    QCOMPARE(line.folder, folder);
    // folderGiven is expected only for a run whose folder was typed: after --, -v is among the
    // arguments and the action is Run, so it is true; for --help the empty folder is not among
    // them, so it is false.
    QCOMPARE(line.folderGiven, arguments.contains(folder) && action == CommandLine::Action::Run);
    QCOMPARE(line.error, error);
}

// Each row holds the arguments as typed, what argumentsForQt should hand to Qt, and the platform
// and display that parseCommandLine records; --opt=value and -opt=value both become -opt followed
// by the value.
void CommandLineTest::qtOptions_data()
{
    QTest::addColumn<QByteArrayList>("typed");
    QTest::addColumn<QByteArrayList>("forQt");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("display");

    QTest::newRow("--opt=value") << QByteArrayList{"--platform=nosuch", "--display=:599"}
                                 << QByteArrayList{"-platform", "nosuch", "-display", ":599"} << "nosuch"
                                 << ":599";
    QTest::newRow("-opt=value") << QByteArrayList{"-platform=xcb", "-style=fusion", "cartes"}
                                << QByteArrayList{"-platform", "xcb", "-style", "fusion", "cartes"} << "xcb"
                                << "";
    // Only the first = splits, so the value keeps its own.
    QTest::newRow("a value holding =") << QByteArrayList{"-platform=xcb:a=b"} << QByteArrayList{"-platform", "xcb:a=b"}
                                       << "xcb:a=b"
                                       << "";
    // Options already split pass unchanged, and -x=1 stays whole as the display's value.
    QTest::newRow("as Qt reads them already")
        << QByteArrayList{"-display", "-x=1", "--platform", "wayland"}
        << QByteArrayList{"-display", "-x=1", "--platform", "wayland"} << "wayland"
        << "-x=1";
    // Words that are not Qt's options, and anything after --, are left as typed.
    QTest::newRow("not Qt's, or after --") << QByteArrayList{"dossier=1", "-reverse", "--", "-platform=x"}
                                           << QByteArrayList{"dossier=1", "-reverse", "--", "-platform=x"} << ""
                                           << "";
}

void CommandLineTest::qtOptions()
{
    QFETCH(QByteArrayList, typed);
    QFETCH(QByteArrayList, forQt);
    QFETCH(QString, platform);
    QFETCH(QString, display);

    // The same arguments go in twice: as raw pointers for argumentsForQt and as text for
    // parseCommandLine. The pointers stay valid while typed lives, which is to the end of the
    // function.
    std::vector<const char*> argv{"orvendel"};
    QStringList arguments{"orvendel"};
    for (const QByteArray& argument : typed) {
        argv.push_back(argument.constData());
        arguments.append(QString::fromUtf8(argument));
    }
    QCOMPARE(argumentsForQt(static_cast<int>(argv.size()), argv.data()), QByteArrayList{"orvendel"} + forQt);
    const CommandLine line = parseCommandLine(arguments);
    QCOMPARE(line.platform, platform);
    QCOMPARE(line.display, display);
}

void CommandLineTest::texts()
{
    // The program's name, three dotted numbers and a final newline, and nothing more.
    const QRegularExpression version(QStringLiteral("^orvendel [0-9]+\\.[0-9]+\\.[0-9]+\n$"));
    QVERIFY2(version.match(versionText()).hasMatch(), qPrintable(versionText()));
    QVERIFY(usageText().startsWith(QStringLiteral("Usage : orvendel [DOSSIER]\n")));
    QVERIFY(usageText().contains(QStringLiteral("--version")));
}

// kind chooses what the test sets up as mes cartes in a fresh temporary folder; typed is the name
// the message quotes, apart from the real path; an empty message means the folder is fine.
void CommandLineTest::folderProblem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    QTest::newRow("good folder") << "folder"
                                 << "typed"
                                 << "";
    QTest::newRow("missing") << "missing"
                             << "typed"
                             << "orvendel : le dossier « typed » n'existe pas";
    QTest::newRow("a file") << "file"
                            << "typed"
                            << "orvendel : « typed » n'est pas un dossier";
    // A path under a plain file reports the nearest part that is not a folder, under the name as
    // typed.
    QTest::newRow("a path through a file") << "through a file"
                                           << "mes cartes/x"
                                           << "orvendel : le dossier « mes cartes/x » n'existe pas : « mes cartes » "
                                              "n'est pas un dossier";
    QTest::newRow("an empty name") << "empty"
                                   << ""
                                   << "orvendel : le nom du dossier est vide";
    QTest::newRow("cannot be entered") << "locked"
                                       << "typed"
                                       << "orvendel : impossible d'entrer dans le dossier « typed » : permission "
                                          "refusée";
}

void CommandLineTest::folderProblem()
{
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    // Root enters a folder whatever its permission bits, so the locked case could not fail there.
    if (kind == QLatin1String("locked") && geteuid() == 0) {
        QSKIP("running as root, every folder can be entered");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mes cartes"));
    if (kind == QLatin1String("folder") || kind == QLatin1String("locked")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("file") || kind == QLatin1String("through a file")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    if (kind == QLatin1String("locked")) {
        // Read without execute: the folder can be listed but not entered.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    }

    // The path checked is below the file for the through-a-file case, empty for the empty case,
    // and otherwise the made path, which for missing is never created.
    const QString asked = kind == QLatin1String("through a file") ? path + QStringLiteral("/x")
                          : kind == QLatin1String("empty")        ? QString()
                                                                  : path;
    // The leading :: reaches the free function, which the test slot of the same name hides; the
    // path goes over as the system's bytes.
    const QString why = ::folderProblem(typed, QFile::encodeName(asked).toStdString());
    // Permissions are given back before QCOMPARE, which returns on failure, so that the temporary
    // folder can still be removed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(why, message);
}

void CommandLineTest::folderArgument_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("folder");

    QTest::newRow("relative") << QByteArray("cartes") << QByteArray("/home/moi/cartes");
    // Single dots go but .. stays: the folder is made absolute, not resolved.
    QTest::newRow("dots dropped, not ..") << QByteArray("./a/./b/../c/.") << QByteArray("/home/moi/a/b/../c");
    QTest::newRow("absolute") << QByteArray("/srv/cartes") << QByteArray("/srv/cartes");
    // Bytes that are not valid UTF-8 must come back unchanged.
    QTest::newRow("bytes that are not UTF-8") << QByteArray("\xE9t\xE9-\xFF") << QByteArray("/home/moi/\xE9t\xE9-\xFF");
}

void CommandLineTest::folderArgument()
{
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, folder);

    // As Qt hands the argument over (decoded), and as the system gave it.
    const QString decoded = QFile::decodeName(typed);
    const std::array<const char*, 4> argv{"orvendel", "-style", "fusion", typed.constData()};
    const std::filesystem::path bytes = argumentBytes(decoded, static_cast<int>(argv.size()), argv.data());
    QCOMPARE(QByteArray::fromStdString(bytes.native()), typed);
    // absoluteFolder joins a relative name to the given base, here /home/moi.
    QCOMPARE(QByteArray::fromStdString(absoluteFolder("/home/moi", bytes).native()), folder);
}

// Runs the tests without a GUI application; the moc file is included because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
