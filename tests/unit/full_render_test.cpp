// Where the software renderer finds a face's DRAW block, and the rendered size of faces
// whose size fields are extreme.
#include <gtest/gtest.h>
#include <cstring>
#include "app/app.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "eval/eval.h"
#include "view/render.h"

namespace {

// Checks, through the interpreter, which DRAW block effect_draw_block finds in a face's effect
// value and what render_face makes of faces of given sizes. run starts the application once,
// through a static initializer, then loads and evaluates a script; molded turns results into text
// so each case compares strings. Going by the cases, the first draw followed by a block, or by a
// word naming one, wins; anything else gives none.
Value run(const char* code) {
    static bool started = [] { app_startup(); return true; }();
    (void)started;
    return ev_do(load_text(code, strlen(code)));
}

std::string molded(const Value& v) {
    Value s = mold_to_string(v, true);
    return std::string(ser_text(s.ser), (size_t)s.ser->len);
}

TEST(EffectDraw, FirstDrawWithABlockOrAWordNamingOne) {
    struct Case { const char* effect; const char* found; } cases[] = {
        {"[draw [pen 1.2.3]]", "[pen 1.2.3]"},
        {"[fit draw 5 draw [box]]", "[box]"},
        {"[draw]", "none"},
        {"[colorize 1.2.3 draw]", "none"},
        {"[draw shapes]", "[circle]"},
        {"[draw :shapes]", "[circle]"},
        {"[draw 'shapes]", "[circle]"},
        {"[draw no-such-word draw [line]]", "[line]"},
        {"make object! [draw: [arc]]", "[arc]"},
        {"make object! [draw: 5]", "none"},
        {"5", "none"},
    };
    // The word cases below resolve shapes to this global block.
    run("shapes: [circle]");
    for (const Case& c : cases) {
        Value effect = run(c.effect);
        EXPECT_EQ(molded(effect_draw_block(effect)), c.found) << c.effect;
    }
}

TEST(EffectDraw, WordLooksInItsOwnContextFirst) {
    run("shapes: [circle]");
    // The face's own shapes shadows the global one, so [box] rather than [circle] is expected.
    Value face = run("make object! [shapes: [box] effect: [draw shapes]]");
    Value* fx = frm_find(face.obj, "effect");
    ASSERT_TRUE(fx);
    EXPECT_EQ(molded(effect_draw_block(*fx)), "[box]");
}

TEST(RenderFace, SizesAndLimits) {
    EXPECT_EQ(molded(render_face(run("make object! [size: 3x2]"))), "make image! [3x2]");
    EXPECT_EQ(render_face(run("make object! [size: 3x2]"), 9).type, T_NONE);
    EXPECT_EQ(render_face(run("make object! [size: 3x2]"), 8).type, T_IMAGE);
    const char* too_big[] = {"make object! [size: 9223372036854775807x2]", "make object! [size: 70000x70000]",
                             "make object! [size: 2x3000000000]"};
    for (const char* f : too_big) {
        Value face = run(f);
        // Cleared before each call so the id checked is the one this render raised.
        vm.raised = RaisedError();
        EXPECT_THROW(render_face(face), ScriptError) << f;
        EXPECT_EQ(vm.raised.id, "no-memory") << f;
    }
}

}  // namespace
