// Alt+R: the levels saved, then the user's play command run on the file
// and the current level, with what went wrong shown in a box.

#include <cstdio>

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "files/levels_file.h"
#include "model/level_store.h"
#include "model/undo.h"
#include "platform/platform.h"

void play_levels() {
    // Levels that differ from the file, or a file not written yet, are
    // saved first, as F2 saves them (the overwrite question included);
    // without the save nothing runs, since the game would play an older file.
    const std::int16_t existing = platform::file_open(level_store.current_file_name, platform::OPEN_READ);
    if (existing >= 0) {
        platform::file_close(existing);
    }
    if (existing < 0 || levels_changed()) {
        if (!save_levels(level_store.current_file_name)) {
            return;
        }
        mark_levels_saved();
    }
    const platform::PlayResult result =
        platform::run_play_command(level_store.current_file_name, level_store.current_level + 1);
    char status_text[40];
    switch (result.outcome) {
    case platform::PLAY_RAN:
        if (result.status != 0) {
            std::snprintf(status_text, sizeof status_text, "It ended with exit status %d.", result.status);
            const char* lines[] = {"The play command did not end well.", status_text};
            notice_box("Play", lines, 2);
        }
        break;
    case platform::PLAY_NO_COMMAND: {
        const char* lines[] = {
            "No play command is set. Set one in KRONTVIX_PLAY or on the",
            "first line of ~/.config/krontvix/play, for example:",
            "  /home/you/bin/play-level %f %n",
            "%f is the levels file, %n the level's number; the README",
            "shows a play-level script for a game under a DOS emulator.",
        };
        notice_box("Play", lines, 5);
        break;
    }
    case platform::PLAY_CANNOT_RUN: {
        const char* lines[] = {"The play command could not be started: check",
                               "its program name and its quotes."};
        notice_box("Play", lines, 2);
        break;
    }
    case platform::PLAY_UNAVAILABLE: {
        const char* lines[] = {"Playing runs a program of your machine: it is not",
                               "available in the browser page."};
        notice_box("Play", lines, 2);
        break;
    }
    }
}
