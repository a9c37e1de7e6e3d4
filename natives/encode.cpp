// Byte encodings, checksums and compression: enbase, debase, dehex, checksum,
// compress and decompress.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <zlib.h>
#include <algorithm>
#include <climits>
#include <string>
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "registry.h"
#include "search.h"

// A view of bytes: a start pointer and a count. It owns nothing and copies nothing; the helpers
// below point it into a series.
struct Bytes {
    const uint8_t* p;
    int64_t n;
};

// A binary counts whole for the encoders and compression; text from its index.
static bool bytes_whole(const Value& v, Bytes* b) {
    // Any type other than binary or string answers false and leaves *b untouched. Each caller then
    // picks its own fallback: enbase gives empty text, compress answers the input.
    if (v.type == T_BINARY) *b = {ser_bytes(v.ser), v.ser->len};
    else if (v.type == T_STRING) *b = {val_bytes(v), val_len(v)};
    else return false;
    return true;
}

// Unlike bytes_whole, this takes every text type and starts a binary at its index too. checksum
// reads both its data and its key through it.
static bool bytes_from_index(const Value& v, Bytes* b) {
    if (v.type != T_BINARY && !is_text_type(v.type)) return false;
    *b = {val_bytes(v), val_len(v)};
    return true;
}

// cap is only room reserved ahead. The callers fill the series afterwards by appending, or, in
// compress, by writing the bytes and then setting the length.
static Value new_text(int64_t cap) { return val_series(T_STRING, ser_new(SK_TEXT, cap)); }
static Value new_binary(int64_t cap) { return val_series(T_BINARY, ser_new(SK_BYTES, cap)); }

// enbase and debase take the base from the slot after /base, set or not.
static int64_t base_arg(const Value* a) {
    // fn_ref_slot finds the /base refinement's slot, and its value sits in the next slot. A
    // missing refinement or a non-integer there gives 64. Any integer other than 16 or 2 also
    // takes the base-64 path in both natives.
    int slot = fn_ref_slot(vm.running_native, "base");
    return slot >= 0 && a[slot + 1].type == T_INTEGER ? a[slot + 1].i : 64;
}

static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters, and a short last group is padded with '='.
// For example, "Ma" (0x4D 0x61) gives w = 0x4D6100, whose six-bit groups 19, 22 and 4 give "TWE=".
static void put_base64(Series* out, Bytes b) {
    for (int64_t i = 0; i < b.n; i += 3) {
        int64_t left = b.n - i;
        // Missing bytes count as zero, so the 24-bit word is always full before it is split.
        uint32_t w = (uint32_t)b.p[i] << 16 | (left > 1 ? (uint32_t)b.p[i + 1] << 8 : 0) | (left > 2 ? b.p[i + 2] : 0);
        char q[4] = {kBase64[w >> 18], kBase64[w >> 12 & 63], left > 1 ? kBase64[w >> 6 & 63] : '=',
                     left > 2 ? kBase64[w & 63] : '='};
        ser_append_bytes(out, q, 4);
    }
}

NATIVE(n_enbase) {
    Bytes b;
    int64_t base = base_arg(a);
    // per is the number of characters written for each input byte: 2 for base 16, 8 for base 2,
    // and 0 to select base 64.
    int64_t per = base == 16 ? 2 : base == 2 ? 8 : 0;
    if (!bytes_whole(a[0], &b)) { *out = new_text(0); return; }
    *out = new_text(per ? b.n * per : (b.n + 2) / 3 * 4);
    Series* s = out->ser;
    // The per test skips this loop entirely for base 64.
    for (int64_t i = 0; i < b.n && per; i++) {
        char q[8];
        for (int k = 0; k < per; k++)
            q[k] = base == 16 ? "0123456789ABCDEF"[b.p[i] >> (4 - 4 * k) & 15] : (char)('0' + (b.p[i] >> (7 - k) & 1));
        ser_append_bytes(s, q, per);
    }
    if (!per) put_base64(s, b);
}

