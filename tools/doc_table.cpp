/*
 * Builds the table of descriptions from the loaded boot texts and the docs text. It scans each
 * text for function definitions whose spec blocks carry a description, keeping the latest block
 * per canonical name in order of first appearance. It then reads the words section of docs, entry
 * by entry, and either adds a name no text declares or merges the entry's descriptions into the
 * matching declaration. A title or argument described twice, or an argument the declaration lacks,
 * fails the build with a reason. The result is a words block of names and merged specs, followed
 * by the docs arguments block as given.
 */
#include "doc_table.h"
#include <map>
#include "core/series.h"
#include "core/symbol.h"

namespace {

// A spec block read as a title and its arguments and refinements, each with its type block
// and description when it has them. What follows /local is no one's business here.
struct Item {
    Value word;
    Value types = val_none();
    Value doc = val_none();
};
struct Spec {
    Value title = val_none();
    std::vector<Item> items;
};

bool is_arg_word(uint8_t t) { return t == T_WORD || t == T_LIT_WORD || t == T_GET_WORD || t == T_REFINEMENT; }

// Types attach to the latest item, and a string is the title only before any item; later strings
// go to the latest item, so a second one replaces the first. For example, ["Adds" a [integer!]
// "first" /only] gives title "Adds", item a with its types and doc, and a bare item /only.
Spec read_spec(const Value& block) {
    Spec s;
    const Value* e = val_head(block);
    for (int64_t i = 0, n = val_len(block); i < n; i++) {
        const Value& v = e[i];
        // Stopping here keeps locals out of the table.
        if (v.type == T_REFINEMENT && sym_is(v.word.sym, "local")) break;
        if (is_arg_word(v.type)) s.items.push_back({v});
        else if (v.type == T_BLOCK && !s.items.empty()) s.items.back().types = v;
        else if (v.type == T_STRING && s.items.empty()) s.title = v;
        else if (v.type == T_STRING) s.items.back().doc = v;
    }
    return s;
}

bool described(const Spec& s) {
    if (s.title.type == T_STRING) return true;
    for (const Item& it : s.items)
        if (it.doc.type == T_STRING) return true;
    return false;
}

// Writes back only what read_spec kept, in the order title, then each word with its types and its
// description.
Value write_spec(const Spec& s) {
    Value out = val_block();
    if (s.title.type == T_STRING) ser_append_value(out.ser, s.title);
    for (const Item& it : s.items) {
        ser_append_value(out.ser, it.word);
        if (it.types.type == T_BLOCK) ser_append_value(out.ser, it.types);
        if (it.doc.type == T_STRING) ser_append_value(out.ser, it.doc);
    }
    return out;
}

// The refinement test keeps /only from matching a plain argument named only.
bool same_item(const Value& a, const Value& b) {
    return (a.type == T_REFINEMENT) == (b.type == T_REFINEMENT) && a.word.sym->canon == b.word.sym->canon;
}

// Adds the descriptions of `extra` to a declaration that lacks them.
bool merge(Spec& decl, const Spec& extra, const char* name, std::string* why) {
    if (extra.title.type == T_STRING) {
        if (decl.title.type == T_STRING) return *why = std::string(name) + " is described twice", false;
        decl.title = extra.title;
    }
    for (const Item& x : extra.items) {
        // Items of extra without a description are skipped, so bare words in docs need not match
        // anything.
        if (x.doc.type != T_STRING) continue;
        Item* d = nullptr;
        for (Item& it : decl.items)
            if (same_item(it.word, x.word)) d = &it;
        if (!d) return *why = std::string(name) + " has no argument " + x.word.word.sym->text, false;
        if (d->doc.type == T_STRING)
            return *why = std::string(name) + " " + x.word.word.sym->text + " is described twice", false;
        d->doc = x.doc;
    }
    return true;
}

bool is_maker(const Value& v) {
    if (v.type != T_WORD) return false;
    for (const char* m : {"func", "function", "native", "action", "funct", "closure"})
        if (sym_is(v.word.sym, m)) return true;
    return false;
}

struct Decls {
    std::vector<const Symbol*> order;  // names in order of their first declaration
    std::map<const Symbol*, Value> spec;
    void add(const Value& word, const Value& block) {
        // A declaration without any description is ignored, so an undocumented redefinition never
        // replaces a documented one.
        if (block.type != T_BLOCK || !described(read_spec(block))) return;
        const Symbol* name = word.word.sym->canon;
        if (!spec.count(name)) order.push_back(name);
        spec[name] = block;  // a later declaration replaces the earlier one, as evaluation does
    }
};

// "name: func [spec] ...", "name: make function! [spec] ..." where the text defines global
// words, and "set 'name func [spec] ..." anywhere.
void collect(const Value& block, bool global, Decls& out) {
    const Value* e = val_head(block);
    const int64_t n = val_len(block);
    for (int64_t i = 0; i < n; i++) {
        const Value& v = e[i];
        // The bound i + 2 < n makes sure the spec block after the maker word exists before it is
        // read.
        if (global && v.type == T_SET_WORD && i + 2 < n && is_maker(e[i + 1])) out.add(v, e[i + 2]);
        if (global && v.type == T_SET_WORD && i + 3 < n && e[i + 1].type == T_WORD && sym_is(e[i + 1].word.sym, "make") &&
            e[i + 2].type == T_WORD && sym_is(e[i + 2].word.sym, "function!"))
            out.add(v, e[i + 3]);
        // "name: get in context [... name: func [spec] ...] 'name": the context's own definition.
        if (global && v.type == T_SET_WORD && i + 4 < n && e[i + 1].type == T_WORD && sym_is(e[i + 1].word.sym, "get") &&
            e[i + 3].type == T_WORD && sym_is(e[i + 3].word.sym, "context") && e[i + 4].type == T_BLOCK) {
            const Value* c = val_head(e[i + 4]);
            // Only the context's own definition of the same canonical name counts; k + 2 < m keeps
            // c[k + 2] in range.
            for (int64_t k = 0, m = val_len(e[i + 4]); k + 2 < m; k++)
                if (c[k].type == T_SET_WORD && c[k].word.sym->canon == v.word.sym->canon && is_maker(c[k + 1]))
                    out.add(v, c[k + 2]);
        }
        // This form is matched at any depth, unlike the set-word forms that need global.
        if (v.type == T_WORD && sym_is(v.word.sym, "set") && i + 3 < n && e[i + 1].type == T_LIT_WORD && is_maker(e[i + 2]))
            out.add(e[i + 1], e[i + 3]);
        // Inner blocks and parens are searched with global false, so a set-word inside a function
        // body or context is not taken as a global definition.
        if (v.type == T_BLOCK || v.type == T_PAREN) collect(v, false, out);
    }
}

const Value* section(const Value& docs, const char* name) {
    const Value* e = val_head(docs);
    for (int64_t i = 0, n = val_len(docs); i + 1 < n; i++)
        if (e[i].type == T_WORD && sym_is(e[i].word.sym, name) && e[i + 1].type == T_BLOCK) return &e[i + 1];
    return nullptr;
}

}  // namespace

