// The banner and the option scan.
#include <cstdio>
#include <cstring>
#include "app.h"
#include "core/frame.h"
#include "core/series.h"
#include "core/symbol.h"

static void print_usage() {
    printf("Usage: quarn-view [options] [script]\n");
    printf("  -s file   run script\n  -q        quiet\n  --do code run code\n");
}

namespace {
// What the options ask for. Everything after the script (or after --do's code) belongs to
// the script, options included.
struct CommandLine {
    enum Action { NOTHING, SCRIPT, CODE, VERSION, HELP } action = NOTHING;
    const char* target = nullptr;  // the script's path ("-": standard input) or the code
    int rest = 0;                  // the first argument handed to the script
    bool quiet = false;
};
}  // namespace

static CommandLine scan_options(int argc, char** argv) {
    CommandLine cl;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool has_next = i + 1 < argc;
        auto run = [&](CommandLine::Action action, const char* target, int rest) {
            cl.action = action;
            cl.target = target;
            cl.rest = rest;
            return cl;
        };
        if (arg[0] != '-' || strcmp(arg, "-") == 0) return run(CommandLine::SCRIPT, arg, i + 1);
        if (strcmp(arg, "-s") == 0 && has_next) return run(CommandLine::SCRIPT, argv[i + 1], i + 2);
        if (strcmp(arg, "--do") == 0 && has_next) return run(CommandLine::CODE, argv[i + 1], i + 2);
        if (strcmp(arg, "-q") == 0 || strcmp(arg, "--quiet") == 0) cl.quiet = true;
        else if (strcmp(arg, "-v") == 0 || strcmp(arg, "--version") == 0) return run(CommandLine::VERSION, nullptr, 0);
        else if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) return run(CommandLine::HELP, nullptr, 0);
    }
    return cl;
}

// The script's arguments as strings, unchanged, in system/options/arguments; -q is shown
// in system/options/quiet.
static void publish_options(const CommandLine& cl, int argc, char** argv) {
    Frame* options = app_system_object("options");
    if (!options) return;
    Value arguments = val_block();
    for (int i = cl.rest; cl.rest > 0 && i < argc; i++)
        ser_append_value(arguments.ser, val_string_n(T_STRING, argv[i], strlen(argv[i])));
    frm_set(options, sym_intern("arguments"), arguments);
    frm_set(options, sym_intern("quiet"), val_logic(cl.quiet));
}

int app_main(int argc, char** argv) {
    CommandLine cl = scan_options(argc, argv);
    if (!cl.quiet) {
        printf("QUARN 2 clone -- %s (%s)\n", kVersionText, kBuildTag);
        fflush(stdout);
    }
    if (argc <= 1) {
        app_console();
        return 0;
    }
    publish_options(cl, argc, argv);
    // An error that ends a script or code uncaught is a failure for the caller too.
    switch (cl.action) {
    case CommandLine::SCRIPT: return app_run_script(cl.target) ? 0 : 1;
    case CommandLine::CODE: return app_run_do(cl.target) ? 0 : 1;
    case CommandLine::VERSION: printf("QUARN/Dada %s (%s)\n", kVersionText, kBuildTag); return 0;
    case CommandLine::HELP: print_usage(); return 0;
    case CommandLine::NOTHING: return 0;
    }
    return 0;
}
