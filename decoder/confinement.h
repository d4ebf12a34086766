// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Confines the decoder process once it has loaded all it needs: no descriptor
// but `channel`, its memory bounded (kDecoderMemoryBytes beyond what it holds
// now), no core file, and a seccomp filter that lets it compute, allocate,
// make threads and talk on the descriptors it has, and nothing else: opening
// a file fails, and any other call (a socket, a program, a fork) ends it.
// False when the system refused a step; the decoder must not run then.
[[nodiscard]] bool confine(int channel);
