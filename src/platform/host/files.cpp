// The file services of platform.h over POSIX, with an all-or-nothing save:
// a handle that writes works on a hidden temporary file in the target's
// directory, made when writing starts, which replaces the target only when
// the handle is closed after writes that all succeeded.  The new file keeps
// the old one's mode, owner, group and extended attributes; where it could
// not (other names link to the file, or its owner cannot be given back) the
// file is overwritten in place behind a safety copy instead.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/dos_names.h"
#include "platform/host/file_faults.h"
#include "platform/host/host.h"
#include "platform/host/whole_file.h"
#include "platform/platform.h"
#include "platform/host/signals.h"
#include "platform/host/state_files.h"

#ifndef KRONTVIX_DATA_INSTALL_DIR
#define KRONTVIX_DATA_INSTALL_DIR "/usr/local/share/krontvix"
#endif

namespace platform {
namespace {

using host::Fd;
using host::HostFile;

// DOS gives a program 20 handles, the first five taken by the standard devices.
constexpr int HANDLE_LIMIT = 20;
constexpr int FIRST_HANDLE = 5;

enum class Kind : std::uint8_t { READ, WRITE, CREATE };

struct Handle {
    bool used = false;
    Kind kind = Kind::READ;
    // READ: the file.  WRITE, CREATE: the temporary that takes the new
    // content, made only when writing starts.
    int fd = -1;
    Fd directory;        // WRITE, CREATE: the directory of the file written
    std::string target;  // its name there (a symbolic link's target, not the link)
    mode_t mode = 0;
    bool target_existed = false;
    uid_t uid = 0;
    gid_t gid = 0;
    bool wrote = false;
    bool failed = false;
    // The old file, read for the bytes the new content keeps (WRITE) and
    // for the safety copy of a save in place; -1 when it cannot be read.
    int original_fd = -1;
    // The DOS calls are served from memory.  READ: the file's bytes, read
    // in one go at the first read.  WRITE, CREATE: the new content's
    // first bytes, written in one go at the commit.
    std::vector<char> data;
    off_t position = 0;
    off_t size = 0;          // READ: the file's size when opened
    bool loaded = false;     // READ: data holds what could be read
    int read_error = 0;      // READ: the error met after data's bytes, 0 at the end of the file
    // WRITE: the old file's length still part of the new content; its bytes
    // past data reach the temporary at the commit.
    off_t keep_size = 0;
    // WRITE, CREATE: the name the handle was opened by (its directory and
    // host name), whose record a commit brings up to date.
    host::DirectoryKey name_directory{};
    std::string name;
    bool named = false;
};

// The save's hidden files under way, in a form that a signal handler can
// remove: plain names beside directory descriptors, marked live only while
// the file exists.
struct Temporary {
    volatile sig_atomic_t live = 0;
    int directory = -1;
    char name[32] = {};
};
std::array<Temporary, HANDLE_LIMIT> temporaries{};

// What the program last read or wrote of a file: the file as it was then,
// to tell whether another program has written it since.
struct KnownFile {
    dev_t directory_device = 0;
    ino_t directory_inode = 0;
    std::string leaf;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool hashed = false;
    std::uint64_t hash = 0;
};

struct Table {
    std::array<Handle, HANDLE_LIMIT> slots{};
    std::vector<KnownFile> known;
    // At the end of the process no temporary file stays behind.
    ~Table() { remove_temporary_files(); }
};

Table table;

struct Faults {
    bool active = false;
    FileFaults plan;
    int opens = 0, creates = 0, seeks = 0, reads = 0, writes = 0;
    long space = -1;
    long read_given = 0;  // bytes the failing host read has given
    std::uint64_t entries_before = host::directory_entries_read();
};
Faults faults;
// The host's reads and writes of file content, counted from any thread.
std::atomic<int> host_reads{0};
std::atomic<int> host_writes{0};

// A host step that is planned to fail now: errno is set.
bool host_step_fails(HostStep step) {
    if (faults.active && faults.plan.host_step == step) {
        errno = faults.plan.host_error != 0 ? faults.plan.host_error : EIO;
        return true;
    }
    return false;
}

ssize_t host_pread(int fd, char* buffer, std::size_t count, off_t at) {
    ++host_reads;
    if (faults.active && faults.plan.host_step == HostStep::READ) {
        const long left = faults.plan.host_read_bytes - faults.read_given;
        if (left <= 0) {
            host_step_fails(HostStep::READ);
            return -1;
        }
        count = std::min(count, static_cast<std::size_t>(left));
    }
    const ssize_t n = pread(fd, buffer, count, at);
    if (n > 0) {
        faults.read_given += n;
    }
    return n;
}

// Counts one call of a service; 0 when no faults are planned.
int count_call(int& counter) { return faults.active ? ++counter : 0; }
bool due(int at, int call) { return at > 0 && call == at; }

SaveListener save_listener = nullptr;

// What a name led to when its file was read or last saved: the file at the
// end of its links, by device and inode.  A save by that name writes that
// file; a link put in the name's place since is not followed.
struct OpenedFile {
    host::DirectoryKey directory;  // the name's directory
    std::string name;              // its host name there
    Fd target_directory;           // where the file is (O_PATH)
    std::string target;            // its name there
    dev_t device = 0;
    ino_t inode = 0;
};
constexpr std::size_t OPENED_FILES_KEPT = 16;

// What the host's files learn in a run.
struct FilesState {
    std::deque<OpenedFile> files;                    // newest first
    std::vector<host::DirectoryKey> swept_directories;  // big ones swept of stale temporaries
};
FilesState files_state;
// The level tools save from several threads at once.
std::mutex files_state_lock;

OpenedFile* opened_file(const host::DirectoryKey& directory, const std::string& name) {
    for (OpenedFile& f : files_state.files) {
        if (f.directory == directory && f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// Called with files_state_lock held.
void note_opened_file(int name_directory, const std::string& name, int target_directory, const std::string& target) {
    host::DirectoryKey key;
    struct stat st {};
    if (!host::directory_key(name_directory, key) ||
        fstatat(target_directory, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    OpenedFile* f = opened_file(key, name);
    if (f == nullptr) {
        if (files_state.files.size() >= OPENED_FILES_KEPT) {
            files_state.files.pop_back();
        }
        files_state.files.push_front(OpenedFile{key, name, Fd(), std::string(), 0, 0});
        f = &files_state.files.front();
    }
    f->target_directory = host::open_directory(target_directory, ".");
    f->target = target;
    f->device = st.st_dev;
    f->inode = st.st_ino;
}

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

Temporary& temporary_of(const Handle& h) {
    return temporaries[static_cast<std::size_t>(&h - table.slots.data())];
}

// The logic uses the handles from one thread; the level tools save files
// from several at once, so a slot is taken and given back under this lock
// (each handle is then used by the thread that holds it alone).
std::mutex slots_lock;

std::int16_t free_slot_locked() {
    for (int i = FIRST_HANDLE; i < HANDLE_LIMIT; ++i) {
        if (!table.slots[static_cast<std::size_t>(i)].used) {
            return static_cast<std::int16_t>(i);
        }
    }
    return -1;
}

std::int16_t free_slot() {
    const std::lock_guard<std::mutex> lock(slots_lock);
    return free_slot_locked();
}

bool is_program_file(const char* name) {
    const std::string n = name;
    for (const char* data_file : DATA_FILES) {
        if (host::equal_ignoring_case(n, data_file)) {
            return true;
        }
    }
    return false;
}

// Opens a regular file; never blocks on a FIFO, never opens a directory.
int open_regular(int directory, const char* name, int flags) {
    const int fd = openat(directory, name, flags | O_NONBLOCK | O_CLOEXEC);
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

void close_fd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The hash of a whole open file, read from its start.
bool hash_file(int fd, std::uint64_t& hash) {
    std::array<char, 65536> buffer{};
    hash = host::HASH_START;
    // Bytes short of a whole hash step wait at the buffer's start for the
    // next read, so a short read gives the same hash as one whole read.
    std::size_t held = 0;
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, buffer.data() + held, buffer.size() - held, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            hash = host::hash_bytes(buffer.data(), held, hash);
            return true;
        }
        const std::size_t have = held + static_cast<std::size_t>(n);
        const std::size_t whole = have - have % host::HASH_STEP;
        hash = host::hash_bytes(buffer.data(), whole, hash);
        held = have - whole;
        std::memmove(buffer.data(), buffer.data() + whole, held);
        at += n;
    }
}

// The level tools save from several threads: the list is used under this.
std::mutex known_lock;

// The entry of the directory's file `leaf`, or null; under known_lock.
KnownFile* known_file_locked(const struct stat& dir, const std::string& leaf) {
    for (KnownFile& k : table.known) {
        if (k.directory_device == dir.st_dev && k.directory_inode == dir.st_ino && k.leaf == leaf) {
            return &k;
        }
    }
    return nullptr;
}

// Notes the file `leaf` of the directory as the program has just read or
// written it; `content` is open on its bytes (the file, or the temporary
// that became it), -1 when they cannot be read.
// `bytes`, when not null, are the whole content already in memory, hashed
// without reading the file again.
void remember_file(int directory, const std::string& leaf, int content, const std::vector<char>* bytes = nullptr) {
    struct stat dir {};
    struct stat st {};
    if (fstat(directory, &dir) != 0 || fstatat(directory, leaf.c_str(), &st, 0) != 0) {
        return;
    }
    std::uint64_t hash = host::HASH_START;
    bool hashed = false;
    if (bytes != nullptr) {
        hash = host::hash_bytes(bytes->data(), bytes->size(), hash);
        hashed = true;
    } else {
        hashed = content >= 0 && hash_file(content, hash);
    }
    const std::lock_guard<std::mutex> lock(known_lock);
    KnownFile* k = known_file_locked(dir, leaf);
    if (k == nullptr) {
        k = &table.known.emplace_back();
        k->directory_device = dir.st_dev;
        k->directory_inode = dir.st_ino;
        k->leaf = leaf;
    }
    k->device = st.st_dev;
    k->inode = st.st_ino;
    k->size = st.st_size;
    k->modified = st.st_mtim;
    k->hashed = hashed;
    k->hash = hash;
}

// True when the file differs from what the program read or wrote of it.
bool changed_since_known(int directory, const std::string& leaf) {
    struct stat dir {};
    struct stat st {};
    if (fstat(directory, &dir) != 0 || fstatat(directory, leaf.c_str(), &st, 0) != 0) {
        return false;
    }
    KnownFile k;
    {
        const std::lock_guard<std::mutex> lock(known_lock);
        const KnownFile* known = known_file_locked(dir, leaf);
        if (known == nullptr) {
            return false;
        }
        k = *known;
    }
    if (st.st_dev == k.device && st.st_ino == k.inode && st.st_size == k.size &&
        st.st_mtim.tv_sec == k.modified.tv_sec && st.st_mtim.tv_nsec == k.modified.tv_nsec) {
        return false;
    }
    // Touched, or written again with the same bytes (a sync tool): the
    // same content is no change.
    const int fd = openat(directory, leaf.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::uint64_t hash = 0;
    const bool same = fd >= 0 && k.hashed && hash_file(fd, hash) && hash == k.hash;
    if (fd >= 0) {
        close(fd);
    }
    return !same;
}

// The real file behind an existing name: symbolic links followed one by
// one from the name's directory (so a link's target is replaced, not the
// link, however deep the path), ending at a regular file.
bool existing_target(const HostFile& file, Fd& directory, std::string& leaf, struct stat& st) {
    directory = host::open_directory(file.directory.get(), ".");
    leaf = file.leaf;
    for (int links = 0; directory.ok() && links < 40; ++links) {
        if (fstatat(directory.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            return S_ISREG(st.st_mode);
        }
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = readlinkat(directory.get(), leaf.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        const std::size_t slash = link.find_last_of('/');
        if (slash == std::string::npos) {
            leaf = link;
            continue;
        }
        leaf = link.substr(slash + 1);
        const std::string parent = slash == 0 ? "/" : link.substr(0, slash);
        if (leaf.empty() || leaf == "." || leaf == "..") {
            return false;
        }
        directory = host::open_directory(link[0] == '/' ? AT_FDCWD : directory.get(), parent.c_str());
    }
    return false;
}

mode_t new_file_mode() {
    // Reading the mask sets it: two threads at once could leave it at 0.
    static std::mutex mask_lock;
    const std::lock_guard<std::mutex> lock(mask_lock);
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

constexpr std::size_t TEMP_NAME_LENGTH = sizeof host::TEMP_PREFIX - 1 + 6;
// The safety copy of a save in place: the prefix, this, then the file's
// inode and birth time, so that a copy left behind can never be taken for
// that of a later file with the same inode.
constexpr char SAFETY_COPY_MARK[] = "keep-";
// Beside it, under its name and this, the content the save was writing.
constexpr char NEW_CONTENT_MARK[] = ".new";

std::string safety_copy_name(int at, const char* name, int flags) {
#ifdef STATX_BTIME
    struct statx sx {};
    if (statx(at, name, flags, STATX_INO | STATX_BTIME, &sx) != 0) {
        return {};
    }
    const bool born = (sx.stx_mask & STATX_BTIME) != 0;
    const auto inode = static_cast<unsigned long long>(sx.stx_ino);
    const auto birth_seconds = born ? static_cast<unsigned long long>(sx.stx_btime.tv_sec) : 0ULL;
    const unsigned birth_nanoseconds = born ? sx.stx_btime.tv_nsec : 0U;
#else
    // A host without statx (the browser's file system): the inode alone.
    struct stat st {};
    if (fstatat(at, name, &st, flags) != 0) {
        return {};
    }
    const auto inode = static_cast<unsigned long long>(st.st_ino);
    const auto birth_seconds = 0ULL;
    const unsigned birth_nanoseconds = 0U;
#endif
    char text[96];
    std::snprintf(text, sizeof text, "%s%s%llx-%llx.%x", host::TEMP_PREFIX, SAFETY_COPY_MARK, inode, birth_seconds,
                  birth_nanoseconds);
    return text;
}

// The signals that end the program, held back while a file is overwritten
// in place, so that none ends it half-way (a second one ends the process
// at once).
sigset_t outside_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : host::end_signals()) {
        sigaddset(&set, signal);
    }
    return set;
}

class SignalsHeld {
public:
    SignalsHeld() {
        const sigset_t set = outside_signals();
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_{};
};

// A temporary in the directory, hidden from listings by its leading dot.
// Its handle keeps it locked, which tells the temporary of a save under way
// from one that a program killed in the middle of a save left behind.
int make_temp(int directory, char (&name)[32]) {
    if (host_step_fails(HostStep::MAKE_TEMPORARY)) {
        return -1;
    }
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::array<unsigned char, 6> noise{};
        if (getrandom(noise.data(), noise.size(), 0) != static_cast<ssize_t>(noise.size())) {
            return -1;
        }
        std::memcpy(name, host::TEMP_PREFIX, sizeof host::TEMP_PREFIX - 1);
        for (std::size_t i = 0; i < noise.size(); ++i) {
            name[sizeof host::TEMP_PREFIX - 1 + i] = LETTERS[noise[i] % (sizeof LETTERS - 1)];
        }
        name[TEMP_NAME_LENGTH] = '\0';
        const int fd = openat(directory, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return -1;
        }
        // Where locks do not work nothing is swept, so the temporary is
        // safe unlocked; one locked by a sweep is about to be removed.
        const bool swept = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        struct stat opened {};
        struct stat named {};
        if (!swept && fstat(fd, &opened) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(opened, named)) {
            return fd;
        }
        close(fd);
    }
    return -1;
}

// Directories of more than this many bytes of entries (about a thousand
// names) are swept once a run.
constexpr off_t SWEEP_EVERY_SAVE_BYTES = 65536;

// Removes the temporaries in the directory that no handle locks: those of
// programs that died in the middle of a save.  Run after each save that
// succeeds, so that they do not pile up.
void remove_stale_temporaries(int directory) {
    // A big directory is swept once a run: each sweep reads it whole.
    struct stat st {};
    host::DirectoryKey key;
    if (fstat(directory, &st) == 0 && st.st_size > SWEEP_EVERY_SAVE_BYTES && host::directory_key(directory, key)) {
        const std::lock_guard<std::mutex> lock(files_state_lock);
        std::vector<host::DirectoryKey>& swept = files_state.swept_directories;
        if (std::find(swept.begin(), swept.end(), key) != swept.end()) {
            return;
        }
        swept.push_back(key);
    }
    Fd listing = host::open_for_listing(directory);
    DIR* d = listing.ok() ? fdopendir(listing.get()) : nullptr;
    if (d == nullptr) {
        return;
    }
    listing.release();
    const int dfd = dirfd(d);
    while (const dirent* entry = readdir(d)) {
        if (!host::is_save_file(entry->d_name) || std::strlen(entry->d_name) != TEMP_NAME_LENGTH) {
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
    if (host_step_fails(HostStep::WRITE)) {
        return false;
    }
    while (done < size) {
        ++host_writes;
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

// Copies bytes [from, to) of one file into the other at the same offsets.
bool copy_range(int source, int destination, off_t from, off_t to) {
    std::array<char, 65536> buffer{};
    while (from < to) {
        const auto want = static_cast<std::size_t>(std::min<off_t>(to - from, static_cast<off_t>(buffer.size())));
        const ssize_t n = pread(source, buffer.data(), want, from);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            const ssize_t w =
                pwrite(destination, buffer.data() + done, static_cast<std::size_t>(n) - done, from + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(w);
        }
        from += n;
    }
    return true;
}

// Makes `destination` a copy of the whole of `source`, on the disk.
bool copy_whole(int source, int destination) {
    struct stat st {};
    return fstat(source, &st) == 0 && copy_range(source, destination, 0, st.st_size) &&
           ftruncate(destination, st.st_size) == 0 && fsync(destination) == 0;
}

// Brings the old file's bytes into data up to `end`, where no write has
// put its own; past the old file's length the gap reads as zeros.
bool fill_to(Handle& h, off_t end) {
    const auto have = static_cast<off_t>(h.data.size());
    if (end <= have) {
        return true;
    }
    const off_t stop = std::min(end, h.keep_size);
    if (have < stop) {
        if (h.original_fd < 0) {
            return false;  // bytes to keep that cannot be read
        }
        h.data.resize(static_cast<std::size_t>(stop));
        for (off_t at = have; at < stop;) {
            const ssize_t n = host_pread(h.original_fd, h.data.data() + at, static_cast<std::size_t>(stop - at), at);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                h.data.resize(static_cast<std::size_t>(have));
                return false;
            }
            at += n;
        }
    }
    h.data.resize(static_cast<std::size_t>(end), '\0');
    return true;
}

bool ensure_temp(Handle& h) {
    if (h.fd >= 0) {
        return true;
    }
    Temporary& t = temporary_of(h);
    h.fd = make_temp(h.directory.get(), t.name);
    if (h.fd < 0) {
        return false;
    }
    t.directory = h.directory.get();
    t.live = 1;
    return true;
}

void release(Handle& h) {
    close_fd(h.fd);
    close_fd(h.original_fd);
    const std::lock_guard<std::mutex> lock(slots_lock);
    h = Handle{};
}

void discard(Handle& h) {
    Temporary& t = temporary_of(h);
    if (t.live != 0) {
        unlinkat(t.directory, t.name, 0);
        t.live = 0;
    }
    release(h);
}

// Flushes a directory's entries; best effort, as some file systems cannot
// and a directory may be writable without being readable.
void sync_directory(int directory) {
    const Fd fd = host::open_for_listing(directory);
    if (fd.ok()) {
        fsync(fd.get());
    }
}

// Carries the extended attributes (ACLs among them) over to the new file.
bool copy_attributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) {
        return errno == ENOTSUP;
    }
    std::string names(static_cast<std::size_t>(size), '\0');
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) {
        return false;
    }
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        const ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0) {
            return false;
        }
        std::string value(static_cast<std::size_t>(length), '\0');
        const ssize_t got = fgetxattr(from, name, value.data(), value.size());
        if (got < 0 || fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0) {
            return false;
        }
    }
    return true;
}

// A save in place, for a file that a new file cannot stand in for (other
// names link to it, or its owner cannot be kept): the old bytes go to a
// safety copy first, then the file itself is overwritten.  The copy takes
// its final name only once it is whole on the disk; if the program dies
// before the copy is removed, the next open of the file puts the old bytes
// back (recover_from_safety_copy), so the file is the old or the new one.
bool write_in_place(Handle& h, const struct stat& now) {
    const SignalsHeld held;
    const Fd target(open_regular(h.directory.get(), h.target.c_str(), O_WRONLY));
    struct stat opened {};
    if (!target.ok() || fstat(target.get(), &opened) != 0 || !same_file(opened, now)) {
        return false;
    }
    if (h.original_fd < 0) {
        // A file the user may write but not read (mode 0222 of another
        // user): its old bytes cannot be read, so no safety copy can be
        // made; it is overwritten as DOS would, its mode and owner kept.
        return copy_whole(h.fd, target.get());
    }
    char staging[32];
    const Fd copy(make_temp(h.directory.get(), staging));
    if (!copy.ok()) {
        return false;
    }
    const std::string safety = safety_copy_name(target.get(), "", AT_EMPTY_PATH);
    const std::string incoming = safety + NEW_CONTENT_MARK;
    // Readable by those who may read the file, and by its maker.
    [[maybe_unused]] const int group_kept = fchown(copy.get(), static_cast<uid_t>(-1), now.st_gid);
    // The new content gets a second name beside the safety copy before the
    // copy takes its own, so that a repair can tell a file the save left
    // half-written from one that another program wrote since.
    unlinkat(h.directory.get(), incoming.c_str(), 0);
    if (safety.empty() || !copy_whole(h.original_fd, copy.get()) ||
        fchmod(copy.get(), (now.st_mode & 0666) | 0600) != 0 || fsync(h.fd) != 0 ||
        linkat(h.directory.get(), temporary_of(h).name, h.directory.get(), incoming.c_str(), 0) != 0 ||
        renameat(h.directory.get(), staging, h.directory.get(), safety.c_str()) != 0) {
        unlinkat(h.directory.get(), staging, 0);
        unlinkat(h.directory.get(), incoming.c_str(), 0);
        return false;
    }
    sync_directory(h.directory.get());
    if (!copy_whole(h.fd, target.get())) {
        // Put the old bytes back; if even that fails the copy stays for the
        // next open to bring back.
        if (copy_whole(copy.get(), target.get())) {
            unlinkat(h.directory.get(), safety.c_str(), 0);
            unlinkat(h.directory.get(), incoming.c_str(), 0);
        }
        return false;
    }
    unlinkat(h.directory.get(), safety.c_str(), 0);
    unlinkat(h.directory.get(), incoming.c_str(), 0);
    sync_directory(h.directory.get());
    return true;
}

// After a save, its name leads to the file just written.
void note_saved_file(const Handle& h) {
    if (!h.named) {
        return;
    }
    const std::lock_guard<std::mutex> lock(files_state_lock);
    if (OpenedFile* f = opened_file(h.name_directory, h.name)) {
        struct stat st {};
        if (fstatat(h.directory.get(), h.target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            f->target_directory = host::open_directory(h.directory.get(), ".");
            f->target = h.target;
            f->device = st.st_dev;
            f->inode = st.st_ino;
        }
        return;
    }
    host::DirectoryKey here;
    if (h.target == h.name && host::directory_key(h.directory.get(), here) && here == h.name_directory) {
        note_opened_file(h.directory.get(), h.name, h.directory.get(), h.target);
    }
}

// The new content when the handle holds all of it (no old bytes kept past
// what was written), else null.
const std::vector<char>* written_content(const Handle& h) {
    return h.keep_size <= static_cast<off_t>(h.data.size()) ? &h.data : nullptr;
}

// The whole file when a read handle holds all of it, else null.
const std::vector<char>* read_content(const Handle& h) {
    return h.loaded && h.read_error == 0 && static_cast<off_t>(h.data.size()) == h.size ? &h.data : nullptr;
}

bool commit(Handle& h) {
    // The new content in one write, then the old bytes it keeps past that.
    std::size_t done = 0;
    const auto written = static_cast<off_t>(h.data.size());
    if ((faults.active && faults.plan.fail_commit) || !ensure_temp(h) ||
        !write_all(h.fd, h.data.data(), h.data.size(), done) ||
        (h.keep_size > written &&
         (h.original_fd < 0 || host_step_fails(HostStep::READ) || !copy_range(h.original_fd, h.fd, written, h.keep_size)))) {
        discard(h);
        return false;
    }
    bool in_place = false;
    struct stat now {};
    if (h.target_existed) {
        if (fstatat(h.directory.get(), h.target.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(now.st_mode)) {
            discard(h);
            return false;
        }
        struct stat temp {};
        in_place = now.st_nlink > 1 || fstat(h.fd, &temp) != 0;
        if (!in_place && (temp.st_uid != h.uid || temp.st_gid != h.gid)) {
            in_place = fchown(h.fd, h.uid, h.gid) != 0;  // only root can give a file away
        }
    }
    if (!in_place && fchmod(h.fd, h.mode) != 0) {
        discard(h);
        return false;
    }
    if (!in_place && h.target_existed) {
        // From the old file as read, or as written when it cannot be read.
        const Fd writable(h.original_fd >= 0 ? -1 : open_regular(h.directory.get(), h.target.c_str(), O_WRONLY));
        in_place = !copy_attributes(h.original_fd >= 0 ? h.original_fd : writable.get(), h.fd);
    }
    if (in_place) {
        const bool ok = write_in_place(h, now);
        if (ok) {
            note_saved_file(h);
            remember_file(h.directory.get(), h.target, h.fd, written_content(h));
        }
        const Fd directory = host::open_directory(h.directory.get(), ".");
        discard(h);
        if (ok && directory.ok()) {
            remove_stale_temporaries(directory.get());
        }
        return ok;
    }
    // Renamed while still open, so that the temporary is locked until it
    // has its final name.  Its content is on the disk already: a failing
    // close afterwards cannot take the new file back.
    if (host_step_fails(HostStep::SYNC) || fsync(h.fd) != 0 || host_step_fails(HostStep::RENAME) ||
        renameat(h.directory.get(), temporary_of(h).name, h.directory.get(), h.target.c_str()) != 0) {
        discard(h);
        return false;
    }
    temporary_of(h).live = 0;
    note_saved_file(h);
    remember_file(h.directory.get(), h.target, h.fd, written_content(h));
    const Fd directory = std::move(h.directory);
    release(h);
    remove_stale_temporaries(directory.get());
    sync_directory(directory.get());
    return true;
}

// The whole of an open file, or false.
bool read_whole(int fd, std::string& bytes) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        return false;
    }
    bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// True when `file` is what a save in place of `incoming` over `old` can
// leave when cut short: the new bytes up to some point, the old ones after
// it, as long as the longer of the old file and what was written.
bool left_by_the_save(const std::string& file, const std::string& old, const std::string& incoming) {
    std::size_t k = 0;
    while (k < file.size() && k < incoming.size() && file[k] == incoming[k]) {
        ++k;
    }
    if (file.size() != std::max(k, old.size())) {
        return false;
    }
    return file.compare(k, std::string::npos, old, k, file.size() - k) == 0;
}

// Puts back the old bytes of a file whose save in place did not finish
// (the program died in it), but only when the file still holds what that
// save left: content that another program wrote since stays, and the copy
// goes.  False when the file cannot be made whole: a save in place is
// under way elsewhere, or the copy cannot be read or the file not written.
bool recover_from_safety_copy(int directory, const std::string& leaf) {
    const std::string safety = safety_copy_name(directory, leaf.c_str(), AT_SYMLINK_NOFOLLOW);
    if (safety.empty()) {
        return false;
    }
    const std::string incoming_name = safety + NEW_CONTENT_MARK;
    const Fd copy(openat(directory, safety.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!copy.ok()) {
        if (errno != ENOENT) {
            return false;
        }
        // A save killed before its copy was whole left only the new content's name.
        struct stat st {};
        if (fstatat(directory, incoming_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            const Fd stale(openat(directory, incoming_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (stale.ok() && flock(stale.get(), LOCK_EX | LOCK_NB) == 0) {
                unlinkat(directory, incoming_name.c_str(), 0);
            }
        }
        return true;
    }
    struct stat opened {};
    struct stat named {};
    if (flock(copy.get(), LOCK_EX | LOCK_NB) != 0 || fstat(copy.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        fstatat(directory, safety.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(opened, named)) {
        return false;
    }
    const SignalsHeld held;
    const Fd target(open_regular(directory, leaf.c_str(), O_RDWR));
    const Fd incoming(openat(directory, incoming_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    std::string file;
    std::string old;
    std::string written;
    if (!target.ok() || !read_whole(target.get(), file) || !read_whole(copy.get(), old)) {
        return false;
    }
    if (!incoming.ok() || !read_whole(incoming.get(), written)) {
        // Without the new content (a copy of an older build) nothing tells a
        // half-written file from a newer one: the file stays as it is, and
        // so do the old bytes beside it.
        return true;
    }
    if (file != written && left_by_the_save(file, old, written) && !copy_whole(copy.get(), target.get())) {
        return false;
    }
    unlinkat(directory, safety.c_str(), 0);
    unlinkat(directory, incoming_name.c_str(), 0);
    sync_directory(directory);
    return true;
}

std::int16_t install(Handle&& h) {
    const std::lock_guard<std::mutex> lock(slots_lock);
    const std::int16_t handle = free_slot_locked();
    if (handle < 0) {
        close_fd(h.fd);
        close_fd(h.original_fd);
        return -1;
    }
    h.used = true;
    table.slots[static_cast<std::size_t>(handle)] = std::move(h);
    return handle;
}

// Prepares a handle whose writes go to a temporary standing for `file`;
// the temporary itself is made when writing starts.
std::int16_t open_for_writing(const HostFile& file, Kind kind, std::uint16_t attributes) {
    Handle h;
    h.kind = kind;
    h.named = host::directory_key(file.directory.get(), h.name_directory);
    h.name = file.leaf;
    bool exists = file.exists;
    // The file read by the name is gone and a link has its place: the link
    // itself is replaced (asked about as the file it stands for).
    bool replace_link = false;
    struct stat st {};
    if (exists) {
        const bool resolved = existing_target(file, h.directory, h.target, st);
        const std::lock_guard<std::mutex> lock(files_state_lock);
        const OpenedFile* opened = h.named ? opened_file(h.name_directory, file.leaf) : nullptr;
        struct stat named {};
        if (resolved && opened != nullptr && !(st.st_dev == opened->device && st.st_ino == opened->inode) &&
            fstatat(file.directory.get(), file.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(named.st_mode)) {
            // The name is now a link to another file than the one read by
            // it: the link is not followed (a dangling one fails as ever).
            // The save writes the file read, where it still is, else a new
            // file in the link's place.
            struct stat kept {};
            if (opened->target_directory.ok() &&
                fstatat(opened->target_directory.get(), opened->target.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(kept.st_mode) && kept.st_dev == opened->device && kept.st_ino == opened->inode) {
                h.directory = host::open_directory(opened->target_directory.get(), ".");
                h.target = opened->target;
                st = kept;
            } else {
                replace_link = true;
                exists = false;
            }
        } else if (!resolved) {
            return -1;
        }
    }
    if (exists) {
        if (!recover_from_safety_copy(h.directory.get(), h.target)) {
            return -1;
        }
        // No write bit is DOS's read-only attribute: read-only for root too.
        const Fd writable(open_regular(h.directory.get(), h.target.c_str(), O_WRONLY));
        if ((st.st_mode & 0222) == 0 || !writable.ok()) {
            return -1;
        }
        h.target_existed = true;
        h.mode = static_cast<mode_t>(st.st_mode & 07777);
        h.uid = st.st_uid;
        h.gid = st.st_gid;
        // A file that can be written but not read still asks before it is
        // replaced; only the bytes a save keeps need reading.
        h.original_fd = open_regular(h.directory.get(), h.target.c_str(), O_RDONLY);
        h.keep_size = kind == Kind::WRITE ? st.st_size : 0;
    } else {
        if (kind == Kind::WRITE && !replace_link) {
            return -1;
        }
        h.directory = host::open_directory(file.directory.get(), ".");
        h.target = file.leaf;
        h.mode = new_file_mode();
        h.keep_size = 0;
    }
    if (kind == Kind::CREATE && (attributes & ATTR_READ_ONLY) != 0) {
        h.mode = static_cast<mode_t>(h.mode & ~0222);
    }
    if (!h.directory.ok() || faccessat(h.directory.get(), ".", W_OK | X_OK, 0) != 0 || free_slot() < 0) {
        close_fd(h.original_fd);
        return -1;
    }
    return install(std::move(h));
}

}  // namespace

bool host::write_whole_file(const std::string& path, const void* data, std::size_t size) {
    const std::size_t slash = path.find_last_of('/');
    HostFile file;
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    file.directory = host::open_directory(AT_FDCWD, directory.c_str());
    file.leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // An existing name is replaced through its links, keeping its mode and owner.
    struct stat named {};
    if (!file.directory.ok()) {
        return false;  // errno says why
    }
    file.exists = fstatat(file.directory.get(), file.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    errno = 0;
    const std::int16_t handle = open_for_writing(file, Kind::CREATE, 0);
    bool written = handle >= 0;
    const auto* bytes = static_cast<const char*>(data);
    constexpr std::size_t CHUNK = 32768;
    for (std::size_t at = 0; written && at < size; at += CHUNK) {
        const auto count = static_cast<std::uint16_t>(size - at < CHUNK ? size - at : CHUNK);
        written = file_write(handle, bytes + at, count) == count;
    }
    const int error = errno;
    if (handle >= 0 && !file_close(handle)) {
        written = false;
    }
    if (!written && errno == 0) {
        errno = error != 0 ? error : EIO;
    }
    return written;
}

bool file_changed_on_disk(std::int16_t handle) {
    const Handle* h = slot_of(handle);
    return h != nullptr && h->kind != Kind::READ && h->target_existed &&
           changed_since_known(h->directory.get(), h->target);
}

void forget_known_files() {
    const std::lock_guard<std::mutex> lock(known_lock);
    table.known.clear();
}

const char* file_kind_text(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFREG: return "";
    case S_IFDIR: return "a directory";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFIFO: return "a FIFO";
    case S_IFSOCK: return "a socket";
    case S_IFLNK: return "a symbolic link";
    default: return "not a file";
    }
}

bool save_whole_file(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            reason = std::string("not a regular file: ") + file_kind_text(st.st_mode) + ", left as it is";
            return false;
        }
        // No write bit is DOS's read-only attribute, for root too, as in a save.
        if ((st.st_mode & 0222) == 0) {
            reason = "read-only, left as it is";
            return false;
        }
    } else if (errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    } else if (struct stat link {}; lstat(path.c_str(), &link) == 0) {
        reason = "a symbolic link to nothing, left as it is";
        return false;
    }
    if (!host::write_whole_file(path, data, size)) {
        reason = std::strerror(errno);
        return false;
    }
    return true;
}

void remove_temporary_files() {
    for (Temporary& t : temporaries) {
        if (t.live != 0) {
            unlinkat(t.directory, t.name, 0);
            t.live = 0;
        }
    }
}

void set_save_listener(SaveListener listener) { save_listener = listener; }

void reset_host_state() {
    host::forget_bound_names();
    const std::lock_guard<std::mutex> lock(files_state_lock);
    files_state = FilesState{};
}

void set_data_directory(const char* host_path) { data_dir() = host_path ? host_path : ""; }
const char* data_directory() { return data_dir().c_str(); }

void set_file_faults(const FileFaults& plan) {
    faults = Faults{};
    host_reads = 0;
    host_writes = 0;
    faults.active = true;
    faults.plan = plan;
    faults.space = plan.disk_space;
}

void clear_file_faults() {
    faults = Faults{};
    host_reads = 0;
    host_writes = 0;
}

HostCalls host_calls() {
    HostCalls calls;
    calls.reads = host_reads;
    calls.writes = host_writes;
    calls.directory_entries = static_cast<long long>(host::directory_entries_read() - faults.entries_before);
    return calls;
}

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
    Fd directory;
    std::string leaf;
    struct stat st {};
    // A program file here that is no regular file (a FIFO, a link to a
    // device) is passed over for the data directory's.
    const bool here = mapped && file.exists && existing_target(file, directory, leaf, st);
    if (here) {
        if (!recover_from_safety_copy(directory.get(), leaf)) {
            return -1;
        }
        const std::lock_guard<std::mutex> lock(files_state_lock);
        note_opened_file(file.directory.get(), file.leaf, directory.get(), leaf);
    } else if (mapped && file.exists && !is_program_file(name)) {
        return -1;
    } else if (is_program_file(name) && !data_dir().empty()) {
        directory = host::open_directory(AT_FDCWD, data_dir().c_str());
        if (!directory.ok() || !host::find_entry(directory.get(), name, leaf)) {
            return -1;
        }
    } else {
        return -1;
    }
    Handle h;
    h.kind = Kind::READ;
    h.fd = open_regular(directory.get(), leaf.c_str(), O_RDONLY);
    if (h.fd < 0 || fstat(h.fd, &st) != 0) {
        close_fd(h.fd);
        return -1;
    }
    h.size = st.st_size;
    h.directory = std::move(directory);
    h.target = leaf;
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
    // The file's end: as opened for reading; for writing, the new
    // content's, the old bytes it keeps included.
    const off_t end = h->kind == Kind::READ ? h->size : std::max(static_cast<off_t>(h->data.size()), h->keep_size);
    off_t base = 0;
    switch (origin) {
        case SEEK_FROM_START: base = 0; break;
        case SEEK_FROM_CURRENT: base = h->position; break;
        case SEEK_FROM_END: base = end; break;
        default: return -1;
    }
    const off_t position = base + offset;
    if (position < 0) {
        h->failed = h->failed || h->kind != Kind::READ;
        return -1;
    }
    if (position > INT32_MAX) {
        return -1;
    }
    h->position = position;
    return static_cast<std::int32_t>(position);
}

namespace {

// The most a handle holds in memory: far more than any file of the
// program's (the levels file is 170496 bytes).  A bigger file is read past
// it straight from the host, and a write past it fails.
constexpr off_t HANDLE_BYTES = off_t{16} << 20;

// The one read of a file: as much of it as a handle holds.
void load(Handle& h) {
    h.loaded = true;
    const off_t want = std::min(h.size, HANDLE_BYTES);
    h.data.resize(static_cast<std::size_t>(want));
    off_t got = 0;
    while (got < want) {
        const ssize_t n = host_pread(h.fd, h.data.data() + got, static_cast<std::size_t>(want - got), got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            h.read_error = errno;
            break;
        }
        if (n == 0) {
            break;  // the file is shorter now than when opened
        }
        got += n;
    }
    h.data.resize(static_cast<std::size_t>(got));
}

}  // namespace

std::int32_t file_read(std::int16_t handle, void* buffer, std::uint16_t count) {
    const int call = count_call(faults.reads);
    Handle* h = slot_of(handle);
    if (due(faults.plan.fail_read_at, call) || h == nullptr || h->kind == Kind::WRITE || buffer == nullptr) {
        return -1;  // DOS opens for writing only: reading is refused
    }
    const std::size_t want = due(faults.plan.short_read_at, call) ? count / 2U : count;
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    if (h->kind == Kind::CREATE) {
        // A file being made reads back what was written to it.
        const auto have = static_cast<off_t>(h->data.size());
        if (h->position < have) {
            done = std::min(want, static_cast<std::size_t>(have - h->position));
            std::memcpy(bytes, h->data.data() + h->position, done);
        }
        h->position += static_cast<off_t>(done);
        return static_cast<std::int32_t>(done);
    }
    if (!h->loaded) {
        load(*h);
    }
    const auto have = static_cast<off_t>(h->data.size());
    if (h->position < have) {
        done = std::min(want, static_cast<std::size_t>(have - h->position));
        std::memcpy(bytes, h->data.data() + h->position, done);
    }
    // Past what the handle holds: from the host, for a file bigger than that.
    while (done < want && h->read_error == 0 && have == HANDLE_BYTES) {
        const off_t at = h->position + static_cast<off_t>(done);
        const ssize_t n = host_pread(h->fd, bytes + done, want - done, at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n < 0 && done == 0) {
                return -1;
            }
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // A read that reaches the bytes the host could not give fails, as the
    // host's read did; what came before them is given first.
    if (done == 0 && want > 0 && h->read_error != 0) {
        return -1;
    }
    h->position += static_cast<off_t>(done);
    return static_cast<std::int32_t>(done);
}

std::int32_t file_write(std::int16_t handle, const void* buffer, std::uint16_t count) {
    const int call = count_call(faults.writes);
    Handle* h = slot_of(handle);
    if (h == nullptr || h->kind == Kind::READ) {
        return -1;
    }
    h->wrote = true;
    const off_t position = h->position;
    if (due(faults.plan.fail_write_at, call) || position + count > HANDLE_BYTES || !fill_to(*h, position)) {
        h->failed = true;
        return -1;
    }
    if (count == 0) {  // INT 21h/40h with CX = 0: the file ends here
        h->data.resize(static_cast<std::size_t>(position));
        h->keep_size = std::min(h->keep_size, position);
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
        faults.space -= static_cast<long>(want);
    }
    // The old bytes this write covers are never read.
    const off_t end = position + static_cast<off_t>(want);
    if (end > static_cast<off_t>(h->data.size())) {
        h->data.resize(static_cast<std::size_t>(end));
    }
    std::memcpy(h->data.data() + position, buffer, want);
    h->position = end;
    if (want < count) {
        h->failed = true;
    }
    return static_cast<std::int32_t>(want);
}

bool file_close(std::int16_t handle) {
    Handle* h = slot_of(handle);
    if (h == nullptr) {
        return false;
    }
    switch (h->kind) {
        case Kind::READ: {
            remember_file(h->directory.get(), h->target, h->fd, read_content(*h));
            const bool ok = close(h->fd) == 0;
            h->fd = -1;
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
    if (save_listener == nullptr) {
        return commit(*h);
    }
    const std::string target = h->target;
    const Fd directory(fcntl(h->directory.get(), F_DUPFD_CLOEXEC, 0));
    return commit(*h) && save_listener(directory.get(), target.c_str());
}

}  // namespace platform
