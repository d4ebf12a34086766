// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QStringList>

// Why a card file is not shown: one value a reason, each with one French text
// (see Refusal::text). Some texts hold figures, given with the refusal.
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
    DecoderUnavailable, // the system's words
    DecodeTooLong,      // seconds of processor time
    DecoderOutOfMemory, // limit
    DecoderStopped,     // how it stopped
    DecoderAnswer,
};

struct Refusal {
    Reason reason;
    QStringList figures; // filled into the reason's text, in order

    // The reason in French, figures filled in, to follow "n'a pas pu être lue … (".
    [[nodiscard]] QString text() const;
};

// How many figures the text of `reason` takes.
[[nodiscard]] int figureCount(Reason reason);

// A system error (an errno value) in French, whatever the locale; for an
// error without French words of the program's own, its number and the
// system's text.
[[nodiscard]] QString systemError(int error);

// "2,5": a figure as French writes it, with one decimal.
[[nodiscard]] QString frenchDecimal(double value);
// A size in bytes as megabytes, with one decimal: "8,0".
[[nodiscard]] QString megabytes(qint64 bytes);
