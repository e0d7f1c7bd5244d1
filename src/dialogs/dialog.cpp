/*
 * Draws dialogs directly into the screen's text cells and handles their focus, mouse and typing. A
 * caller sets a Dialog up with dialog_init, paints it with dialog_draw, and then loops over
 * dialog_edit_field, dialog_mouse and dialog_next_focus, acting on the key codes that come back.
 * Focus is two indexes, current_field and current_button, and an index equal to its count means
 * that nothing there has the focus. Highlights exist only as attributes on the screen and are
 * toggled, so one must be switched off before its index moves and on again afterwards.
 */
#include "dialogs/dialog.h"

#include <cstring>

#include "dialogs/field_text.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {

// The longest text that fits text_scratch with its terminating zero.
constexpr std::size_t SCRATCH_CHARS = TEXT_SCRATCH_SIZE - 1;

// Capitals in labels and buttons get the hot colour, and the label and button highlights skip them
// so that they keep it.
bool is_hot(char c) { return c >= 'A' && c <= 'Z'; }

// A width of 0 marks a check box; its value is then a flag in the first character, not a text.
bool is_check_box(const DialogField& field) { return field.width == 0; }

// Null is a normal answer here, meaning that the focus is past the last field; the callers then do
// nothing or end the edit. focused_button works the same way.
DialogField* focused_field(Dialog& d) {
    if (d.fields == nullptr || d.current_field < 0 || d.current_field >= d.field_count) {
        return nullptr;
    }
    return &d.fields[d.current_field];
}

DialogButton* focused_button(Dialog& d) {
    if (d.buttons == nullptr || d.current_button < 0 || d.current_button >= d.button_count) {
        return nullptr;
    }
    return &d.buttons[d.current_button];
}

// Characters of a text field; a check box has none.
int text_length(const DialogField& field) {
    if (is_check_box(field) || field.value == nullptr) {
        return 0;
    }
    return static_cast<int>(std::strlen(field.value));
}

int button_length(const DialogButton& button) { return static_cast<int>(std::strlen(button.text)); }

// A button's face is its text with a blank on each side: "Cancel" at column 44 covers columns 44
// to 51. The shadow does not count.
bool on_button(const DialogButton& b) {
    const InputState& in = input_state;
    return in.mouse_row == b.row && b.col <= in.mouse_col && in.mouse_col <= b.col + button_length(b) + 1;
}

// The button shifted one cell right over its shadow; the uncovered cells
// take the dialog's background.
void draw_pressed_button(const DialogButton& b) {
    const int n = button_length(b);
    // Runs from right to left because each cell takes the content of its left neighbour; the other
    // way round the first cell would be smeared over the whole button. The first cell written is
    // the one that held the right-hand shadow.
    for (int x = b.col + n + 2; x >= b.col + 1; --x) {
        put_cell_word(c16(x), b.row, get_cell_word(c16(x - 1), b.row));
        put_attr(c16(x), c16(b.row + 1), PRESSED_GAP_ATTR);
    }
    put_attr(b.col, b.row, PRESSED_GAP_ATTR);
}

// Follows the held left button over a pressed button; 13 when it is let go
// over the button, else 0 with the earlier highlight back.
std::uint8_t track_button(Dialog& d, std::int16_t hit) {
    InputState& in = input_state;
    const DialogButton& b = d.buttons[hit];
    const std::int16_t remembered = d.current_button;
    // The toggle works on current_button, so the old highlight goes off before the index changes
    // and the new one comes on after it.
    toggle_button_highlight(d);
    d.current_button = hit;
    toggle_button_highlight(d);
    mouse_show();

    bool shown_pressed = false;
    // The button state changes only through the wait at the end of the loop. The button is
    // repainted only when the pointer crosses its edge, with the mouse hidden so that its pointer
    // is not mixed into the cells being copied.
    while ((in.mouse_buttons & MOUSE_LEFT) != 0) {
        if (on_button(b)) {
            if (!shown_pressed) {
                mouse_hide();
                draw_pressed_button(b);
                mouse_show();
                shown_pressed = true;
            }
        } else if (shown_pressed) {
            mouse_hide();
            // Drawing the button restores its face and shadow in the plain colours, so the
            // highlight has to be toggled on again after it.
            dialog_draw_button(d);
            toggle_button_highlight(d);
            mouse_show();
            shown_pressed = false;
        }
        wait_event(WAIT_POLL_ONCE);
    }

    mouse_hide();
    // The flag still tells whether the pointer was over the button at the last check. If so, the
    // hit button stays current, and the caller reads from current_button which one the Enter
    // belongs to.
    if (shown_pressed) {
        dialog_draw_button(d);
        toggle_button_highlight(d);
        return CH_ENTER;
    }
    toggle_button_highlight(d);
    // Let go elsewhere, the press counts for nothing. A remembered index equal to the count is
    // fine, as the toggle then finds no button.
    d.current_button = remembered;
    toggle_button_highlight(d);
    return 0;
}

}  // namespace

