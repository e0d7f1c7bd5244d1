// The number parse of the level and infotrons dialogs on any text, against
// the C library's own conversion: blanks, a sign, decimal, 0x hex or
// leading-0 octal, and the value taken to 16 bits.

#include <cerrno>
#include <cstdlib>
#include <string>

#include "commands/commands.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));

    std::int16_t number = 0x5A5A;
    const bool found = read_number(text.c_str(), number);

    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    const bool library_found = end != text.c_str();
    FUZZ_CHECK(found == library_found, "a number found where the C library finds none, or the other way, in \"" +
                                           text + "\"");
    if (!found) {
        FUZZ_CHECK(number == 0x5A5A, "a text without a number changed the result");
    } else if (errno != ERANGE) {
        const auto wrapped = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
        FUZZ_CHECK(number == wrapped, "\"" + text + "\" reads as " + std::to_string(number) + ", not " +
                                          std::to_string(wrapped));
    }
    return 0;
}
