// The web build's entry: the browser backend, then the editor.

#include "platform/backend.h"
#include "platform/browser/browser.h"
#include "program/program.h"

int main() {
    platform::install_backend(platform::browser::start());
    char program_name[] = "krontvix";
    char* args[] = {program_name, nullptr};
    editor::main(1, args);
}
