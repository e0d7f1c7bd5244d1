/*
 * Lays out, draws and hit-tests text-mode menus, either horizontal bars or pull-down boxes.
 * menu_init measures the item texts once and stores the size; item_row, item_col and item_end then
 * turn an index into screen cells. Drawing, highlighting and the mouse test share that geometry,
 * so a change there moves them together. toggle_highlight flips colours already on the screen, so
 * it belongs after menu_draw.
 */
#include "menus/menu.h"

#include <new>

#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "screen/screen_state.h"

namespace {

// Separator characters by frame set: the bar's cell, the framed bar's
// joins to the frame above and below, and the pull-down menu's left join,
// line and right join.
struct SeparatorSet {
    std::uint8_t bar;
    std::uint8_t bar_top;
    std::uint8_t bar_bottom;
    std::uint8_t left;
    std::uint8_t line;
    std::uint8_t right;
};

// The row order must match the frame flag values, because draw_item picks a row by the masked
// flags modulo 3.
constexpr std::array<SeparatorSet, 3> separator_sets = {{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // FRAME_BLANK
    {0xB3, 0xC2, 0xC1, 0xC3, 0xC4, 0xB4},  // FRAME_SINGLE
    {0xBA, 0xCB, 0xCA, 0xCC, 0xCD, 0xB9},  // FRAME_DOUBLE
}};

bool is_bar(const Menu& menu) { return (menu.flags & MENU_HORIZONTAL) != 0; }
bool is_flat(const Menu& menu) { return (menu.flags & MENU_FLAT) != 0; }
int margin(const Menu& menu) { return (menu.flags & BOX_MARGIN) != 0 ? 1 : 0; }

bool is_inactive(const MenuItem& item) { return (item.flags & ITEM_INACTIVE) != 0; }
// An active item with null text is no separator: it takes two cells in a bar and draws nothing.
bool is_separator(const MenuItem& item) { return is_inactive(item) && item.text == nullptr; }

// -1 stands for the current item.
std::int16_t resolve(const Menu& menu, std::int16_t index) { return index == -1 ? menu.current_item : index; }

// The item at the index, or none outside the table.
const MenuItem* item_at(const Menu& menu, std::int16_t index) {
    if (menu.items == nullptr || index < 0 || index >= menu.item_count) {
        return nullptr;
    }
    return &menu.items[index];
}

// Cells an item takes in a bar.
int bar_span(const MenuItem& item) { return is_separator(item) ? 1 : text_width(item.text) + 2; }

}  // namespace

// Hot markers take no cell: six characters, two of them markers, give 4. Null gives 0, so
// separators can be measured too.
std::int16_t text_width(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    int n = 0;
    for (const char* p = text; *p != 0; ++p) {
        if (static_cast<std::uint8_t>(*p) != hot_marker) {
            ++n;
        }
    }
    return c16(n);
}

// A null menu asks for a new one, and null comes back only when that allocation fails. The item
// table is kept by pointer, so it must outlive the menu.
Menu* menu_init(Menu* menu, std::int16_t col, std::int16_t row, std::int16_t item_count,
                const MenuItem* items, std::uint16_t flags, std::int16_t select_scan) {
    if (menu == nullptr) {
        void* block = platform::memory_allocate(sizeof(Menu));
        if (block == nullptr) {
            return nullptr;
        }
        menu = new (block) Menu{};
    }
    menu->col = col;
    menu->row = row;
    menu->flags = flags;
    menu->select_scan = select_scan;
    menu->item_count = item_count;
    menu->items = items;
    menu->current_item = 0;
    menu->open_count = 0;

    int width = 0;
    if (is_bar(*menu)) {
        menu->height = 1;
        for (int i = 0; i < item_count; ++i) {
            width += bar_span(items[i]);
        }
    } else {
        menu->height = item_count;
        // The longest text gets a blank on each side: texts of 4 and 9 cells give 11, while
        // separators alone leave 2.
        width = 2;
        for (int i = 0; i < item_count; ++i) {
            if (items[i].text != nullptr && text_width(items[i].text) + 2 > width) {
                width = text_width(items[i].text) + 2;
            }
        }
    }
    menu->width = c16(width);
    return menu;
}

std::int16_t item_row(const Menu& menu, std::int16_t index) {
    index = resolve(menu, index);
    if (!is_bar(menu)) {
        return c16(menu.row + 1 + index);
    }
    return is_flat(menu) ? menu.row : c16(menu.row + 1);
}

std::int16_t item_col(const Menu& menu, std::int16_t index) {
    index = resolve(menu, index);
    // The 1 steps over the frame's left side, and a flat bar takes it off again. In a framed bar
    // at column 10 without margin, item 0 starts at 11; if its text is 4 wide, item 1 starts at
    // 17.
    int x = menu.col + margin(menu) + 1;
    if (!is_bar(menu)) {
        return c16(x);
    }
    if (is_flat(menu)) {
        --x;
    }
    // Only the table's own items count, whatever index is asked for.
    for (std::int16_t k = 0; k < index && k < menu.item_count; ++k) {
        x += bar_span(menu.items[k]);
    }
    return c16(x);
}

