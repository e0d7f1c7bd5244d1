// The working copy of unsaved levels: while the program's levels differ
// from their file, the host writes them into the state directory's
// working/ folder (RUN.dat beside the record RUN.rec, RUN naming this
// editor's process), once changes pause for a second and at most once in
// five, so that a kill or a crash loses at most those seconds.  The record
// names the file the work belongs to and the editor that keeps it (process,
// its start, host), so that a second editor on the file can say so and the
// next start can offer the work of an editor that is gone; the work's time
// is that of the copy itself.
//
// The writes take no file handle of the program and touch none of its
// planned faults: a temporary beside the copy, flushed and renamed.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/state_files.h"
#include "platform/platform.h"
#include "platform/wake.h"

namespace platform {
namespace {

constexpr std::int64_t PAUSE_MS = 1000;     // changes have paused this long
constexpr std::int64_t INTERVAL_MS = 5000;  // since the last write
constexpr std::int64_t LONGEST_MS = 5000;   // a change waits at most this long for a pause
constexpr const char* RECORD_HEADER = "krontvix working copy\n";

struct WorkingCopy {
    WorkingCopySource source = nullptr;
    MillisecondClock clock = nullptr;
    bool pending = false;  // changes not yet looked at
    std::int64_t first_change = 0;
    std::int64_t last_change = 0;
    std::int64_t last_write = 0;
    bool written = false;  // last_write holds a time
    bool data_on_disk = false;
    bool record_on_disk = false;
    bool record_flushed = false;
    std::string run;     // this run's name in working/
    std::string origin;  // the host path the record names
    // The kept work look_for_kept_work told about.
    std::uint8_t offered = 0;
    std::string offered_data;    // its bytes
    std::string offered_run;     // KEPT_WORK: the gone editor's name in working/
    std::string offered_origin;
    // --recover: the copy the start opens.
    bool recovering = false;
    RecoveryCopy start_copy;
    OtherEditorsRunning others_running = nullptr;
};

WorkingCopy work;

std::int64_t now_ms() { return work.clock != nullptr ? work.clock() : monotonic_ms(); }

std::string working_directory() {
    const std::string state = state_directory();
    return state.empty() ? state : state + "/working";
}

// The start time of a process in clock ticks since boot, 0 when unknown.
unsigned long long process_start(long pid) {
    std::string stat;
    if (!host::read_small_file("/proc/" + std::to_string(pid) + "/stat", stat)) {
        return 0;
    }
    // The fields after the command's closing parenthesis; the start is the 22nd field.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    const char* p = stat.c_str() + close + 1;
    for (int field = 3; field < 22 && *p != 0; ++field) {
        while (*p == ' ') {
            ++p;
        }
        while (*p != ' ' && *p != 0) {
            ++p;
        }
    }
    return std::strtoull(p, nullptr, 10);
}

std::string host_name() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return "";
    }
    return name;
}

const std::string& run_name() {
    if (work.run.empty()) {
        unsigned int noise = 0;
        if (getrandom(&noise, sizeof noise, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof noise)) {
            noise = static_cast<unsigned int>(std::time(nullptr));
        }
        char text[48];
        std::snprintf(text, sizeof text, "%ld-%08x", static_cast<long>(getpid()), noise);
        work.run = text;
    }
    return work.run;
}

// A whole file at `path`, all or nothing: a temporary beside it, renamed
// over it; with `flush` the temporary and then the directory are on the
// disk before the call returns.
bool write_atomically(const std::string& path, const void* data, std::size_t size, bool flush = true) {
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    const bool whole = done == size && (!flush || fsync(fd) == 0);
    if (close(fd) != 0 || !whole || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    const std::size_t slash = path.find_last_of('/');
    const int directory = flush ? open(path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

// The record: at an open only for the other editors to see (not flushed),
// and on the disk before the first working copy that it names.
bool write_record(bool flush) {
    const std::string dir = working_directory();
    if (dir.empty() || !host::make_directories(dir)) {
        return false;
    }
    const long pid = static_cast<long>(getpid());
    const std::string record = std::string(RECORD_HEADER) + "pid " + std::to_string(pid) + "\nstart " +
                               std::to_string(process_start(pid)) + "\nhost " + host::record_text(host_name()) +
                               "\norigin " + host::record_text(work.origin) + "\n";
    work.record_on_disk = write_atomically(dir + "/" + run_name() + ".rec", record.data(), record.size(), flush);
    work.record_flushed = work.record_on_disk && flush;
    return work.record_on_disk;
}

void remove_data() {
    if (work.data_on_disk) {
        unlink((working_directory() + "/" + run_name() + ".dat").c_str());
        work.data_on_disk = false;
    }
}

std::int64_t due_time() {
    const std::int64_t paused = std::min(work.last_change + PAUSE_MS, work.first_change + LONGEST_MS);
    return work.written ? std::max(paused, work.last_write + INTERVAL_MS) : paused;
}

// One record of working/ and what it says.
struct Record {
    std::string run;
    std::string origin;
    long pid = 0;
    unsigned long long start = 0;
    std::string host;
};

std::vector<Record> other_records() {
    std::vector<Record> found;
    const std::string dir = working_directory();
    DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
    if (d == nullptr) {
        return found;
    }
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".rec") != 0) {
            continue;
        }
        Record r;
        r.run = name.substr(0, name.size() - 4);
        std::string text;
        if (r.run == work.run || !host::read_small_file(dir + "/" + name, text) ||
            text.compare(0, std::strlen(RECORD_HEADER), RECORD_HEADER) != 0) {
            continue;
        }
        r.origin = host::record_value(text, "origin");
        r.pid = std::strtol(host::record_value(text, "pid").c_str(), nullptr, 10);
        r.start = std::strtoull(host::record_value(text, "start").c_str(), nullptr, 10);
        r.host = host::record_value(text, "host");
        found.push_back(std::move(r));
    }
    closedir(d);
    return found;
}

