/*
 * Evaluates, reads and assigns paths by the general walk, which takes over where the inline field
 * walk stops. From a head (a word, get-word, lit-word or paren), each selector step goes into an
 * object's field, a series element, the value after a key in a block, a file extended by a
 * segment, or a named part of a date, time, pair, tuple or image. Object fields are found through
 * position hints kept in the path's own word cells, and field_of refreshes a hint whenever it
 * misses. During evaluation, a function that is reached is applied, with the path's remaining
 * words as refinements, and this ends the walk. path_set_from walks only object fields up to the
 * last selector, and keeps the slot reached so that assign_last can change a date, pair or tuple
 * in place.
 */
#include "path.h"
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include "codec/date.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/image.h"
#include "core/raise.h"
#include "eval.h"
#include "core/compare.h"


// ---- shared steps -------------------------------------------------------------

static Value* resolve_any(const Value& w) { return word_resolve(w); }

// Get-words are replaced by their values, lit-words become words.
static Value prepare_selector(const Value& s) {
    // A get-word that resolves to nothing is kept as the get-word itself rather than raising.
    if (s.type == T_GET_WORD) {
        if (Value* v = resolve_any(s)) return *v;
        return s;
    }
    if (s.type == T_LIT_WORD) return val_with_type(s, T_WORD);
    return s;
}

// A get-word head must have a value, otherwise not-defined is raised. A lit-word becomes a plain
// word. A paren is evaluated in the current context. Any other head is its own value.
static Value eval_head(const Value& h) {
    switch (h.type) {
    case T_GET_WORD: {
        Value* v = resolve_any(h);
        if (!v) raise_error("not-defined", h.word.sym->text);
        return *v;
    }
    case T_LIT_WORD: return val_with_type(h, T_WORD);
    case T_PAREN: return ev_block(h.ser, vm.current);
    default: return h;
    }
}

// Gives the name used in error messages; a selector that is not a word shows "?".
static const char* sel_name(const Value& s) { return is_word_type(s.type) ? s.word.sym->text : "?"; }

// The selector at *cell as prepare_selector makes it, without a copy for the usual kinds.
static const Value& selector_at(const Value* cell, Value* tmp) {
    // Only get-words and lit-words need rewriting. For these, the result lives in *tmp and stays
    // valid only until tmp is used again. Any other cell is returned by reference with no copy.
    if (cell->type != T_GET_WORD && cell->type != T_LIT_WORD) return *cell;
    *tmp = prepare_selector(*cell);
    return *tmp;
}

// The field of object frame f that selector s names; a word cell of the path remembers the
// position it was found at (in its index field, which words do not otherwise use).
static Q_HOT Value* field_of(Frame* f, const Value& s, Value* cell) {
    // A selector cell that is not a plain word is looked up by name every time and keeps no hint.
    // For a plain word, the hint is checked against the canonical symbol. On a miss, the full
    // lookup stores the position it found back into the cell. Example: a field at position 3
    // misses on the first walk and stores 3; on later walks frm_hint_ok(f, 3, key) succeeds and
    // the slot is read directly.
    if (cell->type != T_WORD) return frm_find(f, s.word.sym);
    const Symbol* key = cell->word.sym->canon;
    uint32_t h = (uint32_t)cell->index;
    if (frm_hint_ok(f, h, key)) return &f->values[h];
    int p = frm_find_pos(f, cell->word.sym);
    if (p < 0) return nullptr;
    cell->index = p;
    return &f->values[p];
}

// The function at the path's step `from - 1` applied, the words after it naming refinements.
static Value apply_with_refs(const Value& fn, Series* p, int32_t from, Series* blk, int32_t& pos) {
    // Collects the word symbols after the function, up to kMaxPendingRefs; cells that are not
    // words are skipped. The function's arguments are read from blk at pos, which advances.
    // Example: for obj/f/only/part, with f reached at step 1, from is 2 and the refinements are
    // only and part.
    PendingRefs refs;
    for (int32_t i = from; i < p->len && refs.count < kMaxPendingRefs; i++)
        if (ser_at(p, i)->type == T_WORD) refs.syms[refs.count++] = ser_at(p, i)->word.sym;
    return ev_apply_refs(fn.fn, blk, pos, refs);
}

