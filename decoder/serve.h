// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

#include "protocol/exchange.h"

// Sends all of data on the channel; false when the other side is gone.
[[nodiscard]] bool sendAll(int channel, const void* data, std::int64_t size);
// Reads exactly size bytes; false when the other side is gone.
[[nodiscard]] bool readAll(int channel, void* data, std::int64_t size);
[[nodiscard]] bool sendRefusal(int channel, const DecodeRefusal& refusal);

// What the decoder's test build does with a request before decoding: true
// when it has answered it in its own way.
using TestAction = bool (*)(decoder_protocol::Kind kind, const std::string& bytes, int channel);

// Confines the process, says it is ready, then answers requests on the
// channel until the window's process closes it. The exit status.
[[nodiscard]] int runDecoder(int channel, TestAction test = nullptr);
