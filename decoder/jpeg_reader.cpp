// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "decoder/jpeg_reader.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs it first
#include <utility>

#include <jpeglib.h>

#include "decoder/scale.h"

using namespace picture_limits;

namespace {

// `manager` comes first, so the pointer libjpeg keeps in `info->err` is also the address of the
// whole `Errors`, and `onError` can cast it back to reach `jump`.
struct Errors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

// Never returns to libjpeg. It jumps back to the `setjmp` in `decode`, which then destroys the
// decompressor and returns false.
[[noreturn]] void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Errors*>(info->err)->jump, 1); // NOLINT(cert-err52-cpp): libjpeg's way out
}

// libjpeg's warnings say nothing the refusal does not.
void onMessage(j_common_ptr /*info*/, int /*level*/) {}
void onOutput(j_common_ptr /*info*/) {}

// `manager` comes first for the same cast as in `Errors`. `tooManyScans` lets `readJpeg` tell the
// scan bound apart from a damaged file, since both end in `onError`.
struct Progress {
    jpeg_progress_mgr manager{};
    bool tooManyScans = false;
};

// Stops a decode that reads more scans than the bound (the markers were
// counted before; this holds whatever libjpeg itself finds).
void onProgress(j_common_ptr info)
{
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    // `input_scan_number` counts the scans libjpeg has begun to read. The first one past
    // `kMaxScans` ends the decode through the same jump as an error.
    if (decompress->input_scan_number > kMaxScans) {
        reinterpret_cast<Progress*>(info->progress)->tooManyScans = true;
        onError(info);
    }
}

// Doubles the denominator while halving the picture once more still leaves both sides at least the
// asked size, up to 8. Example: stored 4000 x 3000, asked 600 x 450: 2 and then 4 pass, but 4000 /
// 8 = 500 is under 600, so 4 (1000 x 750).
int scaleDenominator(Size stored, Size asked)
{
    int denominator = 1;
    while (denominator < 8 && stored.width / (denominator * 2) >= asked.width &&
           stored.height / (denominator * 2) >= asked.height) {
        denominator *= 2;
    }
    return denominator;
}

// The EXIF orientation's turn: mirrored left to right, flipped top to bottom
// (first), then a quarter turn clockwise.
struct Turn {
    bool mirror = false;
    bool flip = false;
    bool quarter = false;
};

// Orientation 1 and any value outside 2 to 8 give no turn. Orientation 6, for instance, is the
// quarter turn alone.
Turn turnOf(int orientation)
{
    switch (orientation) {
    case 2: return {true, false, false};
    case 3: return {true, true, false};
    case 4: return {false, true, false};
    case 5: return {false, true, true};
    case 6: return {false, false, true};
    case 7: return {true, false, true};
    case 8: return {true, true, true};
    default: return {};
    }
}

// Returns the stored image itself when there is nothing to turn. When allocation fails it returns
// an unallocated image, which `readJpeg` reports as a lack of memory.
Image turned(Image stored, Turn turn)
{
    if (!turn.mirror && !turn.flip && !turn.quarter) {
        return stored;
    }
    const Size size = turn.quarter ? stored.size.transposed() : stored.size;
    Image out;
    if (!out.allocate(size, stored.alpha)) {
        return out;
    }
    const int w = stored.size.width;
    const int h = stored.size.height;
    for (int y = 0; y < size.height; ++y) {
        std::uint32_t* row = out.row(y);
        for (int x = 0; x < size.width; ++x) {
            // The upright pixel (x, y) after a quarter turn clockwise is the
            // mirrored picture's (y, h - 1 - x).
            int sx = turn.quarter ? y : x;
            // Example: stored 4 x 3 with a quarter turn gives a 3 x 4 output. Output (0, 0) reads
            // stored (0, 2), so the bottom-left pixel becomes the top-left one, as a clockwise
            // turn needs.
            int sy = turn.quarter ? h - 1 - x : y;
            if (turn.mirror) {
                // Mirror and flip act on the source coordinates, that is on the stored picture
                // before it is turned.
                sx = w - 1 - sx;
            }
            if (turn.flip) {
                sy = h - 1 - sy;
            }
            row[x] = stored.row(sy)[sx];
        }
    }
    return out;
}

