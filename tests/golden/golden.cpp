// Golden screens: scripted runs of the whole editor on the headless machine,
// each kept in a file of its own (tests/golden/*.golden) with the screen
// after every step, the cursor, the exit code and the files written.
//
//   krontvix_golden replay DIR [NAME...]   compares, naming scenario, step and cells
//   krontvix_golden record DIR [NAME...]   writes the expected parts anew
//
// A scenario file holds the script, one command a line, and under each step
// the expected results, indented by two blanks (record writes them; replay
// reads them):
//
//   # what the scenario shows
//   file LEVELS.DAT sample        sample, empty, zeros N, or data NAME (from data/)
//   dir SUB                       a folder in the scratch directory
//   mode NAME 0444                permission bits of a file or folder
//   args NAME...                  the command line (none by default)
//   time 12:00:00                 the clock before the run (12:00:00 by default)
//   step KEY... | type TEXT | click COL ROW [right|middle] | press COL ROW [BUTTONS]
//        | release COL ROW | move COL ROW BUTTONS | time HH:MM:SS | idle N
//   end KEY...                    the last keys: the run must end with them
//
// A step line may hold several commands separated by " ; ".  Keys are
// named as on the keyboard: Enter, Escape, F1, Shift+F1, Ctrl+F3, Alt+F2,
// Ctrl+Z, Up, PgDn, a single character, Space.  The screen is given as the
// rows that changed since the step before: `rNN |80 characters|` in code
// page 437 drawn as Unicode, and `aNN` with the row's attributes as runs
// (`1Fx12` is twelve cells of 1F).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/host/host.h"
#include "platform/pc_keyboard.h"
#include "platform/platform.h"
#include "support/samples.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyEvent;
using Screen = std::array<std::uint8_t, platform::SCREEN_BYTES>;

std::string data_directory;  // the repository's data/, for `file NAME data X`

// ----------------------------------------------------------- key names ---

// The keys that have a name rather than a character, by their names.
struct NamedKey {
    const char* name;
    platform::Scan scan;
};
constexpr std::array named_keys{
    NamedKey{"Enter", platform::SCAN_ENTER},   NamedKey{"Escape", platform::SCAN_ESCAPE},
    NamedKey{"Tab", platform::SCAN_TAB},       NamedKey{"Backspace", platform::SCAN_BACKSPACE},
    NamedKey{"Space", platform::SCAN_SPACE},   NamedKey{"Up", platform::SCAN_UP},
    NamedKey{"Down", platform::SCAN_DOWN},     NamedKey{"Left", platform::SCAN_LEFT},
    NamedKey{"Right", platform::SCAN_RIGHT},   NamedKey{"Home", platform::SCAN_HOME},
    NamedKey{"End", platform::SCAN_END},       NamedKey{"PgUp", platform::SCAN_PGUP},
    NamedKey{"PgDn", platform::SCAN_PGDN},     NamedKey{"Del", platform::SCAN_DEL},
    NamedKey{"Ins", platform::SCAN_INSERT},    NamedKey{"F1", platform::SCAN_F1},
    NamedKey{"F2", platform::SCAN_F2},         NamedKey{"F3", platform::SCAN_F3},
    NamedKey{"F4", platform::SCAN_F4},         NamedKey{"F5", platform::SCAN_F5},
    NamedKey{"F6", platform::SCAN_F6},         NamedKey{"F7", platform::SCAN_F7},
    NamedKey{"F8", platform::SCAN_F8},         NamedKey{"F9", platform::SCAN_F9},
    NamedKey{"F10", platform::SCAN_F10},
};

// The key that types a character on the US layout, with Shift where it needs it.
KeyEvent char_key(char c) {
    const platform::TypedKey k = platform::typed_key(static_cast<std::uint8_t>(c));
    return platform::pc_key(k.scan, k.shift ? platform::KBD_LEFT_SHIFT : std::uint16_t{0});
}