static int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    // Folding case lets 'A'-'F' and 'a'-'f' both give 10-15; every other byte gives -1.
    c = lower_byte(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

static int base64_digit(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

NATIVE(n_debase) {
    int64_t base = base_arg(a);
    *out = new_binary(0);
    // Input that is not a string gives an empty binary, not an error.
    if (a[0].type != T_STRING) return;
    Bytes b = {val_bytes(a[0]), val_len(a[0])};
    Series* s = out->ser;
    if (base == 16) {
        // Characters are read strictly in pairs with nothing skipped, and an odd last character is
        // dropped. A non-hex character counts as 0 through std::max, so "4G" gives 0x40.
        for (int64_t i = 0; i + 1 < b.n; i += 2)
            ser_append_byte(s, (uint8_t)(std::max(hex_digit(b.p[i]), 0) << 4 | std::max(hex_digit(b.p[i + 1]), 0)));
        return;
    }
    // Bits accumulate most significant first; a byte leaves as soon as it is whole.
    int width = base == 2 ? 1 : 6;
    uint32_t acc = 0;
    int nbits = 0;
    for (int64_t i = 0; i < b.n; i++) {
        // In base 2 and base 64, characters that are not digits, '=' padding included, are
        // skipped.
        int d = base == 2 ? (b.p[i] == '0' ? 0 : b.p[i] == '1' ? 1 : -1) : base64_digit(b.p[i]);
        if (d < 0) continue;
        // At most 7 leftover bits plus 6 new bits are held, so 16 bits are enough. Tracing "TWE=":
        // T and W give 12 bits, and 0x4D leaves; E makes 10 bits, and 0x61 leaves; 2 bits are left
        // over and dropped, and '=' is skipped.
        acc = (acc << width | (uint32_t)d) & 0xFFFF;
        nbits += width;
        if (nbits >= 8) {
            nbits -= 8;
            ser_append_byte(s, (uint8_t)(acc >> nbits));
        }
    }
}

NATIVE(n_dehex) {
    const Value& v = a[0];
    *out = v;
    if (v.type != T_STRING) return;
    const uint8_t* p = val_bytes(v);
    int64_t n = val_len(v);
    *out = new_text(n);
    for (int64_t i = 0; i < n; i++) {
        // The escape is taken only when both digits exist and are hex. So "a%41" gives "aA", while
        // "%zz" and a trailing "%4" are copied literally.
        if (p[i] == '%' && i + 2 < n && hex_digit(p[i + 1]) >= 0 && hex_digit(p[i + 2]) >= 0) {
            ser_append_byte(out->ser, (uint8_t)(hex_digit(p[i + 1]) << 4 | hex_digit(p[i + 2])));
            // This skips the two digits; the loop's own increment passes the '%'.
            i += 2;
        } else {
            ser_append_byte(out->ser, p[i]);
        }
    }
}

// ---- checksum --------------------------------------------------------------------------

// expect-arg carries three texts: the native, the argument and the datatype wanted.
[[noreturn]] static void raise_expect(const char* arg, const char* type) {
    // raise_error does not return, so the third argument has to be stored before it is called.
    vm.raised.arg3 = type;
    vm.raised.has3 = true;
    raise_error("expect-arg", "checksum", arg);
}

static Value digest(const EVP_MD* md, Bytes data) {
    uint8_t buf[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    // Any failure of EVP_Digest is reported as out of memory.
    if (!EVP_Digest(data.p, (size_t)data.n, buf, &len, md, nullptr)) raise_no_memory();
    return val_binary(buf, len);
}

static Value hmac(const EVP_MD* md, Bytes key, Bytes data) {
    // When the key or the data has length zero, this gives HMAC a non-null pointer.
    static const uint8_t empty = 0;
    uint8_t buf[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (!HMAC(md, key.n ? key.p : &empty, (int)key.n, data.n ? data.p : &empty, (size_t)data.n, buf, &len))
        raise_no_memory();
    return val_binary(buf, len);
}

// This is a ones'-complement sum of 16-bit big-endian words, with an odd last byte taken as the
// high half. Bytes 01 02 03 sum to 0x0102 + 0x0300 = 0x0402, and the complement gives 0xFBFD.
static int64_t internet_checksum(Bytes b) {
    uint64_t sum = 0;
    for (int64_t i = 0; i < b.n; i += 2) sum += (uint32_t)b.p[i] << 8 | (i + 1 < b.n ? b.p[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return (int64_t)(~sum & 0xFFFF);
}

// Upper-casing for the hash: ASCII letters and the Latin-1 accented lower-case letters.
static uint8_t hash_upper(uint8_t c) {
    if (c >= 'a' && c <= 'z') return (uint8_t)(c - 32);
    if (c == 0x9A || c == 0x9D || c == 0x9E) return (uint8_t)(c - 0x10);
    // 0xF7 is excluded from this range and is returned unchanged by the last line.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (uint8_t)(c - 0x20);
    return c == 0xFF ? 0x9F : c;
}

// The macro changes its arguments in place and names each one many times. Pass only plain
// variables to it, never expressions with side effects.
#define LOOKUP2_MIX(a, b, c)                  \
    do {                                      \
        a -= b; a -= c; a ^= (c >> 13);       \
        b -= c; b -= a; b ^= (a << 8);        \
        c -= a; c -= b; c ^= (b >> 13);       \
        a -= b; a -= c; a ^= (c >> 12);       \
        b -= c; b -= a; b ^= (a << 16);       \
        c -= a; c -= b; c ^= (b >> 5);        \
        a -= b; a -= c; a ^= (c >> 3);        \
        b -= c; b -= a; b ^= (a << 10);       \
        c -= a; c -= b; c ^= (b >> 15);       \
    } while (0)

// Bob Jenkins' lookup2 over the upper-cased bytes, all three registers seeded alike.
static uint32_t lookup2_hash(Bytes data) {
    uint32_t r[3] = {0x9E3779B9u, 0x9E3779B9u, 0x9E3779B9u};
    // Every byte goes through hash_upper, so "abc" and "ABC" give the same hash.
    auto at = [&](int64_t i) -> uint32_t { return hash_upper(data.p[i]); };
    int64_t i = 0;
    // Each full 12-byte block adds four bytes, little-endian, to each register and then mixes
    // them.
    for (; data.n - i >= 12; i += 12) {
        for (int k = 0; k < 3; k++)
            r[k] += at(i + 4 * k) | at(i + 4 * k + 1) << 8 | at(i + 4 * k + 2) << 16 | at(i + 4 * k + 3) << 24;
        LOOKUP2_MIX(r[0], r[1], r[2]);
    }
    r[2] += (uint32_t)data.n;
    // Tail bytes 0-7 fill the first two registers from bit 0, bytes 8-10 the third from bit 8.
    for (int64_t k = data.n - i - 1; k >= 0; k--) {
        // For an 11-byte tail, k = 10 lands in r[2] at shift 24 and k = 8 in r[2] at shift 8. k =
        // 3 lands in r[0] at shift 24.
        int reg = (int)(k / 4), shift = (int)(k % 4) * 8 + (reg == 2 ? 8 : 0);
        r[reg] += at(i + k) << shift;
    }
    LOOKUP2_MIX(r[0], r[1], r[2]);
    return r[2];
}

// The CRC-24 table (polynomial 0x864CFB, most significant bit first).
static const uint32_t* crc24_table() {
    // The table is built on the first call and reused after that.
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t c = 0; c < 256; c++) {
            uint32_t r = c << 16;
            // The byte is shifted through eight steps, and the polynomial is XORed in whenever bit
            // 23 is set. Bits above 24 are masked off when the entry is stored.
            for (int k = 0; k < 8; k++) r = (r << 1) ^ (r & 0x800000 ? 0x864CFB : 0);
            table[c] = r & 0xFFFFFF;
        }
        made = true;
    }
    return table;
}

static int64_t crc24(Bytes b) {
    // Empty input answers 0 without building the table.
    if (b.n == 0) return 0;
    const uint32_t* t = crc24_table();
    // The register is seeded with the length plus the first byte, masked to 24 bits. For "A" (n =
    // 1, byte 0x41) the seed is 0x42.
    uint32_t reg = (uint32_t)((uint64_t)b.n + b.p[0]) & 0xFFFFFF;
    // The top byte of the register, XORed with the next input byte, chooses the table entry.
    for (int64_t i = 0; i < b.n; i++) reg = ((reg << 8) & 0xFFFFFF) ^ t[(reg >> 16) ^ b.p[i]];
    return reg;
}

NATIVE(n_checksum) {
    Bytes data;
    if (!bytes_from_index(a[0], &data)) raise_expect("data", "any-string!");
    // A null pointer from ref_arg is treated as "refinement not given".
    const Value* method = ref_arg(a, "method");
    const Value* key = ref_arg(a, "key");
    const Value* hash = ref_arg(a, "hash");
    bool secure = fn_ref_used(a, "secure");
    bool md5 = false;
    if (method) {
        if (method->type != T_WORD && method->type != T_LIT_WORD) raise_expect("word", "word!");
        const Symbol* w = method->word.sym;
        // Only md5 and sha1 are accepted; any other word raises invalid-arg with the word's text.
        if (sym_is(w, "md5")) md5 = true;
        else if (!sym_is(w, "sha1")) raise_error("invalid-arg", w->text);
    }
    // MD5 is used only when it was asked for and /key and /secure are not both present. Every
    // other case uses SHA-1.
    const EVP_MD* md = md5 && !(key && secure) ? EVP_md5() : EVP_sha1();
    // The order sets precedence: /key gives an HMAC, then /secure or /method gives a plain digest,
    // then /tcp, then /hash, and otherwise CRC-24. This means /tcp is ignored when /method is
    // given.
    if (key) {
        Bytes k;
        if (!bytes_from_index(*key, &k)) raise_expect("key-value", "any-string!");
        *out = hmac(md, k, data);
    } else if (secure || method) {
        *out = digest(md, data);
    } else if (fn_ref_used(a, "tcp")) {
        *out = val_int(internet_checksum(data));
    } else if (hash) {
        if (hash->type != T_INTEGER) raise_expect("size", "integer!");
        uint32_t h = lookup2_hash(data);  // the size is read in full
        *out = val_int(hash->i > 1 ? (int64_t)(h % (uint64_t)hash->i) : 0);
    } else {
        *out = val_int(crc24(data));
    }
}

// ---- compression -----------------------------------------------------------------------
// The stored form is a zlib stream followed by the input length, 32-bit little-endian.

NATIVE(n_compress) {
    Bytes b;
    if (!bytes_whole(a[0], &b)) { *out = a[0]; return; }
    // compressBound gives the worst-case compressed size, and four more bytes are reserved for the
    // length trailer.
    uLong cap = compressBound((uLong)b.n);
    Value res = new_binary((int64_t)cap + 4);
    uLongf len = cap;
    // This uses compression level 6. On failure it returns before *out is assigned.
    if (compress2(ser_bytes(res.ser), &len, b.p, (uLong)b.n, 6) != Z_OK) return;
    // The length is cut to the bytes actually written, so the trailer is appended right behind
    // them.
    ser_set_len(res.ser, (int64_t)len);
    // The low 32 bits of the length are stored little-endian, so n = 300 gives 2C 01 00 00.
    uint8_t trailer[4] = {(uint8_t)b.n, (uint8_t)(b.n >> 8), (uint8_t)(b.n >> 16), (uint8_t)(b.n >> 24)};
    ser_append_bytes(res.ser, trailer, 4);
    *out = res;
}

// inflateEnd runs on every way out once inflateInit2 has succeeded. live stays false if the init
// fails, so a stream that was never set up is not ended.
struct InflateGuard {
    z_stream z{};
    bool live = false;
    ~InflateGuard() {
        if (live) inflateEnd(&z);
    }
};

// Inflates the raw deflate data after the two header bytes, then requires the Adler-32
// that follows it to match what came out: damaged data gives none!, not a plausible text.
NATIVE(n_decompress) {
    const Value& v = a[0];
    *out = v;
    if (v.type != T_BINARY) return;
    // Every early return after this point leaves the cleared value.
    val_clear(out);
    const uint8_t* p = ser_bytes(v.ser);
    int64_t n = v.ser->len;
    // Only the first header byte is checked; the second is skipped without being read.
    if (n < 2 || p[0] != 0x78) return;
    InflateGuard g;
    // Negative window bits make zlib read raw deflate with no header or trailer, which is why the
    // Adler-32 is checked by hand below.
    if (inflateInit2(&g.z, -MAX_WBITS) != Z_OK) return;
    g.live = true;
    g.z.next_in = const_cast<uint8_t*>(p + 2);
    // avail_in is 32 bits wide, so the input length given to zlib is capped at UINT_MAX.
    g.z.avail_in = (uInt)std::min<int64_t>(n - 2, UINT_MAX);
    std::string res(1024, '\0');
    for (;;) {
        // The buffer doubles each time it fills: 1024, 2048 and so on. Growth stops with
        // out-of-memory once it reaches half of INT32_MAX.
        if (g.z.total_out == res.size()) {
            if (res.size() >= (size_t)INT32_MAX / 2) raise_no_memory();
            res.resize(res.size() * 2);
        }
        // resize can move the string's storage, so next_out is aimed again on every pass.
        g.z.next_out = reinterpret_cast<uint8_t*>(&res[g.z.total_out]);
        g.z.avail_out = (uInt)(res.size() - g.z.total_out);
        int rc = inflate(&g.z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK) return;  // damaged data, or the input ran out
    }
    res.resize(g.z.total_out);
    // Reading started at p + 2, so n minus the unread bytes is the index just past the deflate
    // data.
    int64_t end = n - g.z.avail_in;  // just past the deflate data
    // Four bytes must follow for the checksum. The length trailer that compress writes after them
    // is not read.
    if (end + 4 > n) return;
    // The Adler-32 is stored big-endian, as the zlib format lays it out.
    uint32_t want = (uint32_t)p[end] << 24 | (uint32_t)p[end + 1] << 16 | (uint32_t)p[end + 2] << 8 | p[end + 3];
    // adler32 with a null buffer returns the starting value, which then seeds the real sum.
    uLong got = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(res.data()), (uInt)res.size());
    if (got != want) return;
    *out = val_string_n(T_STRING, res.data(), res.size());
}

// The null pair at the end marks the end of the table.
extern const NativeImpl lib_encode[] = {
    {"enbase", n_enbase}, {"debase", n_debase}, {"dehex", n_dehex}, {"checksum", n_checksum},
    {"compress", n_compress}, {"decompress", n_decompress}, {nullptr, nullptr}};
