/*
 * Checks how menus are measured, drawn, highlighted and matched to a mouse position, without
 * running their event loop. The fixture sets up three menus anew for each test and fills rows 1-24
 * with a letter pattern, so a test can tell the cells a menu wrote from those it left alone. The
 * expected columns follow from one rule: an item takes its text plus a blank on either side, and a
 * separator in a bar takes one cell. Drawing, highlighting and hit testing share these spans, so a
 * change to them shows in several tests.
 */
#include <array>
#include <string>

#include "menus/menu_fixture.h"
#include "screen/screen_state.h"

namespace {

using namespace menu_test;

class MenuDraw : public MenuMachine {};

TEST_F(MenuDraw, TextWidthLeavesOutTheMarkers) {
    // The tildes around hot characters take no cells: "~ESC~ Cansel" has 12 characters and a width
    // of 10. A null text counts as an empty one, which separators rely on.
    const struct {
        const char* text;
        int width;
    } cases[] = {{"~F1~ Help", 7}, {"~ESC~ Cansel", 10}, {"~\x18~", 1}, {nullptr, 0}, {"", 0}, {"Plain", 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(text_width(c.text), c.width) << (c.text != nullptr ? c.text : "(none)");
    }
}

TEST_F(MenuDraw, SizesOfTheProgramMenus) {
    // Four items of 9 cells, then 8 and 10, the separator's 1 and the label's 21 + 2: 36 + 8 + 10
    // + 1 + 23 = 78. The margins at columns 1 and 80 are not counted.
    EXPECT_EQ(bar.width, 78);
    EXPECT_EQ(bar.height, 1);
    // The longest texts have 14 characters, and the two blanks make 16. Separators count as rows,
    // so the height equals the item count.
    EXPECT_EQ(edit.width, 16);
    EXPECT_EQ(edit.height, 10);
    EXPECT_EQ(colours.width, 55);
    EXPECT_EQ(colours.height, 1);
    for (const Menu* m : {&bar, &edit, &colours}) {
        EXPECT_EQ(m->current_item, 0);
        EXPECT_EQ(m->open_count, 0);
        EXPECT_EQ(m->select_scan, 28);
    }
    EXPECT_EQ(bar.flags, 0x479);
    EXPECT_EQ(bar.item_count, 8);
    // The menu keeps a pointer to the caller's table, so the table must live as long as the menu.
    EXPECT_EQ(bar.items, bar_items.data());
}

TEST_F(MenuDraw, ItemSpans) {
    // The bar's items begin at column 2, after its margin, while the colour bar has no margin and
    // begins at column 1. A label ends on its last character and not on the blank after it: "Use
    // arrows:" spans 1-12, column 13 is blank and the separator stands at 14. In a pull-down each
    // item has the full width, 34-49.
    const struct {
        const Menu* menu;
        int index, row, first, last;
    } cases[] = {
        {&bar, 0, 25, 2, 10},  {&bar, 1, 25, 11, 19}, {&bar, 2, 25, 20, 28},
        {&bar, 3, 25, 29, 37}, {&bar, 4, 25, 38, 45}, {&bar, 5, 25, 46, 55},
        {&bar, 6, 25, 56, 56},  // separator: one cell
        {&bar, 7, 25, 57, 78},  // label: ends on its last character
        {&edit, 0, 7, 34, 49}, {&edit, 4, 11, 34, 49}, {&edit, 9, 16, 34, 49},
        {&colours, 0, 25, 1, 12}, {&colours, 1, 25, 14, 14}, {&colours, 2, 25, 15, 17},
        {&colours, 3, 25, 18, 18}, {&colours, 8, 25, 27, 29}, {&colours, 10, 25, 31, 42},
        {&colours, 11, 25, 43, 43}, {&colours, 12, 25, 44, 55},
    };
    for (const auto& c : cases) {
        const auto i = static_cast<std::int16_t>(c.index);
        EXPECT_EQ(item_row(*c.menu, i), c.row) << c.menu->item_count << " items, #" << c.index;
        EXPECT_EQ(item_col(*c.menu, i), c.first) << c.menu->item_count << " items, #" << c.index;
        EXPECT_EQ(item_end(*c.menu, i), c.last) << c.menu->item_count << " items, #" << c.index;
    }
    // -1 is the current item.
    bar.current_item = 4;
    EXPECT_EQ(item_col(bar, -1), 38);
    EXPECT_EQ(item_end(bar, -1), 45);
    edit.current_item = 2;
    EXPECT_EQ(item_row(edit, -1), 9);
}

TEST_F(MenuDraw, PullDownWidthIsAtLeastTwo) {
    // With no text at all the widest item is 0 characters, which leaves just the two blanks.
    const std::array<MenuItem, 2> items = {{{ITEM_INACTIVE, nullptr, nullptr}, {0, nullptr, nullptr}}};
    Menu m;
    menu_init(&m, 5, 5, 2, items.data(), FRAME_SINGLE, 28);
    EXPECT_EQ(m.width, 2);
    EXPECT_EQ(m.height, 2);
}

TEST_F(MenuDraw, InitWithoutARecordTakesOneFromTheHeap) {
    const int before = platform::live_allocations();
    // A null record makes menu_init allocate one, which the caller then has to release.
    Menu* m = menu_init(nullptr, 3, 4, 10, edit_items.data(), 0x10E, 28);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(platform::live_allocations(), before + 1);
    EXPECT_EQ(m->col, 3);
    EXPECT_EQ(m->width, 16);
    EXPECT_EQ(m->current_item, 0);
    platform::memory_release(m);

    // The next allocation is made to fail: menu_init must return null and leave nothing allocated.
    platform::fail_allocation_at(1);
    EXPECT_EQ(menu_init(nullptr, 3, 4, 10, edit_items.data(), 0x10E, 28), nullptr);
    EXPECT_EQ(platform::live_allocations(), before);
}

TEST_F(MenuDraw, MenuBarRow) {
    menu_draw(bar);
    EXPECT_EQ(bar.open_count, 1);
    // Margin 1, six items 54, separator 1, the label with its leading blank 22, then the label's
    // closing blank and the right margin 2: 80 cells.
    const std::string row = std::string(" ") + " F1 Help " + " F2 Save " + " F3 Open " + " F4 Edit " + " F5 Key " +
                            " ESC Exit " + "\xB3" + " Vorbanix editor.     " + "  ";
    EXPECT_EQ(text(25), row);
    for (int col = 1; col <= 80; ++col) {
        // The hot characters start one column after each item's first cell, as that cell is the
        // leading blank.
        const bool hot = (col >= 3 && col <= 4) || (col >= 12 && col <= 13) || (col >= 21 && col <= 22) ||
                         (col >= 30 && col <= 31) || (col >= 39 && col <= 40) || (col >= 47 && col <= 49);
        EXPECT_EQ(attr(col, 25), hot ? 0x74 : 0x70) << "column " << col;
    }
    EXPECT_EQ(text(25, 58, 58), "V") << "the label's text begins after its blank";
    EXPECT_EQ(ch(1, 24), 'A' + (1 + 24) % 26) << "row 24 untouched";
}

TEST_F(MenuDraw, EditMenuBox) {
    menu_draw(edit);
    EXPECT_EQ(edit.open_count, 1);
    // Margins 32 and 51, frame 33 and 50, items 34-49 on rows 7-16.
    EXPECT_EQ(ch(33, 6), 0xC9);
    EXPECT_EQ(ch(50, 6), 0xBB);
    EXPECT_EQ(ch(33, 17), 0xC8);
    EXPECT_EQ(ch(50, 17), 0xBC);
    for (int row = 6; row <= 17; ++row) {
        EXPECT_EQ(ch(32, row), ' ');
        EXPECT_EQ(ch(51, row), ' ');
        EXPECT_EQ(attr(32, row), 0x70);
        EXPECT_EQ(attr(51, row), 0x70);
    }
    EXPECT_EQ(ch(33, 7), 0xBA);
    EXPECT_EQ(ch(50, 7), 0xBA);
    EXPECT_EQ(text(7, 34, 49), " New level      ");
    EXPECT_EQ(attr(34, 7), 0x70);
    // Column 34 is the blank, "New" takes 35-37, a space 38, so the marked l lands on 39.
    EXPECT_EQ(attr(39, 7), 0x74) << "the hot l";
    EXPECT_EQ(attr(40, 7), 0x70);
    EXPECT_EQ(text(16, 34, 49), " Item character ");
    EXPECT_EQ(attr(7, 6), 0x17) << "outside the box nothing changes";
    // The shadow changes the attribute just right of the margin, from the background's 0x17 to
    // 0x08.
    EXPECT_EQ(attr(52, 7), 0x08) << "the box has its shadow";

    // Separators join the frame: only the characters change.
    for (int row : {11, 14}) {
        EXPECT_EQ(ch(33, row), 0xCC);
        EXPECT_EQ(text(row, 34, 49), std::string(16, '\xCD'));
        EXPECT_EQ(ch(50, row), 0xB9);
        for (int col = 33; col <= 50; ++col) {
            EXPECT_EQ(attr(col, row), 0x70);
        }
    }
}

TEST_F(MenuDraw, SeparatorsOfBarsAndFrameSets) {
    const std::array<MenuItem, 3> items = {{{0, "~A~b", nullptr}, {ITEM_INACTIVE, nullptr, nullptr}, {0, "Cd", nullptr}}};
    // A framed bar: margin 5, frame 6, items on row 4 from column 7.
    Menu framed;
    menu_init(&framed, 5, 3, 3, items.data(), FRAME_DOUBLE | BOX_MARGIN | MENU_HORIZONTAL, 28);
    // The width covers the items alone: " Ab " 4, the separator 1 and " Cd " 4. Margin and frame
    // lie outside it, so the right frame is at 7 + 9 = 16.
    EXPECT_EQ(framed.width, 9);
    EXPECT_EQ(item_row(framed, 0), 4);
    EXPECT_EQ(item_col(framed, 0), 7);
    EXPECT_EQ(item_end(framed, 0), 10);
    EXPECT_EQ(item_col(framed, 1), 11);
    EXPECT_EQ(item_col(framed, 2), 12);
    EXPECT_EQ(item_end(framed, 2), 15);
    menu_draw(framed);
    EXPECT_EQ(ch(6, 3), 0xC9);
    EXPECT_EQ(ch(16, 3), 0xBB);
    // In a bar the separator also replaces a cell of the top and of the bottom frame line, so that
    // it joins both.
    EXPECT_EQ(ch(11, 3), 0xCB);
    EXPECT_EQ(ch(11, 4), 0xBA);
    EXPECT_EQ(ch(11, 5), 0xCA);
    EXPECT_EQ(text(4, 7, 15), " Ab \xBA Cd ");
    EXPECT_EQ(attr(8, 4), 0x74);

    // A single-framed pull-down and a blank one.
    const std::array<MenuItem, 2> rows = {{{0, "Xy", nullptr}, {ITEM_INACTIVE, nullptr, nullptr}}};
    Menu single;
    menu_init(&single, 20, 10, 2, rows.data(), FRAME_SINGLE, 28);
    menu_draw(single);
    // The separator is item 1 and so on row 12. Its line spans the frame at 20 and 25 as well as
    // the four item cells between.
    EXPECT_EQ(text(12, 20, 25), "\xC3\xC4\xC4\xC4\xC4\xB4");
    Menu blank;
    menu_init(&blank, 40, 10, 2, rows.data(), FRAME_BLANK, 28);
    menu_draw(blank);
    EXPECT_EQ(text(12, 40, 45), "      ");
    EXPECT_EQ(attr(40, 12), 0x70);

    // A flat single bar: the separator alone, the rows around untouched.
    const std::array<MenuItem, 3> flat_items = {{{0, "A", nullptr}, {ITEM_INACTIVE, nullptr, nullptr}, {0, "B", nullptr}}};
    Menu flat;
    menu_init(&flat, 1, 20, 3, flat_items.data(), FRAME_SINGLE | MENU_HORIZONTAL | MENU_FLAT, 28);
    menu_draw(flat);
    // MENU_FLAT leaves out the frame, but the frame style still chooses the separator's character.
    EXPECT_EQ(text(20, 1, 7), " A \xB3 B ");
    EXPECT_EQ(ch(4, 19), 'A' + (4 + 19) % 26);
    EXPECT_EQ(ch(4, 21), 'A' + (4 + 21) % 26);
    EXPECT_EQ(ch(8, 20), 'A' + (8 + 20) % 26) << "the bar is width cells long";
}

TEST_F(MenuDraw, ColourBarArrowsAndLabel) {
    // A marker cell next to the bar's last column, set before drawing, shows whether the bar
    // writes too far.
    put_cell(56, 25, '#', 0x1E);
    menu_draw(colours);
    EXPECT_EQ(text(25, 1, 55), " Use arrows: \xB3 \x18 \xB3 \x19 \xB3 \x1B \xB3 \x1A \xB3 Enter Done \xB3 ESC Cansel ");
    EXPECT_EQ(attr(16, 25), 0x74) << "the arrow between two markers is hot";
    EXPECT_EQ(attr(17, 25), 0x70) << "the closing marker takes no cell";
    EXPECT_EQ(ch(17, 25), ' ');
    EXPECT_EQ(attr(2, 25), 0x70);
    EXPECT_EQ(ch(56, 25), '#') << "the bar ends at column 55";
}

TEST_F(MenuDraw, GreyedItemsAndTheirHighlight) {
    const std::array<MenuItem, 2> items = {{{ITEM_GREYED, "~G~rey", nullptr}, {0, "Plain", nullptr}}};
    Menu m;
    menu_init(&m, 10, 10, 2, items.data(), FRAME_SINGLE, 28);
    menu_draw(m);
    EXPECT_EQ(text(11, 12, 15), "Grey");
    for (int col = 12; col <= 15; ++col) {
        // The greyed colour overrides the hot one, so the marked G looks like the rest.
        EXPECT_EQ(attr(col, 11), 0x78) << "hot or not, every character is dark grey";
    }
    toggle_highlight(m, 0);
    // A greyed item gets a black background, 0x78 to 0x08, instead of the green of an active one.
    // The blanks change too, from 0x70 to 0x00, up to column 17, the full width of the longer
    // "Plain".
    EXPECT_EQ(attr(12, 11), 0x08);
    EXPECT_EQ(attr(11, 11), 0x00);
    EXPECT_EQ(attr(17, 11), 0x00);
    EXPECT_EQ(attr(18, 11), 0x70) << "the frame is not part of the item";
    toggle_highlight(m, 0);
    EXPECT_EQ(attr(12, 11), 0x78);
    EXPECT_EQ(attr(11, 11), 0x70);
}

TEST_F(MenuDraw, HighlightOfABarItem) {
    menu_draw(bar);
    const Screen plain = screen_now();
    toggle_highlight(bar, 1);
    // From the blank before the text to the blank after it; the hot F2 red on green.
    for (int col = 1; col <= 80; ++col) {
        const int hot = col == 12 || col == 13 ? 0x24 : 0x20;
        // Video memory holds a character byte and then an attribute byte per cell, row by row; row
        // 25 starts at cell 24 * 80, and + 1 picks the attribute.
        const int expected = col < 11 || col > 19 ? plain[(24 * 80 + col - 1) * 2 + 1] : hot;
        EXPECT_EQ(attr(col, 25), expected) << "column " << col;
    }
    toggle_highlight(bar, 1);
    EXPECT_TRUE(screen_now() == plain) << "a second call undoes the first";
}

TEST_F(MenuDraw, HighlightIgnoresWhatCannotBeHighlighted) {
    menu_draw(bar);
    menu_draw(edit);
    const Screen plain = screen_now();
    toggle_highlight(bar, 6);   // separator
    toggle_highlight(bar, 7);   // label
    toggle_highlight(bar, 8);   // beyond the table
    toggle_highlight(edit, 4);  // separator
    toggle_highlight(edit, 10);
    toggle_highlight(edit, -2);
    // The index -1 stands for the current item, and here that is -1 as well, so there is no item
    // to act on. Both functions must check the index after replacing it.
    bar.current_item = -1;
    toggle_highlight(bar, -1);
    draw_item(bar, -1);
    draw_item(bar, 8);
    EXPECT_TRUE(screen_now() == plain);
}

TEST_F(MenuDraw, ResidentMenuIsDrawnOnlyWhileClosed) {
    menu_draw(bar);
    put_cell(5, 25, '#', 0x1E);
    menu_draw(bar);
    // The count goes up even when the drawing is skipped, so each draw still needs its own close.
    EXPECT_EQ(bar.open_count, 2);
    EXPECT_EQ(ch(5, 25), '#') << "drawn nothing the second time";
    EXPECT_EQ(attr(5, 25), 0x1E);

    // Without MENU_RESIDENT every draw draws.
    menu_draw(edit);
    // Column 46 is one of the blanks after "New level", so a redraw must put a space back there.
    put_cell(46, 7, '#', 0x1E);
    menu_draw(edit);
    EXPECT_EQ(edit.open_count, 2);
    EXPECT_EQ(ch(46, 7), ' ');
}

TEST_F(MenuDraw, HitTest) {
    const struct {
        const Menu* menu;
        int col, row, item;
    } cases[] = {
        {&bar, 1, 25, -1},   // the margin
        {&bar, 2, 25, 0},    {&bar, 10, 25, 0}, {&bar, 11, 25, 1}, {&bar, 37, 25, 3},
        {&bar, 56, 25, 6},   // the separator is found like any item
        {&bar, 57, 25, 7},   {&bar, 78, 25, 7},
        {&bar, 79, 25, -1},  // the blank after the label's text
        {&bar, 80, 25, -1},  {&bar, 5, 24, -1},
        {&edit, 34, 7, 0},   {&edit, 49, 16, 9}, {&edit, 40, 11, 4},
        {&edit, 33, 7, -1},  {&edit, 50, 7, -1}, {&edit, 40, 6, -1}, {&edit, 40, 17, -1},
    };
    for (const auto& c : cases) {
        // The position is set directly in input_state, with no event, because menu_hit_test reads
        // it from there.
        input_state.mouse_col = static_cast<std::int16_t>(c.col);
        input_state.mouse_row = static_cast<std::int16_t>(c.row);
        EXPECT_EQ(menu_hit_test(*c.menu), c.item) << c.menu->item_count << " items at " << c.col << "," << c.row;
    }
}

}  // namespace
