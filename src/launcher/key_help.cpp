/*
 * Builds the key and mouse help as one string, from the small button table here and the shared
 * command_keys table. key_help goes over command_keys twice, first for the rows of both modes and
 * then for those of drawing mode, and line lays out each entry.
 */
#include "launcher/key_help.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "program/command_keys.h"

namespace launcher {
namespace {

struct ButtonHelp {
    const char* button;
    const char* help;
};
constexpr std::array buttons{
    ButtonHelp{"left button", "paint with the chosen tile (click the palette to choose)"},
    ButtonHelp{"right button", "erase"},
    ButtonHelp{"middle button", "pick up the tile under the pointer"},
};

void line(std::string& out, const std::string& names, const char* help) {
    char text[160];
    // Names over 20 characters get a line of their own; the help then starts below in the usual
    // column, after 2 + 20 + 1 characters.
    if (names.size() > 20) {
        std::snprintf(text, sizeof text, "  %s\n  %-20s %s\n", names.c_str(), "", help);
    } else {
        std::snprintf(text, sizeof text, "  %-20s %s\n", names.c_str(), help);
    }
    out += text;
}

// The keys of both modes, or those of keyboard drawing mode (its Shift
// drags among them).
bool in_section(const CommandKey& key, bool drawing) { return (key.when != KEYS_ALWAYS) == drawing; }

void keys_of(std::string& out, bool drawing) {
    std::vector<bool> listed(command_keys.size());
    for (std::size_t i = 0; i < command_keys.size(); ++i) {
        if (listed[i] || !in_section(command_keys[i], drawing)) {
            continue;
        }
        std::string names;
        // Starting at i puts the row's own key first. Later rows of the section with the same help
        // text join it and are marked, so the outer loop passes over them.
        for (std::size_t j = i; j < command_keys.size(); ++j) {
            if (in_section(command_keys[j], drawing) && std::strcmp(command_keys[j].does, command_keys[i].does) == 0) {
                names += (names.empty() ? "" : ", ") + std::string(key_text(command_keys[j]).text);
                listed[j] = true;
            }
        }
        line(out, names, command_keys[i].does);
    }
}

}  // namespace

std::string key_help() {
    std::string out = "Keys:\n";
    for (const ButtonHelp& b : buttons) {
        line(out, b.button, b.help);
    }
    keys_of(out, false);
    out += "\nIn keyboard drawing mode (F5):\n";
    keys_of(out, true);
    return out;
}

}  // namespace launcher
