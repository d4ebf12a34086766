#include <QApplication>

#include <cstdio>

#include "app/command_line.h"
#include "app/startup.h"
#include "window/form1.h"

namespace {

int print(std::FILE* stream, const QString& text, int status)
{
    std::fputs(text.toUtf8().constData(), stream);
    return status;
}

} // namespace

int main(int argc, char* argv[])
{
    // Answered before Qt reaches for a display.
    switch (earlyAction(argc, argv)) {
    case CommandLine::Action::Help: return print(stdout, usageText(), 0);
    case CommandLine::Action::Version: return print(stdout, versionText(), 0);
    default: break;
    }

    QApplication app(argc, argv); // takes Qt's own options off the command line
    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    switch (line.action) {
    case CommandLine::Action::Help: return print(stdout, usageText(), 0);
    case CommandLine::Action::Version: return print(stdout, versionText(), 0);
    case CommandLine::Action::Error: return print(stderr, line.error + u'\n' + usageText(), 2);
    case CommandLine::Action::Run: break;
    }
    if (!line.folder.isEmpty()) {
        if (const QString why = enterFolder(line.folder); !why.isEmpty()) {
            return print(stderr, why + u'\n', 2);
        }
    }

    prepareApplication(app);
    useInstalledDeckIfNeeded(QStringLiteral(ORVENDEL_INSTALLED_DECK));
    Form1 form;
    form.showMaximized();
    return QApplication::exec();
}
