/*
 * Moves whole files between the host and the tools' memory, and reports failures as messages on
 * the way. Input is opened without blocking, checked by kind, read up to a fixed limit, and
 * accepted only when its size fits. Levels go into the caller's vector and the font into the
 * caller's buffer, while the looks go into the shared tile_looks table. The looks and the font are
 * searched for by name, starting from the directory of the levels file, and fall back on built-in
 * data.
 */
#include "tools/tool_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/tile_looks.h"
#include "model/map_view.h"
#include "model/model_state.h"
#include "platform/host/host.h"
#include "platform/platform.h"
#include "platform/render/standard_font.h"
#include "tools/arguments.h"

namespace tools {
namespace {

// Reads from the descriptor to its end or until `limit` bytes are in;
// the count read, -1 with errno on failure.
long long read_up_to(int fd, char* bytes, std::size_t limit) {
    std::size_t done = 0;
    // One read may return less than was asked for, as pipes often do, so the loop goes on until
    // the limit or the end of the data.
    while (done < limit) {
        const ssize_t n = read(fd, bytes + done, limit - done);
        // A signal arrived before any data did; nothing was lost, so the read is simply repeated.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(done);
}

// The singular needs exactly one byte and no "more than": 1 gives "1 byte", 0 gives "0 bytes".
std::string size_text(long long bytes, bool more) {
    return (more ? "more than " : "") + std::to_string(bytes) + (bytes == 1 && !more ? " byte" : " bytes");
}

// A file of the program's (the looks, the font) by host path: opened
// without blocking, regular, at most `limit` bytes read.  Its size, or -1
// with the reason.
long long read_small_file(const std::string& path, char* bytes, std::size_t limit, std::string& reason) {
    // O_NONBLOCK keeps the open from waiting when the path is a pipe without a writer; the kind
    // check below then turns the pipe away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    long long size = -1;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = std::string("not a regular file: ") + platform::file_kind_text(st.st_mode);
    } else if (read_up_to(fd, bytes, limit) < 0) {
        reason = std::strerror(errno);
    } else {
        // The size comes from fstat, not from the count read. A file longer than the limit thus
        // reports its full length, and the caller can tell that it does not fit.
        size = static_cast<long long>(st.st_size);
    }
    close(fd);
    return size;
}

// The entry of the directory with the name in any case (an exact match
// wins), as the editor's DOS names find it; empty when there is none.
std::string find_in_directory(const std::string& dir, const char* name) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) {
        return {};
    }
    std::string found;
    while (const dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, name) == 0) {
            found = e->d_name;
            break;
        }
        // The first match in another case is kept while the search goes on, since an exact match
        // may still follow and replace it.
        if (found.empty() && strcasecmp(e->d_name, name) == 0) {
            found = e->d_name;
        }
    }
    closedir(d);
    return found.empty() ? std::string() : dir + "/" + found;
}

}  // namespace

bool is_standard_input(const std::string& path) { return path == "-" || path == "/dev/stdin"; }
bool is_standard_output(const std::string& path) { return path == "-" || path == "/dev/stdout"; }

bool read_levels(const std::string& path, Levels& levels) {
    const bool standard = is_standard_input(path);
    const std::string shown = standard ? "-" : path;
    int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // The comparison turns the code from fail_file into this function's false, which relies on
        // that code being non-zero.
        return fail_file(shown, std::strerror(errno)) == 0;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Kept before close, which may change errno.
        const int error = errno;
        if (!standard) close(fd);
        return fail_file(shown, std::strerror(error)) == 0;
    }
    // A file or a pipe by name; standard input also from a socket or a terminal.
    const bool readable = S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) ||
                          (standard && (S_ISSOCK(st.st_mode) || S_ISCHR(st.st_mode)));
    if (!readable) {
        if (!standard) close(fd);
        return fail_file(shown, std::string("not a levels file: ") + platform::file_kind_text(st.st_mode)) == 0;
    }
    if (!standard && S_ISFIFO(st.st_mode)) {
        // A pipe (a shell's <(...)) is read as a file is: waiting for its writer.
        close(fd);
        // Opening without O_NONBLOCK waits until a writer has the pipe open. On the first
        // descriptor a read could come before any writer, return 0 and pass for an empty file.
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return fail_file(shown, std::strerror(errno)) == 0;
        }
    } else if (!standard) {
        // Only a regular file gets here. The flag was needed just for the open, so it is cleared
        // again.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    // The vector must hold LEVEL_COUNT records before the memcpy below, which writes
    // LEVELS_FILE_SIZE bytes straight into them. Earlier contents are lost even if the read then
    // fails.
    levels.assign(LEVEL_COUNT, LevelRecord{});
    // One byte past a levels file tells a longer stream without reading it all.
    std::vector<char> bytes(static_cast<std::size_t>(LEVELS_FILE_SIZE) + 1);
    const long long got = read_up_to(fd, bytes.data(), bytes.size());
    const int error = errno;
    if (!standard) close(fd);
    if (got < 0) {
        return fail_file(shown, std::strerror(error)) == 0;
    }
    // For pipes and standard input st_size does not tell how much will arrive, so those are judged
    // by the bytes read alone. A regular file opened by name must match in both.
    const bool regular = S_ISREG(st.st_mode) && !standard;
    if (got != LEVELS_FILE_SIZE || (regular && st.st_size != LEVELS_FILE_SIZE)) {
        // For a stream, got can exceed the limit by one byte at most. That byte is cut from the
        // number shown, and the message says "more than" instead.
        const long long size = regular ? static_cast<long long>(st.st_size) : std::min<long long>(got, LEVELS_FILE_SIZE);
        return fail_file(shown, "not a levels file: " + size_text(size, !regular && got > LEVELS_FILE_SIZE) +
                                    ", a levels file has " + std::to_string(LEVELS_FILE_SIZE)) == 0;
    }
    std::memcpy(levels.data(), bytes.data(), static_cast<std::size_t>(LEVELS_FILE_SIZE));
    return true;
}

