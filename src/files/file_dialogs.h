// The file and directory dialogs and the file-name rule.
//
// The open, save and change-directory dialogs are list dialogs with one name
// field; their drop-down list shows the names of the current directory,
// collected in name_list each time a dialog lists the directory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dialogs/dialog.h"
#include "model/level_store.h"
#include "screen/screen.h"

constexpr std::int16_t MAX_LIST_NAMES = 100;
// Width of the name field; a name holds at most width - 2 characters.
constexpr std::int16_t NAME_FIELD_WIDTH = 14;
// One list entry: a DOS name of up to 12 characters and its zero.  The list
// window reads the entries at the field width less one.
constexpr std::int16_t LIST_NAME_SIZE = NAME_FIELD_WIDTH - 1;
constexpr std::int16_t NAME_FIELD_SIZE = NAME_FIELD_WIDTH - 1;

// Holds any current directory the host reports (its paths run to 4095
// characters), far beyond DOS's 64: a path cut short would show the wrong
// tail.
constexpr std::size_t DIRECTORY_TEXT_SIZE = 4096;

// A level from a link (a front end's), and the list of the levels it may go
// into: "NNN NAME", the level's number and its 23-character name.
constexpr std::size_t LINKED_RECORD_SIZE = 1536;
constexpr std::int16_t LINK_ITEM_FIELD_WIDTH = 29;
constexpr std::size_t LINK_ITEM_STRIDE = LINK_ITEM_FIELD_WIDTH - 1;

// The files layer's state: the file dialogs' records and texts, the help
// viewer's and the information box's records.
struct FileState {
    // Entry i starts at byte LIST_NAME_SIZE * i.
    std::array<char, MAX_LIST_NAMES * LIST_NAME_SIZE> name_list{};
    // The text of the name field of all three dialogs.
    std::array<char, NAME_FIELD_SIZE> name_field{};
    // The screen under a file or directory dialog; the list window and the
    // message boxes opened over the dialog use modal_save.
    ScreenSave file_dialog_save;
    ListDialog chdir_dialog;
    ListDialog save_dialog;
    ListDialog open_dialog;
    // The current directory as the change-directory dialog shows it.
    std::array<char, DIRECTORY_TEXT_SIZE> directory_text{};
    // The help viewer's record: " Done " and " Next " on row 23.
    Dialog help_dialog;
    // The information box: the program, its version and the current file.
    Dialog info_dialog;
    // The levels with the save's border for the copies of unsaved work, or
    // kept work read back; the copy's path (host paths run to 4095
    // characters) and its line for standard error.
    std::array<std::uint8_t, LEVEL_COUNT * LEVEL_RECORD_SIZE> copied_levels{};
    std::array<char, 4200> copy_report{};
    std::array<char, 4300> copy_line{};
    // The level taken from a link, the list of levels and its pick.
    std::array<std::uint8_t, LINKED_RECORD_SIZE> linked_record{};
    std::array<char, static_cast<std::size_t>(LEVEL_COUNT) * LINK_ITEM_STRIDE> link_items{};
    std::array<char, LINK_ITEM_STRIDE> link_picked{};
    ListDialog link_list;
    ScreenSave link_save;
    bool operator==(const FileState&) const = default;
};
extern FileState file_state;
// file_state as at start.
void reset_file_state();

// The record's fields by the names the code uses.
inline auto& name_list = file_state.name_list;
inline auto& name_field = file_state.name_field;
inline ScreenSave& file_dialog_save = file_state.file_dialog_save;
inline ListDialog& chdir_dialog = file_state.chdir_dialog;
inline ListDialog& save_dialog = file_state.save_dialog;
inline ListDialog& open_dialog = file_state.open_dialog;
inline Dialog& help_dialog = file_state.help_dialog;
inline Dialog& info_dialog = file_state.info_dialog;

// Letters a to z become A to Z; nothing else of the name changes.
void uppercase_name(char* text);
// 1 when the name is rejected, 0 when it is accepted.
std::int16_t is_bad_file_name(const char* text);
// The current drive and directory on row 17, columns 20 to 59.
void show_current_directory();
// Sorts name_list[0..n-1] in ascending order of character codes.
void sort_names(std::int16_t n);
void change_directory_dialog();
enum FileDialogMode : std::uint8_t {
    FILE_DIALOG_SAVE = 0,  // saves all levels to a file
    FILE_DIALOG_OPEN = 1,  // opens a levels file
};
void file_dialog(std::uint8_t mode);
// The open dialog, to choose a levels file without opening it: true with
// the accepted name (uppercased, with a dot) in `name` (at least 13 bytes).
bool pick_levels_file(char* name);
// Opens a levels file that a front end handed over (the browser page's file
// button), as the open dialog does with an accepted name: one undo step, a
// recovery copy of unsaved changes first.  Names the rule rejects are not
// opened.
void open_handed_file(const char* name);
// The open of the open dialog and of a handed file: a recovery copy of
// unsaved changes when all levels are read, then the levels the load flags
// name read from `name` (an accepted, upper-case name) as one undo step
// with the file name.  True when the levels are now as the file holds them.
bool open_levels_step(const char* name);
// A handed file that is no levels file: the open's own message.
void refuse_handed_file();
// The list dialogs' records.
void init_file_dialog_records();