// With this answer dialog_draw paints no list arrow and dialog_edit_field ignores a request to
// open the list.
std::int16_t Dialog::has_list() { return 0; }
std::int16_t Dialog::run_list() { return 0; }

void dialog_init(Dialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width,
                 std::int16_t height, std::int16_t field_count, DialogField* fields,
                 std::int16_t button_count, DialogButton* buttons, const char* title,
                 std::uint8_t style) {
    dialog.col = col;
    dialog.row = row;
    dialog.width = width;
    dialog.height = height;
    dialog.field_count = field_count;
    dialog.current_field = 0;
    // The arrays are kept by pointer, not copied, so they must live as long as the dialog is used.
    dialog.fields = fields;
    dialog.button_count = button_count;
    // No button is current until dialog_draw selects the first one.
    dialog.current_button = button_count;
    dialog.buttons = buttons;
    dialog.title = title != nullptr ? title : "";
    dialog.style = style;
}

// ------------------------------------------------------------ drawing ---

void dialog_draw_field(Dialog& dialog) {
    cursor_hide();
    const DialogField* f = focused_field(dialog);
    if (f == nullptr) {
        return;
    }
    if (is_check_box(*f)) {
        // A check box shows as [X] or [ ], and a missing value counts as off.
        const bool on = f->value != nullptr && f->value[0] != 0;
        put_cell(f->col, f->row, 0x5B, CHECK_BOX_ATTR);
        put_cell(c16(f->col + 1), f->row, on ? 0x58 : 0x20, CHECK_BOX_ATTR);
        put_cell(c16(f->col + 2), f->row, 0x5D, CHECK_BOX_ATTR);
        return;
    }
    // A text longer than the field is shown in full; only the scratch line
    // bounds it.
    std::size_t length = static_cast<std::size_t>(text_length(*f));
    if (length > SCRATCH_CHARS) {
        length = SCRATCH_CHARS;
    }
    std::memcpy(text_scratch, f->value, length);
    // One cell at each end of the field stays free, so a width of 22 pads the text to 20. The
    // padding wipes what is left of a longer text drawn before.
    std::size_t padded = f->width > 2 ? static_cast<std::size_t>(f->width - 2) : 0;
    if (padded > SCRATCH_CHARS) {
        padded = SCRATCH_CHARS;
    }
    while (length < padded) {
        text_scratch[length++] = ' ';
    }
    text_scratch[length] = 0;
    set_text_colours(FIELD_BACKGROUND, FIELD_FOREGROUND);
    print_at(f->row, text_scratch, c16(f->col + 1));
}

