// The editing screen's command keys: one table from a key and the modifiers
// held with it to the command it runs.  A new binding is one row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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
    const char* label;   // the key as the help pages name it
};

constexpr std::size_t COMMAND_KEY_COUNT = 52;
// Rows for one key are ordered from the most modifiers to none: the first
// row that matches runs.
extern const std::array<CommandKey, COMMAND_KEY_COUNT> command_keys;

// The row for a key, or null when the key does nothing here.
const CommandKey* find_command_key(std::uint8_t ch, std::uint8_t scan, std::uint8_t held, bool drawing);
// Runs the command of the key just read by the event wait (ch as it gave it).
void handle_command_key(std::uint8_t ch);
// Forgets the Shift moves made so far: the next one starts an undo step.
void reset_command_key_state();

// The panel's dialog spots (level number, name, infotrons).
void panel_command(std::int16_t spot);