// "Shift+F1", "Ctrl+Z", "Alt+F2", "y": the key with its shift flags.
bool parse_key(const std::string& word, KeyEvent& out) {
    std::string rest = word;
    std::uint16_t flags = 0;
    static constexpr std::pair<const char*, std::uint16_t> prefixes[] = {
        {"Shift+", platform::KBD_LEFT_SHIFT}, {"Ctrl+", platform::KBD_CTRL}, {"Alt+", platform::KBD_ALT}};
    for (bool more = true; more;) {
        more = false;
        for (const auto& [prefix, flag] : prefixes) {
            const std::size_t n = std::strlen(prefix);
            if (rest.size() > n && rest.compare(0, n, prefix) == 0) {
                flags |= flag;
                rest = rest.substr(n);
                more = true;
            }
        }
    }
    for (const NamedKey& k : named_keys) {
        if (rest == k.name) {
            out = platform::pc_key(k.scan, flags);
            return true;
        }
    }
    if (rest.size() != 1) {
        return false;
    }
    const platform::TypedKey typed = platform::typed_key(static_cast<std::uint8_t>(rest[0]));
    if (typed.scan == platform::SCAN_NONE) {
        return false;
    }
    out = platform::pc_key(typed.scan, static_cast<std::uint16_t>(flags | (typed.shift ? platform::KBD_LEFT_SHIFT : 0)));
    return true;
}

// ---------------------------------------------------------- the screen ---

std::string row_line(const Screen& s, int row) {
    char head[8];
    std::snprintf(head, sizeof head, "r%02d |", row);
    std::string line = head;
    for (int col = 0; col < platform::SCREEN_COLS; ++col) {
        platform::append_glyph(line, s[static_cast<std::size_t>((row - 1) * 160 + col * 2)]);
    }
    return line + "|";
}

std::string attr_line(const Screen& s, int row) {
    char head[8];
    std::snprintf(head, sizeof head, "a%02d", row);
    std::string line = head;
    int col = 0;
    while (col < platform::SCREEN_COLS) {
        const std::uint8_t a = s[static_cast<std::size_t>((row - 1) * 160 + col * 2 + 1)];
        int n = 1;
        while (col + n < platform::SCREEN_COLS && s[static_cast<std::size_t>((row - 1) * 160 + (col + n) * 2 + 1)] == a) {
            ++n;
        }
        char run[16];
        std::snprintf(run, sizeof run, " %02Xx%d", a, n);
        line += run;
        col += n;
    }
    return line;
}

// The results of one step: the rows that changed and the cursor.
std::vector<std::string> describe(const Screen& now, const Screen& before) {
    std::vector<std::string> lines;
    for (int row = 1; row <= platform::SCREEN_ROWS; ++row) {
        const auto from = static_cast<std::ptrdiff_t>((row - 1) * 160);
        if (!std::equal(now.begin() + from, now.begin() + from + 160, before.begin() + from)) {
            lines.push_back(row_line(now, row));
            lines.push_back(attr_line(now, row));
        }
    }
    static constexpr const char* shapes[] = {"hidden", "underline", "block"};
    char cursor[64];
    std::snprintf(cursor, sizeof cursor, "cursor %d %d %s", platform::cursor_col(), platform::cursor_row(),
                  shapes[platform::cursor_shape() % 3]);
    lines.emplace_back(cursor);
    return lines;
}

// 64-bit FNV-1a of a file's bytes.
std::string digest(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : bytes) {
        h = (h ^ b) * 1099511628211ULL;
    }
    char text[48];
    std::snprintf(text, sizeof text, "%zu %016llx", bytes.size(), static_cast<unsigned long long>(h));
    return text;
}

// ----------------------------------------------------------- scenarios ---

struct Step {
    std::string line;                 // as written, for the file and the report
    std::size_t line_number = 0;
    std::vector<std::string> expect;  // the indented lines under it
};

