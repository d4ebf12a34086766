#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFile>

#include <array>
#include <cerrno>
#include <unistd.h>

#include "pictures/refusal.h"

namespace {

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");

} // namespace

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
const std::array<const char*, 4> kQtFlags{"reverse", "widgetcount", "nograb", "dograb"};

// The argument, as typed, that made the parser fail: an option it does not
// know, or one given a value it does not take ("--help=x").
QString offendingArgument(const QStringList& arguments, const QStringList& unknown)
{
    for (const QString& argument : arguments.sliced(1)) {
        if (argument == QLatin1String("--")) {
            break;
        }
        if (!argument.startsWith(u'-') || argument.size() == 1) {
            continue;
        }
        QStringView name = QStringView(argument).sliced(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool withValue = name.contains(u'=');
        name = name.left(name.indexOf(u'='));
        if (unknown.contains(name) || (unknown.isEmpty() && withValue)) {
            return argument;
        }
    }
    return unknown.value(0);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("v"), kVersion}));
    for (const char* name : kQtOptionsWithValue) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("valeur")));
    }
    for (const char* name : kQtFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }
    parser.addPositionalArgument(QStringLiteral("DOSSIER"), {});
    CommandLine line;
    if (!parser.parse(arguments)) {
        line.action = CommandLine::Action::Error;
        const QStringList unknown = parser.unknownOptionNames();
        const QString typed = offendingArgument(arguments, unknown);
        line.error =
            unknown.isEmpty()
                ? QStringLiteral("orvendel : l'option « %1 » ne prend pas de valeur").arg(typed.section(u'=', 0, 0))
                : QStringLiteral("orvendel : option inconnue : « %1 »").arg(typed);
        return line;
    }
    line.platform = parser.value(QStringLiteral("platform"));
    if (parser.isSet(kHelp)) {
        line.action = CommandLine::Action::Help;
    } else if (parser.isSet(kVersion)) {
        line.action = CommandLine::Action::Version;
    } else if (parser.positionalArguments().size() > 1) {
        line.action = CommandLine::Action::Error;
        line.error = QStringLiteral("orvendel : un seul dossier à la fois");
    } else if (!parser.positionalArguments().isEmpty()) {
        line.folder = parser.positionalArguments().first();
    }
    return line;
}

std::filesystem::path argumentBytes(const QString& argument, int argc, const char* const* argv)
{
    for (int i = argc - 1; i > 0; --i) {
        if (QFile::decodeName(argv[i]) == argument) {
            return argv[i];
        }
    }
    return QFile::encodeName(argument).toStdString();
}

std::filesystem::path absoluteFolder(const std::filesystem::path& working, const std::filesystem::path& folder)
{
    // Only "." is dropped: ".." after a link does not lead where the name suggests.
    std::filesystem::path absolute;
    for (const std::filesystem::path& name : working / folder) {
        if (name != ".") {
            absolute /= name;
        }
    }
    return absolute;
}

QString folderProblem(const QString& typed, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        return QStringLiteral("orvendel : le dossier « %1 » n'existe pas").arg(typed);
    }
    if (!std::filesystem::is_directory(status)) {
        return QStringLiteral("orvendel : « %1 » n'est pas un dossier").arg(typed);
    }
    // The cards are looked up in it: it must be searchable.
    if (::access(folder.c_str(), X_OK) != 0) {
        const int why = errno;
        return QStringLiteral("orvendel : impossible d'entrer dans le dossier « %1 » : %2")
            .arg(typed, systemError(why));
    }
    return {};
}
