// Windows on the in-memory window system: what show makes of faces (sizes, kinds, check
// state, timers, closing) and the pixels the window renderer paints.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "app/app.h"
#include "codec/scan.h"
#include "core/frame.h"
#include "core/gc.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/error.h"
#include "eval/eval.h"
#include "view/platform/platform.h"
#include "view/windows.h"

namespace {

// Before anything opens a window system: these tests drive the in-memory one.
const bool kHeadless = [] { setenv("Q2_HEADLESS", "1", 1); return true; }();

Value run(const char* code) {
    static bool started = [] { app_startup(); return true; }();
    (void)started;
    (void)kHeadless;
    return ev_do(load_text(code, strlen(code)));
}

Value run(const std::string& code) { return run(code.c_str()); }

ViewWindow* record_of(const Value& face) {
    for (ViewWindow* w = view_windows(); w; w = w->next)
        if (w->face.obj == face.obj) return w;
    return nullptr;
}

// Shows a window face (in a fresh screen) and answers its record.
ViewWindow* open_window(const std::string& spec) {
    run("unview/all");
    Value face = run("win: make object! [" + spec + "] view/new win win");
    ViewWindow* w = record_of(face);
    EXPECT_TRUE(w && w->handle) << spec;
    return w;
}

struct Pixels {
    const uint8_t* px = nullptr;
    int w = 0, h = 0;
    uint32_t at(int x, int y) const {
        const uint8_t* p = px + ((size_t)y * w + x) * 4;
        return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
};

Pixels pixels_of(ViewWindow* w) {
    Pixels p;
    p.px = headless::window_pixels(w->handle, &p.w, &p.h);
    return p;
}

uint32_t rgb(int r, int g, int b) { return (uint32_t)r << 16 | (uint32_t)g << 8 | (uint32_t)b; }

TEST(Windows, ClientSizeAndPlace) {
    ViewWindow* w = open_window("size: 10x10");
    int x, y, cw, ch;
    headless::window_rect(w->handle, &x, &y, &cw, &ch);
    EXPECT_EQ(cw, 20);
    EXPECT_EQ(ch, 20);
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 60);
    EXPECT_EQ(run("win/size").pair.x, 10);  // the face keeps its size
    run("win/offset: 300x300 show win");
    headless::window_rect(w->handle, &x, &y, &cw, &ch);
    EXPECT_EQ(x, 60);  // an open window is not moved by a second show
    w = open_window("size: none text: \"T\"");
    headless::window_rect(w->handle, &x, &y, &cw, &ch);
    EXPECT_EQ(cw, 400);
    EXPECT_EQ(ch, 300);
    EXPECT_STREQ(headless::title(w->handle), "QUARN - T");
    w = open_window("size: 9223372036854775807x-5 pane: reduce [make object! [size: 9223372036854775807x9223372036854775807]]");
    headless::window_rect(w->handle, &x, &y, &cw, &ch);
    EXPECT_EQ(ch, 20);
    EXPECT_TRUE(pixels_of(w).px);
    run("win/pane/1/offset: -9223372036854775807x5");
    view_reposition_children(w);
    EXPECT_TRUE(pixels_of(w).px);
    w = open_window("size: 50x50 text: none");
    EXPECT_STREQ(headless::title(w->handle), "QUARN");
}

TEST(Windows, ChildrenAreCutToTheClientArea) {
    ViewWindow* w = open_window("size: 100x80 pane: reduce [make object! [offset: 10x10 size: 500x1] make object! [text: 1]]");
    PfHandle* kids[4];
    ASSERT_EQ(headless::children(w->handle, kids, 4), 2);
    headless::ChildState s;
    ASSERT_TRUE(headless::child_state(kids[0], &s));
    EXPECT_EQ(s.w, 100);
    EXPECT_EQ(s.h, 2);
    ASSERT_TRUE(headless::child_state(kids[1], &s));
    EXPECT_EQ(s.w, 100);  // no size: 100x24
    EXPECT_EQ(s.h, 24);
    EXPECT_EQ(run("same? win get in first win/pane 'parent-face").i, 1);
}

TEST(Windows, ShowingTheScreenClosesExactlyTheStaleWindows) {
    run("unview/all");
    run("a: make object! [size: 50x50] b: make object! [size: 60x60] view/new a view/new b");
    ViewWindow* a = record_of(run("a"));
    ViewWindow* b = record_of(run("b"));
    ASSERT_TRUE(a && b && a->handle && b->handle);
    EXPECT_TRUE(view_running());
    run("remove find system/view/screen-face/pane a show system/view/screen-face");
    EXPECT_EQ(a->handle, nullptr);
    EXPECT_NE(b->handle, nullptr);
    EXPECT_TRUE(view_running());
    run("unview/only b");
    EXPECT_EQ(b->handle, nullptr);
    EXPECT_FALSE(view_running());
    // A closed window's record keeps its face and opens anew.
    run("view/new a");
    EXPECT_NE(a->handle, nullptr);
    EXPECT_EQ(record_of(run("a")), a);
}

TEST(Windows, KindsByStyle) {
    run("edit-feel: make object! [engage: none] ctx-text: make object! [edit: edit-feel]");
    struct Case { const char* face; int kind; } cases[] = {
        {"style: 'btn-enter", CK_BUTTON},        {"style: 'BUTTON", CK_BUTTON},
        {"style: 'field", CK_FIELD},             {"style: 'field feel: edit-feel", CK_FIELD},
        {"style: 'field feel: make object! []", CK_CANVAS},
        {"style: 'field effect: [gradient 1.2.3 4.5.6]", CK_CANVAS},
        {"style: 'area", CK_AREA},               {"style: 'check-line", CK_CHECK},
        {"style: 'tog", CK_CHECK},               {"style: 'rotary", CK_RADIO},
        {"style: 'scroller", CK_SLIDER},         {"style: 'progress", CK_PROGRESS},
        {"style: 'box", CK_CANVAS},              {"style: \"field\"", CK_CANVAS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(control_kind_of(run(std::string("make object! [") + c.face + "]")), c.kind) << c.face;
    run("ctx-text: none");
}

TEST(Windows, CheckStateGoesBackIntoData) {
    ViewWindow* w = open_window(
        "size: 200x100 pane: reduce [make object! [style: 'check data: none state: true] "
        "make object! [style: 'radio data: false state: true] make object! [style: 'field text: \"ab\"]]");
    PfHandle* kids[3];
    ASSERT_EQ(headless::children(w->handle, kids, 3), 3);
    headless::ChildState s;
    headless::child_state(kids[0], &s);
    EXPECT_EQ(s.checked, 1);  // data none: the state decides
    headless::child_state(kids[1], &s);
    EXPECT_EQ(s.checked, 1);
    headless::child_state(kids[2], &s);
    EXPECT_STREQ(s.text, "ab");
    headless::type_text(kids[2], "cd");
    PfNotice n{};
    n.type = PF_CLICK;
    n.target = kids[0];
    headless::inject(n);  // the user unchecks it
    EXPECT_EQ(run("win/pane/1/data").type, T_LOGIC);
    EXPECT_EQ(run("win/pane/1/data").i, 0);
    EXPECT_EQ(run("win/pane/2/data").i, 1);
    EXPECT_EQ(run("win/pane/3/text = \"abcd\"").i, 1);
    // The radio buttons of a window are one group.
    w = open_window("size: 200x100 pane: reduce [make object! [style: 'radio data: true] make object! [style: 'radio]]");
    ASSERT_EQ(headless::children(w->handle, kids, 3), 2);
    n.target = kids[1];
    headless::inject(n);
    EXPECT_EQ(run("(reduce [win/pane/1/data win/pane/2/data]) = reduce [false true]").i, 1);
}

// A throw out of a button's action waits until the window system has returned; the value
// it carries must outlive the collections of the notices and layouts before that.
TEST(Windows, ValueThrownFromAnActionSurvivesUntilRethrown) {
    ViewWindow* w = open_window(
        "size: 200x100 pane: reduce [make object! [style: 'button text: \"go\" "
        "action: func [face value] [throw rejoin [\"thrown\" \" text\"]]]]");
    PfHandle* kids[1];
    ASSERT_EQ(headless::children(w->handle, kids, 1), 1);
    vm.catch_depth++;  // as inside a catch
    PfNotice n{};
    n.type = PF_CLICK;
    n.target = kids[0];
    headless::inject(n);
    for (int round = 0; round < 2; round++) {
        gc_collect();
        for (int i = 0; i < 20000; i++) (void)val_string("allocated before the rethrow");
    }
    std::string got;
    try {
        view_pump_events(0);
    } catch (ThrowSignal& t) {
        got = t.value.type == T_STRING ? std::string(ser_text(t.value.ser), (size_t)t.value.ser->len) : "(not a string)";
    }
    vm.catch_depth--;
    EXPECT_EQ(got, "thrown text");
}

TEST(Windows, CloseRequestAndFocus) {
    ViewWindow* w = open_window("size: 100x50 pane: reduce [fld: make object! [style: 'field size: 80x20]]");
    PfHandle* kids[1];
    ASSERT_EQ(headless::children(w->handle, kids, 1), 1);
    PfNotice n{};
    n.type = PF_FOCUS;
    n.target = kids[0];
    n.flag = 1;
    headless::inject(n);  // the field took the keyboard: it is the focal face
    EXPECT_EQ(run("same? fld system/view/screen-face/focal-face").i, 1);
    EXPECT_EQ(run("same? fld focal-face").i, 1);
    run("focal-face: none system/view/screen-face/focal-face: fld show fld");
    headless::ChildState s;
    ASSERT_TRUE(headless::child_state(kids[0], &s));
    EXPECT_EQ(s.focused, 1);
    n = PfNotice{};
    n.type = PF_CLOSE;
    n.target = w->handle;
    headless::inject(n);
    EXPECT_EQ(w->handle, nullptr);
    EXPECT_FALSE(view_running());
    EXPECT_EQ(run("length? system/view/screen-face/pane").i, 0);
    run("system/view/screen-face/focal-face: none");
}

TEST(Windows, Rates) {
    struct Case { const char* rate; int ms; } cases[] = {
        {"0", 50}, {"1000", 10}, {"0:01:30", 60000}, {"4", 250}, {"2.5", 400}, {"-3", 50},
        {"0.0", 50}, {"0:0:0", 50}, {"none", 0}, {"\"x\"", 0}, {"100000", 10},
    };
    for (const Case& c : cases) {
        ViewWindow* w = open_window(std::string("size: 50x50 rate: ") + c.rate);
        EXPECT_EQ(headless::timer_ms(w->handle), c.ms) << c.rate;
    }
    // The smallest rate anywhere in the tree, through panes.
    ViewWindow* w = open_window("size: 50x50 rate: 2 pane: reduce [make object! [pane: make object! [rate: 20]]]");
    EXPECT_EQ(headless::timer_ms(w->handle), 50);
}

TEST(Windows, GetAndSetFace) {
    EXPECT_EQ(run("get-face make object! [text: 42]").i, 42);
    EXPECT_EQ(run("get-face 5").type, T_NONE);
    EXPECT_EQ(run("set-face f: make object! [] 7").i, 7);
    EXPECT_EQ(run("f/text").i, 7);
}

TEST(Render, CanvasShowsTheWindowGradientBehindIt) {
    ViewWindow* w = open_window(
        "size: 100x101 effect: [gradient 255.0.0 0.0.255] pane: reduce [make object! [offset: 20x30 size: 40x40]]");
    Pixels p = pixels_of(w);
    ASSERT_TRUE(p.px);
    for (int y : {0, 30, 50, 69, 100}) {
        int u = y * 255 / 100;
        uint32_t want = rgb(255 * (255 - u) / 255, 0, 255 * u / 255);
        EXPECT_EQ(p.at(5, y), want) << y;
        if (y >= 30 && y < 70) {
            EXPECT_EQ(p.at(30, y), want) << y;  // inside the canvas
        }
    }
}

TEST(Render, GradientOfOneRowIsTheFirstColour) {
    // Window children are at least 2 pixels each way: the one-row face is nested.
    ViewWindow* w = open_window("size: 100x40 pane: reduce [make object! [size: 100x40 color: 224.224.224 "
                                "pane: make object! [size: 100x1 effect: [gradient 10.20.30 200.200.200]]]]");
    Pixels p = pixels_of(w);
    EXPECT_EQ(p.at(50, 0), rgb(10, 20, 30));
    EXPECT_EQ(p.at(50, 1), rgb(224, 224, 224));
}

TEST(Render, ArrowRotatedPointsRight) {
    ViewWindow* w = open_window("size: 100x100 pane: reduce [make object! [size: 100x100 color: 255.255.255 effect: [arrow 255.0.0 50 rotate 90]]]");
    Pixels p = pixels_of(w);
    uint32_t red = rgb(255, 0, 0), white = rgb(255, 255, 255);
    // s = 25: shaft from x 27.5 to 53.75 at y 45..55, head from there to the tip at 72.5.
    EXPECT_EQ(p.at(30, 50), red);
    EXPECT_EQ(p.at(70, 50), red);
    EXPECT_EQ(p.at(58, 42), red);
    EXPECT_EQ(p.at(30, 40), white);
    EXPECT_EQ(p.at(75, 50), white);
    EXPECT_EQ(p.at(24, 50), white);
}

TEST(Render, ImagePlacement) {
    run("small: make image! [50x50 0.200.0] wide: make image! [150x50 0.0.200]");
    ViewWindow* w = open_window("size: 100x100 pane: reduce [make object! [size: 100x100 color: 255.255.255 image: small]]");
    Pixels p = pixels_of(w);
    EXPECT_EQ(p.at(99, 99), rgb(0, 200, 0));  // stretched to the face
    EXPECT_EQ(p.at(0, 0), rgb(0, 200, 0));
    w = open_window("size: 100x100 pane: reduce [make object! [size: 100x100 color: 255.255.255 image: wide]]");
    p = pixels_of(w);
    EXPECT_EQ(p.at(50, 24), rgb(255, 255, 255));  // natural size at -25x25, cropped
    EXPECT_EQ(p.at(50, 25), rgb(0, 0, 200));
    EXPECT_EQ(p.at(0, 74), rgb(0, 0, 200));
    EXPECT_EQ(p.at(50, 75), rgb(255, 255, 255));
    // Half-clear pixels are weighed by their opacity over what is below.
    run("half: make image! 1x1 poke half 1 255.0.0.128");
    w = open_window("size: 10x10 pane: reduce [make object! [size: 10x10 color: 255.255.255 image: half]]");
    p = pixels_of(w);
    EXPECT_EQ(p.at(5, 5), rgb(255, 128, 128));
    w = open_window("size: 100x100 pane: reduce [make object! [size: 100x100 color: 255.255.255 image: small effect: [tile]]]");
    p = pixels_of(w);
    EXPECT_EQ(p.at(75, 75), rgb(0, 200, 0));
}

// Rows of a face that hold any text pixel (black on white).
std::string inked_rows(ViewWindow* w, int height) {
    Pixels p = pixels_of(w);
    std::string rows;
    for (int y = 0; y < height; y++) {
        bool ink = false;
        for (int x = 0; x < p.w; x++) ink |= p.at(x, y) == 0;
        rows += ink ? 'X' : '.';
    }
    return rows;
}

int first_inked_column(ViewWindow* w) {
    Pixels p = pixels_of(w);
    for (int x = 0; x < p.w; x++)
        for (int y = 0; y < p.h; y++)
            if (p.at(x, y) == 0) return x;
    return -1;
}

TEST(Render, TextLinesWrapAndAlignment) {
    // Lines are the measured 14 pixels apart at size 12; para absent, so origin 0x0.
    std::string face = "size: 200x40 pane: reduce [make object! [size: 200x40 color: 255.255.255 text: ";
    ViewWindow* w = open_window(face + "\"A^/^/a\"]]");
    EXPECT_EQ(inked_rows(w, 40), "XXXXXXX.......................XXXXX.....");
    w = open_window(face + "\"A^/\"]]");
    EXPECT_EQ(inked_rows(w, 20), "XXXXXXX.............");
    // Wrapping at the space when the line does not fit; none without wrap?.
    std::string narrow = "size: 30x40 pane: reduce [make object! [size: 30x40 color: 255.255.255 text: \"AAA AAA\" ";
    w = open_window(narrow + "para: make object! [origin: 0x0 margin: 0x0 wrap?: true]]]");
    EXPECT_EQ(inked_rows(w, 24), "XXXXXXX.......XXXXXXX...");
    w = open_window(narrow + "para: make object! [origin: 0x0 margin: 0x0 wrap?: false]]]");
    EXPECT_EQ(inked_rows(w, 20), "XXXXXXX.............");
    // Alignment by font/align: right puts the text against the far side.
    w = open_window(face + "\"A\" font: make object! [align: 'right]]]");
    EXPECT_GT(first_inked_column(w), 180);
    w = open_window(face + "\"A\" font: make object! [align: 'center]]]");
    int c = first_inked_column(w);
    EXPECT_GT(c, 90);
    EXPECT_LT(c, 105);
    w = open_window(face + "\"A\" font: make object! [valign: 'bottom]]]");
    EXPECT_EQ(inked_rows(w, 40).substr(26), "XXXXXXX.......");
}

int last_inked_column(ViewWindow* w) {
    Pixels p = pixels_of(w);
    for (int x = p.w - 1; x >= 0; x--)
        for (int y = 0; y < p.h; y++)
            if (p.at(x, y) == 0) return x;
    return -1;
}

// What is painted is what is measured: the ink of a line ends inside the size-text of its
// face, close to its end, for large and monospaced fonts alike; a wrapped paragraph stays
// inside its face; a caret lands at the left edge of its character's ink.
TEST(Render, PaintedTextFitsItsMeasure) {
    struct Case { const char* text; const char* font; };
    const Case cases[] = {
        {"Wide title WWWWMMMM", "size: 40"},
        {"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm", "size: 12"},
        {"monospace text, 0123456789 0123456789", "name: \"Mono\" size: 30"},
        {"iiiiiiiiiiii llllllll", "size: 24"},
    };
    for (const Case& c : cases) {
        std::string face = std::string("make object! [size: 1900x60 color: 255.255.255 text: \"") + c.text +
                           "\" font: make object! [" + c.font + "]]";
        ViewWindow* w = open_window("size: 1900x60 pane: reduce [" + face + "]");
        int64_t measured = run("first size-text " + face).i;
        int last = last_inked_column(w);
        EXPECT_LT(last, measured) << c.text;
        EXPECT_GT(last, measured - 16) << c.text;
    }
    // Eight lines wrapped in a narrow face: no ink right of it, none below the measure.
    std::string para = "para: make object! [origin: 0x0 margin: 0x0 wrap?: true]";
    std::string face = "make object! [size: 60x200 color: 255.255.255 text: \"wrap this text inside a narrow face "
                       "please\" " + para + "]";
    ViewWindow* w = open_window("size: 100x200 pane: reduce [" + face + "]");
    EXPECT_LT(last_inked_column(w), 60);
    int64_t tall = run("second size-text " + face).i;
    std::string rows = inked_rows(w, 200);
    EXPECT_EQ(rows.find_last_of('X') / 14, (size_t)(tall / 14 - 1));
    // The caret before the second "x" of a second line is where it is drawn (one pixel into
    // its cell; the first x leaves the column before it clear).
    w = open_window("size: 200x40 pane: reduce [make object! [size: 200x40 color: 255.255.255 text: \"ab^/xx\"]]");
    Value at = run("caret-to-offset make object! [text: \"ab^/xx\"] 5");
    EXPECT_EQ(at.pair.y, 14);
    Pixels p = pixels_of(w);
    int ink = -1;
    for (int x = 0; x < p.w && ink < 0; x++)
        for (int y = 14 + 2; y < 14 + 7; y++)
            if (p.at(x, y) == 0 && x >= (int)at.pair.x) { ink = x; break; }
    EXPECT_EQ(ink, at.pair.x + 1);
}

TEST(Render, TextShadowIsAQuarterOfTheColour) {
    ViewWindow* w = open_window("size: 40x20 pane: reduce [make object! [size: 40x20 color: 255.255.255 text: \"A\" "
                                "font: make object! [color: 200.100.40 shadow: 2x2]]]");
    Pixels p = pixels_of(w);
    // A glyph starts one pixel into its cell, spread over it: the top row of "A" is 3 to 5.
    EXPECT_EQ(p.at(3, 0), rgb(200, 100, 40));
    EXPECT_EQ(p.at(7, 2), rgb(50, 25, 10));  // the same row of the shadow, 2 across and down
    EXPECT_EQ(p.at(8, 2), rgb(255, 255, 255));
}

TEST(Render, NestedPanesAddTheirOffsetsAndClip) {
    ViewWindow* w = open_window(
        "size: 100x100 pane: reduce [make object! [size: 100x100 color: 255.255.255 pane: reduce ["
        "make object! [offset: 10x10 size: 50x50 pane: make object! [offset: 5x5 size: 40x40 "
        "pane: make object! [offset: 30x30 size: 30x30 color: 0.0.0]]]]]]");
    Pixels p = pixels_of(w);
    EXPECT_EQ(p.at(45, 45), 0u);   // 10 + 5 + 30
    EXPECT_EQ(p.at(44, 44), rgb(255, 255, 255));
    EXPECT_EQ(p.at(54, 54), 0u);   // the middle face ends at 55
    EXPECT_EQ(p.at(55, 55), rgb(255, 255, 255));
}

TEST(Render, RedrawFeelRunsAndItsErrorsComeOutOfThePump) {
    run("redraws: 0 counting: make object! [redraw: func [face act pos] [redraws: redraws + 1 face/color: 1.2.3]]");
    ViewWindow* w = open_window("size: 50x50 pane: reduce [make object! [size: 50x50 pane: make object! "
                                "[size: 10x10 feel: counting]]]");
    EXPECT_TRUE(view_pump_events(0));
    EXPECT_EQ(run("redraws").i, 1);
    EXPECT_EQ(pixels_of(w).at(5, 5), rgb(1, 2, 3));  // drawn after its redraw changed it
    run("failing: make object! [redraw: func [face act pos] [1 / 0]]");
    open_window("size: 50x50 pane: reduce [make object! [size: 50x50 pane: make object! [size: 10x10 feel: failing]]]");
    EXPECT_ANY_THROW(view_pump_events(0));
    run("unview/all");
    EXPECT_NO_THROW(view_pump_events(0));
}

// Handlers run while painting change the tree being painted: the painter reads what it
// needs again after each one and copes with panes grown, emptied or replaced, faces
// dropped and collected, and windows closed under it.
TEST(Render, RedrawHandlersMayChangeWhatIsBeingPainted) {
    // The second face of the pane is drawn only while the pane still holds it.
    struct Case { const char* what; const char* handler; bool closes; uint32_t second; };
    const Case cases[] = {
        {"pane grown past its storage", "if 100 > length? p/pane [insert/dup tail p/pane none 10000]", false,
         rgb(9, 9, 9)},
        {"pane emptied and collected", "clear p/pane recycle", false, rgb(255, 255, 255)},
        // the walk finishes the pane it began, kept from the collector
        {"pane replaced and collected", "p/pane: none recycle", false, rgb(9, 9, 9)},
        {"window closed", "unview/all recycle", true, 0},
    };
    for (const Case& c : cases) {
        run(std::string("changer: make object! [redraw: func [face act pos] [") + c.handler + " face/color: 1.2.3]]");
        run("p: make object! [size: 100x100 color: 255.255.255 pane: none]");
        run("p/pane: reduce [make object! [size: 10x10 feel: changer] make object! [offset: 20x20 size: 10x10 "
            "color: 9.9.9]]");
        ViewWindow* w = open_window("size: 100x100 pane: reduce [p]");
        PfHandle* handle = w->handle;
        EXPECT_NO_THROW(view_pump_events(0)) << c.what;
        PfHandle* all[4];
        int open = headless::windows(all, 4);
        if (c.closes) {
            EXPECT_EQ(open, 0) << c.what;
            continue;
        }
        int pw, ph;
        const uint8_t* px = headless::window_pixels(handle, &pw, &ph);
        ASSERT_TRUE(px) << c.what;
        Pixels pix{px, pw, ph};
        EXPECT_EQ(pix.at(5, 5), rgb(1, 2, 3)) << c.what;  // drawn after its handler ran
        EXPECT_EQ(pix.at(25, 25), c.second) << c.what;
    }
    run("unview/all");
}

TEST(Render, ButtonBevel) {
    ViewWindow* w = open_window("size: 100x100 pane: reduce [make object! [style: 'button size: 40x20 color: 100.100.100 "
                                "edge: make object! [color: 40.80.120]]]");
    Pixels p = pixels_of(w);
    EXPECT_EQ(p.at(0, 0), rgb(40, 80, 120));
    EXPECT_EQ(p.at(1, 1), rgb((40 + 765) / 4, (80 + 765) / 4, (120 + 765) / 4));
    EXPECT_EQ(p.at(38, 18), rgb(20, 40, 60));
    EXPECT_EQ(p.at(20, 5), rgb(100, 100, 100));
}

}  // namespace
