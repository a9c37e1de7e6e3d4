// library! and routine!: dynamic libraries opened with dlopen, their functions called through
// libffi with each argument converted to its declared C type.
#include <dlfcn.h>
#include <ffi.h>
#include <strings.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "codec/mold.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/func.h"
#include "ffi.h"
#include "ffi_roots.h"
#include "natives/convert.h"
#include "natives/registry.h"

namespace {

constexpr int kMaxRoutineArgs = 16;

// How one argument or the result crosses into C.
enum CType : uint8_t { CT_VOID, CT_SINT32, CT_SINT64, CT_UINT8, CT_POINTER, CT_DOUBLE, CT_FLOAT };

struct Param {
    DeclCode code;
    CType ctype;
};

struct RoutineRec {
    LibraryRec* lib;
    void* fn;
    std::string name;
    int nargs;
    Param args[kMaxRoutineArgs];
    Param result;
    Value result_template;  // struct! filled by a struct result, else none!
    ffi_type* arg_types[kMaxRoutineArgs];
    ffi_cif cif;
};

ffi_type* ffi_type_of(CType t) {
    switch (t) {
    case CT_VOID: return &ffi_type_void;
    case CT_SINT32: return &ffi_type_sint32;
    case CT_SINT64: return &ffi_type_sint64;
    case CT_UINT8: return &ffi_type_uint8;
    case CT_POINTER: return &ffi_type_pointer;
    case CT_DOUBLE: return &ffi_type_double;
    case CT_FLOAT: return &ffi_type_float;
    }
    return &ffi_type_void;
}

// The C type a type word stands for: int is 32-bit, long 64-bit, bool one byte.
Param param_of(const Value& decl) {
    std::string t = decl_type_text(decl);
    DeclCode code = decl_code(t);
    switch (code) {
    case DC_INTEGER: return {code, decl_is(t, "long") ? CT_SINT64 : CT_SINT32};
    case DC_CHAR: return {code, CT_UINT8};
    case DC_LOGIC: return {code, decl_is(t, "bool") || decl_is(t, "boolean") ? CT_UINT8 : CT_SINT32};
    case DC_STRING: case DC_STRUCT: return {code, CT_POINTER};
    case DC_DECIMAL: return {code, decl_is(t, "float") ? CT_FLOAT : CT_DOUBLE};
    default: return {code, CT_SINT32};  // pair and unknown words pass 0
    }
}

bool is_return_word(const Value& v) {
    return v.type == T_SET_WORD && strcasecmp(v.word.sym->text, "return") == 0;
}

// One argument's storage for the call.
union Slot {
    int32_t i32;
    int64_t i64;
    uint8_t u8;
    const void* p;
};

int64_t integer_word(const Value& v) {
    switch (v.type) {
    case T_INTEGER: case T_CHAR: return v.i;
    case T_DECIMAL: return dec_trunc(v.d);
    case T_LOGIC: return v.i ? 1 : 0;
    default: return 0;
    }
}

// The address of a value's text for a string argument. Text series are passed in place (C
// code may write into them, within their length) and kept alive; anything else as a copy
// that lives for the call.
const void* text_address(const Value& v, std::vector<std::string>& temps) {
    if (v.type == T_NONE) return "";
    if (is_text_type(v.type)) {
        if (v.ser->kind == SK_TEXT) {
            ffi_root_series(v.ser);
            return val_text(v);
        }
        temps.push_back(text_from_index(v));
    } else {
        temps.push_back(mold_text(v, false));
    }
    return temps.back().c_str();
}

Slot convert_arg(const Param& p, const Value& v, std::vector<std::string>& temps) {
    Slot s{};
    switch (p.code) {
    case DC_INTEGER: case DC_LOGIC: case DC_CHAR: {
        bool numeric = p.code != DC_CHAR || v.type == T_CHAR || v.type == T_INTEGER || v.type == T_DECIMAL ||
                       v.type == T_LOGIC;
        int64_t n = numeric ? integer_word(v) : 0;
        if (p.ctype == CT_SINT64) s.i64 = n;
        else if (p.ctype == CT_UINT8) s.u8 = (uint8_t)n;
        else s.i32 = (int32_t)(uint32_t)n;
        return s;
    }
    case DC_STRING: s.p = text_address(v, temps); return s;
    case DC_STRUCT: s.p = v.type == T_STRUCT && struct_of(v) ? struct_of(v)->data : nullptr; return s;
    case DC_DECIMAL: raise_error("invalid-arg", "decimal!");
    default: s.i32 = 0; return s;
    }
}

Value convert_result(RoutineRec* r, const void* rv) {
    ffi_arg word;
    memcpy(&word, rv, sizeof word);
    switch (r->result.code) {
    case DC_CHAR: return val_char((uint8_t)word);
    case DC_LOGIC: return val_logic(r->result.ctype == CT_UINT8 ? (uint8_t)word != 0 : (int32_t)word != 0);
    case DC_STRING: {
        const char* p;
        memcpy(&p, rv, sizeof p);
        return p ? val_string(p) : val_none();
    }
    case DC_STRUCT: {
        const void* p;
        memcpy(&p, rv, sizeof p);
        if (!p || r->result_template.type != T_STRUCT) return val_none();
        StructRec* t = struct_of(r->result_template);
        struct_before_call(t);
        memcpy(t->data, p, t->len);
        struct_after_call(t);
        return r->result_template;
    }
    case DC_DECIMAL: {
        if (r->result.ctype == CT_FLOAT) {
            float f;
            memcpy(&f, rv, sizeof f);
            return val_dec(f);
        }
        double d;
        memcpy(&d, rv, sizeof d);
        return val_dec(d);
    }
    case DC_INTEGER:
        return val_int(r->result.ctype == CT_SINT64 ? (int64_t)word : (int64_t)(int32_t)word);
    case DC_PAIR: return val_int((int32_t)word);
    default: return val_unset();
    }
}

// The routine of every routine! value: the running function record says which it is.
void routine_call(Value* out, Value* args, int count) {
    RoutineRec* r = static_cast<RoutineRec*>(vm.running_native->routine);
    if (!r->lib->handle) raise_error("cannot-open", r->name.c_str());  // its library was freed
    std::vector<std::string> temps;
    temps.reserve(kMaxRoutineArgs);  // addresses into them must not move
    Slot slots[kMaxRoutineArgs];
    void* values[kMaxRoutineArgs];
    for (int i = 0; i < r->nargs; i++) {
        slots[i] = convert_arg(r->args[i], i < count ? args[i] : val_none(), temps);
        values[i] = &slots[i];
    }
    union {
        ffi_arg word;
        double d;
        float f;
        void* p;
        int64_t l;
    } rv{};
    for (int i = 0; i < r->nargs && i < count; i++)
        if (r->args[i].code == DC_STRUCT && args[i].type == T_STRUCT && struct_of(args[i]))
            struct_before_call(struct_of(args[i]));
    ffi_call(&r->cif, FFI_FN(r->fn), &rv, values);
    for (int i = 0; i < r->nargs && i < count; i++)
        if (r->args[i].code == DC_STRUCT && args[i].type == T_STRUCT && struct_of(args[i]))
            struct_after_call(struct_of(args[i]));
    *out = r->result.ctype == CT_VOID ? val_unset() : convert_result(r, &rv);
}

std::string name_text(const Value& v) {
    if (v.type == T_STRING || v.type == T_FILE) return text_from_index(v);
    return mold_text(v, false);
}

}  // namespace


