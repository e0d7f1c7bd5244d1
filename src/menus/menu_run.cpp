#include "menus/menu.h"

#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

MenuState menu_state;

void reset_menu_state() { menu_state = {}; }

namespace {

bool is_active(const Menu& menu, std::int16_t index) {
    return index >= 0 && index < menu.item_count && (menu.items[index].flags & ITEM_INACTIVE) == 0;
}

// Moves the highlight by step (item_count - 1 for back, 1 for on) to the
// next active item, wrapping.  A table without active items stops after one
// round instead of circling for ever.
void step_highlight(Menu& menu, int step) {
    const int n = menu.item_count;
    if (n <= 0) {
        return;
    }
    toggle_highlight(menu, -1);
    for (int tries = 0; tries < n; ++tries) {
        menu.current_item = static_cast<std::int16_t>((menu.current_item + step) % n);
        if (is_active(menu, menu.current_item)) {
            break;
        }
    }
    toggle_highlight(menu, -1);
}

void move_highlight_to(Menu& menu, int index) {
    toggle_highlight(menu, -1);
    menu.current_item = static_cast<std::int16_t>(index);
    toggle_highlight(menu, -1);
}

// Where the loop goes next.
enum class Step : std::uint8_t {
    READ,                 // read an event (or take Enter under auto_select)
    MOUSE,                // follow a held left button
    KEYS,                 // the key tests from the first
    KEYS_AFTER_PREVIOUS,  // the key tests from the next-item test on
    KEYS_AFTER_NEXT,      // the key tests after the next-item test
    SELECT,               // dispatch the current item
};

// What one run of a menu keeps from step to step.
struct MenuRun {
    Menu& menu;
    std::int16_t auto_select;
    std::uint8_t key = 0;
    std::int16_t last_result = -1;
    // The keys that move the highlight, and those that leave for a parent's
    // neighbour: across a bar, down a pull-down menu.
    std::uint8_t scan_previous;
    std::uint8_t scan_next;
    std::uint8_t scan_out_previous;
    std::uint8_t scan_out_next;
};

// The step to go on with, or the result the run ends with.
struct Next {
    Step step = Step::READ;
    std::int16_t result = -1;  // -1: the run goes on
};
Next go_on(Step step) { return Next{step, -1}; }
Next end_with(std::int16_t result) { return Next{Step::READ, result}; }

Next read_event(MenuRun& run) {
    run.key = run.auto_select != 0 ? std::uint8_t{CH_ENTER} : wait_event(0);
    return go_on(Step::MOUSE);
}

// While the left button is held the highlight follows the pointer; over an
// item of the parent the run gives way to it.  The release chooses the item
// under the pointer, keeps the menu open over its parent, or closes it.
Next track_mouse(MenuRun& run) {
    InputState& in = input_state;
    Menu& menu = run.menu;
    if (in.mouse_buttons != MOUSE_LEFT) {
        return go_on(Step::KEYS);
    }
    std::int16_t hover = menu.current_item;
    mouse_show();
    while (in.mouse_buttons == MOUSE_LEFT) {
        if (parent_menu != nullptr) {
            const std::int16_t p = menu_hit_test(*parent_menu);
            if (p >= 0 &&
                ((p != parent_menu->current_item && is_active(*parent_menu, p)) || parent_auto_select == 0)) {
                mouse_hide();
                menu_close(menu);
                return end_with(MENU_RESULT_TO_PARENT);
            }
        }
        const std::int16_t h = menu_hit_test(menu);
        if (h != hover) {
            // The pointer is hidden while the cells change.
            mouse_hide();
            if (hover != -1) {
                toggle_highlight(menu, hover);
            }
            hover = h;
            if (hover != -1) {
                toggle_highlight(menu, hover);
            }
            mouse_show();
        }
        if (run.auto_select != 0) {
            in.prev_mouse_buttons = 0;
            break;
        }
        wait_event(WAIT_POLL_ONCE);
    }
    mouse_hide();
    if (hover != -1) {
        menu.current_item = hover;
        run.key = CH_ENTER;
    } else if (parent_menu != nullptr && menu_hit_test(*parent_menu) >= 0 &&
               (parent_menu->flags & MENU_RELEASE_CLOSES) == 0) {
        // Let go over the parent: this menu stays open on its item.
        if (menu.current_item < 0) {
            menu.current_item = 0;
        }
        toggle_highlight(menu, -1);
    } else {
        run.key = CH_ESCAPE;
    }
    return go_on(Step::KEYS);
}

// The key tests, in their order: out to the parent's neighbours, the
// previous and the next item, Home and End, Escape; then Enter or the
// menu's select key chooses.  Back from a submenu sideways the tests start
// part-way (`from`), and the new item is chosen.
Next navigation_keys(MenuRun& run, Step from) {
    Menu& menu = run.menu;
    const std::uint8_t scan = input_state.scan_code;
    if (from == Step::KEYS) {
        if (scan == run.scan_out_previous && parent_menu != nullptr) {
            menu_close(menu);
            return end_with(MENU_RESULT_OUT_PREVIOUS);
        }
        if (scan == run.scan_out_next && parent_menu != nullptr) {
            menu_close(menu);
            return end_with(MENU_RESULT_OUT_NEXT);
        }
        if (scan == run.scan_previous) {
            step_highlight(menu, menu.item_count - 1);
        }
    }
    if (from != Step::KEYS_AFTER_NEXT && scan == run.scan_next) {
        step_highlight(menu, 1);
    }
    // Coming back out of a submenu sideways selects the new item.
    if (run.last_result == MENU_RESULT_OUT_PREVIOUS || run.last_result == MENU_RESULT_OUT_NEXT) {
        run.last_result = -1;
        run.key = CH_ENTER;
    }
    if (scan == SCAN_HOME) {
        move_highlight_to(menu, 0);
    }
    if (scan == SCAN_END) {
        move_highlight_to(menu, menu.item_count - 1);
    }
    if (run.key == CH_ESCAPE) {
        menu_close(menu);
        return end_with((menu.flags & MENU_ESCAPE_DONE) != 0 ? MENU_RESULT_CHOSEN : MENU_RESULT_ESCAPE);
    }
    return go_on(run.key != CH_ENTER && scan != menu.select_scan ? Step::READ : Step::SELECT);
}

// The current item: a submenu item runs its menu inside the loop and steers
// it by the result; a command is chosen, and runs after the menu has closed
// or while it stays open, as the menu's flags say.
Next select_item(MenuRun& run) {
    Menu& menu = run.menu;
    // Enter with no current item (the button was let go before the first
    // wait) closes the menu without a command.
    if (menu.current_item < 0 || menu.current_item >= menu.item_count) {
        chosen_handler = nullptr;
        menu_close(menu);
        return end_with(MENU_RESULT_CHOSEN);
    }
    const MenuItem& item = menu.items[menu.current_item];

    Menu* const kept_parent = parent_menu;
    const std::int16_t kept_auto_select = parent_auto_select;
    parent_menu = (menu.flags & MENU_PARENT) != 0 ? &menu : nullptr;
    parent_auto_select = run.auto_select;
    if (item.flags == ITEM_SUBMENU && item.handler != nullptr) {
        run.last_result = item.handler();
    } else {
        run.last_result = MENU_RESULT_CHOSEN;
        chosen_handler = item.handler;
    }
    parent_menu = kept_parent;
    parent_auto_select = kept_auto_select;

    switch (run.last_result) {
    case MENU_RESULT_OUT_PREVIOUS:
        step_highlight(menu, menu.item_count - 1);
        return go_on(Step::KEYS_AFTER_PREVIOUS);
    case MENU_RESULT_OUT_NEXT:
        step_highlight(menu, 1);
        return go_on(Step::KEYS_AFTER_NEXT);
    case MENU_RESULT_TO_PARENT: return go_on(Step::MOUSE);
    case MENU_RESULT_CHOSEN: break;
    default: return go_on(Step::READ);
    }
    const bool stay_open = (menu.flags & MENU_STAY_OPEN) != 0;
    if (!stay_open) {
        menu_close(menu);
    }
    if ((stay_open || (menu.flags & MENU_RUN_AFTER_CLOSE) != 0) && chosen_handler != nullptr) {
        chosen_handler();
    }
    return stay_open ? go_on(Step::READ) : end_with(MENU_RESULT_CHOSEN);
}

}  // namespace

