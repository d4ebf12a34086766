// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Confines the decoder process before it reads any file: no descriptor but
// `channel`, no capability, its address space and processor time bounded by
// the kernel, no core file, and a seccomp filter that lets it read and send on
// its channel, take and give back private memory that is never executable,
// and end (an abort included): each call narrowed to the arguments it uses.
// Opening a file fails; any other call ends the process.
// False when the system refused a step; the decoder must not run then.
[[nodiscard]] bool confine(int channel);
