// Alt+L: the levels as slots.  A list of the 111 levels (number, name,
// gravity, infotrons on the map and needed) in the list window's colours;
// on the highlighted level a letter starts an operation: C copy, M move,
// S swap (then the other slot is chosen in the same list and Enter does
// it), L clear, T take a level of another file (the open dialog, then that
// file's list).  Enter on a level with no operation going shows that level.

#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "files/levels_file.h"
#include "model/level_checks.h"
#include "model/level_slots.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/model_state.h"
#include "model/undo.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {

LevelRecord& record(std::int16_t level) { return *level_store.levels[static_cast<std::size_t>(level)]; }

// One undo step; the level being edited stays the one shown, following its
// record when a move or a swap puts it in another slot.
void change_slots(const SlotChange& change) {
    begin_undo_step();
    apply_slot_change(change, level_store.levels.data(), change_level_record);
    end_undo_step();
    level_store.current_level = slot_after(change, level_store.current_level);
}

}  // namespace

void copy_level_slot(std::int16_t from, std::int16_t to) { change_slots({SLOT_COPY, from, to}); }

void move_level_slot(std::int16_t from, std::int16_t to) { change_slots({SLOT_MOVE, from, to}); }

void swap_level_slots(std::int16_t a, std::int16_t b) { change_slots({SLOT_SWAP, a, b}); }

void clear_level_slot(std::int16_t level) { change_slots({SLOT_CLEAR, level, level}); }

void put_level_slot(std::int16_t level, const LevelRecord& from) { change_level_record(level, from); }

namespace {

// The box: columns 6-75, rows 2-23; the list's rows inside it.
constexpr std::int16_t BOX_COL = 5;
constexpr std::int16_t BOX_ROW = 1;
constexpr std::int16_t BOX_WIDTH = 68;
constexpr std::int16_t BOX_HEIGHT = 21;
constexpr std::int16_t LIST_COL = BOX_COL + 3;
constexpr std::int16_t LIST_WIDTH = BOX_WIDTH - 4;
constexpr std::int16_t HEADER_ROW = BOX_ROW + 2;
constexpr std::int16_t FIRST_ROW = HEADER_ROW + 1;
constexpr std::int16_t VISIBLE_ROWS = 15;
constexpr std::int16_t PROMPT_ROW = FIRST_ROW + VISIBLE_ROWS + 1;

enum SlotAction : std::uint8_t { ACTION_NONE, ACTION_COPY, ACTION_MOVE, ACTION_SWAP, ACTION_TAKE };


struct SlotList {
    const LevelRecord* levels = nullptr;  // the store's (null) or another file's
    std::int16_t cursor = 0;              // the highlighted level
    std::int16_t top = 0;                 // the level on the first row
    SlotAction action = ACTION_NONE;
    std::int16_t chosen = 0;              // the level the operation started on
};

Dialog& slots_dialog = command_state.slots_dialog;
ScreenSave& slots_save = command_state.slots_save;
auto& slots_title = command_state.slots_title;
// Another file's levels, for a take: scratch, read afresh for each.
LevelRecord other_levels[LEVEL_COUNT];

const LevelRecord& level_of(const SlotList& list, std::int16_t i) {
    return list.levels != nullptr ? list.levels[i] : record(i);
}

void draw_row(const SlotList& list, std::int16_t i) {
    const LevelRecord& level = level_of(list, i);
    char name[LEVEL_NAME_LENGTH + 1];
    const int length = level_name_length(level);
    // Every byte shows as its glyph, as on the panel; a zero ends the name.
    std::memcpy(name, level.name, static_cast<std::size_t>(length));
    name[length] = 0;
    char text[LIST_WIDTH + 1];
    std::snprintf(text, sizeof text, " %3d  %-23s  %-3s  %4d %4u", i + 1, name, level.gravity != 0 ? "on" : "off",
                  count_interior_tiles(level, TILE_INFOTRON), static_cast<unsigned>(level.infotrons_needed));
    char line[LIST_WIDTH + 1];
    std::snprintf(line, sizeof line, "%-*.*s", LIST_WIDTH, LIST_WIDTH, text);
    if (i == list.cursor) {
        set_text_colours(LIST_CURSOR_BACKGROUND, LIST_CURSOR_FG);
    } else {
        set_text_colours(LIST_BACKGROUND, LIST_ROW_FG);
    }
    print_at_xy(LIST_COL, c16(FIRST_ROW + i - list.top), line);
}

void draw_prompt(const SlotList& list) {
    char line[LIST_WIDTH + 1];
    const int n = list.chosen + 1;
    switch (list.action) {
    case ACTION_COPY: std::snprintf(line, sizeof line, "Copy level %d to: choose the slot, Enter", n); break;
    case ACTION_MOVE: std::snprintf(line, sizeof line, "Move level %d to: choose the slot, Enter", n); break;
    case ACTION_SWAP: std::snprintf(line, sizeof line, "Swap level %d with: choose the slot, Enter", n); break;
    case ACTION_TAKE: std::snprintf(line, sizeof line, "Take which level into slot %d: choose it, Enter", n); break;
    default: std::snprintf(line, sizeof line, "C copy  M move  S swap  L clear  T take from a file"); break;
    }
    char padded[LIST_WIDTH + 1];
    std::snprintf(padded, sizeof padded, "%-*s", LIST_WIDTH, line);
    set_text_colours(DIALOG_BACKGROUND, LABEL_FG);
    print_at_xy(LIST_COL, PROMPT_ROW, padded);
    std::snprintf(padded, sizeof padded, "%-*s", LIST_WIDTH,
                  list.action == ACTION_NONE ? "Enter shows the level, Esc closes" : "Esc goes back");
    print_at_xy(LIST_COL, c16(PROMPT_ROW + 1), padded);
}

void draw_list(const SlotList& list) {
    cursor_hide();
    set_text_colours(DIALOG_BACKGROUND, LABEL_FG);
    char header[LIST_WIDTH + 1];
    std::snprintf(header, sizeof header, "%-*s", LIST_WIDTH, " No.  Name                     Grv   Map Need");
    print_at_xy(LIST_COL, HEADER_ROW, header);
    for (std::int16_t r = 0; r < VISIBLE_ROWS; ++r) {
        draw_row(list, c16(list.top + r));
    }
    draw_prompt(list);
}

void move_cursor_to(SlotList& list, int to) {
    to = to < 0 ? 0 : (to > LEVEL_COUNT - 1 ? LEVEL_COUNT - 1 : to);
    list.cursor = c16(to);
    if (list.cursor < list.top) {
        list.top = list.cursor;
    } else if (list.cursor >= list.top + VISIBLE_ROWS) {
        list.top = c16(list.cursor - VISIBLE_ROWS + 1);
    }
}

void open_box(const char* title) {
    std::snprintf(slots_title, sizeof slots_title, "%s", title);
    dialog_init(slots_dialog, BOX_COL, BOX_ROW, BOX_WIDTH, BOX_HEIGHT, 0, nullptr, 0, nullptr, slots_title,
                DIALOG_STYLE);
    dialog_draw(slots_dialog);
}

// Carries out the operation on the level under the cursor; the store's
// list shows again, on the slot that was changed.
void finish(SlotList& list) {
    const std::int16_t target = list.cursor;
    std::int16_t shown = target;
    switch (list.action) {
    case ACTION_COPY: copy_level_slot(list.chosen, target); break;
    case ACTION_MOVE: move_level_slot(list.chosen, target); break;
    case ACTION_SWAP: swap_level_slots(list.chosen, target); break;
    case ACTION_TAKE:
        put_level_slot(list.chosen, other_levels[target]);
        shown = list.chosen;
        list.levels = nullptr;
        open_box("Levels");
        break;
    default: break;
    }
    list.action = ACTION_NONE;
    move_cursor_to(list, shown);
}

void start_take(SlotList& list) {
    char name[FILE_NAME_SIZE];
    // The file dialog draws over the box; the box is drawn again after it.
    const bool picked = pick_levels_file(name) && read_levels_file(name, other_levels);
    if (picked) {
        list.levels = other_levels;
        list.action = ACTION_TAKE;
        list.chosen = list.cursor;
        char title[40];
        std::snprintf(title, sizeof title, "Levels of %s", name);
        open_box(title);
        move_cursor_to(list, 0);
    } else {
        open_box("Levels");
    }
}

// Back out of an operation, or out of the list.  False when the list closes.
bool go_back(SlotList& list) {
    if (list.action == ACTION_NONE) {
        return false;
    }
    if (list.action == ACTION_TAKE) {
        list.levels = nullptr;
        open_box("Levels");
    }
    move_cursor_to(list, list.chosen);
    list.action = ACTION_NONE;
    return true;
}

}  // namespace

