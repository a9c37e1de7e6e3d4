// Building the world the language runs in: natives, datatypes, constants, system, boot texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "app.h"
#include "codec/image.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "eval/object.h"
#include "core/gc.h"
#include "core/series.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "eval/func.h"
#include "host/files.h"
#include "host/hooks.h"
#include "natives/registry.h"
#include "natives/sets.h"
#include "view/dialogs.h"
#include "view/install.h"

// Printed by the banner and the version option, and scanned by set_versions for system/version.
const char* const kVersionText = "2.7.8.3.1";
const char* const kBuildTag = "demo7-2026-11-10";
static const char* const kCoreVersionText = "2.7.8";
static const char* const kBuildDateText = "1-Jan-2011/16:39:07-8:00";

// The table ends at the first row whose name is null.
struct BootText { const char* name; const char* text; size_t len; };
extern const BootText g_boot_texts[];

// Searches the table by exact name; an unknown name answers an empty text with len 0, never null,
// so load_boot can always scan what it gets.
const char* app_boot_text(const char* name, size_t* len) {
    for (const BootText* b = g_boot_texts; b->name; b++)
        if (strcmp(b->name, name) == 0) {
            *len = b->len;
            return b->text;
        }
    *len = 0;
    return "";
}

static void set_root(const char* name, const Value& v) { frm_set(vm.root, sym_intern(name), v); }
// Both helpers accept a null frame and answer null, so a chain such as object_in(root_system(),
// "standard") needs no check between steps.
static Value* get_in(Frame* f, const char* name) { return f ? frm_find(f, name) : nullptr; }
static Frame* object_in(Frame* f, const char* name) {
    Value* v = get_in(f, name);
    return v && v->type == T_OBJECT ? v->obj : nullptr;
}

// Operator words and the natives they stand for.
static const char* const kOperators[][2] = {
    {"+", "add"}, {"-", "subtract"}, {"*", "multiply"}, {"/", "divide"}, {"**", "power"},
    {"//", "remainder"}, {"=", "equal?"}, {"<>", "not-equal?"}, {"<", "lesser?"},
    {">", "greater?"}, {"<=", "lesser-or-equal?"}, {">=", "greater-or-equal?"},
    {"and", "and~"}, {"or", "or~"}, {"xor", "xor~"}};

// The boot block's first two parts define actions and natives anew, as "name: action [...]"
// and "name: native [...]". A record built from the table for such a name beforehand could
// never be reached once replaced, so none is built. Built all the same: the words those
// parts evaluate (action, native) and the operators' natives, which the operators take
// before the boot block runs. Any other kind of value there and every row is built.
// Answers, by canon symbol id, 1 for a name to leave unbuilt.
static std::vector<uint8_t> names_the_boot_redefines(const Value& boot_text) {
    // The two marks are bits: a name only set in the two parts ends at 1 and is left unbuilt,
    // while one both set and used as a word ends at 3 and is built.
    enum : uint8_t { DEFINED = 1, USED = 2 };
    std::vector<uint8_t> marks;
    auto mark = [&marks](const Symbol* s, uint8_t how) {
        uint32_t id = s->canon->id;
        // Grows on demand; resize fills with zeros, and ids past the end count as unmarked through
        // the bound check in install_natives.
        if (id >= marks.size()) marks.resize(id + 1);
        marks[id] |= how;
    };
    // The boot text must load as one outer block holding at least two blocks; any other shape
    // gives an empty vector, and then every row is built.
    if (boot_text.type != T_BLOCK || boot_text.ser->len != 1) return {};
    const Value& outer = *ser_at(boot_text.ser, 0);
    if (outer.type != T_BLOCK || outer.ser->len < 2) return {};
    for (int part = 0; part < 2; part++) {
        const Value& body = *ser_at(outer.ser, part);
        if (body.type != T_BLOCK) return {};
        // Nested blocks (the specs after action or native) are skipped; a value of any other type
        // makes the shape unknown.
        for (int32_t i = 0; i < body.ser->len; i++) {
            const Value& v = *ser_at(body.ser, i);
            if (v.type == T_SET_WORD) mark(v.word.sym, DEFINED);
            else if (v.type == T_WORD) mark(v.word.sym, USED);
            else if (v.type != T_BLOCK) return {};
        }
    }
    // Marking the operators' natives as used lifts them from 1 to 3 even when the boot sets them,
    // because install_operators reads them before the boot block runs.
    for (auto& op : kOperators) mark(sym_intern(op[1]), USED);
    return marks;
}

