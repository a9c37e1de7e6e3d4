// Files and directories: read, write and the file system queries; the lib_host table.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include "codec/date.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/gc.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/func.h"
#include "files.h"
#include "net.h"
#include "net_port.h"
#include "natives/registry.h"
#include "natives/search.h"

namespace {

constexpr int64_t kMaxSeriesBytes = INT32_MAX - 1;
constexpr size_t kChunk = size_t(1) << 20;  // a pipe or /proc file is read this much at a time

struct FdGuard {
    int fd;
    ~FdGuard() {
        if (fd >= 0) close(fd);
    }
};

void stop_if_interrupted() {
    if (vm.interrupt_pending) {
        vm.interrupt_pending = 0;
        throw Interrupted{};
    }
}

// At most n bytes; 0 at the end, -1 on an error. Pipes, terminals and devices may keep us
// waiting, and Ctrl-C reaches the interpreter only as a flag, so for them the wait is polled.
ssize_t read_some(int fd, void* buf, size_t n, bool may_block) {
    for (;;) {
        if (may_block) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 100) == 0) {
                stop_if_interrupted();
                continue;
            }
        }
        ssize_t r = read(fd, buf, n);
        if (r >= 0) return r;
        if (errno != EINTR && errno != EAGAIN) return -1;
        stop_if_interrupted();
    }
}

bool write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= (size_t)w;
    }
    return true;
}

// Opened without waiting for a writer (a named pipe's open would wait unpolled).
int open_for_reading(const std::string& path, struct stat* st) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// The byte count to expect from a file: its size when it reports one, else -1 (read to
// the end), never more than limit when limit is not negative.
int64_t expected_size(const struct stat& st, int64_t limit) {
    int64_t size = S_ISREG(st.st_mode) && st.st_size > 0 ? (int64_t)st.st_size : -1;
    if (limit >= 0 && (size < 0 || limit < size)) return limit;
    return size;
}

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The path without the trailing separators that would make the system follow a last link.
std::string without_trailing_slash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

bool is_link(const std::string& path) {
    struct stat st;
    return lstat(without_trailing_slash(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool is_real_dir(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Entry names as file! values, directories with a trailing "/"; none! when unreadable. A
// link to a directory is not marked: whoever walks the tree must not descend through it
// (it leads out of the tree, or round in a circle).
void list_dir(const std::string& path, Value* out) {
    DIR* d = opendir(path.c_str());
    if (!d) {
        *out = val_none();
        return;
    }
    Value blk = val_block();
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || name.size() > 1023) continue;
        bool dir = e->d_type == DT_DIR || (e->d_type == DT_UNKNOWN && is_real_dir(path + "/" + name));
        if (dir) name += '/';
        ser_append_value(blk.ser, val_string_n(T_FILE, name.data(), name.size()));
    }
    closedir(d);
    *out = blk;
}

// Lines of a file as strings, split as the bytes arrive so that the whole file is never
// held at once: a line ends at LF, a CR before the LF is dropped, and a last line without
// LF counts when it is not empty (a CR at its end stays: it is not part of a CR LF pair).
struct LineSplitter {
    Value block = val_block(64);
    std::string partial;

    void add_line(const char* p, size_t n) {
        if ((int64_t)n > kMaxSeriesBytes) raise_no_memory();
        ser_append_value(block.ser, val_series(T_STRING, ser_new_packed(SK_TEXT, p, (int64_t)n)));
    }
    void add_ended_line(const char* p, size_t n) { add_line(p, n > 0 && p[n - 1] == '\r' ? n - 1 : n); }
    void feed(const char* p, size_t n) {
        const char* end = p + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(memchr(p, '\n', (size_t)(end - p)));
            if (!lf) {
                if ((int64_t)(partial.size() + (size_t)(end - p)) > kMaxSeriesBytes) raise_no_memory();
                partial.append(p, (size_t)(end - p));
                return;
            }
            if (partial.empty()) {
                add_ended_line(p, (size_t)(lf - p));
            } else {
                partial.append(p, (size_t)(lf - p));
                add_ended_line(partial.data(), partial.size());
                partial.clear();
            }
            p = lf + 1;
        }
    }
    Value finish() {
        if (!partial.empty()) add_line(partial.data(), partial.size());
        return block;
    }
};

bool read_lines(const std::string& path, int64_t limit, Value* out) {
    struct stat st;
    FdGuard f{open_for_reading(path, &st)};
    if (f.fd < 0) return false;
    int64_t left = limit < 0 ? INT64_MAX : limit;
    std::string buf(kChunk, '\0');
    GcBulk building;  // every line is kept
    LineSplitter lines;
    while (left > 0) {
        stop_if_interrupted();
        ssize_t r = read_some(f.fd, buf.data(), (size_t)std::min<int64_t>(left, (int64_t)kChunk), !S_ISREG(st.st_mode));
        if (r < 0) return false;
        if (r == 0) break;
        lines.feed(buf.data(), (size_t)r);
        left -= r;
    }
    *out = lines.finish();
    return true;
}

}  // namespace

