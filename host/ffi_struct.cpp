// struct! values: memory laid out from a field declaration, fields packed in order with no
// padding, read and written by name.
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <unordered_map>
#include <vector>
#include "codec/mold.h"
#include "codec/mold_write.h"
#include "core/raise.h"
#include "core/series.h"
#include "ffi.h"
#include "ffi_roots.h"
#include "natives/convert.h"

// ---- type words ------------------------------------------------------------------------

std::string decl_type_text(const Value& block) {
    // Takes only the first element of the block. A string gives its text and a word or lit-word
    // gives its spelling. A datatype gives its name, and a struct! value gives "struct!". Anything
    // else, or an empty block, gives "", which later sizes as a 4-byte integer.
    if (block.type != T_BLOCK || val_len(block) == 0) return "";
    const Value& e = *val_head(block);
    if (e.type == T_STRING) return text_from_index(e);
    if (e.type == T_WORD || e.type == T_LIT_WORD) return e.word.sym->text;
    if (e.type == T_DATATYPE && e.i >= 0 && e.i <= T_COUNT) return val_type_names[e.i];
    if (e.type == T_STRUCT) return "struct!";
    return "";
}

bool decl_is(const std::string& type_text, const char* word) { return strcasecmp(type_text.c_str(), word) == 0; }

// The match ignores case, and the first entry in table order wins. "long" maps to DC_INTEGER here,
// so callers that need the 64-bit width check decl_is(t, "long") themselves.
DeclCode decl_code(const std::string& t) {
    static const struct { const char* word; DeclCode code; } kWords[] = {
        {"integer!", DC_INTEGER}, {"integer", DC_INTEGER}, {"int", DC_INTEGER}, {"long", DC_INTEGER},
        {"int32", DC_INTEGER}, {"word", DC_INTEGER}, {"char!", DC_CHAR}, {"char", DC_CHAR},
        {"byte", DC_CHAR}, {"int8", DC_CHAR}, {"logic!", DC_LOGIC}, {"logic", DC_LOGIC},
        {"bool", DC_LOGIC}, {"boolean", DC_LOGIC}, {"string!", DC_STRING}, {"string", DC_STRING},
        {"file!", DC_STRING}, {"c-string", DC_STRING}, {"struct!", DC_STRUCT}, {"struct", DC_STRUCT},
        {"decimal!", DC_DECIMAL}, {"decimal", DC_DECIMAL}, {"float", DC_DECIMAL}, {"double", DC_DECIMAL},
        {"pair!", DC_PAIR}, {"pair", DC_PAIR}};
    for (const auto& w : kWords)
        if (decl_is(t, w.word)) return w.code;
    return DC_UNKNOWN;
}

// ---- layout ----------------------------------------------------------------------------

