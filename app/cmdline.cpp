// The banner and the option scan.
#include <cstdio>
#include <cstring>
#include "app.h"

static void print_usage() {
    printf("Usage: quarn-view [options] [script]\n");
    printf("  -s file   run script\n  -q        quiet\n  --do code run code\n");
}

int app_main(int argc, char** argv) {
    printf("QUARN 2 clone -- %s (%s)\n", kVersionText, kBuildTag);
    fflush(stdout);
    if (argc <= 1) {
        app_console();
        return 0;
    }
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool has_next = i + 1 < argc;
        if (arg[0] != '-') {
            app_run_script(arg);
            return 0;
        }
        if (strcmp(arg, "-s") == 0 && has_next) {
            app_run_script(argv[i + 1]);
            return 0;
        }
        if (strcmp(arg, "--do") == 0 && has_next) {
            app_run_do(argv[i + 1]);
            return 0;
        }
        if (strcmp(arg, "-v") == 0 || strcmp(arg, "--version") == 0) {
            printf("QUARN/Dada %s (%s)\n", kVersionText, kBuildTag);
            return 0;
        }
        if (strcmp(arg, "-h") == 0 || strcmp(arg, "--help") == 0) {
            print_usage();
            return 0;
        }
    }
    return 0;
}