// Scans from the block's own position to its end for the first cell that equal_values matches with
// key; the answer is -1 when there is none.
static int32_t block_find_word(const Value& blk, const Value& key) {
    for (int32_t i = (int32_t)val_pos(blk); i < blk.ser->len; i++)
        if (equal_values(*ser_at(blk.ser, i), key, false)) return i;
    return -1;
}

// ---- selectors on values ------------------------------------------------------

static Value file_join(const Value& v, const Value& s) {
    // Makes a new series of the same type and leaves v unchanged. A '/' is added unless the text
    // is empty or already ends with one. Then the selector's text is appended: an integer in
    // decimal, a string's bytes, or otherwise the word's spelling. Examples: %dir with 2 gives
    // %dir/2; %dir/ with "a" gives %dir/a.
    Value out = val_string_n(v.type, val_text(v), (size_t)val_len(v));
    Series* o = out.ser;
    if (o->len > 0 && ser_text(o)[o->len - 1] != '/') ser_append_byte(o, '/');
    if (s.type == T_INTEGER) {
        char buf[32];
        snprintf(buf, sizeof buf, "%" PRId64, s.i);
        ser_append_text(o, buf);
    } else if (s.type == T_STRING) {
        ser_append_bytes(o, val_text(s), val_len(s));
    } else {
        ser_append_text(o, s.word.sym->text);
    }
    return out;
}

// The day number is split into civil year, month and day once, before any selector is matched.
// date answers the same day with the time, zone and time flag cleared. time is none when the flag
// marks a date without a time. zone holds minutes and is answered as seconds: a zone of 120 gives
// 7200.
static Value date_select(const Value& d, const Symbol* s) {
    int64_t y;
    int m, day;
    civil_from_days(d.date.day, &y, &m, &day);
    if (sym_is(s, "year")) return val_int(y);
    if (sym_is(s, "month")) return val_int(m);
    if (sym_is(s, "day")) return val_int(day);
    if (sym_is(s, "date")) {
        Value r = d;
        r.date.secs = 0; r.date.nanos = 0; r.date.zone = 0; r.flag = 0;
        return r;
    }
    if (sym_is(s, "time")) return d.flag ? val_time(d.date.secs, d.date.nanos) : val_none();
    if (sym_is(s, "weekday")) return val_int(date_weekday(d.date.day));
    if (sym_is(s, "yearday")) return val_int(date_yearday(d.date.day));
    if (sym_is(s, "zone")) return val_time((int64_t)d.date.zone * 60, 0);
    raise_error("no-field", s->text);
}

static Value time_select(const Value& t, const Symbol* s) {
    // The seconds are split arithmetically. Example: 3725 seconds with 500000000 nanos gives hour
    // 1, minute 125 / 60 = 2, and second 5 + 0.5 = 5.5.
    if (sym_is(s, "hour")) return val_int(t.time.secs / 3600);
    if (sym_is(s, "minute")) return val_int((t.time.secs % 3600) / 60);
    if (sym_is(s, "second")) return val_dec((double)(t.time.secs % 60) + t.time.nanos / 1e9);
    raise_error("no-field", s->text);
}

static Value image_select(const Value& v, const Value& s) {
    ImageRec* im = v.img;
    if (s.type == T_INTEGER) {
        // Pixels are 1-based and four bytes apart, so on a 2x2 image index 4 reads bytes 12 to 15.
        // With no image record, every index raises out-of-range.
        if (!im || s.i < 1 || s.i > (int64_t)im->width * im->height) raise_error("out-of-range");
        return val_tuple_n(im->pixels + (s.i - 1) * 4, 4);  // four components, even when clear
    }
    if (s.type != T_WORD) raise_error("invalid-path", "path");
    // With no image record, the size, width and height read as zero.
    int64_t w = im ? im->width : 0, h = im ? im->height : 0;
    if (sym_is(s.word.sym, "size")) return val_pair(w, h);
    if (sym_is(s.word.sym, "width")) return val_int(w);
    if (sym_is(s.word.sym, "height")) return val_int(h);
    raise_error("no-field", s.word.sym->text);
}

