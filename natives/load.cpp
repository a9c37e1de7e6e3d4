// The load native: text, binaries and files to values.
#include <string>
#include <cstring>
#include "codec/scan.h"
#include "convert.h"
#include "core/raise.h"
#include "core/series.h"
#include "load.h"
#include "registry.h"

// Hooks filled in by the host and imaging code; null answers mean "not mine".

static Value unwrap_one(const Value& blk) { return blk.ser->len == 1 ? *ser_at(blk.ser, 0) : blk; }

static Value load_bytes(const uint8_t* data, size_t n) {
    Value out;
    if (vm.load_image_hook && vm.load_image_hook(data, n, &out)) return out;
    if (vm.load_wav_hook && vm.load_wav_hook(data, n, &out)) return out;
    return unwrap_one(load_text(reinterpret_cast<const char*>(data), n));
}

// A name holding a NUL byte cannot be opened: the system would read it as ending there.
static void refuse_nul(const std::string& name) {
    if (name.find('\0') != std::string::npos) raise_error("cannot-open", name.c_str());
}

std::string load_path_of(const Value& file) {
    if (!vm.file_path_hook) raise_error("access-denied", "file");
    std::string path = vm.file_path_hook(file);
    refuse_nul(path);
    return path;
}

static Value load_path(const Value& file) {
    std::string path = load_path_of(file);
    Value listing;
    if (vm.dir_source_hook && vm.dir_source_hook(path, &listing)) return listing;
    std::string data;
    if (!read_file(path.c_str(), &data)) raise_error("cannot-open", path.c_str());
    size_t start = script_text_start(data.data(), data.size());  // no image starts with "#!"
    return load_bytes(reinterpret_cast<const uint8_t*>(data.data()) + start, data.size() - start);
}

// Markup: the tags (without their angle brackets) and the texts between them, in order;
// nothing in it is scanned as code. A "<" that no ">" closes is text.
static Value markup_block(const char* p, size_t n) {
    Value blk = val_block(8);
    size_t text = 0;  // where the pending text starts
    while (text < n) {
        const char* lt = static_cast<const char*>(memchr(p + text, '<', n - text));
        const char* gt = lt ? static_cast<const char*>(memchr(lt + 1, '>', (size_t)(p + n - lt - 1))) : nullptr;
        if (!gt) break;
        if (lt > p + text) ser_append_value(blk.ser, val_string_n(T_STRING, p + text, (size_t)(lt - p) - text));
        ser_append_value(blk.ser, val_string_n(T_TAG, lt + 1, (size_t)(gt - lt - 1)));
        text = (size_t)(gt - p) + 1;
    }
    if (text < n) ser_append_value(blk.ser, val_string_n(T_STRING, p + text, n - text));
    return blk;
}

static Value load_markup(const Value& src) {
    std::string data;
    if (src.type == T_FILE) {
        std::string path = load_path_of(src);
        if (!read_file(path.c_str(), &data)) raise_error("cannot-open", path.c_str());
    } else {
        data = text_from_index(src);
    }
    return markup_block(data.data(), data.size());
}

NATIVE(n_load) {
    const Value& src = a[0];
    if ((src.type == T_STRING || src.type == T_BINARY || src.type == T_FILE) && fn_ref_used(a, "markup")) {
        *out = load_markup(src);
        return;
    }
    if ((src.type == T_STRING || src.type == T_FILE) && fn_ref_used(a, "library")) {
        std::string name(val_text(src), (size_t)val_len(src));
        refuse_nul(name);
        if (vm.load_library_hook && vm.load_library_hook(name.c_str(), out)) return;
        raise_error("cannot-open", name.c_str());
    }
    switch (src.type) {
    case T_STRING: *out = unwrap_one(load_text(val_text(src), (size_t)val_len(src))); return;
    case T_BINARY: *out = load_bytes(ser_bytes(src.ser), (size_t)src.ser->len); return;
    case T_FILE: *out = load_path(src); return;
    default: *out = src;
    }
}

extern const NativeImpl lib_load[] = {{"load", n_load}, {nullptr, nullptr}};
