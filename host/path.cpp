// Turning file! and string! values into host paths.
#include <string>
#include "files.h"
#include "core/frame.h"
#include "core/series.h"

#include "core/raise.h"

// Relative names resolve against system/script/path.
std::string host_path_of(const Value& file) {
    if (vm.host_sandbox) raise_error("access-denied", "file");
    std::string name(val_text(file), (size_t)val_len(file));
    if (!name.empty() && name[0] == '/') return name;
    Value* sys = frm_find(vm.root, "system");
    if (!sys || sys->type != T_OBJECT) return name;
    Value* script = frm_find(sys->obj, "script");
    if (!script || script->type != T_OBJECT) return name;
    Value* base = frm_find(script->obj, "path");
    if (!base || !is_text_type(base->type) || val_len(*base) == 0) return name;
    std::string dir(val_text(*base), (size_t)val_len(*base));
    if (dir == "./") return name;
    if (dir.back() != '/') dir += '/';
    return dir + name;
}
