// The interpreter's state: everything that changes while it runs, in one record with one
// instance, `vm`. Each layer reads and writes only the fields of its own concerns; the
// hooks at the end are filled by the layers above that provide them (images, sound,
// external libraries, windows) and are null while nothing provides them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>
#include "core/func.h"
#include "core/value.h"

struct Editor;
struct Frame;
struct NativeRow;
struct Series;
struct Symbol;
struct StructRec;
struct ViewWindow;

// The last raised error: its id and up to three argument texts, and the category a script
// named when it raised it (make error!, cause-error).
struct RaisedError {
    std::string id, arg1, arg2, arg3;
    bool has_id = false, has1 = false, has2 = false, has3 = false;
    std::string type;
    bool has_type = false;
};

constexpr int kDepthLimit = 20000;        // nested blocks, parens and calls
constexpr uint32_t kSymbolSlots = 2048;   // the symbol table's first size
constexpr int kMoldMaxObjects = 64;       // objects being molded at once
constexpr int kNativeRowsMax = 512;       // room in the tables parallel to the native rows

// The part of a collector pool the allocation fast path reads (core/gc.h gc_take).
struct GcPoolTop {
    void* free_list = nullptr;   // freed slots
    char* fresh = nullptr;       // never used slots of the newest chunk, up to fresh_end
    char* fresh_end = nullptr;
    uint32_t slot_size = 0;
    uint64_t live = 0;           // slots allocated and not freed
};
constexpr int kGcKinds = 5;

// The series actions a port object answers to (vm.port_hook).
enum PortAction { PORT_INSERT, PORT_COPY, PORT_FIRST };

struct Interp {
    // ---- words and frames (core/frame.*)
    Frame* root = nullptr;         // the global word table
    Frame* current = nullptr;      // innermost context of the running evaluation
    // Raised whenever any frame gains or loses entries or moves its values (frames are never
    // freed), so a slot found for a word stays the word's slot while it holds (eval/caches.h).
    uint64_t frame_epoch = 1;
    // Moved by every write to a block a function body's plan was made from (Series::watched,
    // ser_touch): while it holds, no such block has changed (eval/caches.h).
    uint64_t block_writes = 1;
    // Moved whenever a watched series is freed: a plan of a loop body kept by the block's
    // address may name a block that no longer exists (eval/plan.cpp).
    uint64_t watched_frees = 1;

    // ---- symbols and series storage (core/symbol.cpp, core/series.cpp)
    Symbol* symbol_first_table[kSymbolSlots] = {};  // the table until it first grows
    Symbol** symbol_table = symbol_first_table;     // open addressing by spelling
    uint32_t symbol_mask = kSymbolSlots - 1;
    uint32_t symbol_count = 0;
    // ---- the collector (core/gc.cpp): pools, switches and the volume that triggers it
    struct GcHeap* gc_heap = nullptr;    // made on first allocation
    GcPoolTop gc_pools[kGcKinds];        // by GcKind
    bool gc_auto = true;                 // recycle/off and recycle/on
    bool gc_torture = false;             // recycle/torture: a collection at every allocation
    bool gc_running = false;             // a collection is marking or sweeping
    int gc_paused = 0;                   // GcPause guards alive
    int gc_bulk = 0;                     // GcBulk guards alive: automatic collection waits
    uint64_t gc_bytes_since = 0;         // allocated since the last collection
    uint64_t gc_threshold = 8u << 20;    // collect when gc_bytes_since passes it (adaptive)
    uint64_t gc_count = 0;               // collections done: records may have been reused
    struct GcRootCells* gc_root_cells = nullptr;  // innermost GcRootCells
    Value* arg_base = nullptr;           // bottom of the argument stack (eval/eval.cpp)

    // ---- errors and limits (core/raise.*)
    RaisedError raised;                  // the record `try` and the top level read
    void (*raise_hook)() = nullptr;      // run on every raise (Q2_TRACE prints the trace)
    char* stack_limit = nullptr;         // stack_check raises below this address
    volatile int interrupt_pending = 0;  // set by the interrupt signal handler

    // ---- the evaluator (eval/)
    int unwind = 0;                 // 0 normal, 1 break, 2 return/exit
    Value return_slot = {};            // the value `return` carries while unwinding
    Series* trace_blk = nullptr;    // the block and position most recently entered
    int32_t trace_pos = 0;
    int depth_left = kDepthLimit;   // nesting levels still allowed (DepthGuard)
    Value* argsp = nullptr;         // top of the argument stack (eval/eval.cpp)
    int catch_depth = 0;            // `catch` blocks running, for throw's no-catch
    Func* running_native = nullptr; // the native whose routine runs, for fn_ref_used
    // Moved by whatever may have set a word the plans' checks would see: a function body or
    // a part of a plan walked, a plan's store of or over a function, a loop's word set to or
    // from a function. While it holds, the words hold what the plans last checked (eval/plan.cpp).
    uint64_t word_changes = 0;
    uint64_t loops = 0;  // loops started (natives/control.cpp LoopBody): each one's number
    // The plans of loop bodies by block address (eval/plan.cpp plan_run_block): each entry
    // holds for as long as no watched series has been freed since it was filled.
    struct BodyPlan {
        Series* blk;
        Plan* plan;
        uint64_t frees;   // watched_frees when filled
        uint32_t runs;    // runs walked so far: planned on the second
    } body_plans[128] = {};
    // The native rows (name and spec text), given at start-up by the layer that defines
    // them (eval/native.h: reg_install_rows).
    const NativeRow* native_rows = nullptr;
    int native_row_count = 0;
    // The native table's routines, quick answers and traits, parallel to the rows; filled
    // at start-up from the family tables (eval/native.*).
    NativeFn native_fns[kNativeRowsMax] = {};
    QuickFn native_quick[kNativeRowsMax] = {};
    NativeTraits native_traits[kNativeRowsMax] = {};

