#include "files/file_dialogs.h"

#include <cstring>

#include "model/level_store.h"
#include "model/map_view.h"
#include "model/undo.h"
#include "files/help.h"
#include "files/levels_file.h"
#include "platform/platform.h"
#include "screen/input.h"
#include "screen/screen_state.h"
#include "model/model_state.h"

FileState file_state;

void reset_file_state() { file_state = {}; }

namespace {


// The longest directory line; a longer one keeps its drive and its tail.
constexpr std::size_t DIRECTORY_LINE_CHARS = 37;
constexpr std::size_t DIRECTORY_TAIL_CHARS = 31;

DialogField chdir_field[] = {{24, 7, NAME_FIELD_WIDTH, "New dir", name_field.data()}};
// The save and open dialogs share their field.
DialogField file_field[] = {{24, 7, NAME_FIELD_WIDTH, " Name", name_field.data()}};

DialogButton chdir_buttons[] = {{45, 7, "Chdir "}, {45, 10, "  Ok  "}, {45, 14, "Cancel"}};
DialogButton save_buttons[] = {{45, 7, " Save "}, {45, 14, "Cancel"}};
DialogButton open_buttons[] = {{45, 7, " Open "}, {45, 14, "Cancel"}};

std::array<char, DIRECTORY_TEXT_SIZE>& directory_text = file_state.directory_text;

}  // namespace


namespace {

char* list_entry(int i) { return name_list.data() + i * LIST_NAME_SIZE; }

// Copies at most size - 1 characters and the zero.
void copy_name(char* to, const char* from, std::size_t size) {
    std::size_t n = 0;
    while (n + 1 < size && from[n] != 0) {
        to[n] = from[n];
        ++n;
    }
    to[n] = 0;
}

// Lists the current directory into name_list: its subdirectories and ".."
// for the directory dialog, its ordinary files for the file dialogs (a name
// without extension with a trailing dot).  Returns the number listed.
std::int16_t list_directory(bool directories) {
    platform::FindData found;
    std::int16_t count = 0;
    bool more = platform::find_first("*.*", directories ? platform::ATTR_DIRECTORY : 0, found);
    while (more && count < MAX_LIST_NAMES) {
        char* entry = list_entry(count);
        if (!directories) {
            copy_name(entry, found.name, LIST_NAME_SIZE);
            const std::size_t length = std::strlen(entry);
            if (std::strchr(entry, '.') == nullptr && length + 1 < static_cast<std::size_t>(LIST_NAME_SIZE)) {
                entry[length] = '.';
                entry[length + 1] = 0;
            }
            ++count;
        } else if ((found.attribute & platform::ATTR_DIRECTORY) != 0 && std::strcmp(found.name, ".") != 0) {
            copy_name(entry, found.name, LIST_NAME_SIZE);
            ++count;
        }
        more = platform::find_next(found);
    }
    return count;
}

void show_listing(ListDialog& dialog, bool directories) {
    dialog.item_count = list_directory(directories);
    sort_names(dialog.item_count);
}

// The result of one round of a dialog's loop: the field is edited while
// button 0 has the highlight, else the next event is taken; a left click
// goes to the dialog.
std::uint8_t next_result(Dialog& dialog) {
    std::uint8_t result = dialog.current_button == 0 ? dialog_edit_field(dialog) : wait_event(0);
    if (input_state.mouse_buttons == MOUSE_LEFT) {
        result = dialog_mouse(dialog);
    }
    return result;
}

void close_file_dialog() { restore_screen(&file_dialog_save, 1); }

// The name in the field as a levels file's name: upper case, and a dot
// after a name without one (an accepted name without a dot has at most 8
// characters).
void finish_file_name() {
    uppercase_name(name_field.data());
    if (std::strchr(name_field.data(), '.') == nullptr) {
        std::strcat(name_field.data(), ".");
    }
}

}  // namespace

void uppercase_name(char* text) {
    for (; *text != 0; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text - 'a' + 'A');
        }
    }
}

std::int16_t is_bad_file_name(const char* text) {
    int dot = -1;
    int i = 0;
    for (; text[i] != 0; ++i) {
        const auto c = static_cast<signed char>(text[i]);
        if (c == '.') {
            if (dot != -1) {
                return 1;
            }
            dot = i;
            continue;
        }
        // Signed comparison: codes 128 and above count as below the blank.
        if (c <= 32) {
            return 1;
        }
        if (dot == -1 && i >= 8) {
            return 1;
        }
        if (dot != -1 && i - dot > 3) {
            return 1;
        }
    }
    if (i == 0 || dot == 0) {
        return 1;
    }
    return 0;
}


void show_current_directory() {
    // "C:\" and the directory of the current drive.
    char* text = directory_text.data();
    text[0] = static_cast<char>('A' + platform::current_drive());
    text[1] = ':';
    text[2] = '\\';
    if (!platform::current_directory(0, text + 3, directory_text.size() - 3)) {
        text[3] = 0;
    }
    std::size_t length = std::strlen(text);
    if (length > DIRECTORY_LINE_CHARS) {
        // The drive, "..." and the last 31 characters, their zero included.
        std::memmove(text + 6, text + length - DIRECTORY_TAIL_CHARS, DIRECTORY_TAIL_CHARS + 1);
        std::memcpy(text + 3, "...", 3);
        length = DIRECTORY_LINE_CHARS;
    }
    text_scratch[0] = ' ';
    text_scratch[1] = ' ';
    std::memcpy(text_scratch + 2, text, length + 1);

    set_text_colours(1, 3);
    cursor_hide();
    print_at(17, text_scratch, 20);
    // Blank the rest of the line up to the right frame.
    for (std::int16_t col = platform::cursor_col(); col < 60; ++col) {
        platform::console_write(" ", 1);
    }
}

