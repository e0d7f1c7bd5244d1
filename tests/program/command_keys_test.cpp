#include <cctype>
#include <cstring>
#include <string>
#include <fstream>
#include <sstream>

#include "launcher/key_help.h"
#include "platform/backend.h"
#include "program/command_keys.h"
#include "program/editor.h"
#include "model/level_store.h"
#include "model/map_view.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "support/harness.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

namespace {

using namespace platform::keys;

using platform::KBD_ALT;
using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;


// The editor with a second levels file, OTHER.DAT, whose level i is named
// "LEVEL i".
class CommandKeys : public test::EditorMachine {
protected:
    void SetUp() override { dir.write("OTHER.DAT", test::sample_levels_file()); }
    void quit_after(const std::function<void()>& check) { run_then_quit(check); }

    // Types OTHER.DAT into the open dialog's field and opens it.
    void open_other() { backend.text("OTHER.DAT").key(CH_ENTER, SCAN_ENTER); }

    static bool all_flags_set() {
        for (std::int16_t f : level_store.load_flags) {
            if (f != 1) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(CommandKeys, OpenReadsEveryLevelAndCtrlOpenOnlyTheCurrentOne) {
    backend.click(76, 2).click(76, 2);  // level 3
    backend.key(CH_NONE, SCAN_F3, KBD_CTRL);
    open_other();
    backend.then([&] {
        EXPECT_STREQ(level_store.levels[2]->name, "LEVEL 2");
        EXPECT_STREQ(level_store.levels[1]->name, "") << "other levels keep their contents";
        EXPECT_STREQ(level_store.levels[3]->name, "");
        EXPECT_TRUE(all_flags_set());
        EXPECT_EQ(text(1, 19, 25), "LEVEL 2") << "the panel shows the loaded level";
    });
    backend.key(F3);
    open_other();
    quit_after([&] {
        for (int i = 0; i < LEVEL_COUNT; ++i) {
            EXPECT_EQ(level_store.levels[static_cast<std::size_t>(i)]->infotrons_needed, i);
        }
        EXPECT_STREQ(level_store.current_file_name, "OTHER.DAT");
        EXPECT_TRUE(all_flags_set());
    });
}

// A file handed to the front end (the browser page's button) opens as an
// accepted name in the open dialog would; a name the file-name rule refuses
// opens nothing.
TEST_F(CommandKeys, HandedFileOpensAllLevelsOnceInTheEditor) {
    backend.then([] { platform::request_open("other.dat"); });
    backend.then([&] {
        EXPECT_STREQ(level_store.levels[0]->name, "LEVEL 0");
        EXPECT_STREQ(level_store.levels[110]->name, "LEVEL 110");
        EXPECT_STREQ(level_store.current_file_name, "OTHER.DAT");
        EXPECT_EQ(text(1, 19, 25), "LEVEL 0") << "the map and panel show it";
        char name[13];
        EXPECT_FALSE(platform::take_open_request(name, sizeof name)) << "taken once";
        level_store.levels[0]->name[0] = 'X';
        platform::request_open("BAD NAME.DAT");
    });
    quit_after([&] {
        EXPECT_EQ(level_store.levels[0]->name[0], 'X');
        EXPECT_STREQ(level_store.current_file_name, "OTHER.DAT");
    });
}

// A file the page refused (not a levels file by its size) gets the open's
// own box, and the levels stay.
TEST_F(CommandKeys, RefusedHandedFileSaysNotValidFile) {
    backend.then([] { platform::request_refused_file(); });
    backend.then([&] {
        bool shown = false;
        for (int row = 1; row <= 25; ++row) {
            shown = shown || text(row).find("Not valid file") != std::string::npos;
        }
        EXPECT_TRUE(shown);
    });
    backend.key(CH_ENTER, SCAN_ENTER);
    quit_after([&] {
        EXPECT_TRUE(platform::take_refused_file_request() == false) << "taken once";
        EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
    });
}

// A level handed over from a link: a list of the file's levels, Enter takes
// it into the highlighted one as one undo step, Escape takes nothing.
TEST_F(CommandKeys, LinkedLevelGoesIntoTheLevelPicked) {
    static std::uint8_t record[platform::LEVEL_REQUEST_BYTES];
    std::memset(record, 7, sizeof record);
    std::memcpy(record + offsetof(LevelRecord, name), "LINKED\0", 7);
    backend.then([] { platform::request_take_level(record); });
    backend.then([&] {
        EXPECT_NE(text(5).find("Take the level into"), std::string::npos) << text(5);
        EXPECT_NE(text(6).find("001 "), std::string::npos) << text(6);
    });
    backend.key(DOWN).key(DOWN).key(CH_ENTER, SCAN_ENTER);
    backend.then([&] {
        EXPECT_EQ(level_store.current_level, 2) << "the level taken is shown";
        EXPECT_EQ(std::memcmp(level_store.levels[2], record, sizeof record), 0);
        EXPECT_EQ(level_store.levels[1]->tiles[0], 0) << "the others stay";
        EXPECT_EQ(text(1, 19, 24), "LINKED");
    });
    backend.key(CH_CTRL_Z, SCAN_Z, KBD_CTRL);
    backend.then([&] {
        EXPECT_EQ(level_store.levels[2]->tiles[100], 0) << "one undo step takes it back";
        platform::request_take_level(record);
    });
    backend.key(CH_ESCAPE, SCAN_ESCAPE);
    quit_after([&] { EXPECT_EQ(level_store.levels[0]->tiles[100], 0) << "Escape took nothing"; });
}

TEST_F(CommandKeys, CtrlOpenCancelledReadsNothing) {
    backend.key(CH_NONE, SCAN_F3, KBD_CTRL).key(CH_ESCAPE, SCAN_ESCAPE);
    quit_after([&] {
        EXPECT_TRUE(all_flags_set());
        EXPECT_STREQ(level_store.current_file_name, "LEVELS.DAT");
    });
}

TEST_F(CommandKeys, AltF2SavesTheLooksAndAltF3ReadsThemBack) {
    backend.then([] { tile_looks[2] = {0x41, 0x1C}; })
        .key(CH_NONE, SCAN_F2, KBD_ALT)
        .then([&] {
            const std::vector<std::uint8_t> atr = dir.read("KRONTVIX.ATR");
            ASSERT_EQ(atr.size(), 72u);
            EXPECT_EQ(atr[4], 0x41);
            tile_looks[2] = {0x42, 0x1A};
            tile_looks[38] = {0x43, 0x1B};
        })
        .key(CH_NONE, SCAN_F3, KBD_ALT);
    quit_after([&] {
        EXPECT_EQ(tile_looks[2].ch, 0x41);
        EXPECT_EQ(tile_looks[38].ch, 0x43) << "codes 36 to 39 are not in the file";
        EXPECT_EQ(get_cell_word(72, 6), 0x1C41) << "the palette was redrawn";
        EXPECT_FALSE(backend.frame_shown_with("Owerwrite")) << "no question for the looks";
    });
}

TEST_F(CommandKeys, F2SavesThroughTheDialog) {
    backend.key(CH_NONE, SCAN_F2, KBD_LEFT_SHIFT).then([&] { EXPECT_EQ(text(4, 33, 45), " Save a file "); });
    backend.text("NEW.DAT").key(CH_ENTER, SCAN_ENTER);
    quit_after([&] {
        EXPECT_EQ(dir.read("NEW.DAT").size(), 170496u);
        EXPECT_STREQ(level_store.current_file_name, "NEW.DAT");
    });
}

TEST_F(CommandKeys, F1ShowsHelpAndShiftF1TheInformationBox) {
    backend.key(CH_NONE, SCAN_F1, KBD_LEFT_SHIFT)
        .then([&] { EXPECT_EQ(text(6, 27, 54), "Vorbanix levels editor, 1994"); })
        .key(CH_ENTER, SCAN_ENTER)
        .key(CH_NONE, SCAN_F1, KBD_CTRL)
        .then([&] { EXPECT_TRUE(backend.frame_shown_with("KRONTVIX.HLP not found. Build-in help?")); })
        .key('n', SCAN_N);
    quit_after([] {});
}

TEST_F(CommandKeys, PanelSpotsOpenTheirDialogs) {
    backend.click(73, 2).text("42").key(CH_ENTER, SCAN_ENTER);  // the level number
    backend.click(76, 3).text("Gems").key(CH_ENTER, SCAN_ENTER);  // Name
    backend.click(78, 4).text("300").key(CH_ENTER, SCAN_ENTER);   // infotrons arrows
    backend.click(74, 2).key(CH_ESCAPE, SCAN_ESCAPE);               // the go-to dialog cancelled
    quit_after([&] {
        EXPECT_EQ(level_store.current_level, 41);
        EXPECT_STREQ(level_store.levels[41]->name, "Gems");
        EXPECT_EQ(level_store.levels[41]->infotrons_needed, 44);
        EXPECT_EQ(text(2, 72, 74), " 42");
        EXPECT_EQ(text(4, 73, 75), " 44");
        EXPECT_EQ(text(1, 19, 22), "Gems");
    });
}

TEST_F(CommandKeys, CtrlDKeepsCursorAndSelection) {
    backend.key(CH_NONE, SCAN_F5).key(CH_NONE, SCAN_RIGHT).key(CH_NONE, SCAN_DOWN).key(CH_NONE, SCAN_RIGHT, KBD_CTRL);  // cursor (2, 2), item 1
    backend.key(CH_CTRL_D, SCAN_D, KBD_CTRL)
        .then([&] { EXPECT_EQ(text(4, 31, 48), " Change Directory "); })
        .key(CH_ESCAPE, SCAN_ESCAPE);
    quit_after([&] {
        EXPECT_EQ(model_state.map_cursor_col, 2);
        EXPECT_EQ(model_state.map_cursor_row, 2);
        EXPECT_EQ(selected_item, 1);
    });
}

// The key groups of a help page's key column: "{K:Shift-Home End}" gives
// {"Shift-Home", "End"}.
std::vector<std::vector<std::string>> help_key_groups(const std::string& page) {
    std::ifstream in(std::string(KRONTVIX_HELP_SOURCES) + "/" + page);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::vector<std::vector<std::string>> groups;
    for (std::size_t at = all.find("{K:"); at != std::string::npos; at = all.find("{K:", at + 1)) {
        std::istringstream words(all.substr(at + 3, all.find('}', at) - at - 3));
        std::vector<std::string> group;
        for (std::string w; words >> w;) {
            group.push_back(w);
        }
        groups.push_back(group);
    }
    return groups;
}

std::string without_modifier(const std::string& key) {
    const std::size_t dash = key.rfind('-');
    return dash == std::string::npos || dash + 1 == key.size() ? key : key.substr(dash + 1);
}
std::string modifier_of(const std::string& key) {
    const std::string bare = without_modifier(key);
    return key.substr(0, key.size() - bare.size());
}

// Every key of the table is on the help page of its mode, with the same
// modifier; every key the menu bar names runs something.
TEST_F(CommandKeys, TheTableTheHelpPagesAndTheMenuBarAgree) {
    const auto command_page = help_key_groups("05-command-keys.txt");
    const auto drawing_page = help_key_groups("04-keyboard.txt");
    ASSERT_FALSE(command_page.empty());
    ASSERT_FALSE(drawing_page.empty());
    for (const CommandKey& k : command_keys) {
        const std::string label = k.label;
        // A key of keyboard drawing mode is on its page; a key of both modes
        // on the command keys page, or on the drawing page's blocks part.
        std::vector<std::vector<std::string>> page = k.when != KEYS_ALWAYS ? drawing_page : command_page;
        if (k.when == KEYS_ALWAYS) {
            page.insert(page.end(), drawing_page.begin(), drawing_page.end());
        }
        bool found = false;
        for (const auto& group : page) {
            if (modifier_of(group.front()) != modifier_of(label)) {
                continue;
            }
            for (const std::string& w : group) {
                found = found || without_modifier(w) == without_modifier(label);
            }
        }
        EXPECT_TRUE(found) << label << " is not on its help page";
    }
    run_then_quit([&] {
        const std::string bar = text(25);
        for (std::size_t i = 0; i < bar.size(); ++i) {
            if (bar[i] != 'F' && bar.compare(i, 3, "ESC") != 0) {
                continue;
            }
            std::size_t end = i + 1;
            while (end < bar.size() && bar[end] != ' ') {
                ++end;
            }
            std::string name = bar.substr(i, end - i);
            if (name == "ESC") {
                name = "Esc";
            }
            if (name.size() < 2 || (name != "Esc" && !std::isdigit(static_cast<unsigned char>(name[1])))) {
                continue;
            }
            bool bound = false;
            for (const CommandKey& k : command_keys) {
                bound = bound || (k.when == KEYS_ALWAYS && name == k.label);
            }
            EXPECT_TRUE(bound) << name << " on the menu bar has no row in the key table";
            i = end;
        }
    });
}

std::string file_text(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The part of a text from the line that starts with `from` to the next line
// that starts with `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find("\n" + from);
    if (start == std::string::npos) {
        return "";
    }
    return text.substr(start, text.find("\n" + to, start + 1) - start);
}

// The key's name stands in the text on its own: "F1" in "F1 opens", not in
// "Shift+F1" or "F10".
bool names_key(const std::string& text, const std::string& key) {
    const auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+'; };
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const bool alone_before = at == 0 || !joins(text[at - 1]);
        const bool alone_after = at + key.size() == text.size() || !joins(text[at + key.size()]);
        if (alone_before && alone_after) {
            return true;
        }
    }
    return false;
}

// Every key of the table is named, as "Ctrl+Right", by --help, by the
// manual page's KEYS section and by the README's part on using the editor.
TEST(CommandKeyTable, EveryKeyIsNamedByHelpTheManualPageAndTheReadme) {
    const struct {
        const char* where;
        std::string text;
    } documents[] = {
        {"--help", launcher::key_help()},
        {"the manual page", section(file_text(KRONTVIX_MANUAL_PAGE), ".SH KEYS", ".SH ")},
        {"the README", section(file_text(KRONTVIX_README), "## Using it", "## ")},
    };
    for (const auto& d : documents) {
        ASSERT_FALSE(d.text.empty()) << d.where;
        for (const CommandKey& k : command_keys) {
            const std::string name = key_text(k).text;
            EXPECT_TRUE(names_key(d.text, name)) << d.where << " does not name " << name;
        }
    }
}

// --help puts the keys that do the same thing on one line, and the
// keyboard drawing mode's keys under their own heading.
TEST(CommandKeyTable, HelpGroupsTheKeysByWhatTheyDo) {
    const std::string help = launcher::key_help();
    const std::size_t drawing = help.find("In keyboard drawing mode (F5):");
    ASSERT_NE(drawing, std::string::npos);
    EXPECT_LT(help.find("  Ctrl+F3 "), drawing);
    EXPECT_GT(help.find("  Ctrl+Right, Ctrl+Left\n"), drawing);
    EXPECT_NE(help.find("  Home, End            to the first or the last column\n"), std::string::npos);
    for (std::size_t at = 0, end = 0; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        EXPECT_LE(end - at, 80U) << help.substr(at, end - at);
    }
}

}  // namespace
