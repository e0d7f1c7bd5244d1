// The editor's whole view of the machine: text video memory, the console,
// the font generator, keyboard, mouse driver, clock, files, directories,
// memory and the end of the program.  The logic includes this header and
// no host header; a backend (terminal, window, headless) supplies the
// display and input halves, the host layer supplies files and memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// ---------------------------------------------------------------- video ---

constexpr int SCREEN_COLS = 80;
constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_BYTES = SCREEN_COLS * SCREEN_ROWS * 2;  // 4000
constexpr int FONT_BYTES = 256 * 16;                         // 4096

// The 4000-byte text screen (segment B800): character, attribute, row after
// row.  Reads return what was last written.
std::uint8_t* video_memory();

// The BIOS keyboard flags word (0040:0017): bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt.  Reading it also makes every key that has
// arrived so far visible to key_waiting(), so the flags always describe the
// key the logic is about to read.
std::uint16_t keyboard_flags();

enum CursorShape : std::uint8_t { CURSOR_HIDDEN = 0, CURSOR_UNDERLINE = 1, CURSOR_BLOCK = 2 };

void set_cursor_shape(CursorShape shape);
CursorShape cursor_shape();
void set_cursor_position(std::int16_t col, std::int16_t row);  // 1-based
std::int16_t cursor_col();
std::int16_t cursor_row();
void set_text_attribute(std::uint8_t attribute);
std::uint8_t text_attribute();
// Writes each byte as a glyph in the current attribute at the cursor and
// advances it (past column 80 to the next row).  No byte is a control code.
void console_write(const char* text, std::size_t length);

// Replaces all 256 glyph shapes (16 bytes each, most significant bit left).
void upload_font(const std::uint8_t* glyphs);

// Shows the screen as it is now.  DOS shows each write at once; a host shows
// the screen when the program waits for input, and when this is called
// before work that the user need not wait for.
void show_screen();

// A rectangle of cells, 1-based, corners included; first_col 0 is none.
struct CellRect {
    std::int16_t first_col = 0;
    std::int16_t first_row = 0;
    std::int16_t last_col = 0;
    std::int16_t last_row = 0;
    bool contains(int col, int row) const {
        return first_col != 0 && col >= first_col && col <= last_col && row >= first_row && row <= last_row;
    }
    bool operator==(const CellRect&) const = default;
};
// Cells presented with their attribute XOR 0x77, as a mouse driver shows its
// text pointer, while the screen memory keeps what was written to it.
void set_highlight(const CellRect& cells);
CellRect highlight();

// ------------------------------------------------------------- keyboard ---

bool key_waiting();            // INT 16h AH=01h
std::uint8_t read_char();      // INT 21h AH=07h: 0 for an extended key, then its second byte
std::uint8_t last_scan_code(); // port 0x60: make code of the key just read

// ---------------------------------------------------------------- mouse ---

// The register block of INT 33h.  Functions 0 (reset), 1 (show), 2 (hide),
// 3 (position and buttons: BX buttons, CX x, DX y) and 4 (set position).
struct MouseRegs {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    bool operator==(const MouseRegs&) const = default;
};
void mouse_interrupt(MouseRegs& regs);
// Whether moves of the pointer with no button held are wanted too (a
// terminal reports only drags unless asked).  Moves are queued as reports
// like any other; off at start.
void track_pointer_moves(bool on);
bool tracking_pointer_moves();

// ---------------------------------------------------------------- clock ---

struct TimeOfDay {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};
TimeOfDay time_of_day();

// ---------------------------------------------------------------- files ---

// DOS names (LEVELS.DAT, SUB\X.DAT, ..\A.DAT, \, C:\X) relative to the
// current directory.  Handles are small non-negative numbers; -1 is failure.
enum OpenMode : std::uint8_t { OPEN_READ = 0, OPEN_WRITE = 1 };
enum SeekOrigin : std::uint8_t { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };
constexpr std::uint16_t ATTR_READ_ONLY = 0x01;
constexpr std::uint16_t ATTR_HIDDEN = 0x02;
constexpr std::uint16_t ATTR_SYSTEM = 0x04;
constexpr std::uint16_t ATTR_DIRECTORY = 0x10;
constexpr std::uint16_t ATTR_ARCHIVE = 0x20;

