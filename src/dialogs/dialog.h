// Modal dialogs and the error and question boxes.
//
// A dialog is a framed box with one-line text fields (each with a label on
// the row above), check boxes and a row of push buttons.  The owner of a
// dialog runs its own loop: it edits the current field while button 0 has
// the highlight, otherwise it just waits for events, hands left clicks to
// dialog_mouse and Tab to dialog_next_focus, and decides what Enter and Escape
// mean.
#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

// ------------------------------------------------------------ colours ---
//
// Colour numbers (0-15) for draw_box and set_text_colours; attributes as the
// screen holds them (background in the high nibble).

constexpr std::uint8_t DIALOG_BACKGROUND = 7;  // the box: light grey
constexpr std::uint8_t DIALOG_FOREGROUND = 15; // its frame and title: white
constexpr std::uint8_t LABEL_FG = 0;
constexpr std::uint8_t LABEL_HOT_FG = 14;
constexpr std::uint8_t FIELD_ATTR = 0x1F;      // a text field: white on blue
constexpr std::uint8_t FIELD_BACKGROUND = 1;
constexpr std::uint8_t FIELD_FOREGROUND = 15;
constexpr std::uint8_t CHECK_BOX_ATTR = 0x71;
constexpr std::uint8_t BUTTON_ATTR = 0x20;
constexpr std::uint8_t BUTTON_HOT_ATTR = 0x2E;
constexpr std::uint8_t BUTTON_SHADOW_ATTR = 0x70;
constexpr std::uint8_t PRESSED_GAP_ATTR = 0x77;
// The drop-down arrow beside a field with a list, and its half-block edges.
constexpr std::uint8_t LIST_ARROW_ATTR = 0x20;
constexpr std::uint8_t LIST_ARROW_EDGE_ATTR = 0x72;
// A highlighted label or value: attribute and highlight add up to these, so
// that subtracting from them swaps the two (label 0x70 and 0x7F, value 0x1F
// and 0x2F).
constexpr std::uint8_t LABEL_HIGHLIGHT_SUM = 0xEF;
constexpr std::uint8_t VALUE_HIGHLIGHT_SUM = 0x4E;
// The list window: its frame and title, its rows and the highlighted row.
constexpr std::uint8_t LIST_BACKGROUND = 1;
constexpr std::uint8_t LIST_FOREGROUND = 15;
constexpr std::uint8_t LIST_ROW_FG = 11;
constexpr std::uint8_t LIST_CURSOR_BACKGROUND = 2;
constexpr std::uint8_t LIST_CURSOR_FG = 15;
// The band behind a question's text.
constexpr std::uint8_t QUESTION_BAND_ATTR = 0x1F;
constexpr std::uint8_t QUESTION_BAND_BACKGROUND = 1;
constexpr std::uint8_t QUESTION_BAND_FOREGROUND = 15;

// The empty text of a record's captions: one object, so that records made
// in different files compare equal (string literals need not be merged).
inline constexpr char NO_TEXT[] = "";

// One text field or check box of a dialog.
struct DialogField {
    std::int16_t col = 0;         // first cell of the field; the label starts here too
    std::int16_t row = 0;         // row of the field; the label is on the row above
    std::int16_t width = 0;       // cells; holds width - 2 characters; 0 makes a check box
    const char* label = NO_TEXT;       // upper-case letters are hot letters
    char* value = nullptr;        // text: zero-terminated, >= width - 1 bytes; check box: one flag byte
};

// One push button: a blank, the text and a blank, with a shadow right and below.
struct DialogButton {
    std::int16_t col = 0;
    std::int16_t row = 0;
    const char* text = NO_TEXT;        // caption with its own blanks; upper-case letters are hot
    bool operator==(const DialogButton&) const = default;
};

class Dialog {
public:
    bool operator==(const Dialog&) const = default;

    // Non-zero when field 0 has a drop-down list (the list mode of a ListDialog).
    virtual std::int16_t has_list();
    // Opens the drop-down list of field 0; returns 13 or 27.
    virtual std::int16_t run_list();

