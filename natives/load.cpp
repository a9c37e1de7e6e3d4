// The load native: text, binaries and files to values.
#include <string>
#include "codec/scan.h"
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

NATIVE(n_load) {
    const Value& src = a[0];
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