static void install_natives(const std::vector<uint8_t>& unbuilt) {
    reg_install_impls();
    host_install();
    view_install();
    for (int i = 0; i < g_native_row_count; i++) {
        Symbol* name = sym_intern(g_native_rows[i].name);
        uint32_t id = name->canon->id;
        // For example, a row name only set as "name: native [...]" has mark 1, so the root gets
        // none under it; a name with mark 3 or 0 gets the native record built from its row.
        bool replaced_by_boot = id < unbuilt.size() && unbuilt[id] == 1;
        frm_set(vm.root, name, replaced_by_boot ? val_none() : fn_make_native_row(i));
    }
}

static void install_operators() {
    for (auto& op : kOperators) {
        // An operator whose native is absent from the root is skipped; only a native value is
        // marked infix, any other value is bound unmarked.
        Value* v = frm_find(vm.root, op[1]);
        if (!v) continue;
        Value fn = *v;
        set_root(op[0], fn);
        if (fn.type == T_NATIVE) fn.fn->infix = 1;
    }
}

static void install_datatypes() {
    static const struct { const char* name; int type; } words[] = {
        {"none!", T_NONE}, {"logic!", T_LOGIC}, {"integer!", T_INTEGER}, {"decimal!", T_DECIMAL},
        {"char!", T_CHAR}, {"tuple!", T_TUPLE}, {"pair!", T_PAIR}, {"string!", T_STRING},
        {"binary!", T_BINARY}, {"block!", T_BLOCK}, {"paren!", T_PAREN}, {"word!", T_WORD},
        {"set-word!", T_SET_WORD}, {"get-word!", T_GET_WORD}, {"lit-word!", T_LIT_WORD},
        {"refinement!", T_REFINEMENT}, {"path!", T_PATH}, {"file!", T_FILE}, {"url!", T_URL},
        {"email!", T_EMAIL}, {"issue!", T_ISSUE}, {"tag!", T_TAG}, {"object!", T_OBJECT},
        {"function!", T_FUNCTION}, {"native!", T_NATIVE}, {"datatype!", T_DATATYPE},
        {"error!", T_ERROR}, {"time!", T_TIME}, {"date!", T_DATE}, {"money!", T_MONEY},
        {"image!", T_IMAGE}, {"series!", T_BLOCK}, {"number!", T_INTEGER}, {"any-type!", T_NONE},
        {"bitset!", T_BITSET}, {"event!", T_NONE}, {"port!", T_NONE}, {"struct!", T_STRUCT},
        {"library!", T_LIBRARY}, {"any-string!", T_STRING}, {"hash!", T_BLOCK}, {"list!", T_BLOCK},
        {"map!", T_BLOCK}, {"symbol!", T_WORD}, {"typeset!", T_BLOCK}, {"lit-path!", T_LIT_PATH},
        {"set-path!", T_SET_PATH}, {"get-path!", T_GET_PATH}, {"action!", T_NATIVE},
        {"routine!", T_ROUTINE}, {"vector!", T_VECTOR}, {"end!", T_NONE}, {"unset!", T_UNSET},
        {"op!", T_OP}, {"date!", T_DATE}, {"any-block!", T_BLOCK}, {"any-function!", T_FUNCTION}};
    // Several names share one type code (series!, hash!, list! and map! all give the block type),
    // so a test against one of them cannot tell those apart.
    for (auto& w : words) set_root(w.name, val_datatype(w.type));
    // Holds one datatype per type code from 0 to T_COUNT-1, in code order, whatever the names
    // above say.
    Value all = val_block(T_COUNT);
    for (int t = 0; t < T_COUNT; t++) ser_append_value(all.ser, val_datatype(t));
    set_root("datatypes", all);
}

static Value charset_of(const char* chars) {
    Value v = bitset_new();
    // Sets one bit per byte of the zero-terminated text; a byte repeated sets the same bit again.
    for (const unsigned char* p = (const unsigned char*)chars; *p; p++) bits_set(ser_bytes(v.ser), *p);
    return v;
}