void sort_names(std::int16_t n) {
    if (n > MAX_LIST_NAMES) {
        n = MAX_LIST_NAMES;
    }
    for (int i = n - 1; i >= 1; --i) {
        for (int j = 0; j < i; ++j) {
            char* a = list_entry(i);
            char* b = list_entry(j);
            if (std::strncmp(a, b, static_cast<std::size_t>(LIST_NAME_SIZE)) < 0) {
                char swap[LIST_NAME_SIZE + 1];
                std::memcpy(swap, a, static_cast<std::size_t>(LIST_NAME_SIZE));
                std::memcpy(a, b, static_cast<std::size_t>(LIST_NAME_SIZE));
                std::memcpy(b, swap, static_cast<std::size_t>(LIST_NAME_SIZE));
            }
        }
    }
}

void change_directory_dialog() {
    // Cancel goes back to this very directory, whatever its host name.
    platform::mark_directory();
    copy_name(name_field.data(), "..", name_field.size());

    save_screen(&file_dialog_save);
    dialog_draw(chdir_dialog);
    for (;;) {
        show_current_directory();
        show_listing(chdir_dialog, true);

        bool changed = false;
        while (!changed) {
            const std::uint8_t result = next_result(chdir_dialog);
            const std::int16_t button = chdir_dialog.current_button;
            if (result == CH_TAB) {
                dialog_next_focus(chdir_dialog);
            } else if (result == CH_ESCAPE || (result == CH_ENTER && button == 2)) {
                platform::return_to_marked_directory();
                close_file_dialog();
                return;
            } else if (result == CH_ENTER && button == 1) {
                close_file_dialog();
                return;
            } else if (result == CH_ENTER || result == LIST_PICK_ENDS) {
                // 80 is a pick from the list, and also a typed P while the
                // field is not edited: both change into the field's name.
                if (platform::change_directory(name_field.data())) {
                    changed = true;
                } else {
                    error_box(ERR_NO_DIRECTORY);
                }
            }
        }
    }
}

// An open of all levels, or of the current one (Ctrl+F3), as one undo step
// with the file name.  Unsaved changes that an open of all levels replaces
// are kept in a recovery copy first.  A whole file read leaves the levels
// as the file holds them.
bool open_levels_step(const char* name) {
    if (loading_all_levels()) {
        keep_unsaved_levels();
    }
    begin_undo_step();
    note_file_name();
    const bool now_as_file = load_levels(name) && loading_all_levels();
    // The name is taken even when the load failed.
    copy_name(level_store.current_file_name, name, sizeof level_store.current_file_name);
    end_undo_step();
    if (now_as_file) {
        mark_levels_saved();
    }
    return now_as_file;
}

void open_handed_file(const char* name) {
    if (is_bad_file_name(name) != 0) {
        return;
    }
    copy_name(name_field.data(), name, name_field.size());
    finish_file_name();
    level_store.load_flags.fill(1);
    open_levels_step(name_field.data());
    draw_map();
    draw_level_panel();
    offer_kept_work();
}

void refuse_handed_file() { error_box(ERR_NOT_VALID_FILE); }

namespace {

// Shows the save or open dialog on the current file's name and runs it
// until a valid name is accepted (true, the name in the field) or the
// dialog is cancelled (false).  The dialog stays on the screen.
bool ask_file_name(ListDialog& dialog) {
    show_listing(dialog, false);
    copy_name(name_field.data(), level_store.current_file_name, name_field.size());
    save_screen(&file_dialog_save);
    dialog_draw(dialog);
    show_current_directory();
    for (;;) {
        const std::uint8_t result = next_result(dialog);
        if (result == CH_TAB) {
            dialog_next_focus(dialog);
        } else if (result == CH_ENTER && dialog.current_button == 1) {
            return false;
        } else if (result == CH_ENTER) {
            if (is_bad_file_name(name_field.data()) != 0) {
                error_box(ERR_INVALID_NAME);
                continue;
            }
            finish_file_name();
            return true;
        } else if (result == CH_ESCAPE) {
            return false;
        }
    }
}

}  // namespace

void file_dialog(std::uint8_t mode) {
    const bool saving = mode == FILE_DIALOG_SAVE;
    if (!ask_file_name(saving ? save_dialog : open_dialog)) {
        close_file_dialog();
        return;
    }
    // A save, or an open of all levels read whole, leaves the levels as the
    // file holds them.  The name is taken even when the load or save failed.
    bool now_as_file = false;
    if (saving) {
        now_as_file = save_levels(name_field.data());
        copy_name(level_store.current_file_name, name_field.data(), sizeof level_store.current_file_name);
        if (now_as_file) {
            mark_levels_saved();
        }
    } else {
        now_as_file = open_levels_step(name_field.data());
    }
    cursor_hide();
    close_file_dialog();
    if (!saving) {
        draw_map();
        draw_level_panel();
        if (now_as_file) {
            offer_kept_work();
        }
    }
}

bool pick_levels_file(char* name) {
    const bool picked = ask_file_name(open_dialog);
    if (picked) {
        copy_name(name, name_field.data(), FILE_NAME_SIZE);
    }
    close_file_dialog();
    return picked;
}

void init_file_dialog_records() {
    list_dialog_init(chdir_dialog, 19, 4, 40, 13, chdir_field, chdir_buttons, "Change Directory",
                     name_list.data(), 8, "Dir name", 2);
    list_dialog_init(save_dialog, 19, 4, 40, 13, file_field, save_buttons, "Save a file",
                     name_list.data(), 8, "Save as", 1);
    list_dialog_init(open_dialog, 19, 4, 40, 13, file_field, open_buttons, "Open a file",
                     name_list.data(), 8, "Files list", 1);
}