void dialog_draw_button(Dialog& dialog) {
    const DialogButton* b = focused_button(dialog);
    if (b == nullptr) {
        return;
    }
    std::size_t n = std::strlen(b->text);
    // Two characters are held back for the blanks around the text.
    if (n > SCRATCH_CHARS - 2) {
        n = SCRATCH_CHARS - 2;
    }
    text_scratch[0] = ' ';
    std::memcpy(text_scratch + 1, b->text, n);
    text_scratch[n + 1] = ' ';
    text_scratch[n + 2] = 0;
    const int composed = static_cast<int>(n + 2);
    for (int k = 0; k < composed; ++k) {
        const char c = text_scratch[k];
        put_cell(c16(b->col + k), b->row, static_cast<std::uint8_t>(c), is_hot(c) ? BUTTON_HOT_ATTR : BUTTON_ATTR);
        // The shadow is made of half blocks, one row down and one cell to the right. For "Cancel"
        // at column 44 the face takes 44 to 51, the lower shadow 45 to 52, and the right edge is
        // at 52.
        put_cell(c16(b->col + k + 1), c16(b->row + 1), 0xDF, BUTTON_SHADOW_ATTR);
    }
    put_cell(c16(b->col + composed), b->row, 0xDC, BUTTON_SHADOW_ATTR);
}

void dialog_draw(Dialog& dialog) {
    draw_box(dialog.col, dialog.row, dialog.width, dialog.height, DIALOG_BACKGROUND, DIALOG_FOREGROUND, dialog.title, dialog.style);

    for (std::int16_t i = 0; dialog.fields != nullptr && i < dialog.field_count; ++i) {
        // dialog_draw_field paints whichever field has the focus, so the index itself serves as
        // the loop variable and is set back to the first field below.
        dialog.current_field = i;
        const DialogField& f = dialog.fields[i];
        std::size_t length = std::strlen(f.label);
        if (length > SCRATCH_CHARS) {
            length = SCRATCH_CHARS;
        }
        std::memcpy(text_scratch, f.label, length);
        text_scratch[length] = 0;
        // Printed one character at a time because capitals take another colour than the rest of
        // the label.
        for (std::size_t k = 0; k < length; ++k) {
            const char one[2] = {text_scratch[k], 0};
            set_text_colours(DIALOG_BACKGROUND, is_hot(one[0]) ? LABEL_HOT_FG : LABEL_FG);
            print_at(c16(f.row - 1), one, c16(f.col + static_cast<int>(k)));
        }
        for (int x = f.col; x < f.col + f.width; ++x) {
            put_attr(c16(x), f.row, FIELD_ATTR);
        }
        dialog_draw_field(dialog);
    }

    if (dialog.fields != nullptr && dialog.field_count > 0) {
        dialog.current_field = 0;
        toggle_label_highlight(dialog);
        toggle_value_highlight(dialog);
        // Only the first field can carry a list. Its arrow takes the three cells after the field,
        // the same ones that dialog_edit_field tests for a press.
        if (dialog.has_list() != 0) {
            const DialogField& f = dialog.fields[0];
            const int x = f.col + f.width;
            put_cell(c16(x), f.row, 0xDE, LIST_ARROW_EDGE_ATTR);
            put_cell(c16(x + 1), f.row, 0x19, LIST_ARROW_ATTR);
            put_cell(c16(x + 2), f.row, 0xDD, LIST_ARROW_EDGE_ATTR);
        }
    }

    for (std::int16_t i = 0; dialog.buttons != nullptr && i < dialog.button_count; ++i) {
        // The buttons are painted through current_button in the same way; afterwards the first one
        // is current and highlighted.
        dialog.current_button = i;
        dialog_draw_button(dialog);
    }
    if (dialog.buttons != nullptr && dialog.button_count > 0) {
        dialog.current_button = 0;
        toggle_button_highlight(dialog);
    }

    set_text_colours(DIALOG_BACKGROUND, LABEL_FG);
}

// --------------------------------------------------------- highlights ---

void toggle_label_highlight(Dialog& dialog) {
    const DialogField* f = focused_field(dialog);
    if (f == nullptr) {
        return;
    }
    for (int k = 0; f->label[k] != 0; ++k) {
        if (!is_hot(f->label[k])) {
            const auto x = c16(f->col + k);
            const auto y = c16(f->row - 1);
            // The two colours add up to a fixed sum, so subtracting the present one gives the
            // other, and a second call brings the first back. This holds only while the cell still
            // has one of the two.
            put_attr(x, y, static_cast<std::uint8_t>(LABEL_HIGHLIGHT_SUM - get_attr(x, y)));
        }
    }
}

