// Host services: files, network, processes, sound, libraries.
#include <dirent.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "codec/scan.h"
#include "core/raise.h"
#include "core/series.h"
#include "files.h"
#include "natives/registry.h"

static bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entry names as file! values, directories with a trailing "/"; none! when unreadable.
static void list_dir(const char* path, Value* out) {
    DIR* d = opendir(path);
    if (!d) {
        // On failure the output is cleared rather than left holding its old value.
        val_clear(out);
        return;
    }
    *out = val_block();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.size() > 1023) continue;
        if (is_dir(std::string(path) + "/" + name)) name += '/';
        ser_append_value(out->ser, val_string_n(T_FILE, name.data(), name.size()));
    }
    closedir(d);
}

// A directory is listed only when its name ends in "/" or "\", or is "." or "..". Any other
// directory name raises cannot-open with the full real path, or with the name as given when
// realpath fails.
bool host_dir_source(const std::string& path, Value* out) {
    if (!is_dir(path)) return false;
    char last = path.empty() ? 0 : path.back();
    if (last == '/' || last == '\\' || path == "." || path == "..") {
        list_dir(path.c_str(), out);
        return true;
    }
    char* full = realpath(path.c_str(), nullptr);
    std::string shown = full ? full : path;
    free(full);
    raise_error("cannot-open", shown.c_str());
}

// Lines end at LF and a CR before it is dropped, so "a\r\nb" gives "a" and "b". A final LF adds no
// empty line, and empty data gives an empty block.
static Value read_lines(const std::string& data) {
    Value blk = val_block();
    size_t start = 0;
    for (size_t i = 0; i <= data.size(); i++) {
        if (i < data.size() && data[i] != '\n') continue;
        if (i == data.size() && start == i) break;
        size_t end = (i > start && i < data.size() && data[i - 1] == '\r') ? i - 1 : i;
        ser_append_value(blk.ser, val_string_n(T_STRING, data.data() + start, end - start));
        start = i + 1;
    }
    return blk;
}

NATIVE(n_read) {
    // Values that are not text leave the output untouched.
    if (!is_text_type(a[0].type)) return;
    std::string path = host_path_of(a[0]);
    if (host_dir_source(path, out)) return;
    std::string data;
    if (!read_file(path.c_str(), &data)) return;
    // The whole file is read first. The part count only shortens it, and a negative count leaves
    // it whole.
    int part = fn_ref_slot(vm.running_native, "part");
    if (part >= 0 && truthy(a[part]) && a[part + 1].type == T_INTEGER) {
        int32_t n = (int32_t)(uint32_t)a[part + 1].i;
        if (n >= 0 && (size_t)n < data.size()) data.resize((size_t)n);
    }
    // With both refinements, /binary wins over /lines.
    if (fn_ref_used(a, "binary")) *out = val_binary(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    else if (fn_ref_used(a, "lines")) *out = read_lines(data);
    else *out = val_string_n(T_STRING, data.data(), data.size());
}

extern const NativeImpl lib_host[] = {{"read", n_read}, {nullptr, nullptr}};
