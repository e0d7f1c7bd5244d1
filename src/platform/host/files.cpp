// The file services of platform.h over POSIX, with an all-or-nothing save:
// a handle that writes works on a hidden temporary file in the target's
// directory, which replaces the target only when the handle is closed after
// writes that all succeeded.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dos_names.h"
#include "file_faults.h"
#include "host.h"
#include "platform.h"

#ifndef KRONTVIX_DATA_INSTALL_DIR
#define KRONTVIX_DATA_INSTALL_DIR "/usr/local/share/krontvix"
#endif

namespace platform {
namespace {

using host::HostFile;

// DOS gives a program 20 handles, the first five taken by the standard devices.
constexpr int HANDLE_LIMIT = 20;
constexpr int FIRST_HANDLE = 5;

enum class Kind : std::uint8_t { READ, WRITE, CREATE };

struct Handle {
    bool used = false;
    Kind kind = Kind::READ;
    int fd = -1;
    std::string target;  // WRITE, CREATE: the file the temporary replaces
    std::string temp;
    mode_t mode = 0;
    bool target_existed = false;
    uid_t uid = 0;
    gid_t gid = 0;
    bool wrote = false;
    bool failed = false;
    // WRITE: the old file, whose bytes the temporary takes over only where
    // they are not written, when the handle gets there (or at the commit),
    // so that opening needs no room on the disk for a copy.
    int original_fd = -1;
    off_t original_size = 0;
    off_t filled = 0;  // the temporary holds its final bytes up to here
};

struct Table {
    std::array<Handle, HANDLE_LIMIT> slots{};
    // At the end of the process no temporary file stays behind.
    ~Table() {
        for (Handle& h : slots) {
            if (h.used && h.kind != Kind::READ) {
                close(h.fd);
                if (h.original_fd >= 0) {
                    close(h.original_fd);
                }
                unlink(h.temp.c_str());
            }
        }
    }
};

Table table;

struct Faults {
    bool active = false;
    FileFaults plan;
    int opens = 0, creates = 0, seeks = 0, reads = 0, writes = 0;
    long space = -1;
};
Faults faults;

// Counts one call of a service; 0 when no faults are planned.
int count_call(int& counter) { return faults.active ? ++counter : 0; }
bool due(int at, int call) { return at > 0 && call == at; }

SaveListener save_listener = nullptr;

std::string& data_dir() {
    static std::string dir = KRONTVIX_DATA_INSTALL_DIR;
    return dir;
}

Handle* slot_of(std::int16_t handle) {
    if (handle < FIRST_HANDLE || handle >= HANDLE_LIMIT) {
        return nullptr;
    }
    Handle& h = table.slots[static_cast<std::size_t>(handle)];
    return h.used ? &h : nullptr;
}

std::int16_t free_slot() {
    for (int i = FIRST_HANDLE; i < HANDLE_LIMIT; ++i) {
        if (!table.slots[static_cast<std::size_t>(i)].used) {
            return static_cast<std::int16_t>(i);
        }
    }
    return -1;
}

bool is_program_file(const char* name) {
    const std::string n = name;
    return host::equal_ignoring_case(n, "KRONTVIX.FNT") || host::equal_ignoring_case(n, "FONT.FNT") ||
           host::equal_ignoring_case(n, "KRONTVIX.HLP");
}

// Opens a regular file; never blocks on a FIFO, never opens a directory.
int open_regular(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) {
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    return fd;
}

bool can_write_file(const std::string& path) {
    const int fd = open_regular(path, O_WRONLY);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

bool can_write_directory(const std::string& dir) { return access(dir.c_str(), W_OK | X_OK) == 0; }

// The real file behind an existing name (so a symbolic link's target is
// replaced, not the link), with its permission bits and owner.
bool existing_target(const HostFile& file, std::string& real, struct stat& st) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(file.path().c_str(), nullptr), &std::free);
    if (!resolved) {
        return false;
    }
    real = resolved.get();
    return stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

constexpr char TEMP_PREFIX[] = ".krontvix-";
constexpr std::size_t TEMP_NAME_LENGTH = sizeof TEMP_PREFIX - 1 + 6;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A temporary in the directory, hidden from listings by its leading dot.
// Its handle keeps it locked, which tells the temporary of a save under way
// from one that a program killed in the middle of a save left behind.
int make_temp(const std::string& dir, std::string& temp) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::string pattern = host::join_path(dir, std::string(TEMP_PREFIX) + "XXXXXX");
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        // Where locks do not work nothing is swept, so the temporary is
        // safe unlocked; one locked by a sweep is about to be removed.
        const bool swept = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat opened {};
        struct stat named {};
        if (!swept && fstat(fd, &opened) == 0 && stat(pattern.c_str(), &named) == 0 && same_file(opened, named)) {
            temp = pattern;
            return fd;
        }
        close(fd);
    }
    return -1;
}

