// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Linked into a test program, points the window's cards at the decoder's test
// build, before main runs.
#include "pictures/picture_decoder.h"

namespace {
const bool decoderSet = (setDecoderProgram(ORVENDEL_TEST_DECODER), true);
} // namespace
