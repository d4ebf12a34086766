// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/command_line.h"
#include "app/version.h"

#include <QCommandLineParser>
#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

#include "pictures/refusal.h"

namespace {

// kHelp and kVersion serve both when the options are added and when isSet asks for them, so each
// long name must be the same in both places.
const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

} // namespace

// The same text follows every command line error: main prints line.error, then this.
QString usageText()
{
    return QStringLiteral("Usage : orvendel [DOSSIER]\n"
                          "Consulte un oracle de 22 cartes sur l'amour et la sexualité.\n"
                          "\n"
                          "  DOSSIER        dossier d'où lire les images des cartes, vqk01.jpg à vqk22.jpg\n"
                          "                 (par défaut le dossier courant ; s'il ne contient aucune carte,\n"
                          "                 le jeu installé avec le programme)\n"
                          "  -h, --help     affiche cette aide\n"
                          "  -v, --version  affiche la version\n"
                          "\n"
                          "Les options de Qt (-platform, -style, etc.) sont aussi acceptées.\n");
}

QString versionText()
{
    // ORVENDEL_VERSION is joined to the literals around it by string concatenation, so it must
    // expand to a string literal.
    return QStringLiteral("orvendel " ORVENDEL_VERSION "\n");
}

namespace {

// Qt's own options, which QApplication takes off the command line later: they
// are accepted here so that the program's answer never depends on a display.
const std::array<const char*, 17> kQtOptionsWithValue{
    "platform",        "platformpluginpath", "platformtheme", "plugin",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "session",
    "display",         "geometry",           "name",          "title",
    "style",           "stylesheet",         "dialogs",       "fontengine",
    "qmljsdebugger"};
// Qt's options that take no value are declared as flags in parseCommandLine so the parser does not
// count them as unknown; argumentsForQt passes them on unchanged.
const std::array<const char*, 4> kQtFlags{"reverse", "widgetcount", "nograb", "dograb"};

// The name must match a listed one byte for byte: "Platform" or "platform=x" matches nothing, so
// callers pass optionName's result.
bool isQtOptionWithValue(QByteArrayView name)
{
    return std::find(kQtOptionsWithValue.begin(), kQtOptionsWithValue.end(), name) != kQtOptionsWithValue.end();
}

// The name of an option as typed: "-platform", "--platform" and "--platform=x"
// all give "platform".
QByteArrayView optionName(QByteArrayView argument)
{
    // At most two dashes are dropped: "---style" gives "-style", which matches no listed name.
    // Callers check isOption first, so at least one character follows the dash.
    argument = argument.sliced(argument.startsWith("--") ? 2 : 1);
    const qsizetype equals = argument.indexOf('=');
    // For "--style=fusion", the slice is "style=fusion", equals is 5, and first(5) gives "style".
    return equals < 0 ? argument : argument.first(equals);
}

bool isOption(QStringView argument)
{
    // A lone "-" is not an option, so the parser takes it as a positional DOSSIER.
    return argument.size() > 1 && argument.startsWith(u'-');
}

// The first of Qt's options that is given no value, or an empty one, as typed
// ("-platform", "--style="); empty when each has its value.
QString optionWithoutValue(const QStringList& arguments)
{
    // Index 0, the program's name, is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Past "--" each argument is positional, so a Qt option's name there needs no value.
        if (argument == QLatin1String("--")) {
            break;
        }
        // Options not in kQtOptionsWithValue are left for QCommandLineParser, which reports the
        // unknown ones itself.
        if (!isOption(argument) || !isQtOptionWithValue(optionName(argument.toUtf8()))) {
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        if (equals >= 0) {
            // Only an '=' at the very end counts as an empty value: for "--style=", size 8 and
            // equals 7 give back "--style", as typed, without the '='.
            if (equals == argument.size() - 1) {
                return argument.first(equals);
            }
        } else if (i + 1 == arguments.size() || arguments[i + 1].isEmpty()) {
            return argument;
        } else {
            // Skipping the value makes "-platform -style" give "-style" as the platform, the same
            // pairing argumentsForQt hands to Qt.
            ++i; // its value, whatever it looks like
        }
    }
    return {};
}

// The argument, as typed, that made the parser fail: an option it does not
// know, or one given a value it does not take ("--help=x").
QString offendingArgument(const QStringList& arguments, const QStringList& unknown)
{
    // sliced(1) leaves out the program's name.
    for (const QString& argument : arguments.sliced(1)) {
        if (argument == QLatin1String("--")) {
            break;
        }
        if (!isOption(argument)) {
            continue;
        }
        // One or two leading dashes are dropped so that the name can be compared with
        // unknownOptionNames, which holds names without dashes.
        QStringView name = QStringView(argument).sliced(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool withValue = name.contains(u'=');
        // indexOf gives -1 when there is no '=', and left(-1) keeps the whole view: "--help=x"
        // gives "help", and "--foo" gives "foo".
        name = name.left(name.indexOf(u'='));
        // When the parser names no unknown option, its failure came from a value given to a flag,
        // so the first option typed with '=' is returned whole.
        if (unknown.contains(name) || (unknown.isEmpty() && withValue)) {
            return argument;
        }
    }
    // When no typed argument matches, the parser's own name for the first unknown option is used,
    // without its dashes.
    return unknown.value(0);
}

} // namespace

// The result drives the argv given to QApplication in main, so option order and the bytes of each
// argument are kept.
QByteArrayList argumentsForQt(int argc, const char* const* argv)
{
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i) {
        const QByteArrayView argument(argv[i]);
        // "--" and every argument after it, further "--" included, are copied unchanged.
        if (i > 0 && argument == "--") {
            while (i < argc) {
                arguments.append(argv[i++]);
            }
            break;
        }
        // Copied as is: the program's name, "-", any non-option such as DOSSIER, and options
        // outside kQtOptionsWithValue such as "--help" or "-reverse".
        if (i == 0 || argument.size() < 2 || !argument.startsWith('-') || !isQtOptionWithValue(optionName(argument))) {
            arguments.append(argument.toByteArray());
            continue;
        }
        if (const qsizetype equals = argument.indexOf('='); equals >= 0) {
            // The name is rebuilt with one dash: "--style=fusion" gives "-style" and "fusion", and
            // "-platform=" gives "-platform" and an empty value.
            arguments.append('-' + optionName(argument).toByteArray());
            arguments.append(argument.sliced(equals + 1).toByteArray());
        } else {
            arguments.append(argument.toByteArray());
            // An option that comes last is copied alone. In main, parseCommandLine has already
            // stopped on that case before this runs.
            if (i + 1 < argc) {
                arguments.append(argv[++i]); // its value, even one that starts with '-' or holds '='
            }
        }
    }
    return arguments;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    // Checked before the parser runs, so a missing value gets its own French message that names
    // the option as typed.
    if (const QString option = optionWithoutValue(arguments); !option.isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.error = QStringLiteral("orvendel : l'option « %1 » demande une valeur").arg(option);
        return line;
    }
    QCommandLineParser parser;
    // In this mode "-platform" is one option named "platform", not the letters p, l, a and so on.
    // For the same reason "h" and "v" must be declared as names.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), kVersion}));
    // Every Qt option is registered so that none is reported as unknown, though only platform and
    // display are read back.
    for (const char* name : kQtOptionsWithValue) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("valeur")));
    }
    for (const char* name : kQtFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }
    parser.addPositionalArgument(QStringLiteral("DOSSIER"), {});
    // parse, unlike process, neither prints nor exits, so the French messages below are built
    // here.
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        const QString typed = offendingArgument(arguments, unknown);
        // For "--help=x" there is no unknown name, typed is "--help=x", and its part before '='
        // names "--help". For "--foo" the unknown-option message quotes "--foo".
        line.error =
            unknown.isEmpty()
                ? QStringLiteral("orvendel : l'option « %1 » ne prend pas de valeur").arg(typed.section(u'=', 0, 0))
                : QStringLiteral("orvendel : option inconnue : « %1 »").arg(typed);
        return line;
    }
    // Both are empty when the option is absent; when one is given twice, value returns the last.
    line.platform = parser.value(QStringLiteral("platform"));
    line.display = parser.value(QStringLiteral("display"));
    // Help comes before version, and both come before a count of folders: "-v -h a b" gives Help.
    if (parser.isSet(kHelp)) {
        line.action = CommandLine::Action::Help;
    } else if (parser.isSet(kVersion)) {
        line.action = CommandLine::Action::Version;
    } else if (parser.positionalArguments().size() > 1) {
        line.action = CommandLine::Action::Error;
        line.error = QStringLiteral("orvendel : un seul dossier à la fois");
    } else if (!parser.positionalArguments().isEmpty()) {
        // folderGiven tells an empty DOSSIER ("") from none, so main reports the empty name
        // instead of choosing a deck.
        line.folderGiven = true;
        line.folder = parser.positionalArguments().first();
    }
    return line;
}

