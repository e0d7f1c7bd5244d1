// Ctrl+K: the checks of the current level in a box like the information box,
// one problem a line, sized to what it shows and placed clear of the cells
// it names where the screen has room.  Up and Down choose a problem; Enter
// on one that names a cell puts the keyboard drawing mode's cursor there.

#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "model/level_checks.h"
#include "model/block.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/model_state.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"


namespace {

// The text stands two cells in from the frame on each side.
constexpr int TEXT_MARGIN = 2;
constexpr int MIN_INTERIOR_WIDTH = 30;

Dialog& check_dialog = command_state.check_dialog;
auto& check_buttons = command_state.check_buttons;
auto& check_title = command_state.check_title;
auto& check_lines = command_state.check_lines;

// Fills check_lines from the check; returns the number of lines.
int compose_lines(const LevelCheck& check) {
    if (check.problem_count == 0) {
        std::snprintf(check_lines[0], CHECK_LINE_SIZE, "No problems found");
        return 1;
    }
    for (int i = 0; i < check.problem_count; ++i) {
        const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
        char* line = check_lines[i];
        int used = 0;
        if (p.x >= 0) {
            used = std::snprintf(line, CHECK_LINE_SIZE, "x %d, y %d: ", p.x, p.y);
        }
        describe_problem(p, line + used, CHECK_LINE_SIZE - static_cast<std::size_t>(used));
    }
    return check.problem_count;
}

// The box with its shadow covers no cell named by a problem.
bool covers_none(const LevelCheck& check, int col, int row, int width, int height) {
    for (int i = 0; i < check.problem_count; ++i) {
        const LevelProblem& p = check.problems[static_cast<std::size_t>(i)];
        const int cell_col = p.x + 1;
        const int cell_row = p.y + 1;
        if (p.x >= 0 && cell_col >= col && cell_col <= col + width + 3 && cell_row >= row &&
            cell_row <= row + height + 2) {
            return false;
        }
    }
    return true;
}

// Centred above the menu bar, or else the place nearest the centre that
// leaves the named cells in sight.
void place_box(const LevelCheck& check, int width, int height, int& col, int& row) {
    const int last_col = platform::SCREEN_COLS - (width + 4) + 1;
    const int last_row = platform::SCREEN_ROWS - 1 - (height + 3) + 1;
    const int centre_col = (platform::SCREEN_COLS - (width + 4)) / 2 + 1;
    const int centre_row = (platform::SCREEN_ROWS - 1 - (height + 3)) / 2 + 1;
    col = centre_col;
    row = centre_row;
    int best = -1;
    for (int r = 1; r <= last_row; ++r) {
        for (int c = 1; c <= last_col; ++c) {
            const int distance = (r > centre_row ? r - centre_row : centre_row - r) * 4 +
                                 (c > centre_col ? c - centre_col : centre_col - c);
            if ((best < 0 || distance < best) && covers_none(check, c, r, width, height)) {
                best = distance;
                col = c;
                row = r;
            }
        }
    }
}

constexpr std::uint8_t CHOSEN_ATTR = 0x2F;  // the chosen problem: white on green

void draw_line(int col, int row, int i, bool chosen) {
    const auto c = c16(col + 1 + TEXT_MARGIN);
    const auto r = c16(row + 2 + i);
    print_at_xy(c, r, check_lines[i]);
    const int length = static_cast<int>(std::strlen(check_lines[i]));
    for (int k = -1; k <= length; ++k) {
        put_attr(c16(c + k), r, chosen ? CHOSEN_ATTR : static_cast<std::uint8_t>(DIALOG_BACKGROUND * 16 + LABEL_FG));
    }
}

}  // namespace

void show_level_check() {
    static LevelCheck check;
    check_level(current_record(), check);
    const int lines = compose_lines(check);
    std::snprintf(check_title, sizeof check_title, "Check of level %d", level_store.current_level + 1);

    int width = MIN_INTERIOR_WIDTH;
    for (int i = 0; i < lines; ++i) {
        const int need = static_cast<int>(std::strlen(check_lines[i])) + 2 * TEXT_MARGIN;
        width = need > width ? need : width;
    }
    // Text rows, a blank row, the button row and the button's shadow.
    const int height = lines + 4;
    int col = 0;
    int row = 0;
    place_box(check, width, height, col, row);
    check_buttons[0] = {c16(col + 1 + (width - 8) / 2), c16(row + height - 1), "  Ok  "};
    dialog_init(check_dialog, c16(col), c16(row), c16(width), c16(height), check_buttons, check_title);

    save_screen(&modal_save);
    dialog_draw(check_dialog);
    int chosen = 0;
    for (int i = 0; i < lines; ++i) {
        draw_line(col, row, i, check.problem_count > 0 && i == chosen);
    }
    // Enter, Escape, the Ok button's hot letter or any click closes the box;
    // a click ends only when the button is let go, so that the release
    // reaches nothing under the box.
    bool jump = false;
    for (;;) {
        const std::uint8_t key = wait_event(0);
        if (input_state.mouse_buttons != 0) {
            if (input_state.mouse_buttons == 1) {
                dialog_mouse(check_dialog);
            }
            while (input_state.mouse_buttons != 0) {
                wait_event(WAIT_POLL_ONCE);
            }
            break;
        }
        if (key == 0 && check.problem_count > 1 &&
            (input_state.scan_code == SCAN_UP || input_state.scan_code == SCAN_DOWN)) {
            draw_line(col, row, chosen, false);
            chosen = input_state.scan_code == SCAN_UP ? (chosen + lines - 1) % lines : (chosen + 1) % lines;
            draw_line(col, row, chosen, true);
            continue;
        }
        if (key == CH_ENTER) {
            jump = check.problem_count > 0 && check.problems[static_cast<std::size_t>(chosen)].x >= 0;
            break;
        }
        if (key == CH_ESCAPE || input_state.scan_code == SCAN_O) {
            break;
        }
    }
    restore_screen(&modal_save, 1);
    if (jump) {
        const LevelProblem& p = check.problems[static_cast<std::size_t>(chosen)];
        if (key_mode == KEY_MODE_MOUSE) {
            toggle_key_mode();
        }
        // The border cells a problem names are outside the map: the nearest
        // map cell stands for them.
        model_state.map_cursor_col = c16(p.x < 1 ? 1 : (p.x > MAP_COLS ? MAP_COLS : p.x));
        model_state.map_cursor_row = c16(p.y < 1 ? 1 : (p.y > MAP_ROWS ? MAP_ROWS : p.y));
    }
}
