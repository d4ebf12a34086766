// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// JPEG files made by libjpeg's own encoder, for what Qt's writer does not
// make: arithmetic codes, CMYK, scans of one's own.
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace hostile {

// A JPEG through libjpeg's own encoder: arithmetic or Huffman codes, one
// scan or progressive, of a flat picture (every block's AC zero) or a pattern.
inline QByteArray libjpeg(int width, int height, int components, bool arithmetic, bool progressive, bool flat,
                          int refinements = 0)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 4 ? JCS_CMYK : components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    // A grey picture's AC coefficients sent in `refinements` + 1 scans, a bit
    // at a time after the first.
    std::vector<jpeg_scan_info> script;
    if (refinements > 0) {
        script.push_back({1, {0}, 0, 0, 0, 0});
        script.push_back({1, {0}, 1, 63, 0, refinements});
        for (int bit = refinements; bit > 0; --bit) {
            script.push_back({1, {0}, 1, 63, bit, bit - 1});
        }
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (info.next_scanline < info.image_height) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            row[x] = flat ? 128 : static_cast<unsigned char>((x * 7 + info.next_scanline * 3) ^ (x >> 3));
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}

} // namespace hostile
