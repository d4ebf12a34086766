// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>

// Whether resident memory tells what the program holds: AddressSanitizer
// keeps freed memory in quarantine, so there it does not.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

// A memory figure of this process from /proc/self/status ("VmRSS:" for the
// resident memory, "VmHWM:" for its peak), in KiB; -1 when it cannot be read.
inline long processMemoryKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray key(field);
    const QList<QByteArray> lines = status.readAll().split('\n');
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray& l) { return l.startsWith(key); });
    return line == lines.end() ? -1 : line->mid(key.size()).trimmed().split(' ').first().toLong();
}

// Sets the peak ("VmHWM:") back to the resident memory now, so that a peak
// measured afterwards is that of what follows; false where Linux refuses it.
inline bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}
