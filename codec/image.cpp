#include "image.h"
#include <unordered_map>
#include <vector>
#include "core/raise.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"

// An image is the table of the spellings its words use, then the value. A value is a byte:
// its datatype for a word or series whose cell holds nothing else (the common case), or
// kFullCell followed by the whole 32-byte cell. A word or a series then adds what the cell
// points to: a word the number of its spelling, a series its kind, length, line flag and
// bytes or values. Numbers are written in 7-bit groups, low first.
static const uint8_t kFullCell = 0xFF;

static bool has_bytes(int t) { return is_text_type(t) || is_bytes_type(t); }

namespace {
struct Writer {
    std::string symbols, values;
    int32_t nsymbols = 0;
    std::unordered_map<const Symbol*, int32_t> numbers;

    void put(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
    void put_i32(std::string& out, int32_t n) {
        uint32_t u = (uint32_t)n;
        for (; u >= 0x80; u >>= 7) out += (char)((u & 0x7F) | 0x80);
        out += (char)u;
    }

    int32_t number_of(const Symbol* s) {
        auto found = numbers.find(s);
        if (found != numbers.end()) return found->second;
        put_i32(symbols, (int32_t)s->len);
        put(symbols, s->text, s->len);
        return numbers[s] = nsymbols++;
    }

    bool value(const Value& v) {
        if (is_func_type(v.type) || v.type == T_OBJECT || v.type == T_ERROR || v.type == T_IMAGE ||
            v.type >= T_LIBRARY)
            return false;
        bool points = is_word_type(v.type) || is_block_type(v.type) || has_bytes(v.type);
        if (points && v.count == 0 && v.flag == 0 && v.spare == 0 && v.index == 0) {
            values += (char)v.type;
        } else {
            Value cell = v;
            if (points) memset(&cell.ptr, 0, 24);
            values += (char)kFullCell;
            put(values, &cell, sizeof cell);
        }
        if (is_word_type(v.type)) {
            put_i32(values, number_of(v.word.sym));
        } else if (points) {
            const Series* s = v.ser;
            values += (char)s->kind;
            put_i32(values, s->len);
            values += (char)(s->lineflag != 0);
            if (s->kind != SK_VALUES) {
                put(values, s->data, (size_t)s->len);
            } else {
                for (int32_t i = 0; i < s->len; i++)
                    if (!value(*ser_at(s, i))) return false;
            }
        }
        return true;
    }
};

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    std::vector<Symbol*> symbols;
    std::vector<Value> stack;  // the values of the blocks being read, innermost last
    GcRootCells stack_kept{&stack};  // fresh blocks no other root reaches

    [[noreturn]] void bad() { raise_error("invalid-arg", "boot image"); }
    void take(void* dst, size_t n) {
        if ((size_t)(end - p) < n) bad();
        memcpy(dst, p, n);
        p += n;
    }
    uint8_t byte() {
        if (p == end) bad();
        return *p++;
    }
    int32_t i32() {
        uint32_t u = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            uint8_t b = byte();
            u |= (uint32_t)(b & 0x7F) << shift;
            if (!(b & 0x80)) return (int32_t)u;
        }
        bad();
    }

    void read_symbols() {
        int32_t n = i32();
        if (n < 0) bad();
        symbols.reserve((size_t)n);
        for (int32_t i = 0; i < n; i++) {
            int32_t len = i32();
            if (len < 0 || end - p < len) bad();
            symbols.push_back(sym_intern(reinterpret_cast<const char*>(p), (size_t)len));
            p += len;
        }
    }

    Value value() {
        Value cell;
        uint8_t tag = byte();
        if (tag == kFullCell) {
            take(&cell, sizeof cell);
        } else {
            if (tag >= T_COUNT) bad();
            cell = val_scalar(tag, 0);
        }
        if (is_word_type(cell.type)) {
            uint32_t n = (uint32_t)i32();
            if (n >= symbols.size()) bad();
            return val_with_head(val_word_sym(cell.type, symbols[n]), cell.type, cell.index);
        }
        if (!is_block_type(cell.type) && !has_bytes(cell.type)) return cell;
        int32_t kind = byte(), len = i32(), lineflag = byte();
        if (len < 0 || (kind != SK_VALUES && kind != SK_TEXT && kind != SK_BYTES)) bad();
        Series* s;
        if (kind == SK_VALUES) {
            size_t base = stack.size();
            for (int32_t i = 0; i < len; i++) {
                Value item = value();
                stack.push_back(item);
            }
            s = ser_new_packed(SK_VALUES, stack.data() + base, len);
            stack.resize(base);
        } else {
            if (end - p < len) bad();
            s = ser_new_packed(kind, p, len);
            p += len;
        }
        s->lineflag = lineflag;
        cell.ser = s;
        return cell;
    }
};
}  // namespace

bool image_write(const Value& v, std::string& out) {
    Writer w;
    if (!w.value(v)) return false;
    w.put_i32(out, w.nsymbols);
    out += w.symbols;
    out += w.values;
    return true;
}

Value image_read(const uint8_t* data, size_t len) {
    Reader r{data, data + len, {}, {}};
    r.read_symbols();
    r.stack.reserve(1024);
    return r.value();
}
