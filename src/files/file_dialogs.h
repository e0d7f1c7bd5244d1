// The file and directory dialogs and the file-name rule.
//
// The open, save and change-directory dialogs are list dialogs with one name
// field; their drop-down list shows the names of the current directory,
// collected in name_list each time a dialog lists the directory.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/dialog.h"
#include "screen/screen.h"

constexpr std::int16_t MAX_LIST_NAMES = 100;
// Width of the name field; a name holds at most width - 2 characters.
constexpr std::int16_t NAME_FIELD_WIDTH = 14;
// One list entry: a DOS name of up to 12 characters and its zero.  The list
// window reads the entries at the field width less one.
constexpr std::int16_t LIST_NAME_SIZE = NAME_FIELD_WIDTH - 1;
constexpr std::int16_t NAME_FIELD_SIZE = NAME_FIELD_WIDTH - 1;

// Entry i starts at byte LIST_NAME_SIZE * i.
extern std::array<char, MAX_LIST_NAMES * LIST_NAME_SIZE> name_list;
// The text of the name field of all three dialogs.
extern std::array<char, NAME_FIELD_SIZE> name_field;
// The screen under a file or directory dialog; the list window and the
// message boxes opened over the dialog use modal_save.
extern ScreenSave file_dialog_save;

extern ListDialog chdir_dialog;
extern ListDialog save_dialog;
extern ListDialog open_dialog;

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
// Puts the name list, the name field, the dialogs' screen save and their
// directory texts back as at start.
void reset_file_dialog_state();
// Opens a levels file that a front end handed over (the browser page's file
// button), as the open dialog does with an accepted name: one undo step, a
// recovery copy of unsaved changes first.  Names the rule rejects are not
// opened.
void open_handed_file(const char* name);
// The open of the open dialog and of a handed file: a recovery copy of
// unsaved changes when all levels are read, then the levels the load flags
// name read from `name` (an accepted, upper-case name) as one undo step
// with the file name.
void open_levels_step(const char* name);
// A handed file that is no levels file: the open's own message.
void refuse_handed_file();
// The list dialogs' records.
void init_file_dialog_records();