namespace {

// A struct's total byte length is kept within 1 << 26 bytes. Each running total is checked after
// every field is added, so the sums never grow large enough to wrap.
constexpr uint32_t kMaxStructBytes = 1u << 26;  // sizes are checked before allocating
constexpr int kMaxStructNesting = 64;

struct Layout {
    std::vector<StructField> fields;
    uint64_t len = 0;
};

// Sizes are cached per series only for specs at index 0. A spec at another index covers different
// elements and is recomputed each time.
struct Sizer {
    std::unordered_map<const Series*, uint64_t> known;  // a shared nested spec is sized once
    int depth = 0;
};

uint64_t spec_size(const Value& spec, Sizer& sizer);

// The kind and size of one declared field; the next element may be a nested declaration.
void field_kind(const Value& decl, Sizer& sizer, FieldKind* kind, uint64_t* size) {
    std::string t = decl_type_text(decl);
    switch (decl_code(t)) {
    case DC_CHAR: *kind = FK_CHAR; *size = 1; return;
    case DC_LOGIC: *kind = FK_LOGIC; *size = 4; return;
    case DC_STRING: *kind = FK_STRING; *size = 8; return;
    case DC_DECIMAL: *kind = FK_DECIMAL; *size = 8; return;
    case DC_PAIR: *kind = FK_PAIR; *size = 8; return;
    case DC_STRUCT:
        if (val_len(decl) >= 2 && val_head(decl)[1].type == T_BLOCK) {
            *kind = FK_NESTED;
            *size = spec_size(val_head(decl)[1], sizer);
        } else {
            *kind = FK_STRUCT_REF;
            *size = 8;
        }
        return;
    default:
        if (decl_is(t, "long")) { *kind = FK_LONG; *size = 8; }
        else { *kind = FK_INTEGER; *size = 4; }
    }
}

// Walks a declaration: word (or lit-word) then block declares a field; others are skipped.
template <typename Each>
void walk_spec(const Value& spec, Each each) {
    int64_t n = val_len(spec);
    const Value* e = val_head(spec);
    for (int64_t i = 0; i < n; i++) {
        // Only a word directly followed by a block declares a field, and both are consumed
        // together. A word with no block after it is skipped on its own.
        if ((e[i].type == T_WORD || e[i].type == T_LIT_WORD) && i + 1 < n && e[i + 1].type == T_BLOCK) {
            each(e[i], e[i + 1]);
            i++;
        }
    }
}

uint64_t spec_size(const Value& spec, Sizer& sizer) {
    auto it = sizer.known.find(spec.ser);
    if (it != sizer.known.end() && spec.index == 0) return it->second;
    // Depth counts nested specs being sized. A spec that nests itself is stopped at the 65th level
    // by an error instead of recursing without end.
    if (++sizer.depth > kMaxStructNesting) raise_error("invalid-arg", "struct!");
    stack_check();
    uint64_t total = 0;
    walk_spec(spec, [&](const Value&, const Value& decl) {
        FieldKind kind;
        uint64_t size;
        field_kind(decl, sizer, &kind, &size);
        total += size;
        if (total > kMaxStructBytes) raise_error("invalid-arg", "struct!");
    });
    sizer.depth--;
    if (spec.index == 0) sizer.known[spec.ser] = total;
    return total;
}

// Offsets are running sums with no alignment. A nested field reserves its spec's bytes, but its
// inner fields are not part of this layout. That field is read and written as an integer of at
// most four bytes.
Layout layout_of(const Value& spec) {
    Layout l;
    Sizer sizer;
    walk_spec(spec, [&](const Value& word, const Value& decl) {
        StructField f{};
        uint64_t size;
        f.name = word.word.sym;
        f.type_text = decl_type_text(decl);
        field_kind(decl, sizer, &f.kind, &size);
        f.offset = (uint32_t)l.len;
        f.size = (uint32_t)size;
        f.text = nullptr;
        f.ref = val_none();
        l.len += size;
        if (l.len > kMaxStructBytes) raise_error("invalid-arg", "struct!");
        l.fields.push_back(f);
    });
    return l;
}

// Names are matched by their canon symbol. A null record or an unknown name raises no-field, so
// callers always get a field back.
StructField* find_field(StructRec* s, const Symbol* name) {
    for (int i = 0; s && i < s->nfields; i++)
        if (s->fields[i].name->canon == name->canon) return &s->fields[i];
    raise_error("no-field", name->text);
}

// ---- field values ----------------------------------------------------------------------

int64_t as_integer(const Value& v) {
    switch (v.type) {
    case T_LOGIC: return v.i ? 1 : 0;
    case T_INTEGER: case T_CHAR: return v.i;
    case T_DECIMAL: return dec_trunc(v.d);
    default: return 0;
    }
}

void put(uint8_t* at, const void* p, size_t n) { memcpy(at, p, n); }

// Integer-kind fields narrower than four bytes (an empty nested declaration) keep to their size.
void put_int32(const StructField& f, uint8_t* data, int64_t n) {
    uint32_t w = (uint32_t)n;  // little-endian host: the low bytes first
    memcpy(data + f.offset, &w, f.size < 4 ? f.size : 4);
}

int64_t get_int32(const StructField& f, const uint8_t* data) {
    uint32_t w = 0;
    // Missing high bytes stay zero, so a 2-byte field holding FF FF reads back as 65535, not -1.
    memcpy(&w, data + f.offset, f.size < 4 ? f.size : 4);
    return (int32_t)w;
}

void set_text(StructField& f, uint8_t* data, const Value& v) {
    // The previous copy is released before anything else. Storing a value here puts our own
    // address back, so any address C code left is no longer followed.
    free(f.text);
    f.text = nullptr;
    f.c_text = false;
    // none stores a null pointer. Non-text values are stored as their molded text.
    if (v.type != T_NONE) {
        std::string t = is_text_type(v.type) ? text_from_index(v) : mold_text(v, false);
        f.text = strdup(t.c_str());
        if (!f.text) raise_no_memory();
    }
    put(data + f.offset, &f.text, sizeof f.text);
}

void set_field(StructField& f, uint8_t* data, const Value& v) {
    uint8_t* at = data + f.offset;
    switch (f.kind) {
    case FK_LOGIC: {
        // Any truthy value stores 1, whatever its type.
        uint32_t w = truthy(v) ? 1 : 0;
        put(at, &w, 4);
        return;
    }
    case FK_INTEGER: case FK_NESTED: put_int32(f, data, as_integer(v)); return;
    case FK_LONG: {
        int64_t n = as_integer(v);
        put(at, &n, 8);
        return;
    }
    case FK_DECIMAL: {
        // Only decimal and integer values convert. Everything else stores 0.0.
        double d = v.type == T_DECIMAL ? v.d : v.type == T_INTEGER ? (double)v.i : 0.0;
        put(at, &d, 8);
        return;
    }
    // Only char and integer values are kept, truncated to their low byte. Other types store 0.
    case FK_CHAR: *at = (v.type == T_CHAR || v.type == T_INTEGER) ? (uint8_t)v.i : 0; return;
    case FK_PAIR: {
        int32_t xy[2] = {0, 0};
        if (v.type == T_PAIR) {
            xy[0] = (int32_t)(uint32_t)v.pair.x;
            xy[1] = (int32_t)(uint32_t)v.pair.y;
        }
        put(at, xy, 8);
        return;
    }
    case FK_STRING: set_text(f, data, v); return;
    case FK_STRUCT_REF:
        // A value that is not a struct leaves the field, its bytes and its ref unchanged. The ref
        // keeps the referenced struct! for reading back, and it is what get_field returns.
        if (v.type == T_STRUCT && struct_of(v)) {
            f.ref = v;
            put(at, &struct_of(v)->data, sizeof(uint8_t*));
        }
        return;
    }
}

Value get_field(const StructField& f, const uint8_t* data) {
    const uint8_t* at = data + f.offset;
    switch (f.kind) {
    case FK_LOGIC: {
        uint32_t w;
        memcpy(&w, at, 4);
        return val_logic(w != 0);
    }
    case FK_INTEGER: case FK_NESTED: return val_int(get_int32(f, data));
    case FK_LONG: {
        int64_t n;
        memcpy(&n, at, 8);
        return val_int(n);
    }
    case FK_DECIMAL: {
        double d;
        memcpy(&d, at, 8);
        return val_dec(d);
    }
    case FK_CHAR: return val_char(*at);
    case FK_PAIR: {
        int32_t xy[2];
        memcpy(xy, at, 8);
        return val_pair(xy[0], xy[1]);
    }
    case FK_STRING: {
        // Our own copy, unless C code stored another address there (bytes copied in from a
        // binary are not an address to follow).
        const char* p = f.text;
        if (f.c_text) memcpy(&p, at, sizeof p);
        return p ? val_string(p) : val_none();
    }
    // The reference is answered from ref, not from the bytes. Bytes changed by a binary or by C
    // code do not alter it.
    case FK_STRUCT_REF: return f.ref;
    }
    return val_none();
}


}  // namespace

