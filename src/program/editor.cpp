#include "program/editor.h"

#include "commands/commands.h"
#include "files/file_dialogs.h"
#include "files/level_link.h"
#include "files/levels_file.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "platform/platform.h"
#include "program/command_keys.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

constexpr std::int16_t NO_SPOT = -1;

std::uint8_t& cell(std::int16_t x, std::int16_t y) { return current_record().tiles[y * LEVEL_WIDTH + x]; }

bool on_map(std::int16_t col, std::int16_t row) {
    return row > 1 && row <= MAP_ROWS + 1 && col > 1 && col <= MAP_COLS + 1;
}

// One cell of a stroke: painted with what the buttons held now ask for.
void paint_stroke_cell(int col, int row, void* /*context*/) {
    const InputState& in = input_state;
    if (!on_map(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row))) {
        return;  // the line between two reports is clipped to the map
    }
    const std::uint8_t t = in.mouse_buttons == MOUSE_RIGHT ? 0 : palette_order[static_cast<std::size_t>(selected_item)];
    change_cell(static_cast<std::int16_t>(col - 1), static_cast<std::int16_t>(row - 1), t);
    put_cell_pair(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row), &tile_look(t).ch);
}

// The middle button picks up the item under it; then any held button paints
// every cell on the straight line from one reported position to the next,
// so that a quick stroke leaves no gaps.  The whole stroke, from press to
// release, is one undo step.
void paint_on_map() {
    InputState& in = input_state;
    if (in.mouse_buttons == MOUSE_MIDDLE) {
        const std::uint8_t code = cell(static_cast<std::int16_t>(in.mouse_col - 1),
                                       static_cast<std::int16_t>(in.mouse_row - 1));
        for (std::int16_t j = 0; j < PALETTE_SIZE; ++j) {
            if (code == palette_order[static_cast<std::size_t>(j)]) {
                select_palette_item(j);
            }
        }
    }
    std::int16_t last_col = -1;
    std::int16_t last_row = -1;
    begin_undo_step();
    while (in.mouse_buttons != 0) {
        if (in.mouse_col != last_col || in.mouse_row != last_row) {
            mouse_hide();
            if (last_col == -1) {
                paint_stroke_cell(in.mouse_col, in.mouse_row, nullptr);
            } else {
                // The previous position was painted already; the line goes on from it.
                struct From {
                    int col, row;
                    bool first;
                } from{last_col, last_row, true};
                for_each_line_cell(
                    last_col, last_row, in.mouse_col, in.mouse_row,
                    [](int col, int row, void* context) {
                        auto& f = *static_cast<From*>(context);
                        if (f.first) {
                            f.first = false;
                            return;
                        }
                        paint_stroke_cell(col, row, nullptr);
                    },
                    &from);
            }
            draw_status_line();
            mouse_show();
            last_col = in.mouse_col;
            last_row = in.mouse_row;
        }
        wait_event(WAIT_POLL_ONCE);
    }
    end_undo_step();
    mouse_hide();
}

// A left click on the map while a mouse block follows the pointer fixes the
// block's far corner there; the click paints nothing.
bool fix_block_on_click() {
    InputState& in = input_state;
    std::int16_t col = 0;
    std::int16_t row = 0;
    if (in.mouse_buttons != MOUSE_LEFT || !map_cell_at(in.mouse_col, in.mouse_row, col, row) ||
        !fix_block(col, row)) {
        return false;
    }
    while (in.mouse_buttons != 0) {
        wait_event(WAIT_POLL_ONCE);
    }
    mouse_hide();
    return true;
}

// Any button on a palette item selects it.
void press_on_palette() {
    const InputState& in = input_state;
    for (std::int16_t i = 0; i < PALETTE_SIZE; ++i) {
        if (palette_row(i) == in.mouse_row && palette_col(i) - 1 <= in.mouse_col &&
            in.mouse_col <= palette_col(i) + 1) {
            mouse_hide();
            select_palette_item(i);
            return;
        }
    }
    mouse_hide();
}

void panel_action(std::int16_t spot) {
    const std::int16_t level = level_store.current_level;
    switch (spot) {
    case SPOT_FIRST_LEVEL: set_current_level(0); break;
    case SPOT_PREVIOUS_LEVEL: if (level > 0) set_current_level(static_cast<std::int16_t>(level - 1)); break;
    case SPOT_NEXT_LEVEL: if (level < LEVEL_COUNT - 1) set_current_level(static_cast<std::int16_t>(level + 1)); break;
    case SPOT_LAST_LEVEL: set_current_level(LEVEL_COUNT - 1); break;
    case SPOT_GRAVITY: toggle_gravity(); break;
    default: panel_command(spot); break;
    }
}