static Value series_pick(const Value& v, int64_t k) {
    // k is 1-based and counts from the value's own position. Example: at position 3, k of 2 reads
    // cell 4. A block answers the cell; a string or binary answers its byte as a char.
    if (k < 1 || k > val_len(v)) raise_error("out-of-range");
    int64_t at = val_pos(v) + k - 1;
    if (v.type == T_BLOCK) return *ser_at(v.ser, at);
    return val_char(ser_bytes(v.ser)[at]);
}

// One selector step; answers true when the walk goes on with *v.
static bool select_step(Value* v, const Value& s, Series* path, int32_t i, Series* blk, int32_t& pos,
                        Value* result) {
    // Answers false only when an object's field holds a function, which is applied with *result
    // set. Every other case that handles the selector replaces *v and answers true. Combinations
    // that are not handled fall through to the invalid-path errors at the end.
    switch (v->type) {
    case T_OBJECT: {
        if (!is_word_type(s.type)) raise_error("invalid-path", "path");
        Value* f = field_of(v->obj, s, ser_at(path, i));
        if (!f) raise_error("no-field", s.word.sym->text);
        if (is_func_type(f->type)) {
            Value fn = *f;
            *result = apply_with_refs(fn, path, i + 1, blk, pos);
            return false;
        }
        *v = *f;
        return true;
    }
    case T_FILE: case T_URL: case T_EMAIL:
        if (s.type != T_INTEGER && s.type != T_STRING && s.type != T_WORD) raise_error("invalid-path", "path");
        *v = file_join(*v, s);
        return true;
    case T_STRING: case T_BINARY: case T_BLOCK:
        if (s.type == T_INTEGER) { *v = series_pick(*v, s.i); return true; }
        if (s.type == T_WORD) {
            if (v->type != T_BLOCK) raise_error("invalid-path", s.word.sym->text);
            int32_t at = block_find_word(*v, s);
            // A key found as the block's last cell has no value after it, and is reported as
            // no-field.
            if (at < 0 || at + 1 >= v->ser->len) raise_error("no-field", s.word.sym->text);
            *v = *ser_at(v->ser, at + 1);
        }
        return true;
    case T_IMAGE: *v = image_select(*v, s); return true;
    case T_STRUCT:
        // Struct fields are read only through the installed hook; without a hook, the step falls
        // through to invalid-path.
        if (s.type == T_WORD && vm.struct_field_get_hook) {
            *v = vm.struct_field_get_hook(*v, s.word.sym);
            return true;
        }
        break;
    case T_TUPLE:
        if (s.type == T_INTEGER) {
            // The index is checked against the tuple's own count, and the byte is answered as an
            // integer.
            if (s.i < 1 || s.i > v->count) raise_error("out-of-range");
            *v = val_int(v->bytes[s.i - 1]);
            return true;
        }
        break;
    case T_DATE:
        if (s.type != T_WORD) raise_error("invalid-path", "path");
        *v = date_select(*v, s.word.sym);
        return true;
    case T_TIME:
        if (s.type == T_WORD) { *v = time_select(*v, s.word.sym); return true; }
        break;
    case T_PAIR:
        if (s.type == T_WORD) {
            if (sym_is(s.word.sym, "x")) { *v = val_int(v->pair.x); return true; }
            if (sym_is(s.word.sym, "y")) { *v = val_int(v->pair.y); return true; }
            raise_error("no-field", s.word.sym->text);
        }
        // Integer 1 selects x and 2 selects y; any other integer gives 0 rather than raising.
        if (s.type == T_INTEGER) { *v = val_int(s.i == 1 ? v->pair.x : s.i == 2 ? v->pair.y : 0); return true; }
        break;
    default: break;
    }
    if (s.type == T_WORD) raise_error("invalid-path", s.word.sym->text);
    raise_error("invalid-path", "path");
}

// The head's value: a word's value as it stands (false when it has none), else evaluated.
static bool path_head(Series* p, Value* v) {
    // A word head is looked up with its hint; the answer is false when it finds no slot, leaving
    // the caller to decide. Any other head is evaluated, so a paren head runs.
    const Value head = *ser_at(p, 0);
    if (head.type != T_WORD) {
        *v = eval_head(head);
        return true;
    }
    Value* found = word_resolve_hinted(ser_at(p, 0));
    if (found) *v = *found;
    return found != nullptr;
}

