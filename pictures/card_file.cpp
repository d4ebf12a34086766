// SPDX-FileCopyrightText: 2026 Orvendel developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pictures/card_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// The folder as a descriptor to look names up in, opened a piece at a time
// when its path is longer than the system takes in one call. Sets errno and
// returns an invalid descriptor when it cannot be opened.
Descriptor openFolder(const std::filesystem::path& folder)
{
    constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    const std::string& path = folder.native();
    if (path.size() < PATH_MAX) {
        return Descriptor(::open(path.c_str(), kFlags));
    }
    Descriptor current(::open(path.front() == '/' ? "/" : ".", kFlags));
    std::size_t start = 0;
    while (current.get() >= 0 && start < path.size()) {
        // The longest run of whole names that the system takes at once.
        std::size_t end = path.size();
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                errno = ENAMETOOLONG; // one name longer than the system's limit
                return Descriptor();
            }
        }
        const std::string piece = path.substr(start, end - start);
        if (!piece.empty()) {
            current = Descriptor(::openat(current.get(), piece.c_str(), kFlags));
        }
        start = end + 1;
    }
    return current;
}

Refusal systemRefusal(Reason reason, int error)
{
    return {reason, {systemError(error)}};
}

// A name in the folder that differs from `name` by case alone, or an empty
// string. Only the exact name is read; this one is named to the user.
std::string otherCase(int folder, const std::string& name)
{
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr) {
        ::close(fd);
        return {};
    }
    std::string found;
    while (const dirent* entry = ::readdir(entries)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0 && name != entry->d_name) {
            found = entry->d_name;
            break;
        }
    }
    ::closedir(entries);
    return found;
}

// Why a name could not be looked up in an opened folder.
Refusal lookupRefusal(int folder, const std::string& name, int error)
{
    struct stat link {};
    switch (error) {
    case ENOENT: {
        if (::fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) {
            return {Reason::DanglingLink, {}};
        }
        if (const std::string other = otherCase(folder, name); !other.empty()) {
            return {Reason::FileMissingOtherCase, {QFile::decodeName(other.c_str())}};
        }
        return {Reason::FileMissing, {}};
    }
    case ENOTDIR: return {Reason::FileMissing, {}};
    case EACCES: return {Reason::NoAccess, {}};
    case ELOOP: return {Reason::LinkLoop, {}};
    case ENAMETOOLONG: return {Reason::PathTooLong, {}};
    default: return systemRefusal(Reason::ReadFailed, error);
    }
}

// Why a file of this kind and size is not read; nothing when it is worth reading.
std::optional<Refusal> kindRefusal(const struct stat& info, qint64 maxBytes)
{
    if (S_ISDIR(info.st_mode)) {
        return Refusal{Reason::Folder, {}};
    }
    if (S_ISFIFO(info.st_mode)) {
        return Refusal{Reason::Fifo, {}};
    }
    if (S_ISSOCK(info.st_mode)) {
        return Refusal{Reason::Socket, {}};
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return Refusal{Reason::Device, {}};
    }
    if (!S_ISREG(info.st_mode)) {
        return Refusal{Reason::NotRegular, {}};
    }
    if (info.st_size > maxBytes) {
        return Refusal{Reason::FileTooLarge, {megabytes(info.st_size), megabytes(maxBytes)}};
    }
    return std::nullopt;
}

// Reads up to maxBytes + 1 bytes: a file that says it is empty (as the
// system's own files do) may hold more, and one that grew is caught.
FileRead readAll(int fd, qint64 sizeHint, qint64 maxBytes)
{
    FileRead read;
    read.bytes.resize(std::max<qint64>(sizeHint, 4096) + 1);
    qint64 total = 0;
    while (total <= maxBytes) {
        if (total == read.bytes.size()) {
            read.bytes.resize(std::min<qint64>(total * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd, read.bytes.data() + total, static_cast<std::size_t>(read.bytes.size() - total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {{}, systemRefusal(Reason::ReadFailed, errno)};
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    if (total == 0) {
        return {{}, Refusal{Reason::Empty, {}}};
    }
    if (total > maxBytes) {
        return {{}, Refusal{Reason::FileTooLarge, {megabytes(total), megabytes(maxBytes)}}};
    }
    read.bytes.truncate(static_cast<qsizetype>(total));
    return read;
}

} // namespace

FileRead readCardFile(const std::filesystem::path& folder, const std::string& name, qint64 maxBytes)
{
    const Descriptor place = openFolder(folder);
    if (place.get() < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
        case ENOTDIR: return {{}, Refusal{Reason::FolderMissing, {}}};
        case EACCES: return {{}, Refusal{Reason::NoAccess, {}}};
        case ELOOP: return {{}, Refusal{Reason::LinkLoop, {}}};
        case ENAMETOOLONG: return {{}, Refusal{Reason::PathTooLong, {}}};
        default: return {{}, systemRefusal(Reason::ReadFailed, error)};
        }
    }
    // Looked at before it is opened: opening a device or a FIFO may have
    // effects of its own.
    struct stat info {};
    if (::fstatat(place.get(), name.c_str(), &info, 0) != 0) {
        return {{}, lookupRefusal(place.get(), name, errno)};
    }
    if (std::optional<Refusal> refusal = kindRefusal(info, maxBytes)) {
        return {{}, std::move(refusal)};
    }
    // Without blocking: a file that became a FIFO since it was looked at must
    // not hang the window.
    const Descriptor file(::openat(place.get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        const int error = errno;
        return {{}, error == EACCES ? Refusal{Reason::NoAccess, {}} : systemRefusal(Reason::OpenFailed, error)};
    }
    if (::fstat(file.get(), &info) != 0) {
        return {{}, systemRefusal(Reason::ReadFailed, errno)};
    }
    if (std::optional<Refusal> refusal = kindRefusal(info, maxBytes)) {
        return {{}, std::move(refusal)};
    }
    return readAll(file.get(), info.st_size, maxBytes);
}

bool cardFileIsThere(const std::filesystem::path& folder, const std::string& name)
{
    const Descriptor place = openFolder(folder);
    struct stat info {};
    return place.get() >= 0 && ::fstatat(place.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}
