// File access shared by every reader and writer of the program: reading a
// whole file with the designed open error, and atomic replacement of a file
// (a temporary beside the target, flushed, then renamed over it).
#pragma once

#include "base/errors.h"
#include "base/message.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace base {

// The platform's text for an error code, with trailing spaces, line breaks
// and full stops removed, as the file messages show it.
inline std::string systemErrorText(int errorCode)
{
    std::string text = std::strerror(errorCode);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    return text;
}

// The path made absolute against the working directory of the moment, with
// "." and ".." folded the way a full-path expansion does; links are kept.
inline std::string expandPath(const std::string& path)
{
    std::error_code ec;
    auto absolute = std::filesystem::absolute(std::filesystem::path(path), ec);
    if (ec)
        return path;
    std::string full = absolute.lexically_normal().string();
    if (full.size() > 1 && full.back() == '/')
        full.pop_back();
    return full;
}

// The most a file read whole may hold: a quarter of the physical memory,
// and never more than 1 GiB, so that a huge file fails before it is read
// instead of exhausting the machine.
inline std::uint64_t fileSizeLimit()
{
    constexpr std::uint64_t kCeiling = std::uint64_t{1} << 30;
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return kCeiling;
    return std::min(kCeiling, static_cast<std::uint64_t>(pages) / 4 * static_cast<std::uint64_t>(pageSize));
}

// Called after every chunk readFile reads, with the file's descriptor; tests
// set it to change the file while it is read.
inline std::function<void(int)> fileReadHook;

// What the readers of one file throw: the open failure and the one for a
// file above the size limit.
struct FileFailures {
    std::function<void(const std::string& path, int error)> cannotOpen;
    std::function<void()> tooLarge;
};

namespace detail {

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Only regular files are read: a FIFO, a device or a socket could block or
// never end. O_NONBLOCK keeps the open itself from waiting on a FIFO.
inline int openRegularFile(const std::string& path, struct stat& st)
{
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0)
        return -errno;
    if (::fstat(file.fd, &st) != 0)
        return -errno;
    if (S_ISDIR(st.st_mode))
        return -EISDIR;
    if (!S_ISREG(st.st_mode))
        return -EINVAL;
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::exchange(file.fd, -1);
}

inline bool sameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The bytes, or nullopt when the file changed while it was read (its size
// or time moved, or it ended at another length than it had).
inline std::optional<std::string> readWhole(int fd, const struct stat& before, std::uint64_t limit, bool& tooLarge)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(before.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw EReadError(kStreamReadError);
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            tooLarge = true;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        if (fileReadHook)
            fileReadHook(fd);
    }
    // A file the system makes up as it is read (/proc) keeps a size of 0.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || !sameVersion(before, after))
        return std::nullopt;
    const bool madeUp = before.st_size == 0;
    if (bytes.size() != static_cast<std::uint64_t>(before.st_size) && !madeUp)
        return std::nullopt;
    return bytes;
}

} // namespace detail

// Reads the whole regular file. A file that changes while it is read is
// read again; one that keeps changing fails with EReadError "Stream read
// error" rather than giving a cut copy.
inline std::string readFile(const std::string& path, const FileFailures& failures)
{
    constexpr int kAttempts = 3;
    const std::uint64_t limit = fileSizeLimit();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        struct stat st {};
        const int fd = detail::openRegularFile(path, st);
        if (fd < 0) {
            failures.cannotOpen(path, -fd);
            throw EReadError(kStreamReadError); // cannotOpen throws; this is never reached
        }
        detail::FileDescriptor file{fd};
        bool tooLarge = static_cast<std::uint64_t>(st.st_size) > limit;
        if (!tooLarge) {
            if (auto bytes = detail::readWhole(fd, st, limit, tooLarge))
                return std::move(*bytes);
        }
        if (tooLarge)
            failures.tooLarge();
    }
    throw EReadError(kStreamReadError);
}

// The same with the designed failures: EFOpenError "Cannot open file..."
// with the expanded path and the system's reason, EOutOfMemory "Out of
// memory" for a file above the size limit.
inline std::string readFile(const std::string& path)
{
    return readFile(path,
                    FileFailures{[](const std::string& p, int error) {
                                     throw EFOpenError(
                                         formatMessage(kCannotOpenFile, expandPath(p), systemErrorText(error)));
                                 },
                                 [] { throw EOutOfMemory(kOutOfMemory); }});
}

namespace detail {

// Follows a chain of symbolic links to the name a direct write would reach,
// even when the last link dangles (that name is then created). 0, or ELOOP.
inline int followLinks(std::filesystem::path& path)
{
    constexpr int kMaxLinks = 40; // the kernel's own bound
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(path, ec))
            return 0;
        std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec)
            return ec.value();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return ELOOP;
}

// The temporaries of a save are named ".NAME.quelmar-PID-XXXXXX", so that
// the next save of NAME can tell the leftovers of a killed save (their
// process is gone) from a save still running in another process.
inline std::string temporaryPrefix(const std::string& name) { return "." + name + ".quelmar-"; }

