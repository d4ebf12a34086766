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
#include <memory>
#include <unistd.h>

#include "form1.h"
#include "startup.h"

namespace {

long long nowMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

class FirstPaint : public QObject {
public:
    explicit FirstPaint(long long start) : start_(start) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Report once the paint has been flushed to the window.
            QTimer::singleShot(0, [start = start_] {
                std::printf("%lld\n", nowMicroseconds() - start);
                std::fflush(stdout);
                _exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    long long start_;
    bool seen_ = false;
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
        window = std::make_unique<Form1>();
    }
    window->installEventFilter(&firstPaint);
    window->showMaximized();
    return QApplication::exec();
}