// Removes the temporaries in the directory that no handle locks: those of
// programs that died in the middle of a save.  Run after each save that
// succeeds, so that they do not pile up.
void remove_stale_temporaries(const std::string& dir) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return;
    }
    const int dfd = dirfd(d);
    while (const dirent* entry = readdir(d)) {
        if (std::strncmp(entry->d_name, TEMP_PREFIX, sizeof TEMP_PREFIX - 1) != 0 ||
            std::strlen(entry->d_name) != TEMP_NAME_LENGTH) {
            continue;
        }
        const int fd = openat(dfd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            fstatat(dfd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
            unlinkat(dfd, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(d);
}

bool write_all(int fd, const char* data, std::size_t size, std::size_t& done) {
    done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Brings the old file's bytes into the temporary up to `end`, where no
// write has put its own.
bool fill_to(Handle& h, off_t end) {
    if (h.original_fd < 0 || end <= h.filled) {
        h.filled = end > h.filled ? end : h.filled;
        return true;
    }
    std::array<char, 65536> buffer{};
    const off_t stop = end < h.original_size ? end : h.original_size;
    while (h.filled < stop) {
        const auto want = static_cast<std::size_t>(
            stop - h.filled < static_cast<off_t>(buffer.size()) ? stop - h.filled : static_cast<off_t>(buffer.size()));
        const ssize_t n = pread(h.original_fd, buffer.data(), want, h.filled);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            const ssize_t w = pwrite(h.fd, buffer.data() + done, static_cast<std::size_t>(n) - done,
                                     h.filled + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        h.filled += n;
    }
    h.filled = end;
    return true;
}

void release(Handle& h) {
    if (h.original_fd >= 0) {
        close(h.original_fd);
    }
    h = Handle{};
}

void discard(Handle& h) {
    if (h.fd >= 0) {
        close(h.fd);
    }
    unlink(h.temp.c_str());
    release(h);
}

bool sync_directory(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot
    close(fd);
    return ok;
}

bool commit(Handle& h) {
    if (faults.active && faults.plan.fail_commit) {
        discard(h);
        return false;
    }
    if (!fill_to(h, h.original_size)) {  // the old bytes past the last write
        discard(h);
        return false;
    }
    if (h.target_existed) {
        struct stat st {};
        if (fstat(h.fd, &st) == 0 && (st.st_uid != h.uid || st.st_gid != h.gid)) {
            [[maybe_unused]] const int ignored = fchown(h.fd, h.uid, h.gid);  // only root can
        }
    }
    if (fchmod(h.fd, h.mode) != 0 || fsync(h.fd) != 0) {
        discard(h);
        return false;
    }
    // Renamed while still open, so that the temporary is locked until it
    // has its final name.  Its content is on the disk already: a failing
    // close afterwards cannot take the new file back.
    if (rename(h.temp.c_str(), h.target.c_str()) != 0) {
        discard(h);
        return false;
    }
    close(h.fd);
    const std::string dir = host::parent_directory(h.target);
    release(h);
    remove_stale_temporaries(dir);
    return sync_directory(dir);
}

std::int16_t install(Handle&& h) {
    const std::int16_t handle = free_slot();
    if (handle < 0) {
        if (h.fd >= 0) {
            close(h.fd);
        }
        if (!h.temp.empty()) {
            unlink(h.temp.c_str());
        }
        return -1;
    }
    h.used = true;
    table.slots[static_cast<std::size_t>(handle)] = std::move(h);
    return handle;
}

// Prepares a handle that writes into a temporary standing for `file`.
std::int16_t open_for_writing(const HostFile& file, Kind kind, std::uint16_t attributes) {
    Handle h;
    h.kind = kind;
    struct stat st {};
    if (file.exists) {
        if (!existing_target(file, h.target, st) || !can_write_file(h.target)) {
            return -1;
        }
        h.target_existed = true;
        h.mode = static_cast<mode_t>(st.st_mode & 07777);
        h.uid = st.st_uid;
        h.gid = st.st_gid;
    } else {
        if (kind == Kind::WRITE) {
            return -1;
        }
        h.target = file.path();
        h.mode = new_file_mode();
    }
    if (kind == Kind::CREATE && (attributes & ATTR_READ_ONLY) != 0) {
        h.mode = static_cast<mode_t>(h.mode & ~0222);
    }
    const std::string dir = host::parent_directory(h.target);
    if (!can_write_directory(dir) || free_slot() < 0) {
        return -1;
    }
    h.fd = make_temp(dir, h.temp);
    if (h.fd < 0) {
        return -1;
    }
    if (kind == Kind::WRITE) {
        h.original_fd = open_regular(h.target, O_RDONLY);
        if (h.original_fd < 0) {
            close(h.fd);
            unlink(h.temp.c_str());
            return -1;
        }
        h.original_size = st.st_size;
    }
    return install(std::move(h));
}

}  // namespace

void set_save_listener(SaveListener listener) { save_listener = listener; }

void set_data_directory(const char* host_path) { data_dir() = host_path ? host_path : ""; }
const char* data_directory() { return data_dir().c_str(); }

void set_file_faults(const FileFaults& plan) {
    faults = Faults{};
    faults.active = true;
    faults.plan = plan;
    faults.space = plan.disk_space;
}

void clear_file_faults() { faults = Faults{}; }

int open_file_count() {
    int n = 0;
    for (const Handle& h : table.slots) {
        n += h.used ? 1 : 0;
    }
    return n;
}

void close_all_files() {
    for (Handle& h : table.slots) {
        if (!h.used) {
            continue;
        }
        if (h.kind == Kind::READ) {
            close(h.fd);
            release(h);
        } else {
            discard(h);
        }
    }
}

std::int16_t file_open(const char* name, OpenMode mode) {
    if (due(faults.plan.fail_open_at, count_call(faults.opens)) || name == nullptr) {
        return -1;
    }
    HostFile file;
    const bool mapped = host::map_file_name(name, file);
    if (mode == OPEN_WRITE) {
        return mapped ? open_for_writing(file, Kind::WRITE, 0) : std::int16_t{-1};
    }
    if (mode != OPEN_READ || free_slot() < 0) {
        return -1;
    }
    std::string path;
    if (mapped && file.exists) {
        path = file.path();
    } else if (is_program_file(name) && !data_dir().empty()) {
        std::string found;
        if (!host::find_entry(data_dir(), name, found)) {
            return -1;
        }
        path = host::join_path(data_dir(), found);
    } else {
        return -1;
    }
    Handle h;
    h.kind = Kind::READ;
    h.fd = open_regular(path, O_RDONLY);
    if (h.fd < 0) {
        return -1;
    }
    return install(std::move(h));
}

std::int16_t file_create(const char* name, std::uint16_t attributes) {
    if (due(faults.plan.fail_create_at, count_call(faults.creates)) || name == nullptr) {
        return -1;
    }
    HostFile file;
    if (!host::map_file_name(name, file)) {
        return -1;
    }
    return open_for_writing(file, Kind::CREATE, attributes);
}

std::int32_t file_seek(std::int16_t handle, std::int32_t offset, SeekOrigin origin) {
    const bool planned_failure = due(faults.plan.fail_seek_at, count_call(faults.seeks));
    Handle* h = slot_of(handle);
    if (h == nullptr) {
        return -1;
    }
    // Writes after a failed seek would land in the wrong place: like a
    // failed write, it keeps the handle from replacing the file (a create
    // over an existing file would otherwise leave it empty).
    if (planned_failure) {
        h->failed = h->failed || h->kind != Kind::READ;
        return -1;
    }
    int whence = SEEK_SET;
    switch (origin) {
        case SEEK_FROM_START: whence = SEEK_SET; break;
        case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
        case SEEK_FROM_END: whence = SEEK_END; break;
        default: return -1;
    }
    const off_t before = lseek(h->fd, 0, SEEK_CUR);
    off_t position = -1;
    if (whence == SEEK_END && h->original_fd >= 0) {
        // The file's end, not the temporary's: the old bytes are not all in it yet.
        const off_t temp_end = lseek(h->fd, 0, SEEK_END);
        const off_t size = temp_end > h->original_size ? temp_end : h->original_size;
        position = temp_end < 0 || size + offset < 0 ? -1 : lseek(h->fd, size + offset, SEEK_SET);
    } else {
        position = lseek(h->fd, offset, whence);
    }
    if (position < 0) {
        h->failed = h->failed || h->kind != Kind::READ;
        return -1;
    }
    if (position > INT32_MAX) {
        lseek(h->fd, before, SEEK_SET);
        return -1;
    }
    return static_cast<std::int32_t>(position);
}

std::int32_t file_read(std::int16_t handle, void* buffer, std::uint16_t count) {
    const int call = count_call(faults.reads);
    Handle* h = slot_of(handle);
    if (due(faults.plan.fail_read_at, call) || h == nullptr || h->kind == Kind::WRITE || buffer == nullptr) {
        return -1;  // DOS opens for writing only: reading is refused
    }
    const std::size_t want = due(faults.plan.short_read_at, call) ? count / 2U : count;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < want) {
        const ssize_t n = read(h->fd, bytes + done, want - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return done > 0 ? static_cast<std::int32_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<std::int32_t>(done);
}

std::int32_t file_write(std::int16_t handle, const void* buffer, std::uint16_t count) {
    const int call = count_call(faults.writes);
    Handle* h = slot_of(handle);
    if (h == nullptr || h->kind == Kind::READ) {
        return -1;
    }
    h->wrote = true;
    if (due(faults.plan.fail_write_at, call)) {
        h->failed = true;
        return -1;
    }
    const off_t position = lseek(h->fd, 0, SEEK_CUR);
    if (position < 0 || !fill_to(*h, position)) {
        h->failed = true;
        return -1;
    }
    if (count == 0) {  // INT 21h/40h with CX = 0: the file ends here
        if (ftruncate(h->fd, position) != 0) {
            h->failed = true;
            return -1;
        }
        if (h->original_size > position) {
            h->original_size = position;
        }
        h->filled = position;
        return 0;
    }
    if (buffer == nullptr) {
        h->failed = true;
        return -1;
    }
    std::size_t want = due(faults.plan.short_write_at, call) ? count / 2U : count;
    if (faults.active && faults.space >= 0) {
        if (faults.space == 0) {
            h->failed = true;  // ENOSPC
            return -1;
        }
        if (static_cast<long>(want) > faults.space) {
            want = static_cast<std::size_t>(faults.space);
        }
    }
    std::size_t done = 0;
    const bool ok = write_all(h->fd, static_cast<const char*>(buffer), want, done);
    if (position + static_cast<off_t>(done) > h->filled) {
        h->filled = position + static_cast<off_t>(done);
    }
    if (faults.active && faults.space >= 0) {
        faults.space -= static_cast<long>(done);
    }
    if (!ok || done < count) {
        h->failed = true;
        if (!ok && done == 0) {
            return -1;
        }
    }
    return static_cast<std::int32_t>(done);
}

bool file_close(std::int16_t handle) {
    Handle* h = slot_of(handle);
    if (h == nullptr) {
        return false;
    }
    switch (h->kind) {
        case Kind::READ: {
            const bool ok = close(h->fd) == 0;
            release(*h);
            return ok;
        }
        case Kind::WRITE:
            if (!h->wrote) {  // nothing written: the file stays as it is
                discard(*h);
                return true;
            }
            break;
        case Kind::CREATE:  // even without writes a create leaves the (empty) file
            break;
    }
    if (h->failed) {
        discard(*h);
        return false;
    }
    const std::string target = h->target;
    if (!commit(*h)) {
        return false;
    }
    return save_listener == nullptr || save_listener(target.c_str());
}

}  // namespace platform
