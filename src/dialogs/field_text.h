// The text editing of one dialog field, apart from the screen and the
// keyboard: the dialog's edit loop (dialog_edit_field) hands each key to
// edit_text and draws what it says.
#pragma once

#include <cstdint>

struct FieldText {
    char* text = nullptr;  // zero-terminated; for a check box, its flag byte
    int length = 0;        // characters before the zero
    int caret = 0;         // 0 to length: where the next character goes
    int room = 0;          // characters the field holds; a full field overwrites
    bool check_box = false;
};

// What a key did.
enum class FieldKey : std::uint8_t {
    MOVED,      // at most the caret moved
    CHANGED,    // the field is to be drawn again
    ENDS,       // Tab, Enter, Escape or F1 ends the edit
    OPEN_LIST,  // Down: the field's list opens, where it has one
    LITERAL,    // Ctrl+P: the next key is a character (edit_literal)
};

// The first typed character of an edit replaces the whole text (a check
// box keeps its flag).
void clear_for_typing(FieldText& field);
// One key, its character and make code as the keyboard gives them (0 for an
// extended key, which its make code names).  Backspace deletes the
// character before the caret, Del the one under it; Left, Right, Home and
// End move the caret; a character from 32 up is inserted while there is
// room, overwrites in a full field, and toggles a check box; other control
// characters change nothing.
FieldKey edit_text(FieldText& field, std::uint8_t ch, std::uint8_t scan);
// The key after Ctrl+P: stored as a character, control codes included,
// except 0 (an extended key or a press, which would cut the text short),
// Ctrl+C, the bell, Backspace, line feed and Enter.
void edit_literal(FieldText& field, std::uint8_t ch);