std::filesystem::path argumentBytes(const QString& argument, int argc, const char* const* argv)
{
    // Searches from the last argument down to 1, never the program's name; when two arguments
    // decode to the same text, the later one is taken.
    for (int i = argc - 1; i > 0; --i) {
        if (QFile::decodeName(argv[i]) == argument) {
            return argv[i];
        }
    }
    // When no argv entry decodes to the text, it is encoded again with QFile::encodeName.
    return QFile::encodeName(argument).toStdString();
}

std::filesystem::path absoluteFolder(const std::filesystem::path& working, const std::filesystem::path& folder)
{
    // Only "." is dropped: ".." after a link does not lead where the name suggests.
    std::filesystem::path absolute;
    // operator/ gives folder alone when folder is absolute, and gives it unchanged when working is
    // empty. Example: "/home/a" and "./x/./y" give "/home/a/x/y".
    for (const std::filesystem::path& name : working / folder) {
        if (name != ".") {
            absolute /= name;
        }
    }
    return absolute;
}

QString folderProblem(const QString& typed, const std::filesystem::path& folder)
{
    // main leaves the path empty for an empty DOSSIER, so both forms of emptiness end here.
    if (typed.isEmpty() || folder.empty()) {
        return QStringLiteral("orvendel : le nom du dossier est vide");
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found || error.value() == ENOTDIR) {
        // A path through a file: the first of its folders that is not one.
        std::filesystem::path above = folder.parent_path();
        // up counts the levels climbed from folder, so that as many trailing names can be cut from
        // the typed text. The loop stops at the root or at an empty parent.
        for (int up = 1; !above.empty() && above != above.root_path(); ++up, above = above.parent_path()) {
            std::error_code missing;
            const std::filesystem::file_status kind = std::filesystem::status(above, missing);
            // Missing ancestors are passed over: the first one that exists decides the message.
            if (kind.type() == std::filesystem::file_type::not_found || missing) {
                continue;
            }
            if (!std::filesystem::is_directory(kind)) {
                // Trailing slashes are dropped so that "a/b/" is cut the same way as "a/b"; the
                // size check keeps a lone "/".
                QString trimmed = typed;
                while (trimmed.size() > 1 && trimmed.endsWith(u'/')) {
                    trimmed.chop(1);
                }
                // For typed "notes.txt/cards/x" the file is found at up 2, and section(0, -3)
                // gives "notes.txt". A typed name with fewer parts than up leaves shown empty, and
                // the file's own name is used instead.
                const QString shown = trimmed.section(u'/', 0, -1 - up);
                return QStringLiteral("orvendel : le dossier « %1 » n'existe pas : « %2 » n'est pas un dossier")
                    .arg(typed, shown.isEmpty() ? QFile::decodeName(above.filename().c_str()) : shown);
            }
            // The nearest existing ancestor is a folder, so the plain does-not-exist message
            // follows.
            break;
        }
        return QStringLiteral("orvendel : le dossier « %1 » n'existe pas").arg(typed);
    }
    // Any other failure to read the status, such as a denied parent, is reported with the system's
    // reason for the code.
    if (error) {
        return QStringLiteral("orvendel : impossible d'atteindre le dossier « %1 » : %2")
            .arg(typed, systemError(error.value()));
    }
    // status follows symbolic links, so a link to a folder passes while a regular file or a device
    // does not.
    if (!std::filesystem::is_directory(status)) {
        return QStringLiteral("orvendel : « %1 » n'est pas un dossier").arg(typed);
    }
    // The cards are looked up in it: it must be searchable.
    if (::access(folder.c_str(), X_OK) != 0) {
        return QStringLiteral("orvendel : impossible d'entrer dans le dossier « %1 » : %2")
            .arg(typed, systemError(errno));
    }
    // An empty string means the folder can be used.
    return {};
}
