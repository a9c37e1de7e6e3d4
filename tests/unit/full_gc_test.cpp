// The collector against what breaks collectors: values reachable only from C++ code
// (locals, registered cells, a native's own buffer), cycles, and the switches. Freed
// records are reused, so a value wrongly freed shows up as changed text.
#include <gtest/gtest.h>
#include <malloc.h>
#include <cstring>
#include <string>
#include <vector>
#include "app/app.h"
#include "codec/scan.h"
#include "core/gc.h"
#include "core/series.h"
#include "eval/eval.h"

namespace {

void start() {
    static bool started = [] { app_startup(); return true; }();
    (void)started;
}

Value run(const char* code) {
    start();
    return ev_do(load_text(code, strlen(code)));
}

std::string text_of(const Value& v) { return std::string(ser_text(v.ser), (size_t)v.ser->len); }

uint64_t live_series() { return gc_stats().records_by_kind[GK_SERIES]; }

// Allocates and drops many strings, so any slot freed by mistake is handed out again and
// overwritten.
void churn() {
    for (int i = 0; i < 20000; i++) (void)val_string("churn churn churn churn");
    gc_collect();
    for (int i = 0; i < 20000; i++) (void)val_string("overwrite overwrite overwrite");
}

TEST(Collector, FreesWhatNothingReaches) {
    start();
    gc_collect();
    uint64_t before = live_series();
    for (int i = 0; i < 5000; i++) {
        Value b = val_block(4);
        ser_append_value(b.ser, b);  // a block that contains itself
        ser_append_value(b.ser, val_string("dropped"));
    }
    gc_collect();
    EXPECT_LT(live_series(), before + 100);
}

TEST(Collector, KeepsLocalsRegisteredCellsAndBuffers) {
    start();
    Value local = val_string("held by a local");
    static Value registered;
    registered = val_block(2);
    ser_append_value(registered.ser, val_string("held by a registered cell"));
    gc_root_value(&registered);
    std::vector<Value> buffer;
    for (int i = 0; i < 100; i++) buffer.push_back(val_string(("buffer " + std::to_string(i)).c_str()));
    {
        GcRootCells kept(buffer.data(), buffer.size());
        churn();
        for (int i = 0; i < 100; i++) EXPECT_EQ(text_of(buffer[(size_t)i]), "buffer " + std::to_string(i));
    }
    EXPECT_EQ(text_of(local), "held by a local");
    EXPECT_EQ(text_of(*ser_at(registered.ser, 0)), "held by a registered cell");
    gc_unroot_value(&registered);
}

TEST(Collector, ScriptStructuresSurvive) {
    Value v = run(
        "o: make object! [me: none s: copy \"self\"] o/me: o "
        "b: copy [1] append/only b b "
        "mk: func [n] [func [] compose [(n) + 1]] g: mk 41 "
        "p: none parse \"xyz\" [copy p to end] "
        "e: try [1 / 0] "
        "none");
    (void)v;
    churn();
    Value r = run("reduce [o/me/me/s length? b/2/2 g p type? e]");
    ASSERT_EQ(r.type, T_BLOCK);
    EXPECT_EQ(text_of(*ser_at(r.ser, 0)), "self");
    EXPECT_EQ(ser_at(r.ser, 1)->i, 2);
    EXPECT_EQ(ser_at(r.ser, 2)->i, 42);
    EXPECT_EQ(text_of(*ser_at(r.ser, 3)), "xyz");
}

TEST(Collector, PauseAndSwitchStopAutomaticCollection) {
    start();
    gc_collect();
    uint64_t n = gc_stats().collections;
    {
        GcPause pause;
        for (int i = 0; i < 400000; i++) (void)val_string("while paused");
        gc_collect();  // nothing while paused
    }
    EXPECT_EQ(gc_stats().collections, n);
    vm.gc_auto = false;
    for (int i = 0; i < 400000; i++) (void)val_string("while off");
    EXPECT_EQ(gc_stats().collections, n);
    vm.gc_auto = true;
    for (int i = 0; i < 400000; i++) (void)val_string("while on");
    EXPECT_GT(gc_stats().collections, n);
}

TEST(Collector, TortureKeepsNativeArguments) {
    start();
    vm.gc_torture = true;
    Value r = run("reduce [copy \"a\" rejoin [copy \"b\" form 12] mold reduce [copy \"c\"]]");
    vm.gc_torture = false;
    ASSERT_EQ(r.type, T_BLOCK);
    EXPECT_EQ(text_of(*ser_at(r.ser, 1)), "b12");
    EXPECT_EQ(text_of(*ser_at(r.ser, 2)), "[\"c\"]");
}

// Everything a record owns on the C heap counts toward the next collection as it is made:
// a frame's name and value arrays, a function's slot table and locals, an error's texts.
// Each row makes COUNT records with automatic collection off; the volume counted must be
// at least what those records own (the frame slots alone would be far less).
TEST(Collector, CountsWhatRecordsOwn) {
    struct Row {
        const char* code;
        uint64_t owned_each;  // bytes each iteration's records own at the least
    } rows[] = {
        {"loop 1000 [x: make proto [f: 1]]", 9 * (sizeof(Value) + sizeof(void*))},
        {"loop 1000 [x: make object! [a: 1 b: 2 c: 3 d: 4 e: 5 f: 6 g: 7 h: 8]]", 9 * (sizeof(Value) + sizeof(void*))},
        {"loop 1000 [x: func [a b c d e f g h] [a]]", 8 * (sizeof(Value) + sizeof(void*))},
        {"loop 1000 [x: try [make error! {a message of a good length, sixty-four bytes or so .....}]]", 64},
    };
    run("proto: make object! [a: 1 b: 2 c: 3 d: 4 e: 5 f: 6 g: 7] none");
    for (const Row& row : rows) {
        vm.gc_auto = false;
        uint64_t before = vm.gc_bytes_since;
        run(row.code);
        uint64_t counted = vm.gc_bytes_since - before;
        vm.gc_auto = true;
        EXPECT_GE(counted, 1000 * row.owned_each) << row.code;
    }
}

// The next collection comes once about as much as is live has been allocated again, so a
// program's peak stays near twice its live data.
TEST(Collector, NextCollectionFollowsTheLiveVolume) {
    run("held: make block! 200000 loop 200000 [append held copy {a string held alive}] none");
    gc_collect();
    uint64_t live = gc_stats().bytes_live;
    ASSERT_GT(live, uint64_t(8) << 20);
    EXPECT_LE(vm.gc_threshold, live + live / 4);
    run("held: none");
}

// Error records hold texts of their own (id, arguments, a script's category); each kind of
// error made and dropped in a loop must give them back when its record is freed.
TEST(Collector, FreesTheTextsOfErrorRecords) {
    const char* loop =
        "loop 5000 ["
        "try [1 / 0] "                                    // a known id, arguments dropped
        "try [undefined-word-here] "                      // a known id shown as the first argument
        "try [make error! \"a message of some length\"] "  // a user message
        "try [make error! [user my-own-id \"one\" \"two\" \"three\"]] "  // a category and id of a script's
        "try [cause-error 'script 'no-value [\"x\"]] "
        "] none";
    auto in_use = [] { return mallinfo2().uordblks; };
    run(loop);  // the first round fills caches and pools
    gc_collect();
    size_t before = in_use();
    run(loop);
    gc_collect();
    EXPECT_LT(in_use(), before + 64 * 1024) << "about 25000 errors' texts were kept";
}

// A routine's call descriptor lives outside the pools and goes with its function record.
TEST(Collector, FreesRoutineDescriptors) {
    const char* loop =
        "loop 3000 [abs-of: make routine! [n [int] return: [int]] gc-libc \"abs\" abs-of -2] none";
    run("gc-libc: load/library \"libc.so.6\" none");
    run(loop);
    gc_collect();
    size_t before = mallinfo2().uordblks;
    run(loop);
    gc_collect();
    EXPECT_LT(mallinfo2().uordblks, before + 64 * 1024) << "3000 routine descriptors were kept";
}

}  // namespace
