// system/manual: what `help` reads beyond the functions' own specs. The table of
// descriptions is a boot image read on the first question, never at start-up; the
// dialects' tables come from the code that runs the dialects.
#include <cstring>
#include "app.h"
#include "codec/image.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/func.h"
#include "natives/parse_match.h"
#include "view/draw.h"

struct BootImage { const char* name; const unsigned char* data; size_t len; };
extern const BootImage g_boot_images[];

// [words [name spec ...] arguments [name "text" ...]], loaded once and kept.
static const Value& doc_table() {
    static Value table = val_none();
    if (table.type == T_NONE) {
        for (const BootImage* b = g_boot_images; b->name; b++)
            if (strcmp(b->name, "docs") == 0) table = image_read(b->data, b->len);
        if (table.type != T_BLOCK) table = val_block();
        gc_root_value(&table);
    }
    return table;
}

static Value doc_section(const char* name) {
    const Value& t = doc_table();
    const Value* e = val_head(t);
    for (int64_t i = 0, n = val_len(t); i + 1 < n; i++)
        if (e[i].type == T_WORD && sym_is(e[i].word.sym, name)) return e[i + 1];
    return val_block();
}

// system/manual 'topic: words (each word's spec with its descriptions), arguments
// (descriptions of common argument names), draw and parse (the dialects' words), or none.
static void n_manual(Value* out, Value* args, int) {
    const Value& topic = args[0];
    *out = val_none();
    if (!is_word_type(topic.type)) return;
    const Symbol* s = topic.word.sym;
    if (sym_is(s, "words") || sym_is(s, "arguments")) *out = doc_section(s->text);
    else if (sym_is(s, "draw")) *out = draw_command_table();
    else if (sym_is(s, "parse")) *out = parse_rule_table();
}

void app_install_manual(Frame* system) {
    Value fn = fn_make_native_spec(load_cstring("topic [word!]"));
    fn.fn->native_fn = n_manual;
    fn.fn->name = sym_intern("manual");
    frm_set(system, sym_intern("manual"), fn);
}
