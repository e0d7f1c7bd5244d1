/*
 * Plays scripted keys and mouse events into menu_run and checks which item ends up current, which
 * handler is chosen and when it runs. The events are queued before the menu opens, and a then()
 * step looks at the screen between two of them. A result of 0 means the menu is done, 1 that it
 * was left as by Escape; a submenu's handler passes its menu's result on, so 0 ends the outer menu
 * too, while 1 after Escape lets it go on. The first fixture uses the editor's bar and Edit menu,
 * the second a parent bar whose pull-downs can be switched with the sideways keys and the pointer.
 */
#include <array>
#include <string>
#include <vector>

#include "menus/menu_fixture.h"

namespace {

using namespace menu_test;

// The editor's screen as start-up leaves it: the resident bar on row 25,
// then the clock over its right end.
class MenuRun : public MenuMachine {
protected:
    // The bar is drawn before a test starts, so its open count is 1 and menu_run leaves it on the
    // screen afterwards. The refresh draws the clock now; otherwise a close that redraws it would
    // make the screen differ from the copy run() takes first.
    void SetUp() override {
        MenuMachine::SetUp();
        menu_draw(bar);
        wait_event(WAIT_REFRESH_ONLY);
    }
};

TEST_F(MenuRun, KeysOfTheBarAndTheEditMenu) {
    const MenuHandler none = nullptr;
    // The start index is set by hand, then the keys are played. Left from item 0 skips 7 (label)
    // and 6 (separator) and stops at 5, while End goes to 7 itself, though it cannot be chosen. Up
    // twice from Edit item 5 gives 3 and then 2, as 4 is a separator. Escape returns 1 in the bar
    // but 0 in the Edit menu, which treats it as done.
    const struct {
        const char* what;
        Menu* menu;
        int start;
        std::vector<KeyEvent> keys;
        int result;
        int current;  // afterwards
        MenuHandler chosen;
        const char* called;
    } cases[] = {
        {"Left on the first bar item passes over label and separator", &bar, 0, {LEFT, ENTER}, 0, 5,
         logged<'x'>, "x"},
        {"Right on Exit wraps to the first item", &bar, 5, {RIGHT, ENTER}, 0, 0, logged<'1'>, "1"},
        {"Home", &bar, 4, {HOME, ENTER}, 0, 0, logged<'1'>, "1"},
        {"End makes the label current: nothing runs", &bar, 0, {END, ENTER}, 0, 7, none, ""},
        {"Up and Down are no keys of a bar without parent", &bar, 1, {UP, DOWN, ENTER}, 0, 1,
         logged<'2'>, "2"},
        {"Ctrl+Enter has the select scan code", &bar, 2, {CTRL_ENTER}, 0, 2, logged<'3'>, "3"},
        {"letters, hot or not, select nothing", &bar, 0, {KEY_F, KEY_L, RIGHT, ENTER}, 0, 1, logged<'2'>, "2"},
        {"Escape in the bar", &bar, 2, {ESC}, 1, 2, none, ""},
        {"Up on the first Edit item wraps to the last", &edit, 0, {UP, ENTER}, 0, 9, logged<'h'>, ""},
        {"Down passes over a separator", &edit, 3, {DOWN, ENTER}, 0, 5, logged<'c'>, ""},
        {"Down passes over the second separator", &edit, 6, {DOWN, ENTER}, 0, 8, logged<'o'>, ""},
        {"Up passes over a separator", &edit, 5, {UP, UP, ENTER}, 0, 2, logged<'i'>, ""},
        {"Left and Right do nothing without a parent", &edit, 1, {LEFT, RIGHT, ENTER}, 0, 1, logged<'n'>, ""},
        {"End in the Edit menu", &edit, 0, {END, ENTER}, 0, 9, logged<'h'>, ""},
        {"Escape with MENU_ESCAPE_DONE", &edit, 3, {ESC}, 0, 3, none, ""},
        {"a separator as current item opens on item 0", &edit, 4, {ENTER}, 0, 0, logged<'l'>, ""},
        {"an index beyond the table opens on item 0", &edit, 12, {DOWN, ENTER}, 0, 1, logged<'n'>, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls = Calls{};
        c.menu->current_item = static_cast<std::int16_t>(c.start);
        for (const KeyEvent& k : c.keys) {
            backend.key(k.ch, k.scan, k.flags);
        }
        EXPECT_EQ(run(*c.menu, 0), c.result);
        EXPECT_EQ(c.menu->current_item, c.current);
        // Each logged<ID> is a function of its own, so the pointer tells which item was chosen.
        // The bar calls its handler itself; for the Edit menu this pointer is all the caller gets.
        EXPECT_EQ(chosen_handler, c.chosen);
        EXPECT_EQ(calls.ids, c.called) << "the Edit menu leaves its command to the caller";
        // An event left over would be read by the next case, since the cases share one machine.
        EXPECT_TRUE(backend.script_done());
    }
}

TEST_F(MenuRun, HighlightFollowsTheKeys) {
    bar.current_item = 0;
    // highlighted() lists the columns with a green background, so the strings are the item's whole
    // span, blanks included: 2-10 for Help, 46-55 for Exit.
    backend.then([&] { EXPECT_EQ(highlighted(25), "2 3 4 5 6 7 8 9 10 "); })
        .key(LEFT.ch, LEFT.scan)
        .then([&] { EXPECT_EQ(highlighted(25), "46 47 48 49 50 51 52 53 54 55 "); })
        .key(END.ch, END.scan)
        .then([&] { EXPECT_EQ(highlighted(25), "") << "the label is current and shows nothing"; })
        .key(ESC.ch, ESC.scan);
    EXPECT_EQ(run(bar, 0), 1);
}

TEST_F(MenuRun, CommandsRunAfterEveryMenuHasClosed) {
    // F4: the Edit item current, selected at once.
    bar.current_item = 3;
    // Item 0 must be current for the count of keys below: five Downs go 1, 2, 3, 5, 6, passing
    // over the separator at 4, and reach the fill command.
    edit.current_item = 0;
    backend
        .then([&] {
            EXPECT_EQ(menu_depth, 2);
            EXPECT_EQ(ch(33, 6), 0xC9) << "the Edit menu is open";
            EXPECT_EQ(highlighted(25), "29 30 31 32 33 34 35 36 37 ") << "over the highlighted Edit item";
            EXPECT_EQ(highlighted(7, 34, 49), "34 35 36 37 38 39 40 41 42 43 44 45 46 47 48 49 ");
        })
        .key(DOWN.ch, DOWN.scan)
        .key(DOWN.ch, DOWN.scan)
        .key(DOWN.ch, DOWN.scan)
        .key(DOWN.ch, DOWN.scan)
        .key(DOWN.ch, DOWN.scan)
        .key(ENTER.ch, ENTER.scan);
    // The second argument is auto_select: the submenu opens without a key, so the first step
    // already finds two menus open.
    EXPECT_EQ(run(bar, 1), 0);
    EXPECT_EQ(calls.ids, "f");
    // The handler logs the menu depth it sees. 0 means that the Edit menu handed its choice up and
    // the bar ran it after closing.
    EXPECT_EQ(calls.depths, "0");
    EXPECT_TRUE(calls.screen_as_before) << "both menus were gone when the command ran";
    EXPECT_EQ(edit.current_item, 6) << "kept for the next run";
    EXPECT_EQ(bar.current_item, 3);
    EXPECT_EQ(bar.open_count, 1) << "the resident bar stays open";

    // A bar command.
    calls = Calls{};
    // The bar still has item 3 current from the run before, so one Right reaches item 4, the key
    // command.
    keys({RIGHT, ENTER});
    EXPECT_EQ(run(bar, 0), 0);
    EXPECT_EQ(calls.ids, "5");
    EXPECT_EQ(calls.depths, "0");
    EXPECT_TRUE(calls.screen_as_before);
}

TEST_F(MenuRun, EscapeInTheEditMenuClosesTheBarToo) {
    bar.current_item = 3;
    backend.then([&] { EXPECT_EQ(menu_depth, 2); }).key(ESC.ch, ESC.scan);
    // Escape makes the Edit menu return 0, its handler returns the same to the bar, and the bar
    // takes it as done. Had it been 1, the bar would have gone on waiting for events.
    EXPECT_EQ(run(bar, 1), 0);
    EXPECT_EQ(calls.ids, "");
    EXPECT_EQ(chosen_handler, nullptr);
}

TEST_F(MenuRun, StayOpenRunsTheCommandAndGoesOn) {
    const std::array<MenuItem, 3> items = {{
        {0, "~O~ne", logged<'a'>},
        {0, "~T~wo", logged<'b'>},
        {ITEM_INACTIVE, "label", nullptr},
    }};
    Menu m;
    menu_init(&m, 10, 5, 3, items.data(), FRAME_SINGLE | MENU_STAY_OPEN, 28);
    // Both commands return 0, and yet the menu stays: with MENU_STAY_OPEN a command's result does
    // not end the loop, and Escape does.
    backend.key(ENTER.ch, ENTER.scan)
        .then([&] {
            EXPECT_EQ(menu_depth, 1);
            EXPECT_EQ(text(6, 12, 14), "One") << "still on the screen";
            EXPECT_EQ(highlighted(6, 11, 15), "11 12 13 14 15 ") << "the highlight stays";
        })
        .key(DOWN.ch, DOWN.scan)
        .key(ENTER.ch, ENTER.scan)
        .key(END.ch, END.scan)
        .key(ENTER.ch, ENTER.scan)  // the label: nothing to run
        .key(ESC.ch, ESC.scan);
    // menu_run is called directly here, so the checks of screen, depth and open count that run()
    // makes are repeated below.
    const Screen before = screen_now();
    EXPECT_EQ(menu_run(m, 0), 1);
    EXPECT_EQ(calls.ids, "ab");
    // One digit per command: both ran at depth 1, with this menu still open.
    EXPECT_EQ(calls.depths, "11");
    EXPECT_EQ(chosen_handler, nullptr) << "the label was chosen last";
    EXPECT_TRUE(screen_now() == before);
    EXPECT_EQ(menu_depth, 0);
    EXPECT_EQ(m.open_count, 0);
}

TEST_F(MenuRun, OnlyAFlagsWordOfExactlyOneMakesASubmenuItem) {
    // The flags are compared as a whole and not bit by bit. The first item has the submenu bit and
    // the greyed bit, so it counts as a command, and being greyed does not stop it from being
    // chosen.
    const std::array<MenuItem, 2> items = {{
        {ITEM_SUBMENU | ITEM_GREYED, "Greyed", logged<'s'>},
        {ITEM_SUBMENU, "Submenu", logged<'t'>},
    }};
    Menu m;
    menu_init(&m, 10, 5, 2, items.data(), FRAME_SINGLE | MENU_RUN_AFTER_CLOSE, 28);
    keys({ENTER});
    EXPECT_EQ(run(m, 0), 0);
    EXPECT_EQ(calls.ids, "s");
    EXPECT_EQ(calls.depths, "0") << "a command: run after the close";
    EXPECT_EQ(chosen_handler, logged<'s'>);

    calls = Calls{};
    // Item 0 is still current from the first run, so Down reaches the true submenu item.
    keys({DOWN, ENTER});
    EXPECT_EQ(run(m, 0), 0);
    EXPECT_EQ(calls.ids, "t");
    EXPECT_EQ(calls.depths, "1") << "a submenu: run inside the loop";
    // A submenu item does not itself become the chosen command. Its handler opened no menu that
    // could set one, so there is nothing to run after the close.
    EXPECT_EQ(chosen_handler, nullptr);
}

TEST_F(MenuRun, DragOnTheBarAndReleaseOverAnItem) {
    // A press on "F4 Edit", dragged to "F2 Save": the save command runs once the bar has closed.
    bar.current_item = 3;
    // The button is already down when the menu opens, so tracking starts with no item current,
    // although bar.current_item was 3.
    hold(30, 25);
    backend.then([&] { EXPECT_EQ(highlighted(25), "") << "nothing until the pointer is over an item"; })
        .mouse(32, 25, 1)
        .then([&] { EXPECT_EQ(highlighted(25), "29 30 31 32 33 34 35 36 37 "); })
        .mouse(14, 25, 1)
        .then([&] {
            EXPECT_EQ(highlighted(25), "11 12 13 14 15 16 17 18 19 ");
            EXPECT_TRUE(platform::mouse_pointer_visible()) << "shown while tracking";
        })
        .mouse(14, 25, 0);
    EXPECT_EQ(run(bar, 0), 0);
    EXPECT_EQ(calls.ids, "2");
    EXPECT_EQ(calls.depths, "0");
    EXPECT_TRUE(calls.screen_as_before);
    // The release makes the item under the pointer current, Save at columns 11-19, and not the one
    // first pressed.
    EXPECT_EQ(bar.current_item, 1);
    EXPECT_FALSE(platform::mouse_pointer_visible());
}

TEST_F(MenuRun, ReleaseOutsideAnActiveItem) {
    // A release on an inactive item ends the menu with 0 and no command. A release off the items
    // counts as Escape, so the result depends on the menu: 1 for the bar, 0 for the Edit menu. An
    // Edit item runs nothing here because that menu only reports its choice.
    const struct {
        const char* what;
        Menu* menu;
        int col, row, result;
        const char* called;
    } cases[] = {
        {"on the separator", &bar, 56, 25, 0, ""},
        {"on the label", &bar, 60, 25, 0, ""},
        {"on the bar's margin: as Escape", &bar, 1, 25, 1, ""},
        {"far from the bar: as Escape", &bar, 40, 10, 1, ""},
        {"on the Edit menu's separator", &edit, 40, 14, 0, ""},
        {"on the Edit menu's frame: Escape, which is done", &edit, 33, 10, 0, ""},
        {"on an Edit item", &edit, 40, 12, 0, ""},
        {"on a bar item", &bar, 47, 25, 0, "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls = Calls{};
        hold(c.col, c.row);
        // The button stays down for one idle step, so the menu is tracking before the release
        // comes.
        backend.idle(1).mouse(c.col, c.row, 0);
        EXPECT_EQ(run(*c.menu, 0), c.result);
        EXPECT_EQ(calls.ids, c.called);
        EXPECT_TRUE(backend.script_done());
    }
    // Row 12 is 7 + 5, and the bar case that follows does not touch the Edit menu.
    EXPECT_EQ(edit.current_item, 5) << "the Edit item released on is current";
}

TEST_F(MenuRun, RightButtonStartsNoTracking) {
    bar.current_item = 2;
    // Button value 2 is the right button. The pointer is over the key item at 38-45, yet the
    // highlight stays on item 2 at 20-28 and the release selects nothing.
    backend.mouse(40, 25, 2).then([&] { EXPECT_EQ(highlighted(25), "20 21 22 23 24 25 26 27 28 "); })
        .mouse(40, 25, 0)
        .key(ESC.ch, ESC.scan);
    EXPECT_EQ(run(bar, 0), 1);
    EXPECT_EQ(bar.current_item, 2);
    EXPECT_EQ(calls.ids, "");
}

TEST_F(MenuRun, ClickOpensTheEditMenuAndAClickOutsideClosesBoth) {
    // Column 33 lies in the Edit item's span 29-37. Its submenu opens on the release and not while
    // the button is down.
    hold(33, 25);
    backend.idle(1)
        .mouse(33, 25, 0)
        .then([&] { EXPECT_EQ(menu_depth, 2) << "the Edit menu opened on the release"; })
        .click(10, 10);
    // The click at 10,10 lies outside both menus. It counts as Escape for the Edit menu, whose
    // result 0 then ends the bar as well.
    EXPECT_EQ(run(bar, 0), 0);
    EXPECT_EQ(calls.ids, "");

    // A click on an Edit item instead runs it after both have closed.
    hold(33, 25);
    // Row 13 is Edit item 13 - 7 = 6, the fill command.
    backend.idle(1).mouse(33, 25, 0).click(40, 13);
    EXPECT_EQ(run(bar, 0), 0);
    EXPECT_EQ(calls.ids, "f");
    EXPECT_EQ(calls.depths, "0");
    EXPECT_TRUE(calls.screen_as_before);
}

TEST_F(MenuRun, EnterWithNoItemCurrentClosesWithoutACommand) {
    // The button, held long enough to count as held, is let go just as the
    // menu opens, before its first wait; Enter follows.
    hold(5, 25);
    backend.idle(3);
    // These polls use up the three idle steps before the menu opens, so the release is the first
    // thing its own loop reads.
    for (int i = 0; i < 3; ++i) {
        wait_event(WAIT_POLL_ONCE);
    }
    backend.mouse(5, 25, 0).key(ENTER.ch, ENTER.scan);
    EXPECT_EQ(run(bar, 0), 0);
    // The menu began tracking with no item current, and the release came before the pointer had
    // picked one. Enter must cope with index -1 and not look it up in the table.
    EXPECT_EQ(bar.current_item, -1);
    EXPECT_EQ(chosen_handler, nullptr);
    EXPECT_EQ(calls.ids, "");
}

TEST_F(MenuRun, AutoSelectWithTheButtonHeldTakesTheItemUnderThePointer) {
    // Row 9 is item 9 - 7 = 2. The held pointer takes precedence over the current item, which is 0
    // here, and auto_select chooses at once, so no further event is scripted.
    hold(40, 9);
    EXPECT_EQ(run(edit, 1), 0);
    EXPECT_EQ(edit.current_item, 2);
    EXPECT_EQ(chosen_handler, logged<'i'>);
}

TEST_F(MenuRun, MenusWithoutActiveItemsDoNotHang) {
    // The search for the next active item finds none here and must stop after going round the
    // table once, or Down would loop for good.
    const std::array<MenuItem, 2> items = {{{ITEM_INACTIVE, "Only a label", nullptr}, {ITEM_INACTIVE, nullptr, nullptr}}};
    Menu labels;
    menu_init(&labels, 10, 5, 2, items.data(), FRAME_SINGLE, 28);
    keys({DOWN, UP, ENTER});
    EXPECT_EQ(run(labels, 0), 0);
    EXPECT_EQ(chosen_handler, nullptr);

    Menu empty;
    // With a count of 0 there is no item to move to or to read, even though the table pointer is
    // valid.
    menu_init(&empty, 10, 5, 0, items.data(), FRAME_SINGLE, 28);
    keys({DOWN, END, ENTER});
    EXPECT_EQ(run(empty, 0), 0);
    EXPECT_EQ(chosen_handler, nullptr);
}

TEST_F(MenuRun, NoFourthMenuInsideThreeOpenOnes) {
    // The depth is set by hand to stand for three open menus. menu_run must then refuse with 1,
    // the result of Escape, before it draws or counts anything.
    menu_depth = 3;
    const Screen before = screen_now();
    EXPECT_EQ(menu_run(edit, 0), 1);
    EXPECT_TRUE(screen_now() == before) << "nothing drawn";
    EXPECT_EQ(menu_depth, 3);
    EXPECT_EQ(edit.open_count, 0);
    menu_depth = 0;

    // Closing with nothing saved only balances the count.
    bar.open_count = 2;
    // The depth is 0, so there is no saved screen to restore: the close must not take the depth
    // below 0, and still lowers the open count by one.
    menu_close(bar);
    EXPECT_EQ(menu_depth, 0);
    EXPECT_EQ(bar.open_count, 1);
    edit.open_count = 0;
    menu_close(edit);
    EXPECT_EQ(edit.open_count, 0) << "never below 0";
}

// A flat bar that is the parent of two pull-downs, as a toolkit user may
// build it: "One" 1-5 and "Two" 6-10 open the pull-downs, "Cmd" 11-15 is a
// command.  Pull-down A: frame column 1, items 2-8 on rows 3-4, the second
// opening pull-down C (frame column 10, row 4), which has no parent; B:
// frame column 6, items 7-13.
Menu pbar;
// The pull-downs are set up again by the fixture for each test, so the current item one test
// leaves behind does not reach the next.
Menu sub_a;
Menu sub_b;
Menu sub_c;

// Logs its letter but no depth, unlike logged<ID>, so calls.depths holds the commands alone.
// Returning menu_run's result is what tells the calling menu whether to close or go on.
std::int16_t open_a() {
    calls.ids.push_back('A');
    return menu_run(sub_a, 0);
}
std::int16_t open_b() {
    calls.ids.push_back('B');
    return menu_run(sub_b, 0);
}
std::int16_t open_c() {
    calls.ids.push_back('C');
    return menu_run(sub_c, 0);
}

// Items 0 and 1 are submenus and run inside the bar's loop; item 2 is a command and runs after the
// bar has closed.
const std::array<MenuItem, 3> pbar_items = {{
    {ITEM_SUBMENU, "~O~ne", open_a},
    {ITEM_SUBMENU, "~T~wo", open_b},
    {0, "~C~md", logged<'c'>},
}};
const std::array<MenuItem, 2> a_items = {{{0, "~A~lpha", logged<'a'>}, {ITEM_SUBMENU, "~B~eta", open_c}}};
const std::array<MenuItem, 2> b_items = {{{0, "~G~amma", logged<'g'>}, {0, "~D~elta", logged<'d'>}}};
const std::array<MenuItem, 1> c_items = {{{0, "~Z~eta", logged<'z'>}}};

class MenuParent : public MenuMachine {
protected:
    // Unlike the bar of the other fixture, this one is not drawn beforehand, so each run draws it
    // and takes it away again.
    void SetUp() override {
        MenuMachine::SetUp();
        menu_init(&pbar, 1, 1, 3, pbar_items.data(),
                  FRAME_SINGLE | MENU_HORIZONTAL | MENU_FLAT | MENU_RUN_AFTER_CLOSE | MENU_PARENT, 28);
        menu_init(&sub_a, 1, 2, 2, a_items.data(), FRAME_SINGLE, 28);
        menu_init(&sub_b, 6, 2, 2, b_items.data(), FRAME_SINGLE, 28);
        menu_init(&sub_c, 10, 4, 1, c_items.data(), FRAME_SINGLE, 28);
        wait_event(WAIT_REFRESH_ONLY);  // the clock, as every menu's close redraws it
    }
    // 0xDA is the top left corner of a single frame. Pull-down A covers columns 1-9 of row 2, so
    // while it alone is open, column 6 holds a piece of its top line and b_open() is false.
    bool a_open() const { return ch(1, 2) == 0xDA; }
    bool b_open() const { return ch(6, 2) == 0xDA; }
};

TEST_F(MenuParent, SidewaysKeysMoveToTheNeighbourSubmenu) {
    // Opened with Ctrl+Enter, so only the way back out makes the key Enter.
    backend.key(CTRL_ENTER.ch, CTRL_ENTER.scan, CTRL_ENTER.flags)
        .then([&] {
            EXPECT_TRUE(a_open());
            EXPECT_EQ(parent_menu, &pbar);
            EXPECT_EQ(parent_auto_select, 0);
        })
        .key(DOWN.ch, DOWN.scan)  // within the pull-down
        .key(RIGHT.ch, RIGHT.scan)
        .then([&] {
            EXPECT_TRUE(b_open());
            EXPECT_FALSE(a_open());
            // Still 2 and not 3: A was closed before B opened, so switching does not nest the
            // menus.
            EXPECT_EQ(menu_depth, 2);
            EXPECT_EQ(highlighted(1, 1, 15), "6 7 8 9 10 ");
        })
        .key(LEFT.ch, LEFT.scan)
        .then([&] { EXPECT_TRUE(a_open()); })
        .key(LEFT.ch, LEFT.scan);  // wraps to the command, which is chosen
    EXPECT_EQ(run(pbar, 0), 0);
    // A, then B by Right, A again by Left, and the command c by the second Left, which wraps from
    // item 0 to item 2. That last move chooses the command without a further key.
    EXPECT_EQ(calls.ids, "ABAc");
    EXPECT_EQ(calls.depths, "0");
    EXPECT_EQ(pbar.current_item, 2);
    // Down had moved A to its second item, and A keeps it when it is closed and opened again.
    EXPECT_EQ(sub_a.current_item, 1);
}

TEST_F(MenuParent, ANestedSubmenuLeavesTheOuterParentInPlace) {
    backend.key(ENTER.ch, ENTER.scan)
        .key(DOWN.ch, DOWN.scan)
        .key(ENTER.ch, ENTER.scan)
        .then([&] {
            EXPECT_EQ(menu_depth, 3);
            // C is opened from A, which has no MENU_PARENT flag. While C is open, the sideways
            // keys must not act on the outer bar, so parent_menu is cleared.
            EXPECT_EQ(parent_menu, nullptr) << "A is no parent";
        })
        .key(ESC.ch, ESC.scan)
        .then([&] {
            EXPECT_EQ(menu_depth, 2);
            // It has to be restored when C closes, or the Right that follows would do nothing in
            // A.
            EXPECT_EQ(parent_menu, &pbar);
        })
        .key(RIGHT.ch, RIGHT.scan)
        .then([&] { EXPECT_TRUE(b_open()); })
        .key(ESC.ch, ESC.scan)
        .key(ESC.ch, ESC.scan);
    // One Escape closes B, the next closes the bar, which then returns 1.
    EXPECT_EQ(run(pbar, 0), 1);
    EXPECT_EQ(calls.ids, "ACB");
}

TEST_F(MenuParent, EscapeInASubmenuReturnsToTheParent) {
    // The first Escape ends A with 1, so the bar goes on and needs an Escape of its own. In the
    // editor the same key closes both menus, as its Edit menu returns 0.
    backend.key(ENTER.ch, ENTER.scan)
        .key(ESC.ch, ESC.scan)
        .then([&] {
            EXPECT_FALSE(a_open());
            EXPECT_EQ(menu_depth, 1) << "the parent reads the next event";
            EXPECT_EQ(highlighted(1, 1, 15), "1 2 3 4 5 ");
        })
        .key(ESC.ch, ESC.scan);
    EXPECT_EQ(run(pbar, 0), 1);
    EXPECT_EQ(calls.ids, "A");
}

TEST_F(MenuParent, HeldPointerOnAnotherParentItemClosesTheSubmenu) {
    // Press on A's second item, then drag up to "Two" at columns 6-10 of the bar. A closes while
    // the button is still down, and B opens on the release.
    backend.key(ENTER.ch, ENTER.scan)
        .mouse(3, 4, 1)
        .then([&] { EXPECT_EQ(highlighted(4, 2, 8), "2 3 4 5 6 7 8 "); })
        .mouse(8, 1, 1)
        .then([&] {
            EXPECT_FALSE(a_open());
            EXPECT_EQ(highlighted(1, 1, 15), "6 7 8 9 10 ") << "the parent tracks the pointer";
        })
        .mouse(8, 1, 0)
        .then([&] { EXPECT_TRUE(b_open()); })
        .key(ENTER.ch, ENTER.scan);
    EXPECT_EQ(run(pbar, 0), 0);
    // Enter in B takes its first item, which is still current from the set-up.
    EXPECT_EQ(calls.ids, "ABg");
    EXPECT_TRUE(calls.screen_as_before);
}

TEST_F(MenuParent, ReleaseOverTheParentsCurrentItem) {
    // With auto_select the pointer may come back onto the parent's current
    // item without closing the submenu; what the release does then depends
    // on MENU_RELEASE_CLOSES.
    const struct {
        const char* what;
        std::uint16_t extra_flags;
        std::int16_t auto_select;
        const char* called;
    } cases[] = {
        {"the submenu stays open", 0, 1, "Aa"},
        {"the release closes it; auto_select opens it again", MENU_RELEASE_CLOSES, 1, "AAa"},
        {"without auto_select the parent takes over at once", 0, 0, "AAa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls = Calls{};
        // The flag is set on the parent bar, not on the pull-down, although it decides what
        // happens to the pull-down.
        pbar.flags = static_cast<std::uint16_t>(pbar.flags | c.extra_flags);
        pbar.current_item = 0;
        sub_a.current_item = 0;
        if (c.auto_select == 0) {
            // Without auto_select the bar waits for a key, so Enter has to open A before the mouse
            // steps begin.
            keys({ENTER});
        }
        backend.mouse(3, 4, 1)
            .then([&] { EXPECT_EQ(highlighted(4, 2, 8), "2 3 4 5 6 7 8 "); })
            .mouse(3, 1, 1)
            .mouse(3, 1, 0)
            .then([&] {
                EXPECT_TRUE(a_open());
                // The drag had highlighted row 4. Once the pointer has left and the button is up,
                // the highlight is back on item 0, so Enter runs a and not the submenu C.
                EXPECT_EQ(highlighted(3, 2, 8), "2 3 4 5 6 7 8 ") << "the current item has its highlight";
                EXPECT_EQ(highlighted(4, 2, 8), "");
            })
            .key(ENTER.ch, ENTER.scan);
        EXPECT_EQ(run(pbar, c.auto_select), 0);
        EXPECT_EQ(calls.ids, c.called);
        EXPECT_TRUE(backend.script_done());
        // Takes the extra flag off again, as the next case uses the same bar.
        pbar.flags = static_cast<std::uint16_t>(pbar.flags & ~c.extra_flags);
    }
}

}  // namespace