void level_slots() {
    InputState& in = input_state;
    SlotList list;
    save_screen(&slots_save);
    open_box("Levels");
    move_cursor_to(list, level_store.current_level);
    bool show_chosen = false;
    for (;;) {
        draw_list(list);
        const std::uint8_t key = wait_event(0);
        if (in.mouse_buttons != 0) {
            const std::int16_t row = in.mouse_row;
            const bool on_row = in.mouse_col >= LIST_COL && in.mouse_col < LIST_COL + LIST_WIDTH &&
                                row >= FIRST_ROW && row < FIRST_ROW + VISIBLE_ROWS;
            if (in.mouse_buttons == MOUSE_LEFT && !on_row && dialog_mouse(slots_dialog) == CH_ESCAPE) {
                break;
            }
            if (on_row) {
                move_cursor_to(list, list.top + row - FIRST_ROW);
            }
            while (in.mouse_buttons != 0) {
                wait_event(WAIT_POLL_ONCE);
            }
            continue;
        }
        if (key == CH_ESCAPE) {
            if (!go_back(list)) {
                break;
            }
            continue;
        }
        if (key == CH_ENTER) {
            if (list.action == ACTION_NONE) {
                show_chosen = true;
                break;
            }
            finish(list);
            continue;
        }
        if (key == 0) {
            switch (in.scan_code) {
            case SCAN_UP: move_cursor_to(list, list.cursor - 1); break;
            case SCAN_DOWN: move_cursor_to(list, list.cursor + 1); break;
            case SCAN_PGUP: move_cursor_to(list, list.cursor - VISIBLE_ROWS); break;
            case SCAN_PGDN: move_cursor_to(list, list.cursor + VISIBLE_ROWS); break;
            case SCAN_HOME: move_cursor_to(list, 0); break;
            case SCAN_END: move_cursor_to(list, LEVEL_COUNT - 1); break;
            default: break;
            }
            continue;
        }
        if (list.action != ACTION_NONE) {
            continue;
        }
        switch (in.scan_code) {
        case SCAN_C: list.action = ACTION_COPY; break;
        case SCAN_M: list.action = ACTION_MOVE; break;
        case SCAN_S: list.action = ACTION_SWAP; break;
        case SCAN_L: clear_level_slot(list.cursor); break;
        case SCAN_T: start_take(list); break;
        default: break;
        }
        if (list.action != ACTION_NONE && list.action != ACTION_TAKE) {
            list.chosen = list.cursor;
        }
    }
    restore_screen(&slots_save, 1);
    if (show_chosen) {
        level_store.current_level = list.cursor;
    }
    set_current_level(level_store.current_level);
    draw_level_panel();
}
