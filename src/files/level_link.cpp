/*
 * Writes a level record received from the platform layer over a level that the user picks.
 * fill_items turns the level store into lines of text, the picked line comes back in link_picked,
 * and its leading digits are read as the level number. The store stays unchanged until Enter has
 * given a number in range.
 */
#include "files/level_link.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/model_state.h"
#include "model/undo.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace {

constexpr std::int16_t LIST_COL = 26;
constexpr std::int16_t LIST_ROW = 6;
constexpr std::int16_t LIST_ROWS = 14;

DialogField link_field[1] = {{LIST_COL, LIST_ROW, LINK_ITEM_FIELD_WIDTH, "", file_state.link_picked.data()}};

void fill_items(FileState& st) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(LEVEL_COUNT); ++i) {
        char* item = st.link_items.data() + i * LINK_ITEM_STRIDE;
        const LevelRecord& level = *level_store.levels[i];
        // Numbers shown start at 1, so index 0 becomes "001 ". These 4 characters, a 23-character
        // name and the zero fill the 28 bytes of an entry exactly.
        std::snprintf(item, LINK_ITEM_STRIDE, "%03zu ", i + 1);
        const auto length = static_cast<std::size_t>(level_name_length(level));
        std::memcpy(item + 4, level.name, length);
        item[4 + length] = 0;
    }
}

}  // namespace

void take_linked_level() {
    FileState& st = file_state;
    if (!platform::take_level_request(st.linked_record.data())) {
        return;
    }
    fill_items(st);
    // Clears the previous pick; if the list leaves the field empty, the digit test below then
    // fails.
    st.link_picked.fill(0);
    list_dialog_init(st.link_list, LIST_COL - 1, LIST_ROW - 1, LINK_ITEM_FIELD_WIDTH, LIST_ROWS, 1, link_field, 0,
                     nullptr, "", st.link_items.data(), LIST_ROWS, "Take the level into", 1, 0);
    st.link_list.item_count = LEVEL_COUNT;
    save_screen(&st.link_save);
    const auto key = static_cast<std::uint8_t>(st.link_list.run_list());
    restore_screen(&st.link_save, 1);
    const char* picked = st.link_picked.data();
    if (key != CH_ENTER || picked[0] < '0' || picked[0] > '9') {
        return;
    }
    // A line starting "042" gives 0 + 40 + 2 = 42, which is slot 41.
    const int number = (picked[0] - '0') * 100 + (picked[1] - '0') * 10 + (picked[2] - '0');
    if (number < 1 || number > LEVEL_COUNT) {
        return;
    }
    const auto slot = static_cast<std::int16_t>(number - 1);
    begin_undo_step();
    // Has to come before the copy, while the slot still holds the level that undo brings back.
    note_level_record(slot);
    std::memcpy(level_store.levels[static_cast<std::size_t>(slot)], st.linked_record.data(), LEVEL_RECORD_SIZE);
    end_undo_step();
    set_current_level(slot);
    draw_map();
    draw_level_panel();
}
