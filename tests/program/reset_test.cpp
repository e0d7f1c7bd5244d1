// The program's reset puts every layer's state record back as a new process
// has it, after a run of the editor that used them all.

#include <functional>

#include "commands/commands.h"
#include "dialogs/dialog.h"
#include "files/file_dialogs.h"
#include "menus/menu.h"
#include "model/model_state.h"
#include "model/undo.h"
#include "program/program.h"
#include "screen/screen_state.h"
#include "support/harness.h"

namespace {

using namespace platform::keys;
using platform::KBD_CTRL;
using platform::KBD_LEFT_SHIFT;

struct Record {
    const char* name;
    std::function<bool()> fresh;
};

const Record records[] = {
    {"screen_state", [] { return screen_state == ScreenState{}; }},
    {"dialog_state", [] { return dialog_state == DialogState{}; }},
    {"menu_state", [] { return menu_state == MenuState{}; }},
    {"model_state", [] { return model_state == ModelState{}; }},
    {"file_state", [] { return file_state == FileState{}; }},
    {"command_state", [] { return command_state == CommandState{}; }},
    {"program_state", [] { return program_state == ProgramState{}; }},
};

class ProgramReset : public test::EditorMachine {};

TEST_F(ProgramReset, EveryRecordIsAsFreshAfterARunThatUsedThemAll) {
    backend.key(F5).key(RIGHT).key(DOWN)                             // keyboard drawing mode, the map cursor
        .key(CH_CTRL_B, SCAN_B, KBD_CTRL).key(RIGHT)                 // a block
        .key(CH_CTRL_C, SCAN_C, KBD_CTRL).key(ENTER)                 // the clipboard, an undo step
        .key(CH_NONE, SCAN_RIGHT, KBD_LEFT_SHIFT)                    // a Shift move
        .key(F4).key(ESCAPE)                                         // the menus
        .key(CH_CTRL_K, SCAN_K, KBD_CTRL).key(ENTER)                 // the level check's box
        .key(F2).key(ESCAPE)                                         // a file dialog
        .key(CH_NONE, SCAN_F1, KBD_LEFT_SHIFT).key(ENTER)            // the information box
        .key(F4).key(UP).key(UP).key(ENTER).text("Gems").key(ENTER)  // the level name dialog
        .click(10, 10);                                              // the mouse
    run_then_quit([] {});
    for (const Record& r : records) {
        EXPECT_FALSE(r.fresh()) << r.name << " was not used by the run, so the reset is not shown for it";
    }

    test::reset_program_state();
    for (const Record& r : records) {
        EXPECT_TRUE(r.fresh()) << r.name << " is not as at start after the reset";
    }
    EXPECT_EQ(undo_history_bytes(), 0U);
}

}  // namespace