bool host_dir_source(const std::string& path, Value* out) {
    if (!is_dir(path)) return false;
    char last = path.empty() ? 0 : path.back();
    if (last == '/' || last == '\\' || path == "." || path == "..") {
        list_dir(path, out);
        return true;
    }
    char* full = realpath(path.c_str(), nullptr);
    std::string shown = full ? full : path;
    free(full);
    raise_error("cannot-open", shown.c_str());
}

bool host_read_bytes(const std::string& path, int64_t limit, uint8_t type, Value* out) {
    struct stat st;
    FdGuard f{open_for_reading(path, &st)};
    if (f.fd < 0) return false;
    int64_t want = expected_size(st, limit);
    if (want > kMaxSeriesBytes) raise_no_memory();
    int kind = type == T_BINARY ? SK_BYTES : SK_TEXT;
    Value v = val_series(type, ser_new(kind, want >= 0 ? want : (int64_t)kChunk));
    Series* s = v.ser;
    int64_t got = 0;
    for (;;) {
        stop_if_interrupted();
        if (want >= 0 && got >= want) break;
        if (want < 0 && got == s->cap) {
            if (got >= kMaxSeriesBytes) raise_no_memory();
            ser_grow(s, got + 1);
        }
        int64_t room = (want >= 0 ? want : s->cap) - got;
        ssize_t r = read_some(f.fd, ser_bytes(s) + got, (size_t)std::min<int64_t>(room, 16 * (int64_t)kChunk),
                              !S_ISREG(st.st_mode));
        if (r < 0) {
            ser_release(s);
            return false;
        }
        if (r == 0) break;
        got += r;
    }
    ser_set_len(s, got);
    *out = v;
    return true;
}

static int open_for_writing(const std::string& path, bool append) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0666);
}

bool host_write_bytes(const std::string& path, const void* data, size_t len, bool append) {
    int fd = open_for_writing(path, append);
    if (fd < 0) return false;
    bool ok = write_all(fd, static_cast<const char*>(data), len);
    return close(fd) == 0 && ok;
}

namespace {

// Formed texts written through one buffer, so write/lines of many short values makes few
// system calls; any failure is remembered and the rest skipped.
struct FormedWriter {
    int fd;
    bool ok = true;
    Series* buf = ser_new(SK_TEXT, 1 << 16);
    ~FormedWriter() { ser_release(buf); }
    void flush() {
        if (ok && buf->len) ok = write_all(fd, ser_text(buf), (size_t)buf->len);
        buf->len = 0;
    }
    void line(const Value& v) {
        if (v.type == T_STRING) ser_append_bytes(buf, val_text(v), val_len(v));
        else mold_into(buf, v, false);
        ser_append_byte(buf, '\n');
        if (buf->len >= (1 << 16)) flush();
    }
};

bool write_value(int fd, const Value& v, bool lines, int64_t part) {
    if (lines) {
        FormedWriter w{fd};
        if (v.type == T_BLOCK)
            for (int64_t i = 0; i < val_len(v) && w.ok; i++) w.line(val_head(v)[i]);
        else w.line(v);
        w.flush();
        return w.ok;
    }
    const char* p;
    int64_t n;
    Value molded = val_none();
    if (v.type == T_STRING) {
        p = val_text(v);
        n = val_len(v);
    } else if (v.type == T_BINARY) {  // binaries are written whole, whatever their index
        p = ser_text(v.ser);
        n = v.ser->len;
    } else {
        molded = mold_to_string(v, true);
        p = ser_text(molded.ser);
        n = molded.ser->len;
        part = -1;
    }
    if (part >= 0 && part < n) n = part;
    bool ok = write_all(fd, p, (size_t)n);
    if (molded.type != T_NONE) ser_release(molded.ser);
    return ok;
}

int64_t part_size(const Value* a) {
    int slot = fn_ref_slot(vm.running_native, "part");
    if (slot < 0 || !truthy(a[slot]) || a[slot + 1].type != T_INTEGER) return -1;
    return a[slot + 1].i;
}

NATIVE(n_read) {
    *out = val_none();
    if (net_is_port(a[0])) return net_receive(a[0], part_size(a), out);
    if (a[0].type == T_URL) {
        host_read_url(a[0], ref_arg(a, "custom"), out);
        return;
    }
    std::string path;
    if (!host_resolve(a[0], &path)) return;
    if (host_dir_source(path, out)) return;
    int64_t limit = part_size(a);
    if (fn_ref_used(a, "binary")) host_read_bytes(path, limit, T_BINARY, out);
    else if (fn_ref_used(a, "lines")) read_lines(path, limit, out);
    else host_read_bytes(path, limit, T_STRING, out);
}

NATIVE(n_write) {
    *out = val_none();
    if (net_is_port(a[0])) {
        net_send(a[0], a[1]);
        *out = a[0];
        return;
    }
    if (a[0].type == T_URL && host_write_url(a[0], a[1], out)) return;
    std::string path;
    if (!host_resolve(a[0], &path)) return;
    int fd = open_for_writing(path, fn_ref_used(a, "append"));
    if (fd < 0) return;
    bool ok = write_value(fd, a[1], fn_ref_used(a, "lines"), part_size(a));
    if (close(fd) == 0 && ok) *out = a[0];
}

// A URL names no file here (its base directory would answer for it).
bool stat_of(const Value& v, struct stat* st) {
    std::string path;
    return v.type != T_URL && host_resolve(v, &path) && stat(path.c_str(), st) == 0;
}

NATIVE(n_exists) {
    struct stat st;
    *out = val_logic(a[0].type == T_URL ? host_url_exists(a[0]) : stat_of(a[0], &st));
}

NATIVE(n_size) {
    struct stat st;
    *out = stat_of(a[0], &st) ? val_int((int64_t)st.st_size) : val_none();
}

NATIVE(n_dir) {
    struct stat st;
    *out = val_logic(stat_of(a[0], &st) && S_ISDIR(st.st_mode));
}

// Only file! and string! paths act; failures (an existing directory too) are ignored.
// With /deep every directory on the way is made first.
NATIVE(n_make_dir) {
    *out = a[0];
    if (a[0].type != T_FILE && a[0].type != T_STRING) return;
    std::string path;
    if (!host_resolve(a[0], &path)) {
        *out = val_none();
        return;
    }
    if (fn_ref_used(a, "deep"))
        for (size_t i = 1; i < path.size(); i++)
            if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0777);
    mkdir(path.c_str(), 0777);
}