// The walk from v at step i on, for every kind of value and selector.
static Value select_from(Value v, Series* p, int32_t i, Series* blk, int32_t& pos) {
    for (; i < p->len; i++) {
        Value* cell = ser_at(p, i);
        // This is the common case: an object followed by a plain word naming a field that holds
        // data. It takes the field without going through select_step. A function or a missing
        // field falls to select_step, which applies the function or raises.
        if (v.type == T_OBJECT && cell->type == T_WORD) {  // a field holding data: the usual step
            Value* f = field_of(v.obj, *cell, cell);
            if (f && !is_func_type(f->type)) {
                v = *f;
                continue;
            }
        }
        Value result, tmp;
        if (!select_step(&v, selector_at(cell, &tmp), p, i, blk, pos, &result)) return result;
    }
    return v;
}

Value path_eval_from(Series* p, PathStop from, Series* blk, int32_t& pos) {
    // A negative at means the inline walk never started. An empty path answers none. A head that
    // is not a word is evaluated, and selection then starts at step 1.
    if (from.at < 0) {  // from the head
        if (p->len == 0) return val_none();
        const Value head = *ser_at(p, 0);
        if (head.type != T_WORD) return select_from(eval_head(head), p, 1, blk, pos);
        from = {word_resolve_hinted(ser_at(p, 0)), 1};
        if (!from.slot) raise_error("not-defined", head.word.sym->text);
    }
    // Refinement words start at from.at. path_eval passes p->len when the last field reached holds
    // a function, so that call is given no refinements.
    if (is_func_type(from.slot->type)) {  // the head's value or a field's: applied
        Value fn = *from.slot;
        return apply_with_refs(fn, p, from.at, blk, pos);
    }
    return select_from(*from.slot, p, from.at, blk, pos);
}

// ---- get-paths ------------------------------------------------------------------

Value path_get(const Value& pv) {
    // Never applies a function and never raises for a missing field. A word head with no value, or
    // a missing object field, answers none. A selector that a value cannot take leaves the current
    // value in place, and the walk goes on.
    Series* p = pv.ser;
    if (p->len == 0) return val_none();
    Value v;
    if (!path_head(p, &v)) return val_none();
    for (int32_t i = 1; i < p->len; i++) {
        Value s = prepare_selector(*ser_at(p, i));
        if (v.type == T_OBJECT && is_word_type(s.type)) {
            Value* f = frm_find(v.obj, s.word.sym);
            v = f ? *f : val_none();
        } else if (v.type == T_BLOCK && s.type == T_INTEGER) {
            if (s.i >= 1 && s.i <= val_len(v)) v = *ser_at(v.ser, val_pos(v) + s.i - 1);
        } else if (v.type == T_BLOCK && s.type == T_WORD) {
            int32_t at = block_find_word(v, s);
            if (at >= 0 && at + 1 < v.ser->len) v = *ser_at(v.ser, at + 1);
        }
    }
    return v;
}

// ---- set-paths ------------------------------------------------------------------

static int64_t round_half_away(double d) { return (int64_t)(d < 0 ? -std::floor(-d + 0.5) : std::floor(d + 0.5)); }