struct Scenario {
    std::string name;
    std::vector<std::string> head;  // comments and set-up lines, as written
    std::vector<Step> steps;
    std::vector<std::string> end_expect;
    bool has_end = false;
};

bool load(const fs::path& path, Scenario& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read";
        return false;
    }
    out.name = path.stem().string();
    std::string line;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind("  ", 0) == 0) {
            if (out.steps.empty()) {
                error = "line " + std::to_string(number) + ": results before the first step";
                return false;
            }
            out.steps.back().expect.push_back(line.substr(2));
        } else if (line.rfind("step ", 0) == 0 || line.rfind("end", 0) == 0) {
            out.steps.push_back(Step{line, number, {}});
            out.has_end = out.has_end || line.rfind("end", 0) == 0;
        } else if (!out.steps.empty() && !line.empty()) {
            error = "line " + std::to_string(number) + ": set-up after the first step";
            return false;
        } else {
            out.head.push_back(line);
        }
    }
    if (!out.has_end || out.steps.back().line.rfind("end", 0) != 0) {
        error = "the last step must be an end line";
        return false;
    }
    return true;
}

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) {
        words.push_back(w);
    }
    return words;
}

// The parts of a step line between " ; ".
std::vector<std::string> commands_of(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(" ; ", from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) {
            return parts;
        }
        from = at + 3;
    }
}

bool parse_time(const std::string& text, platform::TimeOfDay& out) {
    unsigned h = 0, m = 0, s = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%u", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 59) {
        return false;
    }
    out = platform::TimeOfDay{static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(s)};
    return true;
}

// Adds one command of a step to the script.
bool add_command(test::HeadlessBackend& b, const std::string& command, std::string& error) {
    const std::vector<std::string> w = words_of(command);
    if (w.empty()) {
        error = "empty command";
        return false;
    }
    const auto number = [&](std::size_t i) { return i < w.size() ? std::atoi(w[i].c_str()) : 0; };
    const auto buttons = [&](std::size_t i, int fallback) {
        if (i >= w.size()) return fallback;
        if (w[i] == "left") return 1;
        if (w[i] == "right") return 2;
        if (w[i] == "middle") return 4;
        return std::atoi(w[i].c_str());
    };
    if (w[0] == "type") {
        const std::size_t open = command.find('"');
        const std::size_t close = command.rfind('"');
        if (open == std::string::npos || close == open) {
            error = "type needs a quoted text";
            return false;
        }
        for (char c : command.substr(open + 1, close - open - 1)) {
            const KeyEvent k = char_key(c);
            b.key(k);
        }
    } else if (w[0] == "click" && w.size() >= 3) {
        b.click(number(1), number(2), static_cast<std::uint16_t>(buttons(3, 1)));
    } else if (w[0] == "press" && w.size() >= 3) {
        b.mouse(number(1), number(2), static_cast<std::uint16_t>(buttons(3, 1)));
    } else if (w[0] == "release" && w.size() >= 3) {
        b.mouse(number(1), number(2), 0);
    } else if (w[0] == "move" && w.size() >= 4) {
        b.mouse(number(1), number(2), static_cast<std::uint16_t>(buttons(3, 0)));
    } else if (w[0] == "time" && w.size() == 2) {
        platform::TimeOfDay t{};
        if (!parse_time(w[1], t)) {
            error = "bad time " + w[1];
            return false;
        }
        b.at_time(t.hour, t.minute, t.second);
    } else if (w[0] == "idle") {
        b.idle(std::max(1, number(1)));
    } else {
        for (const std::string& name : w) {
            KeyEvent k;
            if (!parse_key(name, k)) {
                error = "unknown key " + name;
                return false;
            }
            b.key(k);
        }
    }
    return true;
}

