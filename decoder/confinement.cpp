// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/confinement.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <linux/capability.h>
#include <linux/futex.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "protocol/limits.h"

namespace {

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The bytes of address space the process holds, from /proc/self/status; -1
// when it cannot be read.
long long addressSpaceBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return -1;
    }
    long long kilobytes = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "VmSize: %lld kB", &kilobytes) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}
#endif

bool limit(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit bound{soft, hard};
    return ::setrlimit(resource, &bound) == 0;
}

// No capability left, when run as root: what the filter allows is all it can do.
bool dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {}; // NOLINT(modernize-avoid-c-arrays): the kernel's layout
    return ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) == 0 && ::syscall(SYS_capset, &header, none) == 0;
}

struct FilterDeleter {
    void operator()(void* filter) const { seccomp_release(filter); }
};

bool installFilter(int channel)
{
    // Anything not named here ends the process.
    const std::unique_ptr<void, FilterDeleter> owner(seccomp_init(SCMP_ACT_KILL_PROCESS));
    scmp_filter_ctx filter = owner.get();
    if (filter == nullptr) {
        return false;
    }
    const auto fd = static_cast<scmp_datum_t>(channel);
    const auto pid = static_cast<scmp_datum_t>(::getpid());
    const auto allow = [filter](int call, auto... conditions) {
        return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, sizeof...(conditions), conditions...) == 0;
    };
    const auto fail = [filter](int call, int error) {
        return seccomp_rule_add(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error)), call, 0) == 0;
    };
    bool made = // its channel alone: reading requests, sending answers
        allow(SCMP_SYS(read), SCMP_A0(SCMP_CMP_EQ, fd)) &&
        allow(SCMP_SYS(sendto), SCMP_A0(SCMP_CMP_EQ, fd), SCMP_A3(SCMP_CMP_EQ, MSG_NOSIGNAL),
              SCMP_A4(SCMP_CMP_EQ, 0)) &&
        // memory: the heap, and private anonymous pages, never executable
        allow(SCMP_SYS(brk)) && allow(SCMP_SYS(munmap)) &&
        allow(SCMP_SYS(madvise), SCMP_A2(SCMP_CMP_EQ, MADV_DONTNEED)) &&
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' runtime maps its shadow memory its own way (a test build alone).
        allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0),
              SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_SHARED | MAP_ANONYMOUS, MAP_ANONYMOUS)) &&
        fail(SCMP_SYS(mremap), ENOMEM) && allow(SCMP_SYS(mprotect), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)) &&
        allow(SCMP_SYS(madvise)) && allow(SCMP_SYS(write), SCMP_A0(SCMP_CMP_EQ, 2)) && allow(SCMP_SYS(sched_yield)) &&
        allow(SCMP_SYS(getpid)) && allow(SCMP_SYS(gettid)) && allow(SCMP_SYS(rt_sigaction)) &&
        allow(SCMP_SYS(sigaltstack)) &&
#else
        allow(SCMP_SYS(mmap), SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0),
              SCMP_A3(SCMP_CMP_EQ, MAP_PRIVATE | MAP_ANONYMOUS)) &&
        // the C library grows a large block elsewhere when it cannot move it
        fail(SCMP_SYS(mremap), ENOMEM) && fail(SCMP_SYS(mprotect), EACCES) &&
#endif
        // a once-only initialisation's end (a failed allocation's exception) wakes its waiters: none
        allow(SCMP_SYS(futex), SCMP_A1(SCMP_CMP_EQ, FUTEX_WAKE_PRIVATE)) &&
        // an abort: its signal to itself alone
        allow(SCMP_SYS(rt_sigprocmask)) && allow(SCMP_SYS(getpid)) && allow(SCMP_SYS(gettid)) &&
        allow(SCMP_SYS(tgkill), SCMP_A0(SCMP_CMP_EQ, pid), SCMP_A1(SCMP_CMP_EQ, pid), SCMP_A2(SCMP_CMP_EQ, SIGABRT)) &&
        allow(SCMP_SYS(restart_syscall)) && allow(SCMP_SYS(exit)) && allow(SCMP_SYS(exit_group));
    // A file cannot be opened: a library sees a refusal, not an end.
    for (const int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2)}) {
        made = made && fail(call, EACCES);
    }
    made = made && seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0;
    return made && seccomp_load(filter) == 0;
}

} // namespace

bool confine(int channel)
{
    if (::close_range(0, static_cast<unsigned>(channel) - 1, 0) != 0 ||
        ::close_range(static_cast<unsigned>(channel) + 1, ~0U, 0) != 0) {
        return false;
    }
    // A crash leaves no core file behind, in whatever folder the program runs;
    // no file is written, no process made, and processor time is bounded in
    // all (the window's process watches each request's, and restarts a
    // decoder long before this).
    if (!limit(RLIMIT_CORE, 0, 0) || ::prctl(PR_SET_DUMPABLE, 0) != 0 || !limit(RLIMIT_FSIZE, 0, 0) ||
        !limit(RLIMIT_NPROC, 0, 0) ||
        !limit(RLIMIT_CPU, picture_limits::kDecoderLifeSeconds, picture_limits::kDecoderLifeSeconds + 1)) {
        return false;
    }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers map terabytes for their shadow memory: they run unbounded.
    const long long mapped = addressSpaceBytes();
    if (mapped < 0 || !limit(RLIMIT_AS, static_cast<rlim_t>(mapped + picture_limits::kDecoderMemoryBytes),
                             static_cast<rlim_t>(mapped + picture_limits::kDecoderMemoryBytes))) {
        return false;
    }
#endif
    if (::geteuid() == 0 && !dropCapabilities()) {
        return false;
    }
    return installFilter(channel);
}