// Decodes into `image` (made here, past setjmp only plain data); false when
// libjpeg stopped.
bool decode(ByteView bytes, int denominator, Image& image, Progress& progress)
{
    jpeg_decompress_struct info{};
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    errors.manager.output_message = onOutput;
    // A nonzero return means `onError` jumped here. `image` may already be allocated, but the
    // caller discards it on false.
    if (setjmp(errors.jump) != 0) { // NOLINT(cert-err52-cpp)
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Bounds the memory libjpeg's own manager hands out, such as the coefficient buffers of a
    // progressive picture.
    info.mem->max_memory_to_use = kDecoderMemoryBytes;
    progress.manager.progress_monitor = onProgress;
    info.progress = &progress.manager;
    // libjpeg reads straight from `bytes`, so they must stay alive until
    // `jpeg_destroy_decompress`.
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGRX;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    jpeg_start_decompress(&info);
    // Both output spaces give 4 bytes a pixel, as each row of `image` holds. Any other count stops
    // the decode.
    if (info.output_components != 4 ||
        !image.allocate({static_cast<int>(info.output_width), static_cast<int>(info.output_height)}, false)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        auto* row = reinterpret_cast<JSAMPROW>(image.row(static_cast<int>(info.output_scanline)));
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            break;
        }
        auto* pixels = image.row(static_cast<int>(info.output_scanline) - 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            if (inks) {
                // Adobe's CMYK is stored inverted: each ink is the colour's share, scaled by K.
                const auto* ink = reinterpret_cast<const unsigned char*>(pixels + x);
                const unsigned k = ink[3];
                // Example: K 128 and a stored ink of 255 give a channel of 128 * 255 / 255 = 128.
                pixels[x] = rgb(k * ink[0] / 255, k * ink[1] / 255, k * ink[2] / 255);
            } else {
                pixels[x] |= 0xFF000000U;
            }
        }
    }
    const bool whole = info.output_scanline == info.output_height;
    jpeg_destroy_decompress(&info);
    return whole;
}

} // namespace

// Starts after the two start-of-image bytes. It stops at the first scan, at the end of the image,
// or at a segment whose length does not fit. The first APP1 that begins "Exif" decides the result.
int exifOrientation(ByteView bytes)
{
    // The segments before the first scan; APP1 "Exif" holds a TIFF structure
    // whose first directory may give the orientation (tag 0x0112).
    std::int64_t pos = 2;
    while (pos + 4 <= bytes.size() && bytes.byte(pos) == 0xFF) {
        const unsigned marker = bytes.byte(pos + 1);
        if (marker == 0xDA || marker == 0xD9) {
            break;
        }
        const std::int64_t length = bigEndian16(bytes.data() + pos + 2);
        // The length counts its own two bytes, so under 2 is impossible. `pos + 2 + length` is
        // where the next marker stands.
        if (length < 2 || pos + 2 + length > bytes.size()) {
            break;
        }
        const ByteView data = bytes.sliced(pos + 4, length - 2);
        // 14 bytes are the six of "Exif\0\0" plus the eight of the TIFF header, whose bytes 4 to 7
        // give the first directory's offset.
        if (marker == 0xE1 && data.size() >= 14 && data.startsWith(ByteView("Exif\0\0", 6))) {
            const ByteView tiff = data.sliced(6);
            const bool little = tiff.startsWith("II");
            if (!little && !tiff.startsWith("MM")) {
                return 1;
            }
            const auto read16 = [&](std::int64_t at) {
                return little ? littleEndian16(tiff.data() + at) : bigEndian16(tiff.data() + at);
            };
            const auto read32 = [&](std::int64_t at) {
                return little ? littleEndian32(tiff.data() + at) : bigEndian32(tiff.data() + at);
            };
            const std::int64_t directory = read32(4);
            // Offsets below 8 would fall inside the header. The 2 is the directory's entry count.
            if (directory < 8 || directory + 2 > tiff.size()) {
                return 1;
            }
            const int entries = read16(directory);
            for (int i = 0; i < entries; ++i) {
                // Each entry is 12 bytes after the 2-byte count. The orientation is read as a
                // 16-bit number at the entry's value field, and anything outside 1 to 8 counts as
                // 1.
                const std::int64_t entry = directory + 2 + std::int64_t{12} * i;
                if (entry + 12 > tiff.size()) {
                    return 1;
                }
                if (read16(entry) == 0x0112) {
                    const int value = read16(entry + 8);
                    return value >= 1 && value <= 8 ? value : 1;
                }
            }
            return 1;
        }
        pos += 2 + length;
    }
    return 1;
}

