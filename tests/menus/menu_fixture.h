// The program's three menus as test fixtures, with handlers that log their
// calls, on a headless machine whose screen has a known background.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "menus/menu.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"

namespace menu_test {

using platform::KeyEvent;

using namespace platform::keys;
inline constexpr KeyEvent ESC = ESCAPE;
inline constexpr KeyEvent KEY_L = platform::pc_key(SCAN_L);
inline constexpr KeyEvent KEY_F = platform::pc_key(SCAN_F);

using Screen = std::array<std::uint8_t, platform::SCREEN_BYTES>;

inline Screen screen_now() {
    Screen s;
    std::memcpy(s.data(), platform::video_memory(), s.size());
    return s;
}

// What every handler call saw.
struct Calls {
    std::string ids;            // one letter per call, in order
    std::string depths;         // menu_depth at each call, as digits
    bool screen_as_before = true;  // every command saw the screen of before the run
    Screen before{};
};
inline Calls calls;

template <char ID>
std::int16_t logged() {
    calls.ids.push_back(ID);
    calls.depths.push_back(static_cast<char>('0' + menu_depth));
    if (screen_now() != calls.before) {
        calls.screen_as_before = false;
    }
    return 0;
}

inline Menu bar;
inline Menu edit;
inline Menu colours;

inline std::int16_t run_edit() { return menu_run(edit, 0); }

inline const std::array<MenuItem, 8> bar_items = {{
    {0, "~F1~ Help", logged<'1'>},
    {0, "~F2~ Save", logged<'2'>},
    {0, "~F3~ Open", logged<'3'>},
    {ITEM_SUBMENU, "~F4~ Edit", run_edit},
    {0, "~F5~ Key", logged<'5'>},
    {0, "~ESC~ Exit", logged<'x'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {ITEM_INACTIVE, "Vorbanix editor.     ", nullptr},
}};

inline const std::array<MenuItem, 10> edit_items = {{
    {0, "New ~l~evel", logged<'l'>},
    {0, "New ~n~ame", logged<'n'>},
    {0, "New ~i~nfotrons", logged<'i'>},
    {0, "Switch ~g~ravity", logged<'g'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~C~lear the map", logged<'c'>},
    {0, "~F~ill the map", logged<'f'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "Item c~o~lor", logged<'o'>},
    {0, "Item c~h~aracter", logged<'h'>},
}};

inline const std::array<MenuItem, 13> colour_items = {{
    {ITEM_INACTIVE, "Use arrows:", nullptr},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x18~", logged<'u'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x19~", logged<'d'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x1B~", logged<'<'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~\x1A~", logged<'>'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~Enter~ Done", logged<'e'>},
    {ITEM_INACTIVE, nullptr, nullptr},
    {0, "~ESC~ Cansel", logged<'q'>},
}};

inline void init_program_menus() {
    menu_init(&colours, 1, 25, 13, colour_items.data(), 0x471, 28);
    menu_init(&edit, 32, 6, 10, edit_items.data(), 0x10E, 28);
    menu_init(&bar, 1, 25, 8, bar_items.data(), 0x479, 28);
}

// A machine with the menus set up, no menu open and a background on rows
// 1-24 that no menu draws by itself.
class MenuMachine : public test::Machine {
protected:
    void SetUp() override {
        menu_depth = 0;
        chosen_handler = nullptr;
        parent_menu = nullptr;
        parent_auto_select = 0;
        calls = Calls{};
        init_program_menus();
        for (int row = 1; row <= 24; ++row) {
            for (int col = 1; col <= 80; ++col) {
                put_cell(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row),
                         static_cast<std::uint8_t>('A' + (col + row) % 26), static_cast<std::uint8_t>(0x17));
            }
        }
    }

    void keys(std::initializer_list<KeyEvent> list) {
        for (const KeyEvent& k : list) {
            backend.key(k.ch, k.scan, k.flags);
        }
    }

    // The left button is down at the cell as the menu opens, already seen
    // by the caller's last poll.
    void hold(int col, int row) {
        backend.mouse(col, row, 1);
        wait_event(WAIT_POLL_ONCE);
    }

    // Runs the menu and checks that every way out leaves the screen, the
    // save stack and the menu's open count as they were.
    std::int16_t run(Menu& menu, std::int16_t auto_select) {
        calls.before = screen_now();
        const std::int16_t depth = menu_depth;
        const std::int16_t open = menu.open_count;
        const std::int16_t result = menu_run(menu, auto_select);
        EXPECT_TRUE(screen_now() == calls.before) << "the screen is put back";
        EXPECT_EQ(menu_depth, depth);
        EXPECT_EQ(menu.open_count, open);
        EXPECT_EQ(parent_menu, nullptr);
        return result;
    }

    // Columns of the row whose attribute has the highlight's background.
    std::string highlighted(int row, int first = 1, int last = 80) const {
        std::string out;
        for (int col = first; col <= last; ++col) {
            if ((attr(col, row) & 0xF0) == 0x20) {
                out += std::to_string(col) + " ";
            }
        }
        return out;
    }
};

}  // namespace menu_test
