// Internals of the value model: cells, series growth, interning, frames, binding.
#include <gtest/gtest.h>
#include "core/frame.h"
#include "core/image.h"
#include "core/series.h"
#include "core/symbol.h"
#include "core/value.h"

TEST(Cell, ClearedCellIsNoneAndTruthRules) {
    Value v;
    // The cell is filled with a nonzero byte pattern first, so the checks show that val_clear
    // writes the type itself and does not just rely on memory that happens to be zero.
    memset(&v, 0xAB, sizeof v);
    val_clear(&v);
    EXPECT_EQ(v.type, T_NONE);
    // Only none, unset and a false logic value are falsy here; the integer zero and an empty
    // string both count as true.
    EXPECT_FALSE(truthy(v));
    EXPECT_FALSE(truthy(val_unset()));
    EXPECT_FALSE(truthy(val_logic(false)));
    EXPECT_TRUE(truthy(val_int(0)));
    EXPECT_TRUE(truthy(val_string("")));
    // The cell size is pinned at 32 bytes, so any change to the layout of Value fails this test.
    EXPECT_EQ(sizeof(Value), 32u);
}

TEST(Cell, TupleCountFromFourthByte) {
    EXPECT_EQ(val_tuple4(2, 7, 8, 255).count, 3);
    EXPECT_EQ(val_tuple4(0, 0, 0, 255).count, 3);
    EXPECT_EQ(val_tuple4(1, 2, 3, 4).count, 4);
}

TEST(Cell, CopiesShareSeriesButNotIndex) {
    Value a = val_string("abc");
    // Copying a Value shares the series pointer, so a sees the byte appended through b. The index
    // belongs to each cell, though: a reads "abcd" from 0, and b reads "bcd" from 1.
    Value b = a;
    b.index = 1;
    ser_append_byte(b.ser, 'd');
    EXPECT_STREQ(val_text(a), "abcd");
    EXPECT_STREQ(val_text(b), "bcd");
    // An empty string still gets a series, with len 0 and a zero byte at position 0.
    Value e = val_string("");
    EXPECT_EQ(e.ser->len, 0);
    EXPECT_EQ(ser_text(e.ser)[0], 0);
    // A zero width comes back as 1, while the nonzero height stays as given.
    Value img = val_image(0, 5);
    EXPECT_EQ(img.img->width, 1);
    EXPECT_EQ(img.img->height, 5);
}

TEST(Series, GrowthDoubles) {
    Series* s = ser_new(SK_VALUES, 0);
    // Asking for capacity 0 still allocates room for one value.
    EXPECT_EQ(s->cap, 1);
    ser_append_value(s, val_int(1));
    EXPECT_EQ(s->cap, 1);
    // Each append past the capacity doubles it, so the capacity goes 1, 2, then 4 on the third
    // value.
    ser_append_value(s, val_int(2));
    EXPECT_EQ(s->cap, 2);
    ser_append_value(s, val_int(3));
    EXPECT_EQ(s->cap, 4);
    Series* b = ser_new(SK_VALUES, 8);
    // ser_grow keeps doubling from the current capacity until the request fits: 8 asked for 9
    // gives 16, and 8 asked for 40 goes through 16 and 32 to 64.
    ser_grow(b, 9);
    EXPECT_EQ(b->cap, 16);
    Series* c = ser_new(SK_VALUES, 8);
    ser_grow(c, 40);
    EXPECT_EQ(c->cap, 64);
}

TEST(Series, InsertAndRemoveClampAndKeepTerminator) {
    Series* s = ser_new(SK_TEXT, 4);
    ser_append_text(s, "abcde");
    ser_insert_byte(s, -3, 'X');
    EXPECT_STREQ(ser_text(s), "Xabcde");
    ser_insert_byte(s, 99, 'Y');
    EXPECT_STREQ(ser_text(s), "XabcdeY");
    Series* t = ser_new(SK_TEXT, 8);
    ser_append_text(t, "12345");
    // A removal that runs past the end is cut to the bytes that exist, so removing 10 from
    // position 2 leaves "12", still terminated at len.
    ser_remove(t, 2, 10);
    EXPECT_STREQ(ser_text(t), "12");
    EXPECT_EQ(ser_text(t)[t->len], 0);
    // A removal starting beyond len changes nothing.
    ser_remove(t, 7, 1);
    EXPECT_EQ(t->len, 2);
}