bool doc_table_build(const std::vector<LoadedText>& texts, const Value& docs, Value* table, std::string* why) {
    Decls decls;
    for (const LoadedText& t : texts) {
        // The boot block is one block of parts; its first three define global words.
        if (t.name == "1-boot" && val_len(t.block) == 1 && val_head(t.block)->type == T_BLOCK) {
            const Value& parts = *val_head(t.block);
            for (int64_t p = 0; p < 3 && p < val_len(parts); p++)
                if (val_head(parts)[p].type == T_BLOCK) collect(val_head(parts)[p], true, decls);
        } else {
            collect(t.block, true, decls);
        }
    }
    const Value* words = section(docs, "words");
    const Value* arguments = section(docs, "arguments");
    if (!words || !arguments) return *why = "docs.q needs a words block and an arguments block", false;
    std::map<const Symbol*, Spec> merged;
    // Each kept declaration is parsed once here, so merges change these copies and never the
    // loaded blocks.
    for (const Symbol* name : decls.order) merged[name] = read_spec(decls.spec[name]);
    Value out_words = val_block();
    const Value* e = val_head(*words);
    // Entries come in pairs, a name and then its spec block, hence the step of two.
    for (int64_t i = 0, n = val_len(*words); i < n; i += 2) {
        // A name no word can spell (random/seed) is written as a string.
        const bool named = is_word_type(e[i].type) || e[i].type == T_STRING;
        if (!named || i + 1 >= n || e[i + 1].type != T_BLOCK)
            return *why = "docs.q: words holds a name and a spec block for each word", false;
        const Symbol* name = (e[i].type == T_STRING ? sym_intern(val_text(e[i])) : e[i].word.sym)->canon;
        Spec extra = read_spec(e[i + 1]);
        auto found = merged.find(name);
        if (found == merged.end()) {
            // A docs entry with no declaration becomes a spec of its own and is placed after every
            // declared name.
            merged[name] = extra;
            decls.order.push_back(name);
        } else if (!merge(found->second, extra, name->text, why)) {
            return false;
        }
    }
    // Output order is declared names by first declaration, followed by names found only in docs,
    // in docs order.
    for (const Symbol* name : decls.order) {
        ser_append_value(out_words.ser, val_word_sym(T_WORD, const_cast<Symbol*>(name)));
        ser_append_value(out_words.ser, write_spec(merged[name]));
    }
    *table = val_block();
    ser_append_value(table->ser, val_word(T_WORD, "words"));
    ser_append_value(table->ser, out_words);
    ser_append_value(table->ser, val_word(T_WORD, "arguments"));
    ser_append_value(table->ser, *arguments);
    return true;
}
