// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>

#include "pictures/decoder_protocol.h"

// What the decoder's test build does with a request of a test kind, or a file
// that asks for a test action; false when it is neither.
using TestAction = bool (*)(decoder_protocol::Kind kind, const QByteArray& bytes, int channel);

// The decoder process: loads what decoding needs, confines itself, says it is
// ready on `channel`, then answers requests until the window's side closes
// the channel. Returns the process's exit status.
[[nodiscard]] int runDecoder(int channel, TestAction test = nullptr);

// Writes all of `size` bytes to the channel; false when it is closed.
[[nodiscard]] bool sendAll(int channel, const void* data, qint64 size);
// Sends a refusal.
[[nodiscard]] bool sendRefusal(int channel, const Refusal& refusal);