std::vector<std::uint8_t> levels_image(const std::vector<std::string>& w, std::string& error) {
    if (w.size() >= 3 && w[2] == "sample") {
        return test::sample_levels_file();
    }
    if (w.size() >= 3 && w[2] == "empty") {
        return std::vector<std::uint8_t>(170496, 0);
    }
    if (w.size() >= 4 && w[2] == "zeros") {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(std::atol(w[3].c_str())), 0);
    }
    if (w.size() >= 4 && w[2] == "data") {
        std::ifstream in(data_directory + "/" + w[3], std::ios::binary);
        if (in) {
            return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
        }
        error = "no data file " + w[3];
        return {};
    }
    error = "bad file line";
    return {};
}

// Runs a scenario; `results` gets the expected lines of every step.
bool run(const Scenario& sc, std::vector<std::vector<std::string>>& results, std::string& error) {
    test::ScriptedMachine machine;
    test::ScratchDir dir(test::ScratchDir::ENTER, "", "g");
    // The scratch folder is the drive's root, so that the screens show the
    // root whatever the folder's host name.
    platform::set_root_directory(dir.path().c_str());
    struct RootBack {
        ~RootBack() { platform::set_root_directory("/"); }
    } root_back;
    std::vector<std::string> args;
    platform::TimeOfDay start{12, 0, 0};
    bool font = true;
    for (const std::string& line : sc.head) {
        const std::vector<std::string> w = words_of(line);
        if (w.empty() || w[0][0] == '#') {
            continue;
        }
        if (w[0] == "file" && w.size() >= 3) {
            const std::vector<std::uint8_t> bytes = levels_image(w, error);
            if (!error.empty()) {
                return false;
            }
            dir.write(w[1], bytes);
        } else if (w[0] == "dir" && w.size() == 2) {
            fs::create_directories(dir.file(w[1]));
        } else if (w[0] == "mode" && w.size() == 3) {
            fs::permissions(dir.file(w[1]), static_cast<fs::perms>(std::strtol(w[2].c_str(), nullptr, 8)));
        } else if (w[0] == "args") {
            args.assign(w.begin() + 1, w.end());
        } else if (w[0] == "time" && w.size() == 2) {
            if (!parse_time(w[1], start)) {
                error = "bad time " + w[1];
                return false;
            }
        } else if (w[0] == "nofont") {
            font = false;
        } else {
            error = "unknown set-up line: " + line;
            return false;
        }
    }
    if (font) {
        std::ifstream in(data_directory + "/KRONTVIX.FNT", std::ios::binary);
        dir.write("KRONTVIX.FNT", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    machine.backend.set_time(start.hour, start.minute, start.second);

    Screen before{};
    results.assign(sc.steps.size(), {});
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        const Step& step = sc.steps[i];
        const bool last = step.line.rfind("end", 0) == 0;
        const std::string body = step.line.substr(last ? 3 : 5);
        for (const std::string& command : commands_of(body)) {
            if (!(last && words_of(command).empty()) && !add_command(machine.backend, command, error)) {
                error = "line " + std::to_string(step.line_number) + ": " + error;
                return false;
            }
        }
        if (!last) {
            machine.backend.then([&results, &before, i] {
                Screen now;
                platform::presented_screen(now.data());
                results[i] = describe(now, before);
                before = now;
            });
        }
    }
    const int exit_code = machine.run_program(args);
    Screen now;
    platform::presented_screen(now.data());
    std::vector<std::string>& end = results.back();
    end = describe(now, before);
    end.push_back(exit_code < 0 ? std::string("exit none: the script was spent") : "exit " + std::to_string(exit_code));
    for (const std::string& name : dir.entries()) {
        if (name != "KRONTVIX.FNT") {
            end.push_back("file " + name + " " + (fs::is_directory(dir.file(name)) ? std::string("folder") : digest(dir.read(name))));
        }
    }
    return true;
}

void write_back(const fs::path& path, const Scenario& sc, const std::vector<std::vector<std::string>>& results) {
    std::ofstream out(path, std::ios::trunc);
    for (const std::string& line : sc.head) {
        out << line << "\n";
    }
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        out << sc.steps[i].line << "\n";
        for (const std::string& r : results[i]) {
            out << "  " << r << "\n";
        }
    }
}