    // ---- the molder (codec/mold.cpp)
    int mold_depth = 0;                            // nesting, for object field indentation
    Frame* mold_objects[kMoldMaxObjects] = {};     // objects being molded (cycles)
    int mold_nobjects = 0;
    std::vector<const Series*> mold_open;          // series being molded (cycles)
    std::unordered_set<const Series*>* mold_open_deep = nullptr;  // the same, once many
    bool mold_exact = false;                       // mold/all: numbers that read back exactly

    // ---- natives (natives/)
    int64_t loop_limit = -2;        // Q2_LOOP_LIMIT, read on first use (-2: not yet)
    uint64_t random_state[4] = {};  // the generator behind `random`
    bool random_seeded = false;
    uint8_t* rule_word = nullptr;   // parse: what each spelling means in a rule, by symbol id
    uint32_t rule_word_len = 0;
    bool collecting = false;        // `collect` running, `keep` appends to collect_target
    Value collect_target = {};

    // ---- host and application
    bool host_sandbox = false;      // no file access at all: sandboxed runs (the fuzzer)
    bool line_dropped = false;      // Ctrl-C dropped the line being edited (app/console.cpp)
    Editor* editor = nullptr;       // the console's line editor and history, made on first use
    std::vector<int> child_pids;    // programs launched and not yet reaped (host/process.cpp)
    uint32_t sound_device = 0;      // the audio device of the sound playing, 0 when none
    // Memory whose address C code may keep (host/ffi_roots.cpp): never freed while listed.
    std::vector<StructRec*> ffi_struct_roots;
    std::unordered_set<Series*>* ffi_series_roots = nullptr;  // made on first use

    // ---- windows (view/)
    ViewWindow* windows = nullptr;  // open window records, newest first
    bool view_running = false;      // do-events is running its loop
    int view_modal = 0;             // modal loops running
    void* view_pointer_canvas = nullptr;  // the canvas the pointer is in: its `away` is due
    std::exception_ptr* view_pending_error = nullptr;  // raised in a toolkit callback, rethrown after it
    Value view_pending_thrown = {};  // the value a pending throw carries (the exception's copy is not seen)
    bool screen_known = false;      // the display's size has been read
    int view_painting = 0;          // canvases being painted: no layout meanwhile
    int screen_w = 1024, screen_h = 768;
    int render_depth = 0;           // nested panes being rendered
    Value view_dialogs_shown = {};  // in-memory window system: dialogs shown, for dialog-answers

    // ---- extension hooks, filled by the layers that provide them; null: not available
    // The host path a file! or string! names, relative ones against system/script/path
    // (do and load of a file); it raises access-denied where files are out of reach.
    std::string (*file_path_hook)(const Value& file) = nullptr;
    // When path names a directory: its listing as load gives it, or the error cannot-open.
    bool (*dir_source_hook)(const std::string& path, Value* out) = nullptr;
    bool (*load_image_hook)(const uint8_t* data, size_t n, Value* out) = nullptr;  // PNG/JPEG/...
    bool (*load_wav_hook)(const uint8_t* data, size_t n, Value* out) = nullptr;    // WAV sounds
    bool (*load_library_hook)(const char* name, Value* out) = nullptr;  // load/library
    bool (*save_png_hook)(const char* path, const Value& image) = nullptr;  // save/png
    bool (*face_to_image_hook)(const Value& face, Value* out) = nullptr;  // to image! of a face
    bool (*make_routine_hook)(const Value& spec, const Value& lib, const Value& name,
                              Value* out) = nullptr;  // make routine!
    void (*free_routine_hook)(void* routine) = nullptr;  // a routine record's descriptor, freed with it
    bool (*make_struct_hook)(const Value& spec, const Value& data, Value* out) = nullptr;  // make struct!
    void (*mold_struct_hook)(Series* out, const Value& v) = nullptr;  // mold of a struct!
    // struct! fields by path; they raise no-field for a name the struct does not have
    Value (*struct_field_get_hook)(const Value& st, const Symbol* field) = nullptr;
    void (*struct_field_set_hook)(const Value& st, const Symbol* field, const Value& v) = nullptr;
    // second and third of a struct!: a new block of its field values, a binary copy of its data
    Value (*struct_values_hook)(const Value& st) = nullptr;
    Value (*struct_bytes_hook)(const Value& st) = nullptr;
    // insert, copy (arg: the /part count or none) and first of a port object; false: not a port
    bool (*port_hook)(PortAction act, const Value& port, const Value& arg, Value* out) = nullptr;
    void (*stop_sounds_hook)() = nullptr;  // close of a sound port
    bool (*window_events_hook)(double max_seconds) = nullptr;  // a round of window events
    void (*windows_wait_hook)() = nullptr;  // wait []: until no window, or the shown pop-up, is left
};

// Built before the program runs (constant initialisation), so code that runs during the
// start of the program may use it.
extern Interp vm;