static void install_constants() {
    set_root("true", val_logic(true));
    set_root("false", val_logic(false));
    set_root("none", val_none());
    set_root("newline", val_char(10));
    set_root("tab", val_char(9));
    set_root("crlf", val_string("\r\n"));
    set_root("space", val_char(32));
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    set_root("digit", charset_of("0123456789"));
    set_root("alpha", charset_of(letters));
    set_root("letter", charset_of(letters));
    set_root("upper", charset_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    set_root("lower", charset_of("abcdefghijklmnopqrstuvwxyz"));
    set_root("hex", charset_of("0123456789ABCDEFabcdef"));
    set_root("whitespace", charset_of(" \t\r\n"));
    // Codes 33 to 126 are 94 characters; less 10 digits and 52 letters that leaves 32, so with the
    // terminator 33 bytes fit the 40.
    char punct[40], *p = punct;
    for (int c = 33; c < 127; c++)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) *p++ = (char)c;
    *p = 0;
    set_root("punct", charset_of(punct));
    set_root("crlf-chars", charset_of("\r\n"));
}

// A minimal system the boot block can reach before it defines its own; options and standard are
// placeholders set to none.
static void install_first_system() {
    Frame* f = frm_new(nullptr);
    frm_add(f, sym_intern("version"), val_tuple4(2, 7, 8, 255));
    frm_add(f, sym_intern("product"), val_word(T_WORD, "core"));
    frm_add(f, sym_intern("platform"), val_tuple4(0, 3, 1, 255));
    frm_add(f, sym_intern("options"), val_none());
    frm_add(f, sym_intern("standard"), val_none());
    set_root("system", val_object(f));
}

// The boot texts as loaded at build time; a text without an image is scanned here.
struct BootImage { const char* name; const unsigned char* data; size_t len; };
extern const BootImage g_boot_images[];

// A prebuilt image wins; otherwise the embedded text is scanned, and a name found in neither scans
// the empty text.
static Value load_boot(const char* name) {
    for (const BootImage* b = g_boot_images; b->name; b++)
        if (strcmp(b->name, name) == 0) return image_read(b->data, b->len);
    size_t len;
    return load_cstring(app_boot_text(name, &len));  // embedded with a terminating zero
}

// A name with no registry row keeps whatever the boot gave it.
static void reregister(const char* name) {
    int row = reg_find_row(name);
    if (row >= 0) set_root(name, fn_make_native_row(row));
}

static Frame* root_system() {
    Value* s = frm_find(vm.root, "system");
    return s && s->type == T_OBJECT ? s->obj : nullptr;
}

// system/words is the root frame itself, so its fields are the root's words; options/arguments
// starts empty and publish_options fills it later from the command line.
static void fill_system(Frame* sys) {
    frm_set(sys, sym_intern("words"), val_object(vm.root));
    Frame* script = frm_new(vm.root);
    frm_add(script, sym_intern("path"), val_string_n(T_FILE, "./", 2));
    frm_add(script, sym_intern("args"), val_block());
    frm_add(script, sym_intern("title"), val_string("Untitled"));
    Value* std_script = get_in(object_in(sys, "standard"), "script");
    // Takes standard/script's value when the boot defined one; with no standard object get_in
    // answers null and the header is none.
    frm_add(script, sym_intern("header"), std_script ? *std_script : val_none());
    frm_add(script, sym_intern("parent"), val_none());
    frm_set(sys, sym_intern("script"), val_object(script));
    Frame* opts = frm_new(vm.root);
    frm_add(opts, sym_intern("boot"), val_none());
    frm_add(opts, sym_intern("home"), val_string("./"));
    frm_add(opts, sym_intern("args"), val_block());
    frm_add(opts, sym_intern("script"), val_none());
    frm_add(opts, sym_intern("quiet"), val_logic(false));
    frm_add(opts, sym_intern("arguments"), val_block());  // the script's own (args stays empty)
    frm_set(sys, sym_intern("options"), val_object(opts));
    frm_set(sys, sym_intern("file-facts"), host_file_facts_native());
    frm_set(sys, sym_intern("remove-dir"), host_remove_dir_native());
}

static void set_versions(Frame* sys) {
    static const char* const fields[][2] = {
        {"version", kVersionText}, {"core", kCoreVersionText}, {"build", kBuildDateText}};
    // Only the first value the scanner yields is stored; a text that scans to nothing leaves the
    // field as the boot set it.
    for (auto& fv : fields) {
        Value blk = load_cstring(fv[1]);
        if (blk.ser->len > 0) frm_set(sys, sym_intern(fv[0]), *ser_at(blk.ser, 0));
    }
    frm_set(sys, sym_intern("product"), val_word(T_WORD, "Dada"));
}

