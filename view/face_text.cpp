/*
 * host_text copies the text types byte for byte from their series and molds every other value, so
 * any field value yields a string; face_text applies it only to the `text` field.
 */
#include "face_text.h"
#include "codec/mold.h"
#include "core/series.h"
#include "face_fields.h"

constexpr size_t kMaxFormedText = 511;

std::string host_text(const Value& v) {
    switch (v.type) {
    case T_NONE: case T_UNSET: return {};
    case T_STRING: case T_FILE: case T_URL: case T_EMAIL: case T_ISSUE: case T_TAG:
        return std::string((const char*)val_bytes(v), (size_t)val_len(v));
    default: {
        std::string s = mold_text(v, false);
        if (s.size() > kMaxFormedText) s.resize(kMaxFormedText);
        return s;
    }
    }
}

std::string face_text(const Value& face) { return host_text(face_field(face, "text")); }