bool library_load(const char* name, Value* out) {
    if (vm.host_sandbox) raise_error("access-denied", "library");
    if (!*name) return false;  // dlopen would answer the interpreter itself
    void* h = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!h && !strchr(name, '.')) {  // a short name: the usual file names of shared objects
        std::string lib = std::string("lib") + name + ".so";
        h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) h = dlopen((std::string(name) + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!h) return false;
    *out = val_pointer(T_LIBRARY, new LibraryRec{h, name});
    return true;
}

void routine_free(void* routine) { delete static_cast<RoutineRec*>(routine); }

bool routine_make(const Value& spec, const Value& lib, const Value& namev, Value* out) {
    LibraryRec* l = library_of(lib);
    std::string name = name_text(namev);
    if (name.find('\0') != std::string::npos) raise_error("cannot-open", name.c_str());  // dlsym would cut it
    void* fn = l && l->handle ? dlsym(l->handle, name.c_str()) : nullptr;
    if (!fn) raise_error("cannot-open", name.c_str());
    auto r_owned = std::make_unique<RoutineRec>();
    RoutineRec* r = r_owned.get();
    r->lib = l;
    r->fn = fn;
    r->name = name;
    r->result = {DC_UNKNOWN, CT_VOID};
    r->result_template = val_none();
    Value names = val_block();
    int64_t n = val_len(spec);
    const Value* e = val_head(spec);
    for (int64_t i = 0; i + 1 < n; i++) {
        const Value& decl = e[i + 1];
        if (decl.type != T_BLOCK) continue;
        if (e[i].type == T_WORD || e[i].type == T_LIT_WORD) {
            if (r->nargs < kMaxRoutineArgs) {
                r->args[r->nargs++] = param_of(decl);
                ser_append_value(names.ser, val_with_type(e[i], T_WORD));
            }
            i++;
        } else if (is_return_word(e[i])) {
            r->result = param_of(decl);
            if (r->result.code == DC_UNKNOWN) r->result.ctype = CT_VOID;  // answers unset!
            if (r->result.code == DC_STRUCT && val_len(decl) >= 2 && val_head(decl)[1].type == T_BLOCK)
                r->result_template = struct_make(val_head(decl)[1], val_none());
            i++;
        }
    }
    for (int i = 0; i < r->nargs; i++) r->arg_types[i] = ffi_type_of(r->args[i].ctype);
    if (ffi_prep_cif(&r->cif, FFI_DEFAULT_ABI, (unsigned)r->nargs, ffi_type_of(r->result.ctype), r->arg_types) !=
        FFI_OK)
        raise_error("invalid-arg", "routine!");
    Func* f = fn_new();
    fn_parse_spec(f, names);
    f->spec = spec;
    f->name = sym_intern(name.c_str());
    f->is_native = 1;  // called like a native, its record found through vm.running_native
    f->native_fn = routine_call;
    f->routine = r_owned.release();
    f->closure = vm.root;
    *out = val_func(T_ROUTINE, f);
    return true;
}

// free: a library! is released; routines made from it then refuse to be called.
NATIVE(n_free) {
    *out = val_none();
    if (a[0].type != T_LIBRARY) return;
    LibraryRec* l = library_of(a[0]);
    if (!l) return;
    if (l->handle) dlclose(l->handle);
    l->handle = nullptr;
}

extern const NativeImpl lib_library[] = {{"free", n_free}, {nullptr, nullptr}};