inline void removeLeftoverTemporaries(const std::filesystem::path& folder, const std::string& name)
{
    const std::string prefix = temporaryPrefix(name);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string_view rest = std::string_view(entry).substr(prefix.size());
        const size_t dash = rest.find('-');
        if (dash == std::string_view::npos || dash == 0 || dash > 9
            || rest.substr(0, dash).find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
        if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH && it->is_regular_file(ec))
            ::unlink(it->path().c_str());
    }
}

} // namespace detail

// Replaces a file as a whole or not at all, changing only its content.
// open() creates the temporary in the target's folder (through symbolic
// links, the name they lead to is written, even when the last one dangles,
// and the links are kept), write() appends, commit() flushes to disk and
// renames over the target, keeping its permission bits and, where the
// process may set them, its owner and group. A target with more than one
// hard link is written in place instead, after the temporary holds the whole
// new content, so every name keeps seeing the same file. Destroying an
// uncommitted file removes the temporary, so a failure leaves the old file.
class AtomicFile {
public:
    explicit AtomicFile(std::string target) : target_(std::move(target)) {}
    // The new file gets exactly `mode`, whatever the old file's bits and the
    // umask (which is process-wide, so a worker thread must not read it).
    AtomicFile(std::string target, mode_t mode) : target_(std::move(target)), fixedMode_(true), mode_(mode) {}
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { discard(); }

    // 0, or the error code of the failure (the target may not be written,
    // its folder does not exist, is not writable...).
    int open()
    {
        resolved_ = std::filesystem::path(target_);
        if (const int error = detail::followLinks(resolved_))
            return error;
        if (!fixedMode_)
            mode_ = 0666 & ~currentUmask();
        struct stat st {};
        if (::stat(resolved_.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return EISDIR;
            // A device or a FIFO is not replaced by a file of ours.
            if (!S_ISREG(st.st_mode))
                return EINVAL;
            if (::access(resolved_.c_str(), W_OK) != 0)
                return errno;
            if (!fixedMode_)
                mode_ = st.st_mode & 07777;
            owner_ = st.st_uid;
            group_ = st.st_gid;
            existed_ = true;
            inPlace_ = st.st_nlink > 1;
        }
        auto folder = resolved_.parent_path();
        if (folder.empty())
            folder = ".";
        const std::string name = resolved_.filename().string();
        detail::removeLeftoverTemporaries(folder, name);
        temp_ = (folder / (detail::temporaryPrefix(name) + std::to_string(::getpid()) + "-XXXXXX")).string();
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            const int error = errno;
            temp_.clear();
            return error;
        }
        return 0;
    }

    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }

    // 0, or the error code; on failure the target is untouched.
    int commit()
    {
        keepOwner();
        int error = 0;
        if (::fchmod(fd_, mode_) != 0 || ::fsync(fd_) != 0)
            error = errno;
        if (error == 0 && inPlace_)
            error = copyOverTarget();
        if (::close(fd_) != 0 && error == 0)
            error = errno;
        fd_ = -1;
        if (error == 0 && !inPlace_ && ::rename(temp_.c_str(), resolved_.c_str()) != 0)
            error = errno;
        if (error != 0 || inPlace_) {
            discard();
            return error;
        }
        temp_.clear();
        return 0;
    }

private:
    static mode_t currentUmask()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    // Root saving another user's file, or a member of the file's group:
    // the file stays theirs. Where the process may not, the save goes on.
    void keepOwner()
    {
        if (!existed_ || inPlace_)
            return;
        if (::fchown(fd_, owner_, group_) != 0)
            (void)::fchown(fd_, static_cast<uid_t>(-1), group_);
    }

    // The temporary, complete and on disk, copied over the target's own
    // bytes; the target is cut to the new length last. Its blocks are
    // reserved first, so a full disk fails before a byte of it changes.
    int copyOverTarget()
    {
        detail::FileDescriptor target{::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY)};
        if (target.fd < 0)
            return errno;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
            return errno;
        if (st.st_size > 0 && ::fallocate(target.fd, 0, 0, st.st_size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return errno;
        char buffer[65536];
        off_t length = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(target.fd, buffer + done, static_cast<size_t>(n - done), length + done);
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return w < 0 ? errno : EIO;
                done += w;
            }
            length += n;
        }
        if (::ftruncate(target.fd, length) != 0 || ::fsync(target.fd) != 0)
            return errno;
        return 0;
    }

    void discard()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        if (!temp_.empty())
            ::unlink(temp_.c_str());
        temp_.clear();
    }

    std::string target_;
    std::filesystem::path resolved_;
    std::string temp_;
    int fd_ = -1;
    bool fixedMode_ = false;
    mode_t mode_ = 0644;
    uid_t owner_ = 0;
    gid_t group_ = 0;
    bool existed_ = false;
    bool inPlace_ = false;
};

} // namespace base
