/*
 * Runs the drop-down list of a dialog's field 0: a window over the field shows a page of
 * fixed-width names, and Enter copies the highlighted one into the field's text. The chosen name
 * is always top_index + cursor_row; keys change these two, and draw_rows then repaints the page
 * from them. Names are reached through list_name, which turns an index outside the list into null,
 * so short lists show blank rows. Window title and rows are both built in the shared text_scratch,
 * so each is printed before the next is composed.
 */
#include <cstring>

#include "dialogs/dialog.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {

// Name i of the list, or null when the list holds no such name.  Names sit
// at a stride of the field width less one.
const char* list_name(const ListDialog& d, int i) {
    // A field of width 14 holds 12 characters and a zero, so the stride is 13 and name 3 starts at
    // byte 39.
    const int stride = d.fields[0].width - 1;
    if (d.list_items == nullptr || stride < 1 || i < 0 || i >= d.item_count) {
        return nullptr;
    }
    return d.list_items + i * stride;
}

// Length of a name, never past its slot (width - 2 characters and a zero).
std::size_t name_length(const ListDialog& d, const char* name) {
    const int longest = d.fields[0].width - 2;
    std::size_t n = 0;
    while (static_cast<int>(n) < longest && name[n] != 0) {
        ++n;
    }
    return n;
}

void draw_rows(const ListDialog& d) {
    const DialogField& f = d.fields[0];
    cursor_hide();
    int width = f.width;
    // Leaves one byte of the scratch buffer for the closing zero.
    if (width > TEXT_SCRATCH_SIZE - 1) {
        width = TEXT_SCRATCH_SIZE - 1;
    }
    for (int r = 0; r < d.visible_rows; ++r) {
        std::size_t length = 0;
        if (width > 0) {
            text_scratch[length++] = ' ';
        }
        if (const char* name = list_name(d, d.top_index + r)) {
            std::size_t n = name_length(d, name);
            if (length + n > static_cast<std::size_t>(width)) {
                n = static_cast<std::size_t>(width) - length;
            }
            std::memcpy(text_scratch + length, name, n);
            length += n;
        }
        // Padding to the full width wipes what a longer name left on this row before scrolling.
        while (static_cast<int>(length) < width) {
            text_scratch[length++] = ' ';
        }
        text_scratch[length] = 0;
        if (r == d.cursor_row) {
            set_text_colours(LIST_CURSOR_BACKGROUND, LIST_CURSOR_FG);
        } else {
            set_text_colours(LIST_BACKGROUND, LIST_ROW_FG);
        }
        print_at(c16(f.row + r), text_scratch, f.col);
    }
}

}  // namespace

// The mode itself is the answer: 0 means no list, any other value counts as yes.
std::int16_t ListDialog::has_list() { return list_mode; }

std::int16_t ListDialog::run_list() {
    // Leaves before save_screen, so that each save here is paired with the restore at the end.
    if (current_field != 0 || fields == nullptr || field_count <= 0) {
        return CH_ESCAPE;
    }
    DialogField& f = fields[0];
    save_screen(&modal_save);

    draw_box(c16(f.col - 1), c16(f.row - 1), f.width, visible_rows, LIST_BACKGROUND, LIST_FOREGROUND, "",
             FRAME_DOUBLE | BOX_FILL | BOX_SCROLL_BAR);
    // The title goes over the top edge after the frame, centred like a box title.
    std::size_t title_length = std::strlen(list_title);
    if (title_length > TEXT_SCRATCH_SIZE - 3) {
        title_length = TEXT_SCRATCH_SIZE - 3;
    }
    text_scratch[0] = ' ';
    std::memcpy(text_scratch + 1, list_title, title_length);
    text_scratch[title_length + 1] = ' ';
    text_scratch[title_length + 2] = 0;
    // A 5-character title over width 14 gives (14 - 5) / 2 = 4, so its leading blank lands 4 cells
    // right of the frame's corner at col - 1.
    const auto offset = static_cast<std::uint16_t>(static_cast<std::uint16_t>(f.width - title_length) / 2);
    set_text_colours(LIST_BACKGROUND, LIST_FOREGROUND);
    print_at(c16(f.row - 1), text_scratch, c16(f.col - 1 + offset));

    top_index = 0;
    cursor_row = 0;
    draw_rows(*this);

    std::uint8_t key = 0;
    for (;;) {
        key = wait_event(0);
        if (key == 0) {
            switch (input_state.scan_code) {
            case SCAN_UP:
                if (cursor_row > 0) {
                    --cursor_row;
                } else if (top_index > 0) {
                    --top_index;
                }
                break;
            case SCAN_DOWN:
                // The highlight moves first; the names scroll only once it is on the last row.
                if (cursor_row < visible_rows - 1) {
                    ++cursor_row;
                } else if (top_index + visible_rows < item_count) {
                    ++top_index;
                }
                break;
            case SCAN_PGUP:
                if (top_index == 0) {
                    cursor_row = 0;
                } else {
                    // May go below zero, as with top_index 4 and 10 rows; the check after the
                    // switch brings it back to 0.
                    top_index = c16(top_index - visible_rows);
                }
                break;
            case SCAN_PGDN:
                // With 25 names and 10 rows, PgDn takes top_index from 0 to 10, then to 15 instead
                // of 20; a third press moves only the highlight, to the last name.
                if (top_index >= item_count - visible_rows) {
                    cursor_row = c16(visible_rows - 1);
                } else {
                    top_index = c16(top_index + visible_rows);
                    if (top_index > item_count - visible_rows) {
                        top_index = c16(item_count - visible_rows);
                    }
                }
                break;
            default:
                break;
            }
            if (top_index < 0) {
                top_index = 0;
            }
            draw_rows(*this);
        }
        if (key == CH_ENTER || key == CH_ESCAPE) {
            break;
        }
    }

    if (key == CH_ENTER && f.value != nullptr) {
        // Null when the highlight rests on a blank row of a short list; the field then keeps its
        // text, though Enter is still returned.
        if (const char* name = list_name(*this, top_index + cursor_row)) {
            const std::size_t n = name_length(*this, name);
            std::memmove(f.value, name, n);
            // A name has at most width - 2 characters, so the zero fits the width - 1 bytes a
            // field's text must have.
            f.value[n] = 0;
        }
    }

    // The window covers the field, so the old screen must come back before the field is drawn; the
    // other way round, the restore would bring back the old value.
    restore_screen(&modal_save, 1);
    dialog_draw_field(*this);
    return key;
}

void list_dialog_init(ListDialog& dialog, std::int16_t col, std::int16_t row, std::int16_t width,
                      std::int16_t height, std::int16_t field_count, DialogField* fields,
                      std::int16_t button_count, DialogButton* buttons, const char* title,
                      const char* list_items, std::int16_t visible_rows, const char* list_title,
                      std::int8_t list_mode, std::uint8_t style) {
    dialog_init(dialog, col, row, width, height, field_count, fields, button_count, buttons, title, style);
    dialog.list_items = list_items;
    dialog.visible_rows = visible_rows;
    // run_list takes the length of this title, so null must not get through. item_count is not set
    // here; the owner has to fill it in before the list opens.
    dialog.list_title = list_title != nullptr ? list_title : "";
    dialog.list_mode = list_mode;
}
