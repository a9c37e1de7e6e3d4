// Build step: loads each boot text and writes the loaded values as a boot image, a byte
// array per text, into a C++ source. The text docs.q becomes the table of descriptions
// (doc_table.h). Usage: boot_image OUT.cpp TEXT.q...
#include <cstdio>
#include <string>
#include <vector>
#include "codec/image.h"
#include "codec/scan.h"
#include "core/raise.h"
#include "doc_table.h"

static std::string ident_of(const std::string& name) {
    std::string id = "image_";
    for (char c : name) id += (isalnum((unsigned char)c) ? c : '_');
    return id;
}

int main(int argc, char** argv) {
    vm.gc_paused++;  // the loaded texts live in this function only: nothing roots them
    if (argc < 2) {
        fprintf(stderr, "usage: boot_image OUT.cpp TEXT.q...\n");
        return 2;
    }
    std::string body = "// Generated from app/boot/*.q by tools/boot_image; do not edit.\n#include <cstddef>\n";
    std::string table;
    auto emit = [&](const std::string& name, const Value& v) {
        std::string bytes;
        if (!image_write(v, bytes)) {
            fprintf(stderr, "boot_image: %s holds a value with no image form\n", name.c_str());
            return false;
        }
        std::string id = ident_of(name);
        body += "alignas(8) static const unsigned char " + id + "[] = {";
        char num[8];
        for (size_t k = 0; k < bytes.size(); k++) {
            snprintf(num, sizeof num, "%s%u,", k % 24 ? "" : "\n", (unsigned char)bytes[k]);
            body += num;
        }
        body += "0};\n";
        table += "    {\"" + name + "\", " + id + ", sizeof " + id + " - 1},\n";
        return true;
    };
    std::vector<LoadedText> texts;
    Value docs = val_none();
    for (int i = 2; i < argc; i++) {
        std::string path = argv[i], text;
        if (!read_file(path.c_str(), &text)) {
            fprintf(stderr, "boot_image: cannot read %s\n", path.c_str());
            return 1;
        }
        std::string name = path.substr(path.find_last_of('/') + 1);
        name = name.substr(0, name.find_last_of('.'));
        Value loaded;
        try {
            loaded = load_cstring(text.c_str());
        } catch (ScriptError&) {
            fprintf(stderr, "boot_image: %s does not load: %s %s\n", path.c_str(), vm.raised.id.c_str(),
                    vm.raised.arg1.c_str());
            return 1;
        }
        if (name == "docs") {
            docs = loaded;
            continue;
        }
        if (!emit(name, loaded)) return 1;
        texts.push_back({name, loaded});
    }
    if (docs.type == T_BLOCK) {
        Value doc_table;
        std::string why;
        if (!doc_table_build(texts, docs, &doc_table, &why)) {
            fprintf(stderr, "boot_image: the table of descriptions: %s\n", why.c_str());
            return 1;
        }
        if (!emit("docs", doc_table)) return 1;
    }
    body += "struct BootImage { const char* name; const unsigned char* data; size_t len; };\n";
    body += "extern const BootImage g_boot_images[] = {\n" + table + "    {nullptr, nullptr, 0}};\n";
    FILE* f = fopen(argv[1], "wb");
    if (!f || fwrite(body.data(), 1, body.size(), f) != body.size() || fclose(f) != 0) {
        fprintf(stderr, "boot_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
