// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A view of a file's bytes, with signed sizes and positions, so that what is
// left past a position read from the file is a plain subtraction.
class ByteView {
public:
    constexpr ByteView() = default;
    constexpr ByteView(const char* data, std::int64_t size) : data_(data), size_(size) {}
    // cppcheck-suppress noExplicitConstructor
    constexpr ByteView(std::string_view text) // NOLINT(google-explicit-constructor): a view of a view
        : data_(text.data()), size_(static_cast<std::int64_t>(text.size()))
    {
    }
    // A literal's bytes, without its closing zero.
    template <std::size_t N>
    // cppcheck-suppress noExplicitConstructor
    constexpr ByteView(const char (&literal)[N]) // NOLINT(google-explicit-constructor): as a string_view is
        : ByteView(literal, N - 1)
    {
    }

    [[nodiscard]] constexpr const char* data() const { return data_; }
    [[nodiscard]] constexpr std::int64_t size() const { return size_; }
    [[nodiscard]] constexpr bool empty() const { return size_ == 0; }
    [[nodiscard]] constexpr char operator[](std::int64_t at) const { return data_[at]; }
    [[nodiscard]] constexpr unsigned char byte(std::int64_t at) const { return static_cast<unsigned char>(data_[at]); }
    [[nodiscard]] constexpr const char* begin() const { return data_; }
    [[nodiscard]] constexpr const char* end() const { return data_ + size_; }
    [[nodiscard]] constexpr std::string_view text() const { return {data_, static_cast<std::size_t>(size_)}; }
    [[nodiscard]] constexpr ByteView sliced(std::int64_t from) const { return {data_ + from, size_ - from}; }
    [[nodiscard]] constexpr ByteView sliced(std::int64_t from, std::int64_t length) const
    {
        return {data_ + from, length};
    }
    [[nodiscard]] constexpr ByteView first(std::int64_t length) const { return {data_, length}; }
    [[nodiscard]] constexpr bool startsWith(ByteView start) const
    {
        return size_ >= start.size_ && text().starts_with(start.text());
    }
    [[nodiscard]] constexpr bool operator==(ByteView other) const { return text() == other.text(); }

private:
    const char* data_ = nullptr;
    std::int64_t size_ = 0;
};

// Numbers stored in a file, read from their bytes.
[[nodiscard]] inline std::uint16_t littleEndian16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8U));
}
[[nodiscard]] inline std::uint32_t littleEndian32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return b[0] | (b[1] << 8U) | (b[2] << 16U) | (static_cast<std::uint32_t>(b[3]) << 24U);
}
[[nodiscard]] inline std::uint16_t bigEndian16(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>((b[0] << 8U) | b[1]);
}
[[nodiscard]] inline std::uint32_t bigEndian32(const char* at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (static_cast<std::uint32_t>(b[0]) << 24U) | (b[1] << 16U) | (b[2] << 8U) | b[3];
}
