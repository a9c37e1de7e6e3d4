// The WAV reader on damaged input: every cut and every corrupted size field of a real file
// is read within its bytes (each case gets a buffer of exactly its length, so a sanitizer
// build catches any read past it), and only complete data is accepted.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "app/app.h"
#include "core/frame.h"
#include "core/series.h"
#include "host/sound.h"

namespace {

void start() {
    static bool started = [] { app_startup(); return true; }();
    (void)started;
}

void put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i));
}
void put16(std::string& s, uint16_t v) {
    s += (char)v;
    s += (char)(v >> 8);
}

// 44100 Hz, 2 channels, 16 bits, an odd-sized LIST chunk, then 8 data bytes.
std::string sample_wav() {
    std::string b = "WAVE";
    b += "fmt ";
    put32(b, 16);
    put16(b, 1); put16(b, 2); put32(b, 44100); put32(b, 176400); put16(b, 4); put16(b, 16);
    b += "LIST";
    put32(b, 3);
    b += std::string("abc\0", 4);
    b += "data";
    put32(b, 8);
    b += std::string("\1\2\3\4\5\6\7\x8", 8);
    std::string riff = "RIFF";
    put32(riff, (uint32_t)b.size());
    return riff + b;
}

bool read_exact(const std::string& bytes, Value* out) {
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    return wav_read(exact.data(), exact.size(), out);
}

int64_t int_field(const Value& obj, const char* name) { return frm_find(obj.obj, sym_intern(name))->i; }

Value data_field(const Value& obj) { return *frm_find(obj.obj, sym_intern("data")); }

TEST(Wav, ReadsTheSampleFile) {
    start();
    Value snd;
    ASSERT_TRUE(read_exact(sample_wav(), &snd));
    EXPECT_EQ(int_field(snd, "rate"), 44100);
    EXPECT_EQ(int_field(snd, "channels"), 2);
    EXPECT_EQ(int_field(snd, "bits"), 16);
    Value d = data_field(snd);
    ASSERT_EQ(d.type, T_BINARY);
    EXPECT_EQ(std::string((const char*)val_bytes(d), (size_t)val_len(d)), "\1\2\3\4\5\6\7\x8");
}

TEST(Wav, EveryCutStaysInsideAndKeepsWhatArrived) {
    start();
    std::string full = sample_wav();
    size_t data_at = full.size() - 8;  // where the samples begin
    for (size_t n = 0; n <= full.size(); n++) {
        Value snd;
        bool ok = read_exact(full.substr(0, n), &snd);
        EXPECT_EQ(ok, n >= data_at) << "cut at " << n;  // a data chunk header, then what remains
        if (ok) EXPECT_EQ(val_len(data_field(snd)), (int64_t)(n - data_at)) << "cut at " << n;
    }
}

TEST(Wav, CorruptSizeFieldsStayInside) {
    start();
    std::string full = sample_wav();
    const size_t size_fields[] = {4, 16, 40, 52};  // RIFF, fmt, LIST and data sizes
    const uint32_t sizes[] = {0, 1, 2, 7, 15, 16, 17, 0x7fffffff, 0x80000000u, 0xfffffff0u, 0xffffffffu};
    for (size_t at : size_fields) {
        ASSERT_EQ(full.substr(at - 4, 4) == "RIFF" || full.substr(at - 4, 4) == "fmt " ||
                      full.substr(at - 4, 4) == "LIST" || full.substr(at - 4, 4) == "data",
                  true);
        for (uint32_t size : sizes) {
            std::string bad = full;
            for (int i = 0; i < 4; i++) bad[at + i] = (char)(size >> (8 * i));
            Value snd;
            if (read_exact(bad, &snd)) EXPECT_LE(val_len(data_field(snd)), (int64_t)bad.size());
        }
    }
}

TEST(Wav, RefusesWhatIsNotPlayable) {
    start();
    Value snd;
    std::string full = sample_wav();
    std::string no_wave = full;
    no_wave[8] = 'X';
    EXPECT_FALSE(read_exact(no_wave, &snd));
    std::string no_rate = full;
    memset(&no_rate[24], 0, 4);
    EXPECT_FALSE(read_exact(no_rate, &snd));
    std::string no_channels = full;
    memset(&no_channels[22], 0, 2);
    EXPECT_FALSE(read_exact(no_channels, &snd));
    EXPECT_FALSE(read_exact("RIFF", &snd));
}

}  // namespace