static void set_date_field(Value* d, const Symbol* s, const Value& n) {
    // Months outside 1 to 12 carry into the year, and the day is added to the first of the month
    // as an offset. Example: year 2020 with month set to 14 gives mm 13, yy 2021 and mm 1, so
    // February 2021. Month 0 gives December of the year before. Day 0 gives the last day of the
    // month before.
    if (sym_is(s, "year") || sym_is(s, "month") || sym_is(s, "day")) {
        int64_t y;
        int m, day;
        civil_from_days(d->date.day, &y, &m, &day);
        // Only the low 32 bits of n.i are used, read as a signed number.
        int32_t part = (int32_t)(uint32_t)(n.i & 0xffffffff);
        if (sym_is(s, "year")) y = part;
        else if (sym_is(s, "month")) m = part;
        else day = part;
        // Out-of-range months roll into years; days roll through the day count.
        int64_t mm = (int64_t)m - 1;
        int64_t yy = y + (mm >= 0 ? mm / 12 : (mm - 11) / 12);
        mm -= (yy - y) * 12;
        // Day numbers wrap like integers at the ends of the range.
        d->date.day = (int64_t)((uint64_t)days_from_civil(yy, mm + 1, 1) + (uint64_t)(int64_t)day - 1u);
    } else if (sym_is(s, "date")) {
        if (n.type != T_DATE) raise_error("invalid-arg", "date");
        d->date.day = n.date.day;
    } else if (sym_is(s, "zone")) {
        // A time gives its minutes, and a date gives its own zone. An integer counts hours: 2
        // becomes 120 minutes.
        if (n.type == T_TIME) d->date.zone = (int32_t)(n.time.secs / 60);
        else if (n.type == T_DATE) d->date.zone = n.date.zone;
        else if (n.type == T_INTEGER) d->date.zone = (int32_t)(uint32_t)((uint64_t)n.i * 60u);
        else raise_error("invalid-arg", "zone");
    } else if (sym_is(s, "time")) {
        if (n.type == T_NONE) {
            // none removes the time altogether, the same way the date selector answers a bare
            // date.
            d->date.secs = 0; d->date.nanos = 0; d->date.zone = 0; d->flag = 0;
            return;
        }
        if (n.type == T_TIME) { d->date.secs = n.time.secs; d->date.nanos = n.time.nanos; }
        else if (n.type == T_DATE) { d->date.secs = n.date.secs; d->date.nanos = n.date.nanos; }
        else if (n.type == T_INTEGER) { d->date.secs = n.i; d->date.nanos = 0; }
        else if (n.type == T_DECIMAL) {
            // Beyond the 64-bit range (or NaN) there are no seconds to keep.
            bool fits = n.d >= -9.2e18 && n.d <= 9.2e18;
            // The whole seconds come from floor, and the fraction is rounded to nanoseconds.
            // Example: 12.75 gives secs 12 and nanos 750000000; -1.25 gives secs -2 and nanos
            // 750000000.
            double fl = fits ? std::floor(n.d) : 0.0;
            d->date.secs = (int64_t)fl;
            d->date.nanos = fits ? (int32_t)round_half_away((n.d - fl) * 1e9) : 0;
        } else raise_error("invalid-arg", "time");
        d->flag = 1;
    } else {
        raise_error("no-field", s->text);
    }
}

static void set_string_byte(const Value& v, int64_t k, const Value& n) {
    if (k < 1 || k > val_len(v)) raise_error("out-of-range");
    uint8_t b;
    // A char or integer contributes its low 8 bits. Any other value is molded and its first byte
    // is used, or 0 when the mold is empty. k is 1-based from the value's position.
    if (n.type == T_CHAR || n.type == T_INTEGER) b = (uint8_t)n.i;
    else {
        std::string t = mold_text(n, false);
        b = t.empty() ? 0 : (uint8_t)t[0];
    }
    ser_bytes(v.ser)[val_pos(v) + k - 1] = b;
}