// Never replaces an existing file: the new name must be free.
bool rename_no_replace(const char* from, const char* to) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    struct stat st;  // a file system without the flag: check, then rename
    return lstat(to, &st) != 0 && errno == ENOENT && rename(from, to) == 0;
}

NATIVE(n_rename) {
    *out = a[0];
    if (a[0].type != T_FILE || a[1].type != T_FILE) return;
    std::string from, to;
    if (!host_resolve(a[0], &from) || !host_resolve(a[1], &to)) {
        *out = val_none();
        return;
    }
    rename_no_replace(from.c_str(), to.c_str());
}

// Files only: a directory stays.
NATIVE(n_delete) {
    *out = a[0];
    if (a[0].type != T_FILE) return;
    std::string path;
    if (!host_resolve(a[0], &path)) {
        *out = val_none();
        return;
    }
    unlink(path.c_str());
}

// system/file-facts: [size modified type] of a file or directory, or none!. A symbolic
// link has the type link, with the size and date of what it leads to (of itself when it
// leads nowhere).
void n_file_facts(Value* out, Value* a, int) {
    struct stat st;
    std::string path;
    *out = val_none();
    if (a[0].type == T_URL || !host_resolve(a[0], &path)) return;
    bool link = is_link(path);
    if (stat(path.c_str(), &st) != 0 && !(link && lstat(without_trailing_slash(path).c_str(), &st) == 0)) return;
    time_t t = st.st_mtim.tv_sec;
    struct tm local;
    Value date = val_none();
    if (localtime_r(&t, &local)) {
        date.type = T_DATE;
        date.date.day = days_from_civil((int64_t)local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        date.date.secs = (int64_t)local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        date.date.zone = (int32_t)(local.tm_gmtoff / 60);
        date.flag = 1;
    }
    Value facts = val_block(3);
    ser_append_value(facts.ser, val_int((int64_t)st.st_size));
    ser_append_value(facts.ser, date);
    ser_append_value(facts.ser, val_word(T_WORD, link ? "link" : S_ISDIR(st.st_mode) ? "dir" : "file"));
    *out = facts;
}

// system/remove-dir: removes an empty directory (delete leaves directories alone), or a
// link in its place (never what it leads to); true when it is gone.
void n_remove_dir(Value* out, Value* a, int) {
    std::string path;
    bool named = (a[0].type == T_FILE || a[0].type == T_STRING) && host_resolve(a[0], &path);
    *out = val_logic(named && (is_link(path) ? unlink(without_trailing_slash(path).c_str()) : rmdir(path.c_str())) == 0);
}

Value make_helper(const char* name, const char* spec, NativeFn routine) {
    Value fn = fn_make_native_spec(load_cstring(spec));
    fn.fn->name = sym_intern(name);
    fn.fn->native_fn = routine;
    return fn;
}

}  // namespace

Value host_remove_dir_native() { return make_helper("remove-dir", "dir", n_remove_dir); }

Value host_file_facts_native() {
    return make_helper("file-facts", "target", n_file_facts);
}

extern const NativeImpl lib_host[] = {
    {"read", n_read},         {"write", n_write},   {"exists?", n_exists}, {"size?", n_size},
    {"dir?", n_dir},          {"make-dir", n_make_dir}, {"rename", n_rename}, {"delete", n_delete},
    {nullptr, nullptr}};
