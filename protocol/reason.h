// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Why a card file is not shown: one value a reason. The window gives each its
// French text; some texts hold figures, given with the refusal.
enum class Reason {
    FolderMissing,
    FileMissing,
    FileMissingOtherCase, // the name that differs by case
    DanglingLink,
    LinkLoop,
    PathTooLong,
    NoAccess,
    Folder,
    Fifo,
    Socket,
    Device,
    NotRegular,
    Empty,
    FileTooLarge, // size read, limit
    OpenFailed,   // the system's words
    ReadFailed,   // the system's words
    NotAPicture,
    VectorPicture, // the format
    Document,      // the format
    Compressed,
    OtherFormat, // the format
    SizeUnreadable,
    HugePicture,         // width, height
    TooMuchToDecode,     // width, height
    TooManyScans,        // scans, limit
    TooMuchMetadata,     // size, limit
    ProgressiveTooHeavy, // width, height, scans
    TooMuchMemory,       // memory needed, limit
    JpegLossless,
    JpegHierarchical,
    JpegPrecision,   // bits a sample
    BmpCompressedAs, // the format inside
    BmpCompression,  // the compression's number
    BmpHeader,       // the header's size
    Damaged,
    Truncated,
    // The decoder process
    DecoderUnavailable, // why
    DecodeTooLong,      // seconds of processor time
    DecodeGivenUp,      // the window gave the picture up (it is closing)
    DecoderOutOfMemory, // limit
    DecoderStopped,     // how it stopped
    DecoderAnswer,
};