// Assigns n through the last selector s into v, which is held in *place (or null).
static void assign_last(Value* place, Value v, const Value& s, Value* cell, const Value& n) {
    // A date, pair or tuple changed in place may be a block's cell: plans compare again.
    if (place && (v.type == T_DATE || v.type == T_PAIR || v.type == T_TUPLE || v.type == T_TIME)) vm.block_writes++;
    // place is null only when the head was evaluated rather than found in a slot. The date, pair
    // and tuple cases need place, because they write into the slot itself; without it their
    // assignment is dropped.
    switch (v.type) {
    case T_OBJECT:
        // A non-word selector on an object is ignored. An existing field is overwritten through
        // its hint, and a missing one is added to the object's frame.
        if (s.type != T_WORD) return;
        if (Value* slot = field_of(v.obj, s, cell)) *slot = n;
        else frm_add(v.obj, s.word.sym, n);
        return;
    case T_STRING: case T_BINARY:
        if (s.type == T_INTEGER) set_string_byte(v, s.i, n);
        return;
    case T_IMAGE:
        // A pixel is written only when the index is in range and the value is a tuple. A
        // 3-component tuple sets alpha to 0.
        if (s.type == T_INTEGER && v.img && n.type == T_TUPLE && s.i >= 1 &&
            s.i <= (int64_t)v.img->width * v.img->height) {
            uint8_t* p = v.img->pixels + (s.i - 1) * 4;
            p[0] = n.bytes[0]; p[1] = n.bytes[1]; p[2] = n.bytes[2];
            p[3] = n.count >= 4 ? n.bytes[3] : 0;
        }
        return;
    case T_DATE:
        if (place && s.type == T_WORD) set_date_field(place, s.word.sym, n);
        return;
    case T_STRUCT:
        if (s.type == T_WORD && vm.struct_field_set_hook) vm.struct_field_set_hook(v, s.word.sym, n);
        return;
    case T_PAIR:
        if (place && s.type == T_WORD) {
            // An integer is stored as it is, a decimal is rounded half away from zero (2.5 gives
            // 3), and anything else stores 0.
            int64_t x = n.type == T_INTEGER ? n.i : n.type == T_DECIMAL ? round_half_away(n.d) : 0;
            if (sym_is(s.word.sym, "x")) place->pair.x = x;
            else if (sym_is(s.word.sym, "y")) place->pair.y = x;
            else raise_error("no-field", s.word.sym->text);
        }
        return;
    case T_TUPLE:
        if (place && s.type == T_INTEGER) {
            // The index must be 1 to 10, and any value that is not an integer stores 0.
            if (s.i < 1 || s.i > 10) raise_error("out-of-range");
            place->bytes[s.i - 1] = n.type == T_INTEGER ? (uint8_t)n.i : 0;
        }
        return;
    case T_BLOCK: case T_PAREN:
        // A key found before the last cell has its following cell overwritten. Otherwise the key
        // and value are appended, so setting b to 2 in [a 1] gives [a 1 b 2]. ser_touch runs
        // before each write.
        if (v.type == T_BLOCK && s.type == T_WORD) {
            int32_t at = block_find_word(v, s);
            ser_touch(v.ser);
            if (at >= 0 && at + 1 < v.ser->len) *ser_at(v.ser, at + 1) = n;
            else { ser_append_value(v.ser, s); ser_append_value(v.ser, n); }
        } else if (s.type == T_INTEGER) {
            if (s.i < 1 || s.i > val_len(v)) raise_error("out-of-range");
            ser_touch(v.ser);
            *ser_at(v.ser, val_pos(v) + s.i - 1) = n;
        }
        return;
    default: return;
    }
}

void path_set_from(Series* p, PathStop from, const Value& n) {
    // Paths with fewer than two cells assign nothing. A word head with no value makes the whole
    // assignment silently do nothing.
    if (p->len < 2) return;
    Value* place = from.slot;
    int32_t i = from.at;
    Value v;
    if (i < 0) {  // from the head
        const Value head = *ser_at(p, 0);
        i = 1;
        if (head.type == T_WORD) {
            place = word_resolve_hinted(ser_at(p, 0));
            if (!place) return;
            v = *place;
        } else {
            v = eval_head(head);
            if (p->len < 2) return;  // a paren head emptied its own path
        }
    } else {
        v = *place;
    }
    int32_t last = p->len - 1;
    Value tmp;
    // Only object steps are walked before the last selector. place follows each field's slot, so
    // that obj/d/year: 2021 changes the date stored in the field d itself. A missing field raises
    // no-field.
    for (; i < last && v.type == T_OBJECT; i++) {
        const Value& s = selector_at(ser_at(p, i), &tmp);
        Value* f = is_word_type(s.type) ? field_of(v.obj, s, ser_at(p, i)) : nullptr;
        if (!f) raise_error("no-field", sel_name(s));
        place = f;
        v = *f;
    }
    // The last cell is passed too, so that an object field found by word refreshes that cell's
    // hint.
    assign_last(place, v, selector_at(ser_at(p, last), &tmp), ser_at(p, last), n);
}
