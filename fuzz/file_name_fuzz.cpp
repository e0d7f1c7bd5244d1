// The file-name check on any text, against the rule written out once more
// here; an accepted name always fits the 13-byte name buffers.  The same
// text then goes through the host's DOS name mapping (open for reading,
// directory search, change of directory), which must neither crash nor
// leave anything open.
//
// Input: search attributes, then the text (up to its first zero).

#include <unistd.h>

#include <string>

#include "files/file_dialogs.h"
#include "fuzz_machine.h"
#include "platform/host/file_faults.h"
#include "platform/platform.h"

namespace {

bool rejected_by_rule(const std::string& text) {
    if (text.empty() || text[0] == '.') {
        return true;
    }
    const std::size_t dot = text.find('.');
    if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos) {
        return true;
    }
    for (char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c != '.' && (code <= 32 || code >= 128)) {
            return true;
        }
    }
    const std::size_t base = dot == std::string::npos ? text.size() : dot;
    const std::size_t extension = dot == std::string::npos ? 0 : text.size() - dot - 1;
    return base > 8 || extension > 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Session session;
    fuzz::Input in(data, size);
    const std::uint8_t attributes = in.byte();
    const fuzz::Bytes rest = in.rest();
    std::string text(rest.begin(), rest.end());
    text = text.substr(0, text.find('\0'));

    const std::int16_t bad = is_bad_file_name(text.c_str());
    FUZZ_CHECK(bad == 0 || bad == 1, "the check answers neither 0 nor 1");
    FUZZ_CHECK((bad == 1) == rejected_by_rule(text), "the check differs from the file-name rule on \"" + text + "\"");
    FUZZ_CHECK(bad == 1 || text.size() + 1 <= static_cast<std::size_t>(NAME_FIELD_SIZE),
               "an accepted name does not fit the name buffers");

    // The host's side of a name: nothing here may write outside the
    // scratch directory, so only reads, searches and changes of directory.
    const std::int16_t handle = platform::file_open(text.c_str(), platform::OPEN_READ);
    if (handle >= 0) {
        char buffer[64];
        platform::file_read(handle, buffer, sizeof buffer);
        FUZZ_CHECK(platform::file_close(handle), "closing a file opened for reading failed");
    }
    platform::FindData found;
    int listed = 0;
    for (bool more = platform::find_first(text.c_str(), attributes, found); more && listed < 64;
         more = platform::find_next(found)) {
        ++listed;
        FUZZ_CHECK(found.name[12] == 0 && found.name[0] != 0, "a found name is not a zero-ended 8.3 name");
    }
    if (platform::change_directory(text.c_str())) {
        char path[80];
        platform::current_directory(0, path, sizeof path);
    }
    FUZZ_CHECK(platform::open_file_count() == 0, "a file stayed open");
    return 0;
}
