// File names as text: clean-path, split-path, dirize, suffix?, to-local-file and
// to-quarn-file; the lib_filenames table. Nothing here touches the file system except
// clean-path reading the working directory.
#include <unistd.h>
#include <climits>
#include <string>
#include <vector>
#include "core/series.h"
#include "files.h"
#include "natives/registry.h"

namespace {

constexpr size_t kMaxComponents = 256, kMaxComponent = 255, kMaxDirize = 4090;

bool is_file_or_string(const Value& v) { return v.type == T_FILE || v.type == T_STRING; }
std::string text_of(const Value& v) { return std::string(val_text(v), (size_t)val_len(v)); }
Value file_of(const std::string& s) { return val_string_n(T_FILE, s.data(), s.size()); }

// "." and empty components vanish, ".." drops the one before; false when the path has
// more or longer components than a clean path may hold.
bool collect_components(const std::string& text, std::vector<std::string>* parts) {
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        std::string c = text.substr(i, j - i);
        i = j + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            if (!parts->empty()) parts->pop_back();
            continue;
        }
        if (c.size() > kMaxComponent || parts->size() == kMaxComponents) return false;
        parts->push_back(c);
    }
    return true;
}

// An absolute path without "." and ".." (relative names from the working directory), never
// ending in "/" unless it is the root. A drive form such as /c/x is an ordinary directory here.
NATIVE(n_clean_path) {
    *out = a[0];
    if (!is_file_or_string(a[0])) return;
    std::string text = text_of(a[0]);
    if (text.empty() || text[0] != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) return;
        text = std::string(cwd) + "/" + text;
    }
    std::vector<std::string> parts;
    if (!collect_components(text, &parts)) {
        *out = val_none();
        return;
    }
    std::string clean;
    for (const std::string& c : parts) clean += "/" + c;
    *out = file_of(clean.empty() ? "/" : clean);
}

// The directory part (up to the last "/") and the rest; %./ for a name without a directory.
NATIVE(n_split_path) {
    *out = val_block(2);
    if (!is_file_or_string(a[0])) return;
    std::string text = text_of(a[0]);
    size_t slash = text.rfind('/');
    std::string dir = slash == std::string::npos ? "./" : text.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (dir.size() > kMaxHostPath) {
        *out = val_none();
        return;
    }
    ser_append_value(out->ser, file_of(dir));
    ser_append_value(out->ser, file_of(name));
}

NATIVE(n_dirize) {
    *out = a[0];
    if (!is_file_or_string(a[0]) && a[0].type != T_URL) return;
    std::string text = text_of(a[0]);
    if (text.size() > kMaxDirize) {
        *out = val_none();
        return;
    }
    if (text.empty() || text.back() != '/') text += '/';
    *out = val_string_n(a[0].type, text.data(), text.size());
}

// From the last "." to the end, unless a "/" comes after it.
NATIVE(n_suffix) {
    *out = val_none();
    if (!is_file_or_string(a[0]) && a[0].type != T_URL) return;
    std::string text = text_of(a[0]);
    size_t at = text.find_last_of("./");
    if (at != std::string::npos && text[at] == '.') *out = file_of(text.substr(at));
}

// Local names on this host use "/" as well: the text is copied as it is.
NATIVE(n_to_local_file) {
    *out = a[0];
    if (!is_file_or_string(a[0])) return;
    std::string text = text_of(a[0]);
    *out = val_string_n(T_STRING, text.data(), text.size());
}

NATIVE(n_to_quarn_file) {
    *out = a[0];
    if (!is_file_or_string(a[0])) return;
    std::string text = text_of(a[0]);
    for (char& c : text)
        if (c == '\\') c = '/';
    *out = file_of(text);
}

}  // namespace

extern const NativeImpl lib_filenames[] = {
    {"clean-path", n_clean_path}, {"split-path", n_split_path}, {"dirize", n_dirize},
    {"suffix?", n_suffix},        {"to-local-file", n_to_local_file}, {"to-quarn-file", n_to_quarn_file},
    {nullptr, nullptr}};
