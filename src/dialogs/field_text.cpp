/*
 * Applies one key at a time to a text buffer or a check box flag and tells the caller through
 * FieldKey what to do next, without drawing anything. Both edit_text and edit_literal enter
 * characters through store. Callers must pass 0 <= caret <= length <= room and a buffer of room +
 * 1 bytes, which the edits then preserve.
 */
#include "dialogs/field_text.h"

#include <cstddef>
#include <cstring>

#include "screen/input.h"

namespace {

void store(FieldText& f, std::uint8_t ch) {
    if (f.check_box) {
        f.text[0] = static_cast<char>(f.text[0] ^ 1);
        return;
    }
    // At the end of a full field the character is dropped; storing it would overwrite the closing
    // zero.
    if (f.caret >= f.room) {
        return;
    }
    char* at = f.text + f.caret;
    // With room 5, X typed at caret 1 of "abcd" moves 4 bytes and gives "aXbcd"; Y typed next
    // finds the field full and replaces the b.
    if (f.length < f.room) {
        // Insert while there is room, the zero byte moving along.
        std::memmove(at + 1, at, static_cast<std::size_t>(f.length - f.caret + 1));
        ++f.length;
    }
    *at = static_cast<char>(ch);
    ++f.caret;
}

}  // namespace

void clear_for_typing(FieldText& f) {
    if (!f.check_box) {
        f.text[0] = 0;
    }
    f.length = 0;
    f.caret = 0;
}

FieldKey edit_text(FieldText& f, std::uint8_t ch, std::uint8_t scan) {
    // Backspace becomes a step left followed by Del. At caret 0 it falls through and changes
    // nothing.
    if (ch == CH_BACKSPACE && f.caret > 0) {
        --f.caret;
        ch = CH_NONE;
        scan = SCAN_DEL;
    }
    if (ch == CH_NONE) {
        switch (scan) {
        case SCAN_F1: return FieldKey::ENDS;
        case SCAN_RIGHT:
            if (f.caret < f.length) {
                ++f.caret;
            }
            return FieldKey::MOVED;
        case SCAN_LEFT:
            if (f.caret > 0) {
                --f.caret;
            }
            return FieldKey::MOVED;
        case SCAN_DOWN: return FieldKey::OPEN_LIST;
        case SCAN_HOME: f.caret = 0; return FieldKey::MOVED;
        case SCAN_END: f.caret = f.length; return FieldKey::MOVED;
        case SCAN_DEL:
            if (f.check_box || f.caret >= f.length) {
                return FieldKey::MOVED;
            }
            // The count takes in the zero byte: in "abc" at caret 1, two bytes move.
            std::memmove(f.text + f.caret, f.text + f.caret + 1, static_cast<std::size_t>(f.length - f.caret));
            --f.length;
            return FieldKey::CHANGED;
        default: return FieldKey::MOVED;
        }
    }
    if (ch == CH_TAB || ch == CH_ENTER || ch == CH_ESCAPE) {
        return FieldKey::ENDS;
    }
    if (ch == CH_CTRL_P) {
        return FieldKey::LITERAL;
    }
    if (ch >= CH_SPACE) {
        store(f, ch);
    }
    return FieldKey::CHANGED;
}

void edit_literal(FieldText& f, std::uint8_t ch) {
    if (ch != CH_NONE && ch != CH_CTRL_C && ch != CH_BELL && ch != CH_BACKSPACE && ch != CH_LINE_FEED &&
        ch != CH_ENTER) {
        store(f, ch);
    }
}
