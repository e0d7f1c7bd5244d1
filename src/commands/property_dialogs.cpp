// The go-to-level, level name and infotrons dialogs.

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "model/level_store.h"
#include "model/undo.h"
#include "dialogs/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"




namespace {


// Column, row and width come first. The label is drawn one row higher, on row 9, and the text
// starts one cell in, at column 31, with 22 - 2 = 20 cells padded for it.
DialogField level_field[] = {{30, 10, 22, "New level", level_text}};
// The order matters: run_property_dialog takes button 0 as Ok and button 1 as Cancel.
DialogButton level_buttons[] = {{30, 12, "  Ok  "}, {44, 12, "Cancel"}};
DialogField name_field_record[] = {{28, 10, 25, "New name", name_text}};
DialogButton name_buttons[] = {{28, 12, "  Ok  "}, {45, 12, "Cancel"}};
DialogField infotrons_field[] = {{30, 10, 22, "New infotrons", infotrons_text}};
DialogButton infotrons_buttons[] = {{30, 12, "  Ok  "}, {44, 12, "Cancel"}};

// The shared loop of the property dialogs: true when the user chose Ok.
bool run_property_dialog(Dialog& dialog) {
    // dialog_init leaves no button current; drawing makes the first field and button 0 current,
    // which is the state the loop starts from.
    dialog_draw(dialog);
    for (;;) {
        // While Ok is current the keys go to the text field, so Enter typed there accepts. With
        // Cancel current there is no text editing, only a wait for the next event.
        std::uint8_t result =
            dialog.current_button == 0 ? dialog_edit_field(dialog) : wait_event(0);
        // A press also ends the field edit, and its key code is replaced by what the mouse hit. A
        // released button gives Enter with that button current, so the tests below treat it like
        // the keyboard.
        if (input_state.mouse_buttons == MOUSE_LEFT) {
            result = dialog_mouse(dialog);
        }
        if (result == CH_TAB) {
            // With one field and two buttons, Tab alternates between the field with Ok and Cancel
            // alone.
            dialog_next_focus(dialog);
        } else if (result == CH_ESCAPE || (result == CH_ENTER && dialog.current_button == 1)) {
            return false;
        } else if (result == CH_ENTER && dialog.current_button == 0) {
            return true;
        }
    }
}

// Every dialog here saves the screen into the same modal_save before it draws, so they cannot be
// nested: a second save would overwrite the first.
void close_dialog() { restore_screen(&modal_save, 1); }

}  // namespace

// Reads an optional sign and a decimal, 0x hexadecimal or leading-0 octal number after blanks, and
// stops at the first character that is no digit of the base: "12ab" gives 12, "0x1F" 31 and "017"
// 15. Without a digit it returns false and leaves number untouched.
bool read_number(const char* text, std::int16_t& number) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        // "0x" with no hex digit after it reads as the 0 before the x.
        const bool hex_digit = (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F');
        if (!hex_digit) {
            number = 0;
            return true;
        }
    } else if (p[0] == '0') {
        // The pointer stays on the leading 0, so that it counts as a digit itself: "0" is a valid
        // zero, and "08" also reads as 0 because 8 ends an octal number.
        base = 8;
    }
    std::uint32_t value = 0;
    bool digits = false;
    for (;; ++p) {
        int digit = -1;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (*p >= 'a' && *p <= 'f') {
            digit = *p - 'a' + 10;
        } else if (*p >= 'A' && *p <= 'F') {
            digit = *p - 'A' + 10;
        }
        // Letters are turned into 10 to 15 whatever the base, so this test is what stops a decimal
        // number at an "a".
        if (digit < 0 || digit >= base) {
            break;
        }
        digits = true;
        // Like the C library's conversion, the number wraps to 16 bits: the
        // running value is kept to 24 bits so that it cannot overflow, and
        // its low 16 bits, the only ones used, are those of the exact value.
        value = (value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit)) & 0xFFFFFFu;
    }
    if (!digits) {
        return false;
    }
    // Negation is done in unsigned 16-bit arithmetic: "-1" gives 0x10000 - 1 = 0xFFFF, which is
    // stored as -1. The outer mask brings "-0" from 0x10000 back to 0. Without a sign, "40000"
    // wraps to -25536.
    const std::uint32_t wrapped = negative ? (0x10000u - (value & 0xFFFFu)) & 0xFFFFu : value & 0xFFFFu;
    number = static_cast<std::int16_t>(static_cast<std::uint16_t>(wrapped));
    return true;
}

// Has to run before one of these dialogs is opened, as it ties each dialog to its field and button
// tables.
void init_property_dialog_records() {
    dialog_init(level_dialog, 24, 7, 32, 7, level_field, level_buttons, "Enter new level");
    dialog_init(name_dialog, 22, 7, 35, 7, name_field_record, name_buttons, "Enter new level name");
    dialog_init(infotrons_dialog, 24, 7, 32, 7, infotrons_field, infotrons_buttons, "Enter infotrons needed");
}

// Shows the level counted from 1 but stores and returns it counted from 0. Cancel returns the
// level unchanged.
std::int16_t ask_level_number() {
    save_screen(&modal_save);
    std::snprintf(level_text, sizeof level_text, "%u", static_cast<unsigned>(level_store.current_level + 1));
    if (run_property_dialog(level_dialog)) {
        // A text without a number keeps the level that is current.
        std::int16_t n = 0;
        if (read_number(level_text, n)) {
            // Numbers outside the list choose the first level: with 111 levels, 0 becomes -1 and
            // 112 becomes 111, and both end as index 0. The subtraction is done in int, so -32768
            // does not wrap to a valid index.
            const int index = n - 1;
            level_store.current_level = static_cast<std::int16_t>(index < 0 || index > LEVEL_COUNT - 1 ? 0 : index);
        }
    }
    close_dialog();
    return level_store.current_level;
}

void edit_level_name() {
    save_screen(&modal_save);
    LevelRecord& level = current_record();
    // The loop below copies no terminating zero, so the buffer is zeroed first to end the text.
    std::memset(name_text, 0, sizeof name_text);
    for (int i = 0; i < LEVEL_NAME_LENGTH && level.name[i] != 0; ++i) {
        name_text[i] = level.name[i];
    }
    if (run_property_dialog(name_dialog)) {
        // The new name is one undo step; an unchanged name is none.
        begin_undo_step();
        // Once the typed text ends, the rest of the record's name is written as zeros, so a short
        // name leaves no tail of a longer one. A name that fills all the bytes has no zero after
        // it in the record.
        bool ended = false;
        for (std::size_t i = 0; i < LEVEL_NAME_LENGTH; ++i) {
            ended = ended || name_text[i] == 0;
            change_level_byte(offsetof(LevelRecord, name) + i, ended ? 0 : static_cast<std::uint8_t>(name_text[i]));
        }
        end_undo_step();
    }
    close_dialog();
}

void edit_infotrons() {
    save_screen(&modal_save);
    LevelRecord& level = current_record();
    std::snprintf(infotrons_text, sizeof infotrons_text, "%u", static_cast<unsigned>(level.infotrons_needed));
    if (run_property_dialog(infotrons_dialog)) {
        std::int16_t n = 0;
        if (read_number(infotrons_text, n)) {
            // The record keeps this count in one byte, so only the low eight bits are stored: 300
            // becomes 44.
            change_level_byte(offsetof(LevelRecord, infotrons_needed), static_cast<std::uint8_t>(n & 0xFF));
        }
    }
    close_dialog();
}