Decoded readJpeg(ByteView bytes, const JpegLayout& layout, PictureFit fit)
{
    const Size stored{layout.width, layout.height};
    const Turn turn = turnOf(exifOrientation(bytes));
    const Size upright = turn.quarter ? stored.transposed() : stored;
    const std::optional<Size> fitted = fittedSize(upright, fit);
    // The decoder scales the picture as stored, before it is turned upright.
    const int denominator = fitted ? scaleDenominator(stored, turn.quarter ? fitted->transposed() : *fitted) : 1;
    // Each side is rounded up as libjpeg scales it: 3001 at 1/4 gives 751.
    const std::int64_t pixels = ((stored.width + denominator - 1) / denominator) *
                                static_cast<std::int64_t>((stored.height + denominator - 1) / denominator);
    // Every block is entropy-decoded, at any scale; the pixels made are
    // scaled once more when the decoder's own scale does not reach the fit.
    std::int64_t byteWork = kHuffmanByteWork;
    if (layout.arithmetic) {
        byteWork = kArithmeticByteWork;
    } else if (layout.progressive) {
        byteWork = kProgressiveByteWork;
    }
    std::int64_t work = pixels * (kJpegPixelWork + 4 * kHeldByteWork + (fitted ? kScalePixelWork : 0)) +
                        layout.blocks * kJpegBlockWork + layout.entropyBytes * byteWork;
    if (layout.progressive) {
        work += layout.scanCoefficients * kProgressiveCoefficientWork;
    }
    if (work > kMaxDecodeWork) {
        // A progressive picture is refused with its stored size and scan count. Any other is
        // refused with its upright size.
        return refusedDecode(
            layout.progressive ? DecodeRefusal{Reason::ProgressiveTooHeavy, {stored.width, stored.height, layout.scans}}
                               : DecodeRefusal{Reason::TooMuchToDecode, {upright.width, upright.height}});
    }
    // Four bytes a pixel, at the scale the decoder will produce.
    if (pixels * 4 > kMaxPictureBytes) {
        return refusedDecode(memoryRefusal(pixels * 4));
    }
    Image image;
    Progress progress;
    if (!decode(bytes, denominator, image, progress)) {
        if (progress.tooManyScans) {
            // libjpeg stopped at the first scan past the bound, so that is the count reported.
            return refusedDecode({Reason::TooManyScans, {kMaxScans + 1, kMaxScans}});
        }
        return refusedDecode(Reason::Damaged);
    }
    Decoded decoded;
    // `size` stays the whole upright size, even when the pixels are scaled to the fit.
    decoded.size = upright;
    decoded.image = turned(std::move(image), turn);
    if (decoded.image.isNull()) {
        return refusedDecode(memoryRefusal(upright.area() * 4));
    }
    // The decoder's own scale reaches the fit only in steps of 1/2. Example: 1000 x 750 from 1/4
    // is scaled once more to 600 x 450.
    if (fitted && decoded.image.size != *fitted) {
        decoded.image = scaled(decoded.image, *fitted);
        if (decoded.image.isNull()) {
            return refusedDecode(memoryRefusal(fitted->area() * 4));
        }
    }
    return decoded;
}