// Runs after face and feel were copied from standard into the root, and replaces both there and in
// standard with these prototypes.
static void build_prototypes(Frame* standard) {
    Frame* feel = frm_new(vm.root);
    for (const char* n : {"detect", "over", "engage", "redo"}) frm_add(feel, sym_intern(n), val_none());
    Frame* face = frm_new(vm.root, 32);
    auto add = [face](const char* n, const Value& v) { frm_add(face, sym_intern(n), v); };
    add("pane", val_block());
    add("feel", val_object(feel));
    add("offset", val_pair(0, 0));
    add("size", val_pair(100, 100));
    add("text", val_string(""));
    add("color", val_tuple4(0, 0, 0, 255));
    for (const char* n : {"image", "draw", "effect", "font", "para", "edge", "data", "rate"}) add(n, val_none());
    for (const char* n : {"actors", "options", "flags"}) add(n, val_block());
    for (const char* n : {"state", "edge", "parent", "action", "alt-action"}) add(n, val_none());
    set_root("face", val_object(face));
    set_root("feel", val_object(feel));
    if (standard) {
        frm_set(standard, sym_intern("face"), val_object(face));
        frm_set(standard, sym_intern("feel"), val_object(feel));
    }
}

// The boot block's value is a block of blocks: action specs, native specs, mezzanine, system.
static bool run_boot_block(const Value& boot_text) {
    // The boot block is evaluated once for its outer value, then each of at most four inner blocks
    // in the root; a part that is not a block is skipped.
    Value outer = ev_block(boot_text.ser, vm.root);
    // Answering false makes app_startup skip all of the system setup and the later boot texts.
    if (outer.type != T_BLOCK) return false;
    for (int32_t i = 0; i < 4 && i < outer.ser->len; i++) {
        Value part = *ser_at(outer.ser, i);
        if (part.type == T_BLOCK) ev_block(part.ser, vm.root);
    }
    return true;
}

static void run_extra_module() {
    // Runs only when the variable names a non-empty path; an error in that file prints a module
    // line and does not end start-up.
    const char* extra = getenv("Q2_EXTRA_MODULE");
    if (!extra || !*extra) return;
    Value blk = load_file(extra);
    app_run_module(blk, extra);
}

void app_startup() {
    // Every step below allocates freely while collection is held; the matching decrement comes
    // after the whole tree is built.
    vm.gc_paused++;  // the boot state is one tree built at once: collect once it is complete
    err_init_trace();
    // The root serves as both global context and current context; reset_top_level later returns
    // vm.current here after each top-level run.
    vm.root = vm.current = frm_new(nullptr, 2048);
    Value boot_text = load_boot("1-boot");
    // The boot text must be loaded before natives are installed, since which rows to leave unbuilt
    // is read from its first two parts.
    install_natives(names_the_boot_redefines(boot_text));
    install_operators();
    install_datatypes();
    install_constants();
    install_first_system();
    if (run_boot_block(boot_text)) {
        // The registry versions of these three replace the boot's; they are replaced again below
        // because later boot texts may define them once more.
        for (const char* n : {"forall", "forskip", "round"}) reregister(n);
        // The operator words still hold the natives from before the boot, which the boot block
        // replaced by name.
        install_operators();  // the boot block declared the actions anew
        if (Frame* sys = root_system()) {
            fill_system(sys);
            set_versions(sys);
            app_install_read_line(sys);
            app_install_manual(sys);
        }
        Frame* standard = object_in(root_system(), "standard");
        for (const char* n : {"face", "feel", "error", "port", "para", "font", "sound"})
            if (Value* v = get_in(standard, n)) set_root(n, *v);
        build_prototypes(standard);
        // These texts are evaluated directly, not under app_run_module, so an error in one of them
        // leaves app_startup.
        for (const char* t : {"2-mezz", "3-protocols", "4-graphics", "5-draw", "6-view"})
            ev_block(load_boot(t).ser, vm.root);
        set_root("dialog-answers", view_dialog_answers_native());
        // Any value of Q2_SKIP_VIEW, even empty, skips the desktop and its two re-registrations.
        if (!getenv("Q2_SKIP_VIEW")) {
            Value desk = load_boot("7-desktop");
            app_run_module(desk, "Dada Desktop");
            reregister("alert");
            reregister("request-file");
        }
        // The last word: registry natives replace whatever the mezzanine, protocol, view or
        // desktop texts put under these names.
        for (const char* n : {"round", "forall", "forskip", "exists?", "rename", "delete", "with", "size?",
                              "dir?", "make-dir", "clean-path", "split-path", "dirize", "suffix?", "apply"})
            reregister(n);
    }
    // Boot code may have changed the current context; later evaluation starts from the root.
    vm.current = vm.root;
    vm.gc_paused--;
    gc_read_switches();
    run_extra_module();
}
