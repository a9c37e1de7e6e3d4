// Dialogs: the file requester and the alert box, shown modally by the window system. On the
// in-memory one they never wait: they take answers a script set in advance with
// dialog-answers, which also hands back what they showed.
#include "dialogs.h"
#include <cstring>
#include <string>
#include <vector>
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/gc.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/state.h"
#include "eval/func.h"
#include "host/files.h"
#include "natives/registry.h"
#include "windows.h"

namespace {

constexpr size_t kMaxTitle = 255;
constexpr char kAlertCaption[] = "QUARN/Dada";

std::string formed(const Value& v) { return mold_text(v, false); }

bool is_path_text(const Value& v) { return v.type == T_FILE || v.type == T_STRING; }

std::string text_of(const Value& v) { return std::string(val_text(v), (size_t)val_len(v)); }

// A dialog belongs to the active window, else to the newest open one, else to none.
PfHandle* dialog_owner(const PlatformOps* p) {
    if (PfHandle* active = p->active_window()) return active;
    for (ViewWindow* w = view_windows(); w; w = w->next)
        if (w->handle) return w->handle;
    return nullptr;
}

// While a dialog is up, time events wait (the modal counter); handlers of other windows
// still run, and an error one of them raised comes out once the dialog is gone.
template <class Show>
int run_modal(Show show) {
    const PlatformOps* p = pf();
    int answer;
    {
        vm.view_modal++;
        struct Done { ~Done() { vm.view_modal--; } } done;
        answer = show(p, dialog_owner(p));
    }
    view_rethrow_pending();
    return answer;
}

// ---- what the in-memory window system showed, kept for dialog-answers

void trace_shown() { gc_mark_value(vm.view_dialogs_shown); }

bool keeps_log() { return strcmp(platform()->name, "headless") == 0; }

// The cells of one entry; the vector is a root while it is built.
void log_shown(std::vector<Value>& cells) {
    gc_add_tracer(trace_shown);
    Value entry = val_block((int)cells.size());
    cells.push_back(entry);
    for (size_t i = 0; i + 1 < cells.size(); i++) ser_append_value(entry.ser, cells[i]);
    if (vm.view_dialogs_shown.type != T_BLOCK) vm.view_dialogs_shown = val_block();
    ser_append_value(vm.view_dialogs_shown.ser, entry);
}

// ---- the file requester

struct Request {
    std::string title, directory, name;
    std::vector<std::string> labels, patterns;
    bool only = false, save = false;
};

// The parameter block's value at a position counted from 1; none! past its end.
Value parm(const Value& parms, int pos) { return val_len(parms) >= pos ? val_head(parms)[pos - 1] : val_none(); }

std::string directory_text(const Value& v) {
    if (!is_path_text(v)) return formed(v);
    std::string path;
    // A cut path would name another directory: too long a one is left to the window system.
    return val_len(v) > 0 && host_resolve(v, &path) ? path : std::string();
}

Request read_request(const Value& parms) {
    Request r;
    r.title = formed(parm(parms, 1)).substr(0, kMaxTitle);
    r.directory = directory_text(parm(parms, 3));
    Value files = parm(parms, 4);
    if (files.type == T_BLOCK && val_len(files) > 0) r.name = formed(val_head(files)[0]);
    if (r.name.size() > kMaxHostPath) r.name.clear();
    Value names = parm(parms, 5), patterns = parm(parms, 6);
    if (names.type == T_BLOCK && patterns.type == T_BLOCK)
        for (int64_t i = 0; i < val_len(names) && i < val_len(patterns); i++) {
            std::string pattern = formed(val_head(patterns)[i]);
            r.labels.push_back(formed(val_head(names)[i]) + " (" + pattern + ")");
            r.patterns.push_back(pattern);
        }
    if (r.labels.empty()) {
        r.labels.push_back("All Files (*.*)");
        r.patterns.push_back("*.*");
    }
    r.only = truthy(parm(parms, 7));
    r.save = truthy(parm(parms, 8));
    return r;
}

void log_request(const Request& r) {
    std::vector<Value> cells;
    GcRootCells keep(&cells);
    cells.push_back(val_word(T_WORD, "request-file"));
    cells.push_back(val_string(r.title.c_str()));
    cells.push_back(val_string(r.directory.c_str()));
    cells.push_back(val_string(r.name.c_str()));
    Value filters = val_block((int)r.labels.size() * 2);
    cells.push_back(filters);
    for (size_t i = 0; i < r.labels.size(); i++) {
        ser_append_value(filters.ser, val_string(r.labels[i].c_str()));
        ser_append_value(filters.ser, val_string(r.patterns[i].c_str()));
    }
    cells.push_back(val_word(T_WORD, r.only ? "one" : "many"));
    cells.push_back(val_word(T_WORD, r.save ? "save" : "open"));
    log_shown(cells);
}

void take_path(const char* path, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->emplace_back(path); }

// The directory of a chosen file: its path up to and with the last separator.
std::string directory_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Stores the directory and the chosen files in positions 3 and 4 of the parameter block.
void store_choice(const Value& parms, const std::vector<std::string>& paths) {
    std::vector<Value> made;
    GcRootCells keep(&made);
    Value files = val_block((int)paths.size());
    made.push_back(files);
    for (const std::string& p : paths) ser_append_value(files.ser, val_string_n(T_FILE, p.data(), p.size()));
    std::string dir = directory_of(paths.empty() ? std::string() : paths[0]);
    made.push_back(val_string_n(T_FILE, dir.data(), dir.size()));
    // Handlers of other windows ran while the dialog was up: the block is measured again.
    if (val_len(parms) < 4) return;
    ser_touch(parms.ser);
    val_head(parms)[2] = made[1];
    val_head(parms)[3] = files;
}

bool local_request_file(const Value& parms) {
    if (parms.type != T_BLOCK || val_len(parms) < 4) return false;
    Request r = read_request(parms);
    if (keeps_log()) log_request(r);
    std::vector<const char*> labels, patterns;
    for (size_t i = 0; i < r.labels.size(); i++) {
        labels.push_back(r.labels[i].c_str());
        patterns.push_back(r.patterns[i].c_str());
    }
    PfFileRequest req{r.title.c_str(), r.directory.c_str(), r.name.c_str(), labels.data(), patterns.data(),
                      (int)labels.size(), r.only ? 0 : 1, r.save ? 1 : 0};
    std::vector<std::string> paths;
    bool chosen = run_modal([&](const PlatformOps* p, PfHandle* owner) {
        return p->request_file(owner, &req, take_path, &paths);
    });
    if (chosen) store_choice(parms, paths);
    return chosen;
}

NATIVE(n_local_request_file) { *out = val_logic(local_request_file(a[0])); }

// Arguments: /title title-line /file name /filter filt /keep /only /path /save.
NATIVE(n_request_file) {
    const Value &title = a[1], &name = a[3], &filter = a[5];
    bool only = truthy(a[7]), save = truthy(a[9]);
    Value& parms = *out;  // the result cell keeps the block alive while it is built
    parms = val_block(8);
    Series* s = parms.ser;
    ser_append_value(s, truthy(a[0]) && title.type == T_STRING ? title : val_string("Select a File:"));
    ser_append_value(s, val_string("Select"));
    ser_append_value(s, val_string_n(T_FILE, ".", 1));
    if (truthy(a[2]) && name.type == T_BLOCK) ser_append_value(s, name);
    else {
        ser_append_value(s, val_block(1));
        if (truthy(a[2]) && name.type == T_FILE) ser_append_value(ser_at(s, 3)->ser, name);
    }
    ser_append_value(s, val_block(1));
    ser_append_value(ser_at(s, 4)->ser, val_string("All Files"));
    ser_append_value(s, val_block(1));
    Value pattern = val_none();
    if (truthy(a[4]) && filter.type == T_STRING) pattern = filter;
    else if (truthy(a[4]) && filter.type == T_BLOCK && val_len(filter) > 0) pattern = val_head(filter)[0];
    ser_append_value(ser_at(s, 5)->ser, pattern.type == T_NONE ? val_string("*.*") : pattern);
    ser_append_value(s, only ? val_logic(true) : val_none());
    ser_append_value(s, save ? val_logic(true) : val_none());
    if (!local_request_file(parms)) { *out = val_none(); return; }
    Value files = *ser_at(s, 3);
    if (!only) *out = files;
    else *out = files.type == T_BLOCK && val_len(files) > 0 ? val_head(files)[0] : val_none();
}

// ---- the alert box

NATIVE(n_alert) {
    std::string text = formed(a[0]);
    if (keeps_log()) {
        std::vector<Value> cells;
        GcRootCells keep(&cells);
        cells.push_back(val_word(T_WORD, "alert"));
        cells.push_back(val_string(kAlertCaption));
        cells.push_back(val_string(text.c_str()));
        log_shown(cells);
    }
    run_modal([&](const PlatformOps* p, PfHandle* owner) {
        p->alert(owner, kAlertCaption, text.c_str());
        return 0;
    });
    *out = val_none();
}

// ---- the answers of the in-memory window system's dialogs

// A file or a string is one chosen file, a block of them several, anything else (none) a
// cancel; an alert takes any answer. Answers the dialogs shown since the last call.
NATIVE(n_dialog_answers) {
    const Value& answers = a[0];
    if (answers.type != T_BLOCK) raise_error("invalid-arg", formed(answers).c_str());
    headless::clear_dialog_answers();
    for (int64_t i = 0; i < val_len(answers); i++) {
        const Value& v = val_head(answers)[i];
        std::vector<std::string> paths;
        if (is_path_text(v)) paths.push_back(text_of(v));
        else if (v.type == T_BLOCK)
            for (int64_t k = 0; k < val_len(v); k++) {
                const Value& f = val_head(v)[k];
                if (!is_path_text(f)) raise_error("invalid-arg", formed(f).c_str());
                paths.push_back(text_of(f));
            }
        std::vector<const char*> texts;
        for (const std::string& p : paths) texts.push_back(p.c_str());
        bool chosen = is_path_text(v) || v.type == T_BLOCK;
        headless::add_dialog_answer(chosen, texts.data(), (int)texts.size());
    }
    *out = vm.view_dialogs_shown.type == T_BLOCK ? vm.view_dialogs_shown : val_block(0);
    val_clear(&vm.view_dialogs_shown);
}

}  // namespace

Value view_dialog_answers_native() {
    Value fn = fn_make_native_spec(load_cstring(
        "{Sets the answers of the in-memory window system's next dialogs; returns what the "
        "dialogs showed since the last call} answers [block!] {In order: a file, a block of "
        "files, none (cancelled); an alert takes any answer}"));
    fn.fn->name = sym_intern("dialog-answers");
    fn.fn->native_fn = n_dialog_answers;
    return fn;
}

extern const NativeImpl lib_dialogs[] = {
    {"request-file", n_request_file}, {"local-request-file", n_local_request_file}, {"alert", n_alert},
    {nullptr, nullptr}};