void toggle_value_highlight(Dialog& dialog) {
    const DialogField* f = focused_field(dialog);
    if (f == nullptr) {
        return;
    }
    // Only the characters of the text are covered, not the padding, so the text must not change
    // between switching the highlight on and off.
    const int length = text_length(*f);
    for (int k = 0; k < length; ++k) {
        const auto x = c16(f->col + 1 + k);
        put_attr(x, f->row, static_cast<std::uint8_t>(VALUE_HIGHLIGHT_SUM - get_attr(x, f->row)));
    }
}

void toggle_button_highlight(Dialog& dialog) {
    const DialogButton* b = focused_button(dialog);
    if (b == nullptr) {
        return;
    }
    for (int k = 0; b->text[k] != 0; ++k) {
        if (!is_hot(b->text[k])) {
            const auto x = c16(b->col + 1 + k);
            // The same trick with a sum of 79: an attribute of 15 would become 64, and then 15
            // again.
            put_attr(x, b->row, static_cast<std::uint8_t>(79 - get_attr(x, b->row)));
        }
    }
}

// -------------------------------------------------------------- focus ---

void dialog_next_button(Dialog& dialog) {
    if (dialog.buttons == nullptr || dialog.button_count <= 0) {
        return;
    }
    // With no button current there is no highlight to take off, and the step below then wraps to
    // button 0.
    if (dialog.current_button < dialog.button_count) {
        toggle_button_highlight(dialog);
    }
    ++dialog.current_button;
    if (dialog.current_button >= dialog.button_count) {
        dialog.current_button = 0;
    }
    toggle_button_highlight(dialog);
}

void dialog_next_focus(Dialog& dialog) {
    // Tab order is the fields, then the buttons, then the first field again. A dialog without
    // fields does not react.
    if (dialog.fields == nullptr || dialog.field_count <= 0) {
        return;
    }
    if (dialog.current_field < dialog.field_count) {
        toggle_label_highlight(dialog);
        ++dialog.current_field;
        if (dialog.current_field < dialog.field_count) {
            toggle_label_highlight(dialog);
            toggle_value_highlight(dialog);
            return;
        }
    }
    // Past the last field, current_field stays at the count while the buttons have the focus.
    // Button 0 was already current during the fields, so this step goes to button 1.
    dialog_next_button(dialog);
    // Coming round to button 0 closes the circle, and the first field gets its label and value
    // highlights back.
    if (dialog.current_button == 0) {
        dialog.current_field = 0;
        toggle_label_highlight(dialog);
        toggle_value_highlight(dialog);
    }
}

// -------------------------------------------------------------- mouse ---

std::uint8_t dialog_mouse(Dialog& dialog) {
    const InputState& in = input_state;
    const int mc = in.mouse_col;
    const int mr = in.mouse_row;
    // The frame lies outside width and height, hence the + 1: a box at row 7 with height 7 covers
    // rows 7 to 15. A press beyond it gives 0.
    if (mr < dialog.row || mr > dialog.row + dialog.height + 1 || mc < dialog.col ||
        mc > dialog.col + dialog.width + 1) {
        return 0;
    }
    // These three cells of the top border are the close mark, and a press there acts as Esc.
    if (mr == dialog.row && dialog.col + 2 <= mc && mc <= dialog.col + 4) {
        return CH_ESCAPE;
    }

    for (std::int16_t i = 0; dialog.fields != nullptr && i < dialog.field_count; ++i) {
        DialogField& f = dialog.fields[i];
        int w = f.width;
        if (is_check_box(f)) {
            // A check box has no width of its own, so the length of its label is used, but at
            // least the three cells of the box.
            w = static_cast<int>(std::strlen(f.label));
            if (w < 3) {
                w = 3;
            }
        }
        // The label's row counts as part of the field, and so does one cell to its left.
        if ((mr == f.row || mr == f.row - 1) && f.col - 1 <= mc && mc <= f.col + w - 1) {
            toggle_label_highlight(dialog);  // nothing when the focus is on the buttons
            dialog.current_field = i;
            if (is_check_box(f) && f.value != nullptr) {
                // Flips the flag between 0 and 1. The redraw works on the focused field, so
                // current_field has to be set before it.
                f.value[0] = static_cast<char>(f.value[0] ^ 1);
                dialog_draw_field(dialog);
            }
            toggle_label_highlight(dialog);
            return 0;
        }
    }

    for (std::int16_t i = 0; dialog.buttons != nullptr && i < dialog.button_count; ++i) {
        if (on_button(dialog.buttons[i])) {
            return track_button(dialog, i);
        }
    }
    return 0;
}