TEST(Symbols, InternIsCaseSensitiveWithSharedCanon) {
    // Interning the same spelling twice returns the same pointer. Another casing gets its own
    // Symbol but shares canon, and sym_is matches "aBc" against "ABC" regardless of case.
    Symbol* a = sym_intern("abc");
    EXPECT_EQ(a, sym_intern("abc"));
    Symbol* b = sym_intern("ABC");
    EXPECT_NE(a, b);
    EXPECT_EQ(a->canon, b->canon);
    EXPECT_TRUE(sym_is(b, "aBc"));
}

TEST(Frames, LookupIgnoresCaseAndFindsNewest) {
    Frame* f = frm_new(nullptr);
    frm_add(f, sym_intern("Width"), val_int(1));
    // Frame lookup goes by canon, so "WIDTH" finds the slot added as "Width".
    ASSERT_NE(frm_find(f, sym_intern("WIDTH")), nullptr);
    frm_add(f, sym_intern("x"), val_int(1));
    // A second add of x appends a new slot instead of replacing the first, which makes count 3;
    // lookup returns the most recently added slot.
    frm_add(f, sym_intern("x"), val_int(2));
    EXPECT_EQ(frm_find(f, sym_intern("x"))->i, 2);
    EXPECT_EQ(f->count, 3);
    // Fourteen more names bring the frame to 17 entries, at which point the capacity has reached
    // 32.
    for (int i = 0; i < 14; i++) frm_add(f, sym_intern(("w" + std::to_string(i)).c_str()), val_int(i));
    EXPECT_EQ(f->cap, 32);
    EXPECT_EQ(frm_find(f, sym_intern("W13"))->i, 13);
    EXPECT_EQ(frm_find(f, sym_intern("X"))->i, 2);  // indexed lookups keep newest-first
    // Truncating to 2 keeps only the first two slots added, Width and the first x, so x reads 1
    // again and w0 is gone.
    frm_truncate(f, 2);
    EXPECT_EQ(frm_find(f, sym_intern("w0")), nullptr);
    EXPECT_EQ(frm_find(f, sym_intern("x"))->i, 1);
}

TEST(Frames, UnboundSetInsideFunctionFrameGoesToRoot) {
    // vm.root and vm.current are global; current is set back to root at the end so later tests
    // start from the root frame.
    vm.root = frm_new(nullptr);
    Frame* fn = frm_new(vm.root);
    vm.current = fn;
    // A set-word with no existing binding, assigned while a function frame is current, creates its
    // word in the root frame, not in the current one.
    word_assign_setword(val_word(T_SET_WORD, "newword"), val_int(5));
    EXPECT_NE(frm_find(vm.root, sym_intern("newword")), nullptr);
    EXPECT_EQ(frm_find(fn, sym_intern("newword")), nullptr);
    vm.current = vm.root;
}

TEST(Frames, BindVariants) {
    Frame* f = frm_new(nullptr);
    frm_add(f, sym_intern("a"), val_int(1));
    Value inner = val_block();
    ser_append_value(inner.ser, val_word(T_WORD, "a"));
    Value blk = val_block();
    for (const char* w : {"a", "b"}) ser_append_value(blk.ser, val_word(T_WORD, w));
    ser_append_value(blk.ser, val_word(T_LIT_WORD, "a"));
    ser_append_value(blk.ser, inner);
    // bind_known binds only words already in the frame and descends into nested blocks: "a" binds
    // at both levels, while "b" and the lit-word stay unbound.
    bind_known(blk.ser, f);
    EXPECT_EQ(ser_at(blk.ser, 0)->word.bind, f);
    EXPECT_EQ(ser_at(blk.ser, 1)->word.bind, nullptr);
    EXPECT_EQ(ser_at(blk.ser, 2)->word.bind, nullptr);  // lit-words stay unbound
    EXPECT_EQ(ser_at(inner.ser, 0)->word.bind, f);
    Symbol* listed[] = {sym_intern("B")};
    // The listed symbols are bound as well, matched regardless of case, so "B" binds the word b.
    bind_known_or_listed(blk.ser, f, listed, 1);
    EXPECT_EQ(ser_at(blk.ser, 1)->word.bind, f);
}