    std::int16_t col = 0;             // top-left corner of the box
    std::int16_t row = 0;
    std::int16_t width = 0;           // interior size
    std::int16_t height = 0;
    std::int16_t field_count = 0;
    std::int16_t current_field = 0;   // field_count once the focus has left the fields
    DialogField* fields = nullptr;    // in Tab order
    std::int16_t button_count = 0;
    std::int16_t current_button = 0;  // highlighted button; button 0 is the default
    DialogButton* buttons = nullptr;  // in Tab order
    const char* title = NO_TEXT;
    std::uint8_t style = 0;           // draw_box style flags
};

// A dialog whose field 0 opens a scrolling list of fixed-width names.
// What field editing returns when a pick from the list of list mode 2 ends it.
constexpr std::uint8_t LIST_PICK_ENDS = 80;

class ListDialog : public Dialog {
public:
    bool operator==(const ListDialog&) const = default;

    std::int16_t has_list() override;
    std::int16_t run_list() override;

    const char* list_items = nullptr;  // name i at list_items + i * (width of field 0 - 1)
    std::int16_t visible_rows = 0;     // rows of the list window
    std::int16_t cursor_row = 0;       // highlighted window row
    std::int16_t top_index = 0;        // name on the window's first row
    std::int16_t item_count = 0;       // set by the owner before each run
    const char* list_title = NO_TEXT;
    std::int8_t list_mode = 0;         // 1: editing goes on after a pick; 2: a pick ends it with LIST_PICK_ENDS
};

// Fills the record; no field or button has the highlight until dialog_draw.
void dialog_init(Dialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width,
                 std::int16_t height, std::int16_t field_count, DialogField* fields,
                 std::int16_t button_count, DialogButton* buttons, const char* title,
                 std::uint8_t style);
void list_dialog_init(ListDialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width,
                      std::int16_t height, std::int16_t field_count, DialogField* fields,
                      std::int16_t button_count, DialogButton* buttons, const char* title,
                      const char* list_items, std::int16_t visible_rows, const char* list_title,
                      std::int8_t list_mode, std::uint8_t style);

// The style of every dialog of the program: a double frame with a shadow,
// filled, with a close box.
constexpr std::uint8_t DIALOG_STYLE = FRAME_DOUBLE | BOX_SHADOW | BOX_FILL | BOX_CLOSE;

// The same over whole field and button tables; a dialog without fields
// passes its buttons alone.
template <std::size_t F, std::size_t B>
void dialog_init(Dialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width, std::int16_t height,
                 DialogField (&fields)[F], DialogButton (&buttons)[B], const char* title,
                 std::uint8_t style = DIALOG_STYLE) {
    dialog_init(dialog, col, row, width, height, static_cast<std::int16_t>(F), fields,
                static_cast<std::int16_t>(B), buttons, title, style);
}
template <std::size_t B>
void dialog_init(Dialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width, std::int16_t height,
                 DialogButton (&buttons)[B], const char* title, std::uint8_t style = DIALOG_STYLE) {
    dialog_init(dialog, col, row, width, height, 0, nullptr, static_cast<std::int16_t>(B), buttons, title, style);
}
template <std::size_t F, std::size_t B>
void list_dialog_init(ListDialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width,
                      std::int16_t height, DialogField (&fields)[F], DialogButton (&buttons)[B], const char* title,
                      const char* list_items, std::int16_t visible_rows, const char* list_title,
                      std::int8_t list_mode) {
    list_dialog_init(dialog, col, row, width, height, static_cast<std::int16_t>(F), fields,
                     static_cast<std::int16_t>(B), buttons, title, list_items, visible_rows, list_title, list_mode,
                     DIALOG_STYLE);
}

// Draws the whole dialog and puts the focus on field 0 and button 0; leaves
// the console colours black on light grey.
void dialog_draw(Dialog& dialog);
// The current field's text or check box.
void dialog_draw_field(Dialog& dialog);
// The current button with its shadow, not highlighted.
void dialog_draw_button(Dialog& dialog);

// Attribute swaps in place; every call is undone by a second one.
void toggle_label_highlight(Dialog& dialog);
void toggle_value_highlight(Dialog& dialog);
void toggle_button_highlight(Dialog& dialog);

