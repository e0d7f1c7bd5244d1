#include "files/level_link.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "dialogs/dialog.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen.h"

namespace {

// "NNN NAME": the level's number and its 23-character name.
constexpr std::int16_t ITEM_FIELD_WIDTH = 29;
constexpr std::size_t ITEM_STRIDE = ITEM_FIELD_WIDTH - 1;
constexpr std::int16_t LIST_COL = 26;
constexpr std::int16_t LIST_ROW = 6;
constexpr std::int16_t LIST_ROWS = 14;

struct LevelLinkState {
    std::array<char, static_cast<std::size_t>(LEVEL_COUNT) * ITEM_STRIDE> items{};
    std::array<char, ITEM_STRIDE> picked{};
    std::array<std::uint8_t, platform::LEVEL_REQUEST_BYTES> record{};
    DialogField field[1] = {{LIST_COL, LIST_ROW, ITEM_FIELD_WIDTH, "", nullptr}};
    ListDialog list;
    ScreenSave save;
};
LevelLinkState level_link_state;

void fill_items(LevelLinkState& st) {
    for (std::size_t i = 0; i < static_cast<std::size_t>(LEVEL_COUNT); ++i) {
        char* item = st.items.data() + i * ITEM_STRIDE;
        const LevelRecord& level = *level_store.levels[i];
        std::snprintf(item, ITEM_STRIDE, "%03zu ", i + 1);
        const auto length = static_cast<std::size_t>(level_name_length(level));
        std::memcpy(item + 4, level.name, length);
        item[4 + length] = 0;
    }
}

}  // namespace

void take_linked_level() {
    LevelLinkState& st = level_link_state;
    if (!platform::take_level_request(st.record.data())) {
        return;
    }
    fill_items(st);
    st.picked.fill(0);
    st.field[0].value = st.picked.data();
    list_dialog_init(st.list, LIST_COL - 1, LIST_ROW - 1, ITEM_FIELD_WIDTH, LIST_ROWS, 1, st.field, 0, nullptr, "",
                     st.items.data(), LIST_ROWS, "Take the level into", 1, 0);
    st.list.item_count = LEVEL_COUNT;
    save_screen(&st.save);
    const std::uint8_t key = static_cast<std::uint8_t>(st.list.run_list());
    restore_screen(&st.save, 1);
    if (key != CH_ENTER || st.picked[0] < '0' || st.picked[0] > '9') {
        return;
    }
    const int number = (st.picked[0] - '0') * 100 + (st.picked[1] - '0') * 10 + (st.picked[2] - '0');
    if (number < 1 || number > LEVEL_COUNT) {
        return;
    }
    const auto slot = static_cast<std::int16_t>(number - 1);
    begin_undo_step();
    note_level_record(slot);
    std::memcpy(level_store.levels[static_cast<std::size_t>(slot)], st.record.data(), LEVEL_RECORD_SIZE);
    end_undo_step();
    set_current_level(slot);
    draw_map();
    draw_level_panel();
}

void reset_level_link_state() {
    level_link_state.items.fill(0);
    level_link_state.picked.fill(0);
    level_link_state.record.fill(0);
    level_link_state.save = ScreenSave{};
}
