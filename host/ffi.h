// External libraries: library!, routine! and struct! records, shared by their files.
#pragma once
#include <cstdint>
#include <string>
#include "core/symbol.h"
#include "core/value.h"

// Type codes of declarations, from their type words.
enum DeclCode : uint8_t {
    DC_UNKNOWN = 0, DC_INTEGER = 1, DC_CHAR = 2, DC_LOGIC = 3, DC_STRING = 4, DC_STRUCT = 5,
    DC_DECIMAL = 6, DC_PAIR = 7
};

// The type word of a declaration block: its first element's text ("" when it has none).
std::string decl_type_text(const Value& block);
DeclCode decl_code(const std::string& type_text);
// C types wider or narrower than the code alone says: "long" is 64-bit, "float" single,
// "bool"/"boolean" one byte.
bool decl_is(const std::string& type_text, const char* word);

struct LibraryRec {
    void* handle;  // null once freed
    std::string name;
};

// Field kinds of a struct; pointers (string and struct reference fields) are 64-bit here.
enum FieldKind : uint8_t {
    FK_INTEGER, FK_LONG, FK_CHAR, FK_LOGIC, FK_STRING, FK_NESTED, FK_STRUCT_REF, FK_DECIMAL, FK_PAIR
};

struct StructField {
    Symbol* name;
    std::string type_text;  // as declared; "" when none was given
    FieldKind kind;
    uint32_t offset, size;
    char* text;             // owned copy of the text last stored in a string field
    bool c_text;            // the string field's address was stored there by C code
    const char* before;     // the string field's address when C code was handed the struct
    Value ref;              // the struct! a struct reference field refers to, else none!
};

struct StructRec {
    int nfields;
    StructField* fields;
    uint32_t len;
    uint8_t* data;
};

inline StructRec* struct_of(const Value& v) { return static_cast<StructRec*>(v.ptr); }
inline LibraryRec* library_of(const Value& v) { return static_cast<LibraryRec*>(v.ptr); }

// make struct! with a spec block and initial data (block!, binary! or anything else).
Value struct_make(const Value& spec, const Value& init);
Value struct_field_get(const Value& st, const Symbol* name);
Value struct_values(const Value& st);  // a new block of the field values, in order
Value struct_bytes(const Value& st);   // a new binary holding a copy of the data
void struct_field_set(const Value& st, const Symbol* name, const Value& v);
void struct_mold(Series* out, const Value& st);
// Around C code having the struct: string fields whose address it changed read from there.
void struct_before_call(StructRec* s);
void struct_after_call(StructRec* s);

// load/library, make routine! and free of a library!.
bool library_load(const char* name, Value* out);
bool routine_make(const Value& spec, const Value& lib, const Value& name, Value* out);
// A routine's call descriptor, freed with its function record (routines are never cloned).
void routine_free(void* routine);