// Edits the current field until a key ends it:
// 9 Tab, 13 Enter, 27 Escape, 0 F1, 80 a pick from a list that ends the
// edit, or the character of an event seen while a mouse button was down.
// Returns 27 when there is no field to edit.
std::uint8_t dialog_edit_field(Dialog& dialog);
// Handles a left press: 27 on the close box, 13 when a button was pressed
// and released over it, 0 otherwise.
std::uint8_t dialog_mouse(Dialog& dialog);
// Tab: the next field, then the buttons after button 0, then field 0 again.
void dialog_next_focus(Dialog& dialog);
// Moves the button highlight one button on, wrapping to button 0.
void dialog_next_button(Dialog& dialog);

// Messages of error_box.
constexpr std::int8_t ERR_NO_MEMORY = 0;
constexpr std::int8_t ERR_NO_MEMORY_SHELL = 1;
constexpr std::int8_t ERR_READING = 2;
constexpr std::int8_t ERR_WRITING = 3;
constexpr std::int8_t ERR_NOT_VALID_FILE = 4;
constexpr std::int8_t ERR_INVALID_NAME = 5;
constexpr std::int8_t ERR_CANT_READ = 6;
constexpr std::int8_t ERR_CANT_WRITE = 7;
constexpr std::int8_t ERR_NO_DIRECTORY = 8;
constexpr std::int8_t ERR_NO_COMMAND = 9;

// Questions of question_box.
constexpr std::int8_t QUESTION_EXIT = 0;
constexpr std::int8_t QUESTION_SAVE = 1;
constexpr std::int8_t QUESTION_BUILTIN_HELP = 2;
constexpr std::int8_t QUESTION_NO_FONT = 3;
constexpr std::int8_t QUESTION_OVERWRITE = 4;
constexpr std::int8_t QUESTION_CHANGED_ON_DISK = 5;  // asked in a box of its own look

inline constexpr const char* error_table[] = {
    "Fatal: Not enough memory", "Not enough memory for shell", "Error reading the file",
    "Error writing the file",   "Not valid file",              "Invalid name of file",
    "Can't read the file",      "Can't write the file",        "Not exist directory",
    "Command not found in line",
};
inline constexpr const char* question_table[] = {
    "Exit. Are you sure?",
    "not saved.  Save?",
    "KRONTVIX.HLP not found. Build-in help?",
    "Warning: KRONTVIX.FNT not found. Exit?",
    "The file already exist. Owerwrite?",
    "The file changed on disk. Owerwrite?",
};

// The dialogs layer's state: the records of the two boxes, filled by
// init_dialog_records.
struct DialogState {
    Dialog error_dialog;
    Dialog question_dialog;
    Dialog disk_question_dialog;  // a file changed on disk: a question of its own look
    Dialog notice_dialog;  // sized for each notice_box
    DialogButton notice_button;  // placed and named for each notice
    bool operator==(const DialogState&) const = default;
};
extern DialogState dialog_state;
// dialog_state as at start.
void reset_dialog_state();
inline Dialog& error_dialog = dialog_state.error_dialog;
inline Dialog& question_dialog = dialog_state.question_dialog;
inline Dialog& disk_question_dialog = dialog_state.disk_question_dialog;

// Fills the fixed dialog records at start-up, before anything is drawn.
void init_dialog_records();

// Waits until the user acknowledges a box with an Ok button: Enter, Escape,
// the O key, or the Ok button or the close box pressed with the left button
// and let go over it.  Tested after each event, so the box always waits for
// one: the O key's code left over from a box just closed must not close
// this one unseen.
void wait_for_ok(Dialog& dialog);

// Shows a message of error_table until the user acknowledges it.
void error_box(std::int8_t index);
// Asks a question of question_table: 0 Yes, 1 No, 2 Cancel.
std::uint8_t question_box(std::int8_t index);
// The same box with a question of the caller's (at most 38 characters).
std::uint8_t question_box_text(const char* text);

// A box of a few lines of text (at most NOTICE_LINES of at most
// NOTICE_WIDTH characters) with an Ok button, sized to them and centred;
// closes as an error box does.
constexpr int NOTICE_LINES = 8;
constexpr int NOTICE_WIDTH = 70;
void notice_box(const char* title, const char* const* lines, int count);