// ---- the struct! operations ------------------------------------------------------------

Value struct_make(const Value& spec, const Value& init) {
    Layout l = layout_of(spec);
    StructRec* s = new StructRec{};
    s->nfields = (int)l.fields.size();
    // At least one field slot and one data byte are allocated, so an empty spec still gets
    // non-null arrays.
    s->fields = new StructField[l.fields.size() ? l.fields.size() : 1];
    std::copy(l.fields.begin(), l.fields.end(), s->fields);
    s->len = (uint32_t)l.len;
    s->data = static_cast<uint8_t*>(calloc(1, s->len ? s->len : 1));
    if (!s->data) raise_no_memory();
    // The record is rooted before any initial value is stored, and it stays rooted for the life of
    // the process.
    ffi_root_struct(s);
    // Block values fill fields by position. Extra values are ignored and fields without a value
    // stay zeroed. A binary is copied only when its length matches exactly. Any other init leaves
    // the struct all zero.
    if (init.type == T_BLOCK) {
        int64_t n = val_len(init);
        const Value* e = val_head(init);
        for (int64_t i = 0; i < n && i < s->nfields; i++) set_field(s->fields[i], s->data, e[i]);
    } else if (init.type == T_BINARY && val_len(init) == (int64_t)s->len) {
        memcpy(s->data, val_bytes(init), s->len);
    }
    return val_pointer(T_STRUCT, s);
}

