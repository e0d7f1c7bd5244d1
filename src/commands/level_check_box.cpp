// Ctrl+K: the checks of the current level in a box like the information box,
// one problem a line, sized to what it shows.

#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "model/level_checks.h"
#include "model/level_store.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"
#include "model/model_state.h"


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
    // Centred above the menu bar, the shadow included.
    const int col = (platform::SCREEN_COLS - (width + 4)) / 2 + 1;
    const int row = (platform::SCREEN_ROWS - 1 - (height + 3)) / 2 + 1;
    check_buttons[0] = {c16(col + 1 + (width - 8) / 2), c16(row + height - 1), "  Ok  "};
    dialog_init(check_dialog, c16(col), c16(row), c16(width), c16(height), check_buttons, check_title);

    save_screen(&modal_save);
    dialog_draw(check_dialog);
    for (int i = 0; i < lines; ++i) {
        print_at_xy(c16(col + 1 + TEXT_MARGIN), c16(row + 2 + i), check_lines[i]);
    }
    // Enter, Escape, the Ok button's hot letter or any click closes the box;
    // a click ends only when the button is let go, so that the release
    // reaches nothing under the box.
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
        if (key == CH_ENTER || key == CH_ESCAPE || input_state.scan_code == SCAN_O) {
            break;
        }
    }
    restore_screen(&modal_save, 1);
}
