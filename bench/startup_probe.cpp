// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Started by startup_bench: opens either the program's window or a bare Qt
// window (empty, or with one label), maximised, and prints the microseconds from the moment given on its
// command line (CLOCK_MONOTONIC) to the end of the window's first paint.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "app/startup.h"
#include "window/form1.h"

namespace {

long long nowMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long start)
    {
        // Reports once the first paint has been flushed to the window.
        report_.setSingleShot(true);
        connect(&report_, &QTimer::timeout, [start] {
            std::printf("%lld\n", nowMicroseconds() - start);
            std::fflush(stdout);
            _exit(0);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !report_.isActive()) {
            report_.start(0);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer report_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_probe bare|label|orvendel <start-microseconds>\n");
        return 2;
    }
    const std::string_view mode = argv[1];
    FirstPaint firstPaint(std::atoll(argv[2]));
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (mode == "bare") {
        window = std::make_unique<QWidget>();
    } else if (mode == "label") {
        // A bare window with one line of text: it pays for the font system.
        window = std::make_unique<QWidget>();
        new QLabel(QStringLiteral("Orvendel"), window.get());
    } else {
        prepareApplication(app);
        window = std::make_unique<Form1>(std::filesystem::current_path());
    }
    window->installEventFilter(&firstPaint);
    window->showMaximized();
    return QApplication::exec();
}
