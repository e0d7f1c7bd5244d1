// The editing screen's command keys: one table from a key and the modifiers
// held with it to the command it runs.  A new binding is one row; --help
// lists the table, and a test holds the help pages, the manual page and
// the README to it.
#pragma once

#include <cstdint>
#include <span>

// Modifiers a row needs held (any others may be held too).
constexpr std::uint8_t HELD_SHIFT = 0x01;
constexpr std::uint8_t HELD_CTRL = 0x02;
constexpr std::uint8_t HELD_ALT = 0x04;

// When a row applies.
constexpr std::uint8_t KEYS_ALWAYS = 0;
constexpr std::uint8_t KEYS_DRAWING = 1;  // only in keyboard drawing mode
constexpr std::uint8_t KEYS_DRAG = 2;     // a Shift move of keyboard drawing mode: moves in a row are one undo step

struct CommandKey {
    std::uint8_t ch;     // the character; 0 for an extended key
    std::uint8_t scan;   // the scan code of an extended key
    std::uint8_t held;   // HELD_* bits that must be down
    std::uint8_t when;   // KEYS_ALWAYS, KEYS_DRAWING or KEYS_DRAG
    void (*run)();
    const char* label;   // the key as the help pages name it ("Ctrl-F3", "Shift-→")
    const char* does;    // what it does, as --help says it; rows saying the same share a line
};

// Rows for one key are ordered from the most modifiers to none: the first
// row that matches runs.
extern const std::span<const CommandKey> command_keys;

// A row's key as a terminal and the manual page name it: the help pages'
// "Ctrl-→" and "Esc" are "Ctrl+Right" and "Escape".
struct KeyText {
    char text[24];
};
KeyText key_text(const CommandKey& key);

// The row for a key, or null when the key does nothing here.
const CommandKey* find_command_key(std::uint8_t ch, std::uint8_t scan, std::uint8_t held, bool drawing);
// Runs the command of the key just read by the event wait (ch as it gave it).
void handle_command_key(std::uint8_t ch);

// The panel's dialog spots (level number, name, infotrons).
void panel_command(std::int16_t spot);
