// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// orvendel-decoder: turns card files' bytes into pixels for the window's
// process, which starts it with its end of their socket as descriptor 3.
#include "decoder/serve.h"

#include <unistd.h>

#ifdef ORVENDEL_DECODER_TEST_BUILD
// The test build also does what a decoder taken over by a file might do, when
// a request of a test kind asks, or a file that starts as a GIF is followed by
// "orvendel-test:" and the action's name.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>

namespace {

using decoder_protocol::Kind;

Kind askedByFile(std::string_view bytes)
{
    constexpr std::string_view marker("GIF89aorvendel-test:");
    if (!bytes.starts_with(marker)) {
        return Kind::Decode;
    }
    std::string_view action = bytes.substr(marker.size());
    while (!action.empty() && (action.back() == '\n' || action.back() == ' ')) {
        action.remove_suffix(1);
    }
    if (action == "spin") {
        return Kind::TestSpin;
    }
    if (action == "allocate") {
        return Kind::TestAllocate;
    }
    if (action == "crash") {
        return Kind::TestCrash;
    }
    if (action == "hang") {
        return Kind::TestHang;
    }
    if (action == "trickle") {
        return Kind::TestTrickle;
    }
    return Kind::Decode;
}

// A crash as a file's bug would make it, which the sanitizers' checks leave as it is.
__attribute__((no_sanitize("address", "undefined"))) void crash()
{
    // cppcheck-suppress nullPointer
    *static_cast<volatile int*>(nullptr) = 1; // NOLINT(clang-analyzer-core.NullDereference): a crash, as asked
}

[[noreturn]] void spin()
{
    for (unsigned long turn = 0;; ++turn) {
        asm volatile("" : : "r"(turn)); // kept: the loop must compute
    }
}

// Tries the system call the bytes name; says its error as a figure (0 when it
// worked), if the filter lets the decoder live.
void tryCall(std::string_view call, int channel)
{
    long result = -1;
    if (call == "setown") {
        result = ::fcntl(channel, F_SETOWN, 1);
    } else if (call == "setsig") {
        result = ::fcntl(channel, F_SETSIG, SIGKILL);
    } else if (call == "stat") {
        struct stat status {};
        result = ::stat("/etc/passwd", &status);
    } else if (call == "shared") {
        void* shared =
            ::mmap(nullptr, std::size_t{1} << 30U, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        result = shared == MAP_FAILED ? -1 : 0;
    } else if (call == "huge") {
        void* mapped =
            ::mmap(nullptr, std::size_t{1} << 30U, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        result = mapped == MAP_FAILED ? -1 : 0;
    } else if (call == "thread") {
        result = ::syscall(SYS_clone, CLONE_VM | CLONE_THREAD | CLONE_SIGHAND, nullptr, nullptr, nullptr, 0);
    } else if (call == "mremap") {
        void* page = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        result = ::mremap(page, 4096, 8192, MREMAP_MAYMOVE) == MAP_FAILED ? -1 : 0;
    } else if (call == "kill") {
        result = ::kill(::getppid(), 0);
    } else if (call == "open") {
        result = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
    }
    const int error = result < 0 ? errno : 0;
    (void)sendRefusal(channel, {Reason::JpegPrecision, {error}});
}

bool testAction(Kind kind, const std::string& bytes, int channel)
{
    if (kind == Kind::Decode) {
        kind = askedByFile(bytes);
    }
    switch (kind) {
    case Kind::Decode: return false;
    case Kind::TestSpin: spin();
    case Kind::TestAllocate: {
        std::vector<char*> blocks;
        for (;;) {
            constexpr std::size_t kBlock = std::size_t{1024} * 1024;
            char* block = new char[kBlock]; // ends in the decoder's answer to a failed new
            block[0] = 1;
            blocks.push_back(block);
        }
    }
    case Kind::TestCrash: crash(); return true;
    case Kind::TestHang: {
        // Waits for bytes that never come, computing nothing.
        char byte = 0;
        (void)readAll(channel, &byte, 1);
        return true;
    }
    case Kind::TestOpenFile: tryCall("open", channel); return true;
    case Kind::TestCall: tryCall(bytes, channel); return true;
    case Kind::TestTrickle: {
        // A well-made answer for a 150 x 250 place, then its pixels a byte at
        // a time, computing all the while.
        const auto answer = decoder_protocol::pictureAnswer({150, 250}, {150, 250}, false);
        (void)sendAll(channel, &answer, sizeof answer);
        const char pixel = 0;
        for (;;) {
            (void)sendAll(channel, &pixel, 1);
            for (int turn = 0; turn < 2'000'000; ++turn) {
                asm volatile("" : : "r"(turn));
            }
        }
    }
    case Kind::TestSpinAfter: (void)sendRefusal(channel, {Reason::Damaged, {}}); spin();
    case Kind::TestFlood:
        // Answers again and again before the request's bytes are read.
        for (int answer = 0; answer < 20'000; ++answer) {
            if (!sendRefusal(channel, {Reason::Damaged, {}})) {
                break;
            }
        }
        return true;
    }
    return false;
}

} // namespace
#endif

#ifdef __SANITIZE_ADDRESS__
// Under the sanitizers, a confined decoder that crashes dies as the program's
// does, rather than running the sanitizer's report and leak check, which call
// on the system beyond what the confinement allows.
extern "C" const char* __asan_default_options() // NOLINT(bugprone-reserved-identifier)
{
    return "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0";
}
#endif

// The decoder ends with _exit: nothing is left to flush, and the library
// destructors that exit() runs may call on the system beyond its confinement.
int main()
{
    constexpr int kChannel = 3;
#ifdef ORVENDEL_DECODER_TEST_BUILD
    _exit(runDecoder(kChannel, testAction));
#else
    _exit(runDecoder(kChannel));
#endif
}
