#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The decoder process's start: its processor time from exec to "ready" and its
# end, and the libraries it maps. `bench/decoder_start.py <decoder> <runs>`.
import socket, os, sys, resource, time
prog = sys.argv[1]; runs = int(sys.argv[2])
cpu = []
for _ in range(runs):
    a, b = socket.socketpair()
    pid = os.fork()
    if pid == 0:
        os.dup2(b.fileno(), 3)
        os.execv(prog, [prog])
    b.close()
    got = a.recv(4096)
    assert len(got) > 0, "no ready"
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    with open(f"/proc/{pid}/maps") as f:
        libs = {l.split()[-1] for l in f if ".so" in l}
    a.close()
    _, status, ru = os.wait4(pid, 0)
    cpu.append((ru.ru_utime + ru.ru_stime) * 1000)
print(f"{prog}: processor time to ready and exit: min {min(cpu):.1f} ms, median {sorted(cpu)[len(cpu)//2]:.1f} ms; {len(libs)} libraries mapped")
