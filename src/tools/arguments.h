// The tools' command line: which tool, its options and its other words,
// checked against a table of what each tool takes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

enum class Tool : std::uint8_t { NONE, LIST, CHECK, RENDER, DIFF, COPY_LEVEL, MOVE_LEVEL, SWAP_LEVELS };

// Options, as bits of what a tool takes.
enum OptionBit : std::uint16_t {
    OPT_JSON = 1 << 0,
    OPT_OUTPUT = 1 << 1,
    OPT_SCALE = 1 << 2,
    OPT_CELL = 1 << 3,
    OPT_TITLE = 1 << 4,
    OPT_SHEET = 1 << 5,
    OPT_LOOKS = 1 << 6,
    OPT_MAX = 1 << 7,
};

struct Arguments {
    Tool tool = Tool::NONE;
    std::string tool_name;
    std::uint16_t given = 0;  // OptionBits seen
    std::string output;
    std::string scale;
    std::string cell;
    std::string sheet;
    std::string looks;
    std::string max;
    std::vector<std::string> positional;
    bool has(std::uint16_t bit) const { return (given & bit) != 0; }
};

Tool tool_of(std::string_view arg);
// True for any option the tools take, with or without its value.
bool is_tool_option(std::string_view arg);

// False, with the message on standard error, for an argument that no tool
// takes, two tools, or an option the named tool does not take.
bool parse_arguments(int argc, char** argv, Arguments& args);

// A whole decimal number within [low, high], nothing else.
bool parse_number(const std::string& text, int low, int high, int& value);
// A level number 1-111; false with the message shown.
bool parse_level(const std::string& text, int& number);

// "krontvix: MESSAGE" on standard error; returns 2.
int fail(const std::string& message);
// "krontvix: PATH: REASON", the path shown with its control bytes escaped.
int fail_file(const std::string& path, const std::string& reason);
// A warning in the same style; the tool goes on.
void warn_file(const std::string& path, const std::string& reason);

}  // namespace tools
