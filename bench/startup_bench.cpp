// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Time from process start to the first painted window: the program's window
// against a bare Qt window and a bare window with one label, run in turn,
// medians of several runs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads CLOCK_MONOTONIC, the clock the probe also reads, so the start passed on its command line
// and the probe's own reading can be subtracted. Whole seconds become microseconds and nanoseconds
// are cut down to whole microseconds: 3 s and 250 999 ns give 3 000 250.
long long nowMicroseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// Runs the probe once; returns its report in microseconds, or -1.
long long runProbe(const char* probe, const char* mode)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return -1;
    }
    // The start is taken before fork, so each report covers fork, exec and Qt's start-up as well
    // as the first paint.
    const std::string start = std::to_string(nowMicroseconds());
    const pid_t child = fork();
    if (child == 0) {
        // The child's standard output becomes the pipe's write end, so the number the probe prints
        // reaches the parent.
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execl(probe, probe, mode, start.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; the status 127 makes the parent return -1.
        _exit(127);
    }
    // The parent closes its copy of the write end, so read sees end of file when a child exits
    // without printing.
    close(pipeFds[1]);
    char buffer[64] = {};
    // One read of at most 63 bytes; the last byte stays zero, so atoll gets a terminated string.
    const ssize_t got = read(pipeFds[0], buffer, sizeof buffer - 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atoll(buffer) : -1;
}

// Takes the vector by value, so sorting leaves the caller's runs in their order. With 4, 1, 3, 2
// it sorts to 1, 2, 3, 4 and returns (2 + 3) / 2 = 2.5.
double median(std::vector<long long> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? static_cast<double>(values[n / 2])
                      : static_cast<double>(values[n / 2 - 1] + values[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_bench <startup_probe> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    std::vector<long long> bare;
    std::vector<long long> label;
    std::vector<long long> orvendel;
    for (const char* mode : {"bare", "label", "orvendel"}) {
        runProbe(argv[1], mode); // warm the file cache
    }
    // Each round runs the three modes in turn, so a slow spell on the machine touches all three
    // alike.
    for (int i = 0; i < runs; ++i) {
        const long long b = runProbe(argv[1], "bare");
        const long long l = runProbe(argv[1], "label");
        const long long o = runProbe(argv[1], "orvendel");
        // One failed probe ends the whole benchmark with status 1.
        if (b < 0 || l < 0 || o < 0) {
            std::fprintf(stderr, "a probe failed\n");
            return 1;
        }
        bare.push_back(b);
        label.push_back(l);
        orvendel.push_back(o);
    }
    const double mb = median(bare);
    const double ml = median(label);
    const double mo = median(orvendel);
    std::printf("platform %s, %d runs each\n",
                std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default", runs);
    std::printf("bare Qt window:   median %.1f ms\n", mb / 1000.0);
    std::printf("window + label:   median %.1f ms\n", ml / 1000.0);
    std::printf("Orvendel window:  median %.1f ms\n", mo / 1000.0);
    // A ratio of medians: 150 ms against 50 ms prints 3.00.
    std::printf("ratio to bare:    %.2f\n", mo / mb);
    std::printf("ratio to label:   %.2f\n", mo / ml);
    return 0;
}