// Removes a gone editor's files, a write it left half-done included.
void remove_run(const std::string& run) {
    const std::string base = working_directory() + "/" + run;
    for (const char* ending : {".dat", ".rec", ".dat.new", ".rec.new"}) {
        unlink((base + ending).c_str());
    }
}

bool has_data(const std::string& run) {
    struct stat data {};
    return stat((working_directory() + "/" + run + ".dat").c_str(), &data) == 0;
}

bool read_exactly(const std::string& path, void* data, std::size_t size) {
    std::string bytes;
    if (!host::read_small_file(path, bytes) || bytes.size() != size) {
        return false;
    }
    std::memcpy(data, bytes.data(), size);
    return true;
}

// A gone editor's work, kept as a recovery copy of its file; the line for
// standard error in `shown`.
bool set_aside(const std::string& run, const std::string& origin, std::string& shown) {
    std::string bytes;
    const std::string data = working_directory() + "/" + run + ".dat";
    if (!host::read_small_file(data, bytes)) {
        shown = data + ": " + std::strerror(errno);
        return false;
    }
    const std::size_t slash = origin.find_last_of('/');
    const std::string leaf = slash == std::string::npos ? origin : origin.substr(slash + 1);
    if (!host::write_recovery_copy(origin, leaf.c_str(), bytes.data(), bytes.size(), shown)) {
        return false;
    }
    remove_run(run);
    return true;
}

void report_kept(bool kept, const std::string& shown) {
    const std::string line = std::string(kept ? "krontvix: unsaved changes kept in "
                                              : "krontvix: unsaved changes could not be kept: ") +
                             shown_path(shown);
    report_line(line.c_str());
}

}  // namespace

