// Turning file! and string! values into host paths.
#include <string>
#include "files.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"


static std::string text_of(const Value& v) {
    return is_text_type(v.type) ? std::string(val_text(v), (size_t)val_len(v)) : std::string();
}

// The text of system/script/path, or "./" when there is no such file!.
static std::string base_directory() {
    Value* sys = frm_find(vm.root, "system");
    if (!sys || sys->type != T_OBJECT) return "./";
    Value* script = frm_find(sys->obj, "script");
    if (!script || script->type != T_OBJECT) return "./";
    Value* base = frm_find(script->obj, "path");
    if (!base || base->type != T_FILE) return "./";
    return text_of(*base);
}

// Names starting with "/" (drive forms such as /c/x included: on this host they are real
// directories), "\" or a drive letter are taken as written; the rest join the base
// directory, which is written to end in "/" (no separator is added).
std::string host_path_of(const Value& file) {
    if (vm.host_sandbox) raise_error("access-denied", "file");
    std::string name = (file.type == T_FILE || file.type == T_STRING) ? text_of(file) : std::string();
    if (!name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':')))
        return name;
    if (name.empty() || name == "." || name == "./") return base_directory();
    std::string base = base_directory();
    return base == "./" ? name : base + name;  // the same file; messages show the name as given
}

bool host_resolve(const Value& file, std::string* path) {
    *path = host_path_of(file);
    return path->size() <= kMaxHostPath && path->find('\0') == std::string::npos;
}
