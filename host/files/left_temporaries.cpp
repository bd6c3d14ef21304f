// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/files/left_temporaries.h"

#include <cctype>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host::files {

namespace {

// Picks out entries whose names parse as temporaries and that the caller's predicate wants, then
// unlinks those that prove to be nobody's. Names are gathered in one pass and removed in a second,
// so the folder does not change under its own listing. With LeftBy::FolderLock the caller must
// have taken the folder's lock first, or nothing is removed. An entry that cannot be opened or
// fails a check is passed over without an error.
constexpr std::size_t TOKEN_DIGITS = 16;
constexpr const char* PART = ".part";

// ".NAME.<16 hex digits>.part<suffix>": true, with NAME and the suffix.
bool temporaryOf(const std::string& entry, std::string& name, std::string& suffix) {
    if (entry.size() < 1 + 1 + 1 + TOKEN_DIGITS + 5 || entry.front() != '.') {
        return false;
    }
    // The token is the last run of 16 hex digits followed by ".part".
    for (std::size_t part = entry.rfind(PART); part != std::string::npos && part > TOKEN_DIGITS;
         part = part == 0 ? std::string::npos : entry.rfind(PART, part - 1)) {
        const std::size_t token = part - TOKEN_DIGITS;
        bool hex = entry[token - 1] == '.';
        for (std::size_t i = token; hex && i < part; ++i) {
            // Capitals are refused because randomToken() prints lowercase digits.
            hex = std::isxdigit(static_cast<unsigned char>(entry[i])) != 0 &&
                  std::isupper(static_cast<unsigned char>(entry[i])) == 0;
        }
        // The name must not be empty: in ".a.0123456789abcdef.part" part is 19 and token 3, which
        // gives the name "a" and no suffix.
        if (hex && token - 1 > 1) {
            name = entry.substr(1, token - 2);
            suffix = entry.substr(part + 5);
            return true;
        }
    }
    return false;
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

} // namespace

Freed removeLeftTemporaries(const OutputFolder& folder, const TemporaryWanted& wanted, LeftBy by) {
    Freed freed;
    // Opened anew because closedir closes the descriptor it was given, and the folder's own must
    // stay open to keep its lock.
    const int fd = ::openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::unique_ptr<DIR, DirCloser> dir(fd >= 0 ? ::fdopendir(fd) : nullptr);
    if (!dir) {
        if (fd >= 0) {
            ::close(fd);
        }
        return freed;
    }
    std::vector<std::string> found;
    while (const dirent* e = ::readdir(dir.get())) {
        std::string name, suffix;
        if (temporaryOf(e->d_name, name, suffix) && wanted(name, suffix)) {
            found.emplace_back(e->d_name);
        }
    }
    for (const std::string& entry : found) {
        const int file =
            ::openat(folder.fd(), entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) {
            continue;
        }
        struct stat held {};
        struct stat named {};
        // Nobody's, and still the file of that name once we know it.
        const bool free =
            by == LeftBy::FolderLock ? folder.locked() : ::flock(file, LOCK_EX | LOCK_NB) == 0;
        // Between the open and the lock a run may have renamed its finished file, so the name must
        // still lead to the same inode. The lock lasts until the close, after the unlink, so a
        // createHeldTemporary() waiting for it finds its name gone and makes another.
        if (free && ::fstat(file, &held) == 0 && S_ISREG(held.st_mode) &&
            ::fstatat(folder.fd(), entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev &&
            ::unlinkat(folder.fd(), entry.c_str(), 0) == 0) {
            ++freed.files;
            freed.bytes += static_cast<uint64_t>(held.st_size);
        }
        ::close(file);
    }
    return freed;
}

std::string freedText(const Freed& freed, const std::string& shownFolder) {
    if (freed.files == 0) {
        return {};
    }
    char size[32];
    // Decimal megabytes: 260300000 bytes become "260.3 MB".
    std::snprintf(size, sizeof size, "%.1f MB", static_cast<double>(freed.bytes) / 1e6);
    return "removed " + std::to_string(freed.files) + " unfinished file" +
           (freed.files == 1 ? "" : "s") + " (" + size + ") that an earlier run left in " +
           shownFolder;
}

} // namespace host::files
