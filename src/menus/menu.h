// Menus on the text screen: horizontal bars along one row and vertical
// pull-down menus in a frame box, with hot-letter spans, submenus and
// handlers.
//
// A menu is a static record over a static item table.  menu_init computes
// its size from the texts; the geometry operations give each item's cells;
// menu_run shows the menu modally, moves the highlight by keyboard or mouse
// and dispatches the chosen item.  Command items run after the menu has
// closed (MENU_RUN_AFTER_CLOSE, or by whoever ran it through chosen_handler);
// submenu items run inside the loop and steer it by their result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/screen.h"

// A command or submenu.  A command returns 0; a submenu item's handler runs
// another menu and returns that menu's result (MENU_RESULT_*).
using MenuHandler = std::int16_t (*)();

// --------------------------------------------------------- item flags ---

// Opens a submenu; acted on as such only when the flags word is exactly this.
constexpr std::uint16_t ITEM_SUBMENU = 0x01;
// A separator without text, a label with text; never highlighted.
constexpr std::uint16_t ITEM_INACTIVE = 0x02;
// Drawn dark grey; highlighted dark grey on black.
constexpr std::uint16_t ITEM_GREYED = 0x04;

struct MenuItem {
    std::uint16_t flags = 0;
    const char* text = nullptr;      // hot_marker opens and closes hot spans; none for a separator
    MenuHandler handler = nullptr;   // none for separators and labels
};

// --------------------------------------------------------- menu flags ---
//
// Bits 0-3 are the draw_box style bits (FRAME_*, BOX_SHADOW, BOX_MARGIN).

constexpr std::uint16_t MENU_HORIZONTAL = 0x10;       // items side by side: a bar
constexpr std::uint16_t MENU_FLAT = 0x20;             // a bar without frame, one row at `row`
constexpr std::uint16_t MENU_RUN_AFTER_CLOSE = 0x40;  // a chosen command runs once the menu has closed
constexpr std::uint16_t MENU_STAY_OPEN = 0x80;        // a chosen command runs and the menu goes on
constexpr std::uint16_t MENU_ESCAPE_DONE = 0x100;     // Escape ends with result 0 instead of 1
constexpr std::uint16_t MENU_PARENT = 0x200;          // parent of the menus its submenu items run
constexpr std::uint16_t MENU_RESIDENT = 0x400;        // drawn only while open_count is 0
constexpr std::uint16_t MENU_RELEASE_CLOSES = 0x800;  // on a parent: a release over it closes the submenu

struct Menu {
    std::int16_t col = 0;             // top-left cell (the margin column with BOX_MARGIN)
    std::int16_t row = 0;             // top frame row; a flat bar's own row
    std::int16_t width = 0;           // inner size, set by menu_init
    std::int16_t height = 0;
    std::uint16_t flags = 0;
    std::int16_t open_count = 0;      // raised by menu_draw, lowered by menu_close
    std::int16_t select_scan = 0;     // a scan code that selects like Enter
    std::int16_t item_count = 0;
    std::int16_t current_item = 0;    // -1 while none is current
    const MenuItem* items = nullptr;  // not owned
    bool operator==(const Menu&) const = default;
};

// ------------------------------------------------------------ colours ---

constexpr std::uint8_t MENU_ATTR = 0x70;         // background and item text
constexpr std::uint8_t MENU_HOT_ATTR = 0x74;     // hot-letter span
constexpr std::uint8_t MENU_GREYED_ATTR = 0x78;  // every character of a greyed item
constexpr std::uint8_t MENU_HIGHLIGHT_XOR = 0x50;
constexpr std::uint8_t MENU_GREYED_HIGHLIGHT_XOR = 0x70;

// Switches an item text between its normal and hot colour; takes no cell.
constexpr std::uint16_t hot_marker = 0x7E;

// ------------------------------------------------- geometry and drawing ---
//
// An index of -1 stands for the menu's current_item.

// Characters of the text that are not hot_marker; 0 for none.
std::int16_t text_width(const char* text);

// Fills the record (a fresh one from the heap when none is passed) and
// computes its size; returns it, or none when no record could be had.
Menu* menu_init(Menu* menu, std::int16_t col, std::int16_t row, std::int16_t item_count,
                const MenuItem* items, std::uint16_t flags, std::int16_t select_scan);
// The same over a whole item table.
template <std::size_t N>
Menu* menu_init(Menu* menu, std::int16_t col, std::int16_t row, const MenuItem (&items)[N], std::uint16_t flags,
                std::int16_t select_scan) {
    return menu_init(menu, col, row, static_cast<std::int16_t>(N), items, flags, select_scan);
}

std::int16_t item_row(const Menu& menu, std::int16_t index);
std::int16_t item_col(const Menu& menu, std::int16_t index);
std::int16_t item_end(const Menu& menu, std::int16_t index);

// Draws one item, or a separator joined to the frame.
void draw_item(const Menu& menu, std::int16_t index);
// Draws the frame or bar and every item, and raises open_count.
void menu_draw(Menu& menu);
// Flips the highlight of an active item; a second call undoes the first.
void toggle_highlight(const Menu& menu, std::int16_t index);
// The item under the mouse pointer, separators and labels included; -1 if none.
std::int16_t menu_hit_test(const Menu& menu);

// ----------------------------------------------------------- the loop ---

// Results of menu_run, also returned by submenu handlers.
constexpr std::int16_t MENU_RESULT_CHOSEN = 0;        // an item chosen (or Escape with MENU_ESCAPE_DONE)
constexpr std::int16_t MENU_RESULT_ESCAPE = 1;        // Escape, or a release outside every item
constexpr std::int16_t MENU_RESULT_OUT_PREVIOUS = 3;  // out to the parent's previous item
constexpr std::int16_t MENU_RESULT_OUT_NEXT = 4;      // out to the parent's next item
constexpr std::int16_t MENU_RESULT_TO_PARENT = 5;     // the held pointer reached the parent's items

constexpr std::int16_t MENU_SAVE_COUNT = 3;

// The menus layer's state.
struct MenuState {
    // One saved screen per open menu, menu_depth of them in use.
    std::array<ScreenSave, MENU_SAVE_COUNT> menu_saves{};
    std::int16_t menu_depth = 0;
    // Handler of the item chosen last; none at the start of every menu_run.
    MenuHandler chosen_handler = nullptr;
    // While a submenu item's handler runs: its menu when that has
    // MENU_PARENT, and the auto_select of that menu's run.
    Menu* parent_menu = nullptr;
    std::int16_t parent_auto_select = 0;
    bool operator==(const MenuState&) const = default;
};
extern MenuState menu_state;
// menu_state as at start.
void reset_menu_state();
inline auto& menu_saves = menu_state.menu_saves;
inline std::int16_t& menu_depth = menu_state.menu_depth;
inline MenuHandler& chosen_handler = menu_state.chosen_handler;
inline Menu*& parent_menu = menu_state.parent_menu;
inline std::int16_t& parent_auto_select = menu_state.parent_auto_select;

// Runs the menu modally.  A non-zero auto_select acts as Enter wherever an
// event would be read.  The screen is as before on return.
std::int16_t menu_run(Menu& menu, std::int16_t auto_select);
// Puts back the screen saved last and balances menu_draw.
void menu_close(Menu& menu);