// Code points of a row line, for naming the cells that differ.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    const std::size_t open = line.find('|');
    if (open == std::string::npos) {
        return cells;
    }
    std::string_view rest(line);
    rest.remove_prefix(open + 1);
    while (!rest.empty()) {
        const platform::Utf8Step s = platform::utf8_step(rest);
        const std::size_t n = s.length == 0 ? 1 : s.length;
        cells.emplace_back(rest.substr(0, n));
        rest.remove_prefix(n);
    }
    if (!cells.empty()) {
        cells.pop_back();  // the closing bar
    }
    return cells;
}

std::vector<std::string> attrs_of(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line.substr(3));
    for (std::string run; in >> run;) {
        const std::size_t x = run.find('x');
        for (int n = std::atoi(run.c_str() + x + 1); n > 0; --n) {
            cells.push_back(run.substr(0, x));
        }
    }
    return cells;
}

// The first difference of a step, in words.
std::string difference(const std::vector<std::string>& want, const std::vector<std::string>& got) {
    for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(nothing)";
        const std::string g = i < got.size() ? got[i] : "(nothing)";
        if (w == g) {
            continue;
        }
        std::string text = "expected: " + w + "\n      got: " + g;
        const bool rows = w.size() > 3 && g.size() > 3 && w.substr(0, 3) == g.substr(0, 3);
        if (rows && w[0] == 'r') {
            const auto a = cells_of(w), b = cells_of(g);
            text += "\n      cells of row " + w.substr(1, 2) + " that differ, by column:";
            for (std::size_t c = 0; c < std::min(a.size(), b.size()); ++c) {
                if (a[c] != b[c]) text += " " + std::to_string(c + 1);
            }
        } else if (rows && w[0] == 'a') {
            const auto a = attrs_of(w), b = attrs_of(g);
            text += "\n      attributes of row " + w.substr(1, 2) + " that differ, by column:";
            for (std::size_t c = 0; c < std::min(a.size(), b.size()); ++c) {
                if (a[c] != b[c]) text += " " + std::to_string(c + 1);
            }
        }
        return text;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "replay") != 0 && std::strcmp(argv[1], "record") != 0)) {
        std::fputs("usage: krontvix_golden replay|record DIR [NAME...]\n", stderr);
        return 2;
    }
    const bool record = std::strcmp(argv[1], "record") == 0;
    const fs::path folder = fs::absolute(argv[2]);
    data_directory = (folder / ".." / ".." / "data").lexically_normal().string();
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string stem = entry.path().stem().string();
        const bool named = argc == 3 || std::any_of(argv + 3, argv + argc, [&](const char* n) { return stem == n; });
        if (entry.path().extension() == ".golden" && named) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    int failed = 0;
    for (const fs::path& path : files) {
        Scenario sc;
        std::string error;
        std::vector<std::vector<std::string>> results;
        if (!load(path, sc, error) || !run(sc, results, error)) {
            std::printf("%s: %s\n", path.filename().c_str(), error.c_str());
            ++failed;
            continue;
        }
        if (record) {
            write_back(path, sc, results);
            std::printf("recorded %s (%zu steps)\n", sc.name.c_str(), sc.steps.size());
            continue;
        }
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            const std::string diff = difference(sc.steps[i].expect, results[i]);
            if (!diff.empty()) {
                std::printf("%s, step %zu (line %zu: %s)\n      %s\n", sc.name.c_str(), i + 1, sc.steps[i].line_number,
                            sc.steps[i].line.c_str(), diff.c_str());
                ++failed;
                break;
            }
        }
    }
    if (!record) {
        std::printf("%zu scenarios, %d differ\n", files.size(), failed);
    }
    return failed == 0 ? 0 : 1;
}
