#pragma once

// Opening a card file: the one place that asks the system about files. It
// reads a whole file, within a size bound, without ever blocking on what is
// not a regular file, and says why in French when it cannot.
#include <QByteArray>

#include <filesystem>
#include <optional>
#include <string>

#include "pictures/refusal.h"

struct FileRead {
    QByteArray bytes;               // the whole file, when it could be read
    std::optional<Refusal> refusal; // why it could not
};

// Reads the file named `name` in `folder`, when it is a regular file of at
// most maxBytes. The folder is looked up afresh each time, so a folder removed
// and made again is read again; paths beyond the system's length are followed.
[[nodiscard]] FileRead readCardFile(const std::filesystem::path& folder, const std::string& name, qint64 maxBytes);

// Whether `name` is in `folder`, as a file or a link of any kind.
[[nodiscard]] bool cardFileIsThere(const std::filesystem::path& folder, const std::string& name);
