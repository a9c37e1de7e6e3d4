// The host program: start-up, command line, console.
#pragma once
#include <string>
#include "core/value.h"

extern const char* const kVersionText;   // "2.7.8.3.1"
extern const char* const kBuildTag;

void app_startup();
int app_main(int argc, char** argv);      // after start-up: banner and options
// Evaluates a loaded block under the top-level trap; answers none! after an error.
Value app_top_level(const Value& block);
// Run a script file ("-": the script on standard input) or code under the top-level
// trap; false when an error ended it.
bool app_run_script(const char* path);
bool app_run_do(const char* code);
void app_console();
// One line from standard input without its line break; false at the end of input. On a
// terminal the line is edited with history and completion, and Ctrl-C while typing stops
// the running evaluation (throws Interrupted); otherwise the prompt is written first.
bool console_read_line(const char* prompt, std::string* line);
// Loads and runs a block under the module runner (errors print a module line).
void app_run_module(const Value& block, const char* title);
const char* app_boot_text(const char* name, size_t* len);
// Puts system/read-line (a line of standard input, none at its end) into the system object.
struct Frame;
void app_install_read_line(Frame* system);
// Puts system/manual (the descriptions and dialect tables `help` reads) into it.
void app_install_manual(Frame* system);
// The frame of the object in system/NAME, or null.
Frame* app_system_object(const char* name);
