// The WAV reader: RIFF/WAVE bytes to a sound object.
#include <cstring>
#include "core/frame.h"
#include "core/series.h"
#include "sound.h"

// RIFF stores its fields little-endian; le32 joins two 16-bit halves, low half first.
static uint32_t le16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The sound object's fields: rate, channels and bits as read from the fmt chunk, a volume of 0.5,
// and the sample bytes as a binary!.
static Value sound_object(int64_t rate, int64_t channels, int64_t bits, const uint8_t* samples, size_t n) {
    Frame* f = frm_new(vm.root, 8);
    frm_add(f, sym_intern("self"), val_object(f));
    frm_add(f, sym_intern("type"), val_word(T_WORD, "sound"));
    frm_add(f, sym_intern("rate"), val_int(rate));
    frm_add(f, sym_intern("channels"), val_int(channels));
    frm_add(f, sym_intern("bits"), val_int(bits));
    frm_add(f, sym_intern("volume"), val_dec(0.5));
    frm_add(f, sym_intern("data"), val_binary(samples, n));
    return val_object(f);
}

// Walks the chunks after the 12-byte RIFF/WAVE header, each an id and a size; when chunks repeat,
// the last fmt and data chunks win.
bool wav_read(const uint8_t* data, size_t n, Value* out) {
    if (n < 20 || memcmp(data, "RIFF", 4) != 0 || memcmp(data + 8, "WAVE", 4) != 0) return false;
    uint32_t bits = 16, rate = 0, channels = 0;
    const uint8_t* samples = nullptr;
    size_t nsamples = 0;
    size_t at = 12;
    while (n - at >= 8) {
        const uint8_t* id = data + at;
        size_t size = le32(data + at + 4);
        at += 8;
        if (size > n - at) size = n - at;  // a chunk claiming more than there is ends the data
        const uint8_t* body = data + at;
        if (memcmp(id, "fmt ", 4) == 0 && size >= 16) {
            channels = le16(body + 2);
            rate = le32(body + 4);
            bits = le16(body + 14);
        } else if (memcmp(id, "data", 4) == 0) {
            samples = body;
            nsamples = size;
        }
        at += size + (size & 1);  // chunks are padded to an even length
        // Keeps at within n so n - at cannot wrap: with n 21 and a 1-byte chunk starting at 20,
        // the pad makes at 22 and the walk stops.
        if (at > n) break;
    }
    // Without a fmt chunk rate stays 0 and the bytes are refused; bits itself is not checked here.
    if (!samples || rate == 0 || channels == 0) return false;
    *out = sound_object(rate, channels, bits, samples, nsamples);
    return true;
}
