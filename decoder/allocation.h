// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Whether an allocation failed in the decoder process since the last reset:
// the decoder's memory is bounded by the kernel, and a decoder that failed for
// want of it says so rather than calling the picture damaged.
[[nodiscard]] bool allocationFailed();
void resetAllocationFailed();