std::int16_t item_end(const Menu& menu, std::int16_t index) {
    index = resolve(menu, index);
    const int x = item_col(menu, index);
    if (!is_bar(menu)) {
        // Pull-down items share one end column, so a highlight spans the full width however short
        // the text.
        return c16(x + menu.width - 1);
    }
    // Outside the table the item counts as an empty active one.
    const MenuItem* item = item_at(menu, index);
    if (item == nullptr) {
        return c16(x + 1);
    }
    const int w = text_width(item->text);
    // An active item ends on the blank after its text: start 11 and width 4 give 16. A separator
    // has width 0 and ends where it starts.
    return c16(is_inactive(*item) ? x + w : x + w + 1);
}

void draw_item(const Menu& menu, std::int16_t index) {
    index = resolve(menu, index);
    const MenuItem* item = item_at(menu, index);
    if (item == nullptr) {
        return;
    }
    const int x = item_col(menu, index);
    const int y = item_row(menu, index);

    if (is_separator(*item)) {
        // Only the characters change: the cells keep the frame's or bar's colours.
        const SeparatorSet& s = separator_sets[(menu.flags & FRAME_MASK) % 3];
        if (is_bar(menu)) {
            put_char(c16(x), c16(y), s.bar);
            if (!is_flat(menu)) {
                put_char(c16(x), c16(y - 1), s.bar_top);
                put_char(c16(x), c16(y + 1), s.bar_bottom);
            }
        } else {
            const int end = item_end(menu, index);
            // The joins lie one cell outside the item's own span on either side.
            put_char(c16(x - 1), c16(y), s.left);
            for (int c = x; c <= end; ++c) {
                put_char(c16(c), c16(y), s.line);
            }
            put_char(c16(end + 1), c16(y), s.right);
        }
        return;
    }

    if (item->text == nullptr) {
        return;
    }
    const bool greyed = (item->flags & ITEM_GREYED) != 0;
    std::uint8_t attr = MENU_ATTR;
    int c = x + 1;  // the cell at x is the blank before the text
    for (const char* p = item->text; *p != 0; ++p) {
        const auto ch = static_cast<std::uint8_t>(*p);
        if (ch == hot_marker) {
            // The first marker switches the hot colour on and the next switches it off; no column
            // is used up. Greyed items skip markers too but keep a single colour.
            attr = static_cast<std::uint8_t>(attr ^ 0x04);
            continue;
        }
        put_cell(c16(c), c16(y), ch, greyed ? MENU_GREYED_ATTR : attr);
        ++c;
    }
}

void menu_draw(Menu& menu) {
    cursor_hide();
    // A resident menu is painted only while its open count is zero; later calls just raise the
    // count.
    if ((menu.flags & MENU_RESIDENT) == 0 || menu.open_count == 0) {
        if (is_bar(menu) && is_flat(menu)) {
            const int last = menu.col + menu.width + 2 * margin(menu) - 1;
            for (int c = menu.col; c <= last; ++c) {
                put_cell(c16(c), menu.row, 0x20, MENU_ATTR);
            }
        } else {
            // Only the low four flag bits reach draw_box, with the fill added.
            const auto style = static_cast<std::uint8_t>((menu.flags & 0x0F) | BOX_FILL);
            draw_box(menu.col, menu.row, menu.width, menu.height, 7, 0, "", style);
        }
        // Items come after the background, which would otherwise wipe out their text and the
        // separators' joins.
        for (std::int16_t i = 0; i < menu.item_count; ++i) {
            draw_item(menu, i);
        }
    }
    ++menu.open_count;
}

void toggle_highlight(const Menu& menu, std::int16_t index) {
    index = resolve(menu, index);
    const MenuItem* item = item_at(menu, index);
    if (item == nullptr || is_inactive(*item)) {
        return;
    }
    const std::uint8_t flip = (item->flags & ITEM_GREYED) != 0 ? MENU_GREYED_HIGHLIGHT_XOR : MENU_HIGHLIGHT_XOR;
    const std::int16_t y = item_row(menu, index);
    const int last = item_end(menu, index);
    for (int c = item_col(menu, index); c <= last; ++c) {
        // XOR undoes itself, so a second call on the same item restores its colours; calls must
        // therefore pair up.
        put_attr(c16(c), y, static_cast<std::uint8_t>(get_attr(c16(c), y) ^ flip));
    }
}

// Separators and greyed items are hit as well, so the caller has to check the flags. Test for -1
// before passing the result on, since the other functions take -1 as the current item.
std::int16_t menu_hit_test(const Menu& menu) {
    const InputState& in = input_state;
    for (std::int16_t i = 0; i < menu.item_count; ++i) {
        if (item_row(menu, i) == in.mouse_row && item_col(menu, i) <= in.mouse_col &&
            in.mouse_col <= item_end(menu, i)) {
            return i;
        }
    }
    return -1;
}
