// Boot images: a loaded text read back from its image molds as the text loaded directly.
#include <gtest/gtest.h>
#include <string>
#include "codec/image.h"
#include "codec/mold.h"
#include "codec/scan.h"
#include "core/raise.h"
#include "core/series.h"

namespace {

// Texts that must come back unchanged through an image: a header with nested blocks, every path
// and word form, many scalar literals, and the empty text, which checks an empty block.
const char* const kTexts[] = {
    "QUARN [Title: \"t\"] a: 1 b: [c d/e :f 'g /h i: (j + 2)] \"str^/x\" #{0102} %file.txt",
    "1.5 $2.50 10:20:30 1-Jan-2011/16:39:07-8:00 1x2 1.2.3.4 #\"c\" #issue <tag a> http://x.org/a "
    "me@x.org a/b/c: :a/b 'a/b none true [[[]]] {}",
    "",
};

// Each text is loaded, written to image bytes (this must succeed), and read back. The exact molds
// of the two values are then compared, so a type or value the image changes shows up as different
// text.
TEST(BootImage, ReadsBackWhatWasWritten) {
    for (const char* text : kTexts) {
        Value loaded = load_cstring(text);
        std::string bytes;
        ASSERT_TRUE(image_write(loaded, bytes)) << text;
        Value back = image_read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(mold_text(back, true), mold_text(loaded, true)) << text;
    }
}

// Each cut length from zero up to one byte short of the whole image must make image_read raise a
// ScriptError. If a cut returns normally, the test fails and reports that length.
TEST(BootImage, CutImageRaisesRatherThanReadingPastItsEnd) {
    std::string bytes;
    ASSERT_TRUE(image_write(load_cstring("a [b \"c\" [d]] e"), bytes));
    for (size_t n = 0; n < bytes.size(); n++) {
        bool raised = false;
        try {
            image_read(reinterpret_cast<const uint8_t*>(bytes.data()), n);
        } catch (ScriptError&) {
            raised = true;
        }
        EXPECT_TRUE(raised) << n;
    }
}

}  // namespace