bool editor_running(long pid, unsigned long long start, const std::string& host) {
#ifdef __EMSCRIPTEN__
    // Every page load is a new run: a record of another is of one gone,
    // unless the page knows of another page that runs now.
    (void)start;
    (void)host;
    return pid > 0 && work.others_running != nullptr && work.others_running();
#else
    if (host != host_name()) {
        return true;  // another machine's editor cannot be looked at
    }
    if (pid <= 0 || pid == static_cast<long>(getpid()) || (kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) {
        return false;
    }
    const unsigned long long now = process_start(pid);
    return start == 0 || now == 0 || now == start;
#endif
}

void set_working_copy_source(WorkingCopySource source) { work.source = source; }
void set_working_copy_clock(MillisecondClock clock) { work.clock = clock; }
void set_other_editors_running(OtherEditorsRunning answer) { work.others_running = answer; }

void reset_working_copy() {
    const WorkingCopySource source = work.source;
    const MillisecondClock clock = work.clock;
    const OtherEditorsRunning others_running = work.others_running;
    work = WorkingCopy{};
    work.source = source;
    work.clock = clock;
    work.others_running = others_running;
}

std::string working_copy_path() {
    return work.data_on_disk ? working_directory() + "/" + run_name() + ".dat" : std::string();
}

void set_start_recovery(const RecoveryCopy& copy) {
    work.recovering = true;
    work.start_copy = copy;
}

void note_levels_changed() {
    const std::int64_t now = now_ms();
    if (!work.pending) {
        work.first_change = now;
    }
    work.pending = true;
    work.last_change = now;
}

void note_levels_saved() {
    work.pending = false;
    remove_data();
}

int ms_to_working_copy() {
    if (!work.pending || work.source == nullptr) {
        return -1;
    }
    const std::int64_t left = due_time() - now_ms();
    return left > 0 ? static_cast<int>(std::min<std::int64_t>(left, 60000)) : 0;
}

void keep_working_copy_when_due() {
    if (!work.pending || work.source == nullptr || now_ms() < due_time()) {
        return;
    }
    work.pending = false;
    const void* data = nullptr;
    std::size_t size = 0;
    const char* name = nullptr;
    if (!work.source(data, size, name)) {
        remove_data();  // an undo back to the file
        return;
    }
    std::string origin;
    if (!host::host_path_of(name, origin)) {
        origin = work.origin;
    }
    const std::string dir = working_directory();
    if (dir.empty()) {
        return;
    }
    // The record names the copy: written first, and again when it is gone
    // (taken away by another editor that thought this one gone).
    struct stat record {};
    if (origin != work.origin || !work.record_flushed ||
        stat((dir + "/" + run_name() + ".rec").c_str(), &record) != 0) {
        work.origin = origin;
        if (!write_record(true)) {
            return;
        }
    }
    work.last_write = now_ms();
    work.written = true;
    if (write_atomically(dir + "/" + run_name() + ".dat", data, size)) {
        work.data_on_disk = true;
    }
}

KeptWork look_for_kept_work(const char* name) {
    KeptWork kept;
    work.offered = 0;
    std::string origin;
    if (working_directory().empty() || !host::host_path_of(name, origin)) {
        return kept;
    }
    if (origin != work.origin) {
        remove_data();  // the work of the file before is the program's to keep
        work.origin = origin;
        write_record(false);
    }
    if (work.recovering) {
        work.recovering = false;
        if (work.start_copy.origin == origin) {
            work.offered = KEPT_RECOVERY;
            work.offered_data = work.start_copy.path();
            work.offered_origin = origin;
        }
    }
    struct stat file {};
    const bool file_exists = stat(origin.c_str(), &file) == 0;
    std::string newest;
    struct timespec newest_time {};
    for (const Record& r : other_records()) {
        if (r.origin != origin) {
            // A gone editor of another file that left no unsaved work: its
            // record only costs every later start a read.
            if (!editor_running(r.pid, r.start, r.host) && !has_data(r.run)) {
                remove_run(r.run);
            }
            continue;
        }
        if (editor_running(r.pid, r.start, r.host)) {
            kept.flags |= OPEN_ELSEWHERE;
            continue;
        }
        struct stat data {};
        if (stat((working_directory() + "/" + r.run + ".dat").c_str(), &data) != 0) {
            remove_run(r.run);  // an editor gone without unsaved work
            continue;
        }
        // The same time (a file system of whole seconds) counts as newer:
        // the user is asked rather than the work set aside.
        const bool newer = !file_exists || data.st_mtim.tv_sec > file.st_mtim.tv_sec ||
                           (data.st_mtim.tv_sec == file.st_mtim.tv_sec && data.st_mtim.tv_nsec >= file.st_mtim.tv_nsec);
        const bool newest_so_far = newest.empty() || data.st_mtim.tv_sec > newest_time.tv_sec ||
                                   (data.st_mtim.tv_sec == newest_time.tv_sec && data.st_mtim.tv_nsec > newest_time.tv_nsec);
        if (newer && work.offered == 0 && newest_so_far) {
            if (!newest.empty()) {
                std::string shown;
                report_kept(set_aside(newest, origin, shown), shown);
            }
            newest = r.run;
            newest_time = data.st_mtim;
            continue;
        }
        // Older than the file, or beside the copy the start opens: never
        // lost, kept as a recovery copy.
        std::string shown;
        report_kept(set_aside(r.run, origin, shown), shown);
    }
    if (!newest.empty()) {
        work.offered = KEPT_WORK;
        work.offered_run = newest;
        work.offered_data = working_directory() + "/" + newest + ".dat";
        work.offered_origin = origin;
        std::tm local {};
        const std::time_t seconds = newest_time.tv_sec;
        localtime_r(&seconds, &local);
        kept.written = TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                                 static_cast<std::uint8_t>(local.tm_sec)};
    } else if (work.offered == KEPT_RECOVERY) {
        std::tm local {};
        localtime_r(&work.start_copy.written, &local);
        kept.written = TimeOfDay{static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                                 static_cast<std::uint8_t>(local.tm_sec)};
    }
    kept.flags |= work.offered;
    return kept;
}

bool take_kept_work(void* data, std::size_t size, char* report, std::size_t report_size) {
    std::string shown;
    bool ok = false;
    if (work.offered == 0) {
        shown = "nothing kept";
    } else if (data != nullptr) {
        ok = read_exactly(work.offered_data, data, size);
        shown = ok ? work.offered_data : work.offered_data + ": not a levels file";
        if (ok && work.offered == KEPT_WORK) {
            remove_run(work.offered_run);
        }
    } else if (work.offered == KEPT_WORK) {
        ok = set_aside(work.offered_run, work.offered_origin, shown);
    } else {
        ok = true;  // a recovery copy already
        shown = work.offered_data;
    }
    work.offered = 0;
    if (report_size > 0) {
        std::snprintf(report, report_size, "%s", shown_path(shown).c_str());
    }
    return ok;
}

bool close_working_copy(bool kept, char* report, std::size_t report_size) {
    const bool current = work.data_on_disk && !work.pending;
    work.pending = false;
    if (!kept && work.data_on_disk) {
        // The next start offers it; when nothing changed since it was
        // written, the unsaved work is kept there.
        if (current && report_size > 0) {
            std::snprintf(report, report_size, "%s", shown_path(working_copy_path()).c_str());
        }
        return current;
    }
    remove_data();
    if (work.record_on_disk) {
        unlink((working_directory() + "/" + run_name() + ".rec").c_str());
        work.record_on_disk = false;
        work.record_flushed = false;
    }
    return kept;
}

}  // namespace platform