Value struct_field_get(const Value& st, const Symbol* name) {
    StructRec* s = struct_of(st);
    return get_field(*find_field(s, name), s->data);
}

Value struct_values(const Value& st) {
    StructRec* s = struct_of(st);
    // Capacity is sized for one value per field.
    Value blk = val_block(s->nfields + 1);
    for (int i = 0; i < s->nfields; i++) ser_append_value(blk.ser, get_field(s->fields[i], s->data));
    return blk;
}

Value struct_bytes(const Value& st) {
    StructRec* s = struct_of(st);
    return val_binary(s->data, s->len);
}

void struct_field_set(const Value& st, const Symbol* name, const Value& v) {
    StructRec* s = struct_of(st);
    set_field(*find_field(s, name), s->data, v);
}

// Records the address held in each string field just before C code gets the struct.
// struct_after_call compares against it.
void struct_before_call(StructRec* s) {
    for (int i = 0; i < s->nfields; i++)
        if (s->fields[i].kind == FK_STRING) memcpy(&s->fields[i].before, s->data + s->fields[i].offset, sizeof(char*));
}

void struct_after_call(StructRec* s) {
    for (int i = 0; i < s->nfields; i++) {
        StructField& f = s->fields[i];
        if (f.kind != FK_STRING) continue;
        const char* p;
        memcpy(&p, s->data + f.offset, sizeof p);
        // Once the address changes, c_text stays set until the field is next stored from here.
        // Until then, reads follow the address found in the data.
        if (p != f.before) f.c_text = true;
    }
}

// A null record molds as an empty struct. A field declared with no type word is shown as integer!,
// the kind it was laid out as. Values come from get_field, so string fields follow the same
// address rules as reads.
void struct_mold(Series* out, const Value& st) {
    StructRec* s = struct_of(st);
    if (!s) return mold_put_lit(out, "make struct! [] []");
    NestGuard guard(vm.mold_depth);  // a struct that refers to itself ends in an error, not a crash
    mold_put_lit(out, "make struct! [");
    for (int i = 0; i < s->nfields; i++) {
        const StructField& f = s->fields[i];
        if (i) mold_put_char(out, ' ');
        mold_put_sym(out, f.name);
        mold_put_lit(out, " [");
        const std::string& t = f.type_text.empty() ? std::string("integer!") : f.type_text;
        mold_put(out, t.data(), t.size());
        mold_put_char(out, ']');
    }
    mold_put_lit(out, "] [");
    for (int i = 0; i < s->nfields; i++) {
        if (i) mold_put_char(out, ' ');
        mold_into(out, get_field(s->fields[i], s->data), true);
    }
    mold_put_char(out, ']');
}
