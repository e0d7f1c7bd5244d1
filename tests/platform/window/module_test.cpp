// The window as a module of its own: the terminal program maps no window
// library, and without the module --window says so while the default
// choice goes on to the terminal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int exit_code = -1;
    std::string error_text;
};

// Runs the program with stdin from /dev/null and the environment changed
// by `env` (NAME=VALUE; NAME= unsets); its exit code and standard error.
Outcome run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int err[2];
    if (pipe(err) != 0) {
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(err[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            const std::string name = e.substr(0, eq);
            const std::string value = e.substr(eq + 1);
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(err[1]);
    Outcome out;
    char buffer[512];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) {
        out.error_text.append(buffer, static_cast<std::size_t>(n));
    }
    close(err[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        out.exit_code = WEXITSTATUS(status);
    }
    return out;
}

TEST(WindowModule, WithoutItTheWindowSaysSoAndTheTerminalIsChosen) {
    // A copy of the program in a directory of its own has no module beside it.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("krontvix-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "bin");
    const std::filesystem::path copy = dir / "bin" / "krontvix";
    std::filesystem::copy_file(KRONTVIX_EXECUTABLE, copy, std::filesystem::copy_options::overwrite_existing);

    const Outcome window = run(copy, {"--window"}, {"DISPLAY=:99"});
    EXPECT_EQ(window.exit_code, 2);
    EXPECT_NE(window.error_text.find("window module"), std::string::npos) << window.error_text;
    EXPECT_NE(window.error_text.find("--terminal"), std::string::npos) << window.error_text;

    // The default choice goes on to the terminal, which standard input here is not.
    const Outcome automatic = run(copy, {}, {"DISPLAY=:99"});
    EXPECT_EQ(automatic.exit_code, 1);
    EXPECT_NE(automatic.error_text.find("needs a terminal"), std::string::npos) << automatic.error_text;
    std::filesystem::remove_all(dir);
}

TEST(WindowModule, TheTerminalProgramMapsNoWindowLibrary) {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execl(KRONTVIX_EXECUTABLE, KRONTVIX_EXECUTABLE, "--terminal", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Once the screen is being drawn, everything the terminal needs is mapped.
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (output.find("\x1b[?1006h") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buffer[4096];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string libraries;
    std::size_t mappings = 0;
    for (std::string line; std::getline(maps, line); ++mappings) {
        if (line.find(".so") != std::string::npos) {
            libraries += line.substr(line.rfind(' ') + 1) + "\n";
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    // The process was there to be looked at (a program linked statically
    // maps no library at all).
    ASSERT_GT(mappings, 0u);
    EXPECT_EQ(libraries.find("SDL"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("krontvix-window"), std::string::npos) << libraries;
}

}  // namespace