// ------------------------------------------------------------ editing ---

std::uint8_t dialog_edit_field(Dialog& dialog) {
    DialogField* focused = focused_field(dialog);
    // With no text to edit the answer is Esc, which a caller's loop takes as a cancel.
    if (focused == nullptr || focused->value == nullptr) {
        return CH_ESCAPE;
    }
    DialogField& f = *focused;
    InputState& in = input_state;
    const std::int16_t saved_col = in.edit_cursor_col;
    const std::int16_t saved_row = in.edit_cursor_row;
    // Every return after this point goes through here, so the caller's edit cursor position is put
    // back however the edit ends.
    auto finish = [&](std::uint8_t result) {
        in.edit_cursor_col = saved_col;
        in.edit_cursor_row = saved_row;
        return result;
    };

    const int start = f.col + 1;
    const bool on_list_field = dialog.current_field == 0;
    FieldText text{f.value, 0, 0, f.width - 2, is_check_box(f)};
    const auto place_caret = [&] { in.edit_cursor_col = c16(start + text.caret); };

    // Each pass is a fresh edit: selection, then keys.  The list window
    // brings the edit back here.
    for (;;) {
        // Measured again on each pass, since the list may have changed the value; the caret starts
        // behind the last character.
        text.length = text_length(f);
        text.caret = text.length;
        place_caret();
        in.edit_cursor_row = f.row;
        dialog_draw_field(dialog);

        // The whole text is highlighted only during the first wait and is switched off before a
        // key can change its length.
        toggle_value_highlight(dialog);
        std::uint8_t key = wait_event(WAIT_NORMAL_CURSOR);
        toggle_value_highlight(dialog);
        // Only the first key of a pass can clear the old text. The key itself is still passed to
        // edit_text below, and later keys edit what is there.
        if (key >= 28 && key <= 127) {
            clear_for_typing(text);
            place_caret();
            dialog_draw_field(dialog);
        }

        for (bool fresh_edit = false; !fresh_edit;) {
            if (in.mouse_buttons != 0) {
                // A press ends the edit, but for one on the list's arrow, which acts as Down.
                const bool list_button = on_list_field && dialog.has_list() != 0 && in.mouse_row == f.row &&
                                         f.col + f.width <= in.mouse_col && in.mouse_col <= f.col + f.width + 2;
                if (!list_button) {
                    // The press is still in the input state, so the caller can pass it on to
                    // dialog_mouse.
                    return finish(key);
                }
                in.scan_code = SCAN_DOWN;
            }
            switch (edit_text(text, key, in.scan_code)) {
            case FieldKey::MOVED: break;
            case FieldKey::CHANGED: dialog_draw_field(dialog); break;
            case FieldKey::ENDS: return finish(key);  // F1 ends with 0
            case FieldKey::LITERAL:
                edit_literal(text, wait_event(WAIT_NORMAL_CURSOR));
                dialog_draw_field(dialog);
                break;
            case FieldKey::OPEN_LIST:
                if (dialog.has_list() != 0) {
                    const std::int16_t r = dialog.run_list();
                    // A pick ends the edit with its own code unless has_list gives 1. In that
                    // case, or after Esc in the list, a fresh pass starts on the field's present
                    // value.
                    if (r != CH_ESCAPE && dialog.has_list() != 1) {
                        return finish(LIST_PICK_ENDS);
                    }
                    fresh_edit = true;
                }
                break;
            }
            place_caret();
            // A fresh pass reads its own first key, so waiting here as well would lose one.
            if (!fresh_edit) {
                key = wait_event(WAIT_NORMAL_CURSOR);
            }
        }
    }
}
