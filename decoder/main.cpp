// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// orvendel-decoder: turns card files' bytes into pixels for the window's
// process, which starts it with its end of their socket as descriptor 3.
#include "decoder/serve.h"

#include <unistd.h>

#ifdef ORVENDEL_DECODER_TEST_BUILD
// The test build also does what a hostile file might make a decoder do, when
// a request of a test kind asks, or a file that starts as a GIF is followed by
// "orvendel-test:" and the action's name.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>

namespace {

using decoder_protocol::Kind;

Kind askedByFile(const QByteArray& bytes)
{
    const QByteArray marker("GIF89aorvendel-test:");
    if (!bytes.startsWith(marker)) {
        return Kind::Decode;
    }
    const QByteArray action = bytes.mid(marker.size()).trimmed();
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
    return Kind::Decode;
}

bool testAction(Kind kind, const QByteArray& bytes, int channel)
{
    if (kind == Kind::Decode) {
        kind = askedByFile(bytes);
    }
    switch (kind) {
    case Kind::Decode: return false;
    case Kind::TestSpin:
        for (unsigned long turn = 0;; ++turn) {
            asm volatile("" : : "r"(turn)); // kept: the loop must compute
        }
    case Kind::TestAllocate: {
        std::vector<char*> blocks;
        for (;;) {
            constexpr std::size_t kBlock = std::size_t{1024} * 1024;
            char* block = new char[kBlock]; // ends in the decoder's answer to a failed new
            block[0] = 1;
            blocks.push_back(block);
        }
    }
    case Kind::TestCrash: std::raise(SIGSEGV); return true;
    case Kind::TestHang:
        // Named so, a test sees from outside that the request is being served.
        ::prctl(PR_SET_NAME, "hanging");
        for (;;) {
            const timespec second{1, 0};
            nanosleep(&second, nullptr);
        }
    case Kind::TestOpenFile: {
        // Says, as a figure, the error of opening a file: 0 when it opened.
        const int fd = ::open("/etc/passwd", O_RDONLY | O_CLOEXEC);
        const int error = fd >= 0 ? 0 : errno;
        (void)sendRefusal(channel, Refusal{Reason::JpegPrecision, {QString::number(error)}});
        return true;
    }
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
