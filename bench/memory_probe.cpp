// Resident memory of the real window (offscreen, sample deck) at start, after
// 10 four-card draws and after 10,000, with the window repainted after each.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <cstdio>
#include <cstring>

#include "form1.h"

namespace {

// VmRSS and VmHWM from /proc/self/status, in KiB.
long statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(field)) {
            return line.mid(static_cast<qsizetype>(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(QStringLiteral(ORVENDEL_SAMPLE_DECK));
    Form1 form;
    form.showMaximized();
    QApplication::processEvents();
    QPushButton* tirage4 = form.findChild<QPushButton*>(QStringLiteral("Command4"));
    std::printf("at start:           RSS %ld KiB\n", statusField("VmRSS:"));
    int done = 0;
    for (const int target : {10, 1000, 10000}) {
        for (; done < target; ++done) {
            tirage4->click();
            QApplication::processEvents();
        }
        std::printf("after %5d draws:  RSS %ld KiB\n", done, statusField("VmRSS:"));
    }
    std::printf("peak:               %ld KiB\n", statusField("VmHWM:"));
    return 0;
}