bool write_output(const std::string& text) {
    // Without the flush, text could still sit in the buffer and a full disk would go unnoticed
    // here.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        fail(std::string("standard output: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool write_result_file(const std::string& path, const std::string& bytes) {
    if (is_standard_output(path)) {
        // The bytes are a picture, not text, so they are kept off a terminal screen.
        if (isatty(STDOUT_FILENO)) {
            fail("standard output: a terminal; a picture goes to a file or a pipe");
            return false;
        }
        return write_output(bytes);
    }
    if (path.empty()) {
        fail("an empty output name");
        return false;
    }
    if (path.back() == '/') {
        fail_file(path, "names a directory, not a file");
        return false;
    }
    std::string reason;
    if (!platform::save_whole_file(path, bytes.data(), bytes.size(), reason)) {
        fail_file(path, reason);
        return false;
    }
    return true;
}

std::string directory_of(const std::string& path) {
    if (is_standard_input(path)) {
        return ".";
    }
    const std::size_t slash = path.find_last_of('/');
    // "a/b.dat" gives "a", "b.dat" gives "." and "/b.dat" gives "/", where cutting at the slash
    // would leave an empty name.
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool load_looks(const std::string& levels_path, const std::string& chosen) {
    // Starting from the built-in table drops looks loaded earlier and covers the codes that an
    // attribute file does not reach.
    tile_looks = builtin_tile_looks;
    const std::string path = chosen.empty() ? find_in_directory(directory_of(levels_path), platform::ATTRIBUTE_FILE) : chosen;
    if (path.empty()) {
        return true;
    }
    char bytes[ATTRIBUTE_FILE_SIZE + 1];
    std::string reason;
    const long long size = read_small_file(path, bytes, sizeof bytes, reason);
    // A size of -1 keeps the reason set by read_small_file; a file that was read but has the wrong
    // length gets its reason here.
    if (size >= 0 && size != ATTRIBUTE_FILE_SIZE) {
        reason = "not an attribute file: " + size_text(size, false) + ", one has " + std::to_string(ATTRIBUTE_FILE_SIZE);
    }
    if (size != ATTRIBUTE_FILE_SIZE) {
        // A file the user chose must be usable, so failure ends the load. One merely found beside
        // the levels only causes a warning, and the built-in looks stay.
        if (!chosen.empty()) {
            return fail_file(path, reason) == 0;
        }
        warn_file(path, reason + "; using the built-in looks");
        return true;
    }
    // Each look takes two neighbouring bytes, so tile 2 comes from bytes 4 and 5.
    for (std::size_t i = 0; i < ATTRIBUTE_FILE_SIZE / 2; ++i) {
        tile_looks[i] = TileLook{static_cast<std::uint8_t>(bytes[i * 2]), static_cast<std::uint8_t>(bytes[i * 2 + 1])};
    }
    return true;
}

void load_tile_font(const std::string& levels_path, std::uint8_t* glyphs) {
    for (const std::string& dir : {directory_of(levels_path), std::string(platform::data_directory())}) {
        const std::string path = dir.empty() ? std::string() : find_in_directory(dir, platform::PROGRAM_FONT_FILE);
        // Glyphs a short file does not supply stay blank, as in the editor.
        std::memset(glyphs, 0, platform::FONT_BYTES);
        std::string reason;
        // The first file that can be read wins, whatever its length, and even an empty one ends
        // the search with blank glyphs. A failure moves on to the next directory.
        if (!path.empty() && read_small_file(path, reinterpret_cast<char*>(glyphs), platform::FONT_BYTES, reason) >= 0) {
            return;
        }
    }
    warn_file(platform::PROGRAM_FONT_FILE, "not found; drawing with the standard font");
    std::memcpy(glyphs, platform::render::STANDARD_FONT, platform::FONT_BYTES);
}

}  // namespace tools