// Open an existing file.  Writing never truncates; what is written reaches
// the file only when the handle is closed after writes that all succeeded,
// so a failed save leaves the file as it was.
std::int16_t file_open(const char* name, OpenMode mode);
// Create a new, empty file for writing (same all-or-nothing rule).
std::int16_t file_create(const char* name, std::uint16_t attributes);
// New position from the start, or -1.
std::int32_t file_seek(std::int16_t handle, std::int32_t offset, SeekOrigin origin);
// Bytes moved, or -1.  A write of 0 bytes cuts the file at the position.
std::int32_t file_read(std::int16_t handle, void* buffer, std::uint16_t count);
std::int32_t file_write(std::int16_t handle, const void* buffer, std::uint16_t count);
// False when the written content could not be made permanent.
bool file_close(std::int16_t handle);
// A handle open for writing an existing file: true when the program read
// or wrote that file before in this run and it changed since (another
// program wrote it): its size, time, inode or, when those differ, its bytes.
bool file_changed_on_disk(std::int16_t handle);

// The program's own files.  The fonts and the help file come with the
// program: an open of one that the current directory lacks finds it in the
// data directory the launcher gives.  The attribute file is the user's.
constexpr const char* PROGRAM_FONT_FILE = "KRONTVIX.FNT";
constexpr const char* STANDARD_FONT_FILE = "FONT.FNT";
constexpr const char* HELP_FILE = "KRONTVIX.HLP";
constexpr const char* ATTRIBUTE_FILE = "KRONTVIX.ATR";
constexpr const char* DATA_FILES[3] = {PROGRAM_FONT_FILE, STANDARD_FONT_FILE, HELP_FILE};

// ---------------------------------------------------------- directories ---

// The disk transfer area of a directory search.
struct FindData {
    std::uint8_t attribute = 0;
    char name[13] = {};  // upper-case 8.3 name, zero-terminated
    std::uint32_t size = 0;
    void* search = nullptr;  // the host's open search; owned by the platform
};
// Search for a pattern ("*.*", "*.DAT"); attributes 0 finds ordinary files,
// ATTR_DIRECTORY adds directories, ATTR_HIDDEN adds hidden ones.
bool find_first(const char* pattern, std::uint16_t attributes, FindData& found);
bool find_next(FindData& found);
std::uint8_t current_drive();  // 0 = A:, 2 = C:
// The current directory of a drive (0 = current) without drive and leading
// backslash, empty at the root.  False for an unknown drive.
bool current_directory(std::uint8_t drive, char* path, std::size_t size);
bool change_directory(const char* path);
// Marks the current directory, whatever its host name, so that
// return_to_marked_directory can go back to that very directory.
bool mark_directory();
bool return_to_marked_directory();

// ------------------------------------------------------ recovery copies ---

// A copy of unsaved work, kept outside the current directory and the DOS
// names: in the user's state directory ($XDG_STATE_HOME/krontvix, by
// default ~/.local/state/krontvix), in a new directory of its own named by
// the date and time (20261224-120501), under `name` (a DOS file name such as
// LEVELS.DAT).  Written all or nothing, as a save is; only the newest 20
// copies are kept.  `report` gets the copy's host path, or why it could not
// be written (false).
bool write_recovery_file(const char* name, const void* data, std::size_t size, char* report,
                         std::size_t report_size);

// ---------------------------------------------------------- working copy ---

// While the levels differ from their file, the host keeps them as the
// file's working copy in the state directory, written all or nothing once
// changes pause for a second (at most one write in 5 s), so that a kill, a
// crash or a power cut loses at most those seconds.  The program names the
// source the host asks then: the levels file's bytes (the save's border
// applied) and the current file's DOS name, or false when the levels are as
// their file (the working copy then goes).
using WorkingCopySource = bool (*)(const void*& data, std::size_t& size, const char*& name);
void set_working_copy_source(WorkingCopySource source);
// The levels changed (a step, an undo or a redo).
void note_levels_changed();
// The levels are what their file holds (a save, an open): the working copy
// goes at once.
void note_levels_saved();