void menu_close(Menu& menu) {
    // With nothing on the stack there is no screen to put back.
    if (menu_depth > 0) {
        --menu_depth;
        restore_screen(&menu_saves[static_cast<std::size_t>(menu_depth)], 1);
    }
    if (menu.open_count > 0) {
        --menu.open_count;
    }
}

std::int16_t menu_run(Menu& menu, std::int16_t auto_select) {
    InputState& in = input_state;

    // No room on the save stack: the menu is not opened at all.
    if (menu_depth >= MENU_SAVE_COUNT) {
        return MENU_RESULT_ESCAPE;
    }

    chosen_handler = nullptr;
    const bool bar = (menu.flags & MENU_HORIZONTAL) != 0;
    MenuRun run{menu,
                auto_select,
                0,
                -1,
                bar ? std::uint8_t{SCAN_LEFT} : std::uint8_t{SCAN_UP},
                bar ? std::uint8_t{SCAN_RIGHT} : std::uint8_t{SCAN_DOWN},
                bar ? std::uint8_t{SCAN_UP} : std::uint8_t{SCAN_LEFT},
                bar ? std::uint8_t{SCAN_DOWN} : std::uint8_t{SCAN_RIGHT}};

    if (!is_active(menu, menu.current_item)) {
        menu.current_item = 0;
    }

    save_screen(&menu_saves[static_cast<std::size_t>(menu_depth)]);
    ++menu_depth;
    menu_draw(menu);

    // Opened with the left button held: nothing is current until the pointer
    // is over an item, and the first wait reports the held button at once.
    if (in.mouse_buttons == MOUSE_LEFT) {
        menu.current_item = -1;
        in.prev_mouse_buttons = 0;
    }
    toggle_highlight(menu, -1);

    for (Next next = go_on(Step::READ);;) {
        switch (next.step) {
        case Step::READ: next = read_event(run); break;
        case Step::MOUSE: next = track_mouse(run); break;
        case Step::KEYS:
        case Step::KEYS_AFTER_PREVIOUS:
        case Step::KEYS_AFTER_NEXT: next = navigation_keys(run, next.step); break;
        case Step::SELECT: next = select_item(run); break;
        }
        if (next.result != -1) {
            return next.result;
        }
    }
}
