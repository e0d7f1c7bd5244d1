// Services of a Linux host that the page's file system and Emscripten's C
// library do not have, in the form the host layer expects: no extended
// attributes (nothing to copy), and random bytes from the browser's source.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>

#include <sys/random.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

extern "C" {

ssize_t flistxattr(int, char*, size_t) {
    errno = ENOTSUP;
    return -1;
}

ssize_t fgetxattr(int, const char*, void*, size_t) {
    errno = ENOTSUP;
    return -1;
}

int fsetxattr(int, const char*, const void*, size_t, int) {
    errno = ENOTSUP;
    return -1;
}

ssize_t getrandom(void* buffer, size_t size, unsigned) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const size_t part = std::min<size_t>(size - done, 256);  // getentropy's limit
        if (getentropy(out + done, part) != 0) {
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        done += part;
    }
    return static_cast<ssize_t>(done);
}

}  // extern "C"