// What the host found for a levels file just opened (flag bits).
constexpr std::uint8_t KEPT_WORK = 0x01;       // a working copy of an editor no longer running, newer than the file
constexpr std::uint8_t KEPT_RECOVERY = 0x02;   // the recovery copy this run was started to open
constexpr std::uint8_t OPEN_ELSEWHERE = 0x04;  // another running editor has the file open
struct KeptWork {
    std::uint8_t flags = 0;
    TimeOfDay written{};  // of the kept work
};
// Called after each open of a levels file (the start's included): the
// working copy follows the file, and what was kept of it is told.
KeptWork look_for_kept_work(const char* name);
// The kept work told by look_for_kept_work: taken (its bytes into `data`,
// exactly `size` of them, and the working copy it was gone), or set aside
// as a recovery copy (`data` null), with the line for standard error in
// `report`.  False when it could not be read or kept.
bool take_kept_work(void* data, std::size_t size, char* report, std::size_t report_size);

// The program ends: its working copy goes, its unsaved work being in a
// recovery copy by now.  With `kept` false (the recovery copy could not be
// written) the working copy stays for the next start to offer; true when it
// holds the unsaved work as it is, its path then in `report`.
bool close_working_copy(bool kept, char* report, std::size_t report_size);

// One line for the user on standard error.  A backend that owns the
// terminal shows it once it has handed the screen back.
void report_line(const char* text);

// --------------------------------------------------------------- memory ---

void* memory_allocate(std::size_t size);  // null when there is no memory
void memory_release(void* block);
// What the heap gives up for a block of memory_allocate: its usable size,
// rounded up to the allocator's size class, and the allocator's header.
std::size_t memory_held(const void* block);

// ------------------------------------------------------------ front end ---

// A levels file that the user handed to the front end to be opened (the
// browser page's file button): its DOS name in the current directory.  Each
// request is taken once; false when there is none.
bool take_open_request(char* name, std::size_t size);
// A file the front end refused before copying it (not the size of a levels
// file): the editor tells the user as an open of it would.  Taken once.
bool take_refused_file_request();
// A level record handed over by the front end (a link to a level), to be
// taken into a level of the file the user chooses: copied into `level`
// (LEVEL_REQUEST_BYTES).  Taken once; false when there is none.
constexpr std::size_t LEVEL_REQUEST_BYTES = 1536;
bool take_level_request(std::uint8_t* level);

// --------------------------------------------------------- play command ---

// The user's play command: the KRONTVIX_PLAY environment variable, else the
// first line of $XDG_CONFIG_HOME/krontvix/play (~/.config/krontvix/play).
// Its words are split as a shell would split them, without expanding
// anything; in each word %f becomes the levels file's host path (whole, one
// word whatever it holds), %n the level number and %% a percent sign.  The
// screen is handed back while it runs and taken again after.
enum PlayOutcome : std::uint8_t {
    PLAY_RAN = 0,          // it ran; `status` is its exit status (128 + signal when killed)
    PLAY_NO_COMMAND = 1,   // none is set
    PLAY_CANNOT_RUN = 2,   // it could not be started (bad quoting, no such program)
    PLAY_UNAVAILABLE = 3,  // this front end runs no programs
};
struct PlayResult {
    PlayOutcome outcome = PLAY_NO_COMMAND;
    int status = 0;
};
// `dos_name` is a levels file of the current directory; `level` is 1-111.
PlayResult run_play_command(const char* dos_name, int level);

// ------------------------------------------------------------------ end ---

[[noreturn]] void end_program(int exit_code);

// The host asks the program to end: the window's close button, the terminal
// gone, or a signal that ends a terminal program (SIGHUP, SIGTERM, SIGINT,
// SIGQUIT, the realtime signals and the like).  The next key test, key read
// or mouse poll calls the handler the program set, which ends the program
// its own way and does not return.  Without a handler the program ends at
// once with code 0; requests that arrive while the handler runs change
// nothing.
using EndRequestHandler = void (*)();
void set_end_request_handler(EndRequestHandler handler);

}  // namespace platform
