// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/display.h"
#include "app/startup.h"
#include "pictures/picture_decoder.h"
#include "window/form1.h"
#include "window/screen_reader_keys.h"

namespace {

int print(std::FILE* stream, const QString& text, int status)
{
    std::fputs(text.toUtf8().constData(), stream);
    return status;
}

// Every key passes by the screen reader, when one listens, before the window sees it.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        return keys_.hold(receiver, event) || QApplication::notify(receiver, event);
    }

private:
    ScreenReaderKeys keys_;
};

} // namespace

int main(int argc, char* argv[])
{
    // The command line is answered before Qt reaches for a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QFile::decodeName(argv[i]));
    }
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help: return print(stdout, usageText(), 0);
    case CommandLine::Action::Version: return print(stdout, versionText(), 0);
    case CommandLine::Action::Error: return print(stderr, line.error + u'\n' + usageText(), 2);
    case CommandLine::Action::Run: break;
    }

    // Where the cards come from is decided here, once: DOSSIER; else the
    // working folder if it holds a card; else the installed deck.
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error); // empty when it was removed
    std::filesystem::path cards;
    if (line.folderGiven) {
        if (!line.folder.isEmpty()) {
            cards = absoluteFolder(working, argumentBytes(line.folder, argc, argv));
        }
        if (const QString why = folderProblem(line.folder, cards); !why.isEmpty()) {
            return print(stderr, why + u'\n', 2);
        }
        // The folder named is the folder read, with or without cards.
        if (!holdsACardPicture(cards)) {
            print(stderr,
                  QStringLiteral("orvendel : le dossier « %1 » ne contient aucune image de carte (vqk01.jpg à "
                                 "vqk22.jpg) ; chaque tirage dira laquelle manque\n")
                      .arg(line.folder),
                  0);
        }
    }

    // Qt's options given as "-opt=value" are handed to Qt as "-opt value".
    QByteArrayList qtArguments = argumentsForQt(argc, argv);
    std::vector<char*> qtArgv;
    for (QByteArray& argument : qtArguments) {
        qtArgv.push_back(argument.data());
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArguments.size());
    std::optional<DisplayWatch> watch(std::in_place, line.platform, line.display);
    Application app(qtArgc, qtArgv.data()); // takes Qt's own options off the command line
    watch.reset();
    watchDisplayConnection(line.display);
    const QByteArray programFolder = QFile::encodeName(QCoreApplication::applicationDirPath());
    if (cards.empty()) {
        cards = chooseCardFolder(working, installedDecks(programFolder.toStdString()));
    }
    setDecoderProgram(decoderProgram(programFolder.toStdString()));
    endOnTerminationSignals();

    prepareApplication(app);
    Form1 form(cards);
    form.showMaximized();
    // The picture decoder starts once the window is on its way, beside it.
    QTimer::singleShot(0, [] { cardDecoder().start(); });
    quitWhenWindowDestroyed(form);
    return QApplication::exec();
}