// A panel spot acts when the left button is released over it.
void press_on_panel() {
    InputState& in = input_state;
    std::int16_t pressed = NO_SPOT;
    while (in.mouse_buttons & MOUSE_LEFT) {
        std::int16_t found = NO_SPOT;
        for (std::int16_t k = 0; k < PANEL_SPOT_COUNT; ++k) {
            const PanelHotSpot& s = panel_hot_spots[static_cast<std::size_t>(k)];
            if (s.row == in.mouse_row && s.first_col <= in.mouse_col && in.mouse_col <= s.last_col) {
                found = k;
                break;
            }
        }
        if (found != NO_SPOT && found != pressed) {
            mouse_hide();
            if (pressed != NO_SPOT) {
                highlight_hot_spot(pressed);
            }
            pressed = found;
            highlight_hot_spot(pressed);
            mouse_show();
        } else if (found == NO_SPOT && pressed != NO_SPOT) {
            mouse_hide();
            highlight_hot_spot(pressed);
            mouse_show();
            pressed = NO_SPOT;
        }
        wait_event(WAIT_POLL_ONCE);
    }
    mouse_hide();
    if (pressed != NO_SPOT) {
        highlight_hot_spot(pressed);
        panel_action(pressed);
        draw_level_panel();
    }
}

void handle_mouse() {
    const InputState& in = input_state;
    mouse_show();
    if (in.mouse_row == 25) {
        if (!menu_bar_press()) {
            mouse_hide();
        }
    } else if (on_map(in.mouse_col, in.mouse_row)) {
        if (fix_block_on_click()) {
            return;
        }
        show_block();  // the block stays shown while the mouse paints
        paint_on_map();
        hide_block();
    } else if (palette_row(0) <= in.mouse_row && in.mouse_row <= palette_row(PALETTE_SIZE) &&
               (in.mouse_row - 6) % 2 == 0) {
        press_on_palette();
    } else {
        press_on_panel();
    }
}

}  // namespace

void run_editor() {
    InputState& in = input_state;
    model_state.map_cursor_col = 1;
    model_state.map_cursor_row = 1;
    set_current_level(0);
    draw_box(61, 1, 18, 22, 0, 14, "", FRAME_DOUBLE | BOX_FILL);
    draw_level_panel();
    draw_palette();
    select_palette_item(0);
    bool looked_for_kept_work = false;
    for (;;) {
        // A mouse block and the where-am-I line follow the pointer: the wait
        // then also ends when the pointer enters another cell.
        const bool follow = block.follows == 1 || (model_state.status_line == 1 && key_mode == KEY_MODE_MOUSE);
        platform::track_pointer_moves(follow);
        follow_pointer();
        draw_status_line();
        show_block();
        // In keyboard drawing mode the text cursor stands on the map cursor's cell.
        in.edit_cursor_col = model_state.map_cursor_col;
        in.edit_cursor_row = model_state.map_cursor_row;
        const auto flags = static_cast<std::uint16_t>(
            (key_mode == KEY_MODE_KEYBOARD ? WAIT_NORMAL_CURSOR | WAIT_CURSOR_OFFSET : 0) |
            (follow ? WAIT_POINTER_MOVES : 0));
        if (!looked_for_kept_work) {
            // The editing screen is shown, as the wait shows it, before the
            // look for kept work, which writes this editor's record in the
            // state directory: the start does not wait for that directory.
            looked_for_kept_work = true;
            wait_event(flags | WAIT_SHOW_ONLY);
            hide_block();
            offer_kept_work();
            continue;
        }
        const std::uint8_t ch = wait_event(flags);
        hide_block();
        if (in.pointer_moved == 1) {
            continue;
        }
        if (in.mouse_buttons != 0) {
            handle_mouse();
        }
        handle_command_key(ch);
        char handed[13];
        if (platform::take_open_request(handed, sizeof handed)) {
            open_handed_file(handed);
        }
        if (platform::take_refused_file_request()) {
            refuse_handed_file();
        }
        take_linked_level();
    }
}
