// URL reads. libcurl is loaded when the first URL is read, so that starting the
// interpreter never pays for it (nor for the TLS library behind it).
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <curl/curl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>
#include "codec/mold.h"
#include "core/frame.h"
#include "core/raise.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/call.h"
#include "eval/eval.h"
#include "eval/func.h"
#include "files.h"
#include "net.h"

namespace {

constexpr long kConnectTimeout = 10;  // seconds to establish a connection
constexpr long kStallTimeout = 30;    // seconds without a byte before a transfer is dropped
constexpr const char* kUserAgent = "QUARN2-clone/1.0";

// The few libcurl entry points used, found once by name.
struct Curl {
    bool tried = false, ok = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

template <typename F>
bool find_symbol(void* lib, const char* name, F* fn) {
    *fn = reinterpret_cast<F>(dlsym(lib, name));
    return *fn != nullptr;
}

const Curl& curl() {
    static Curl c;
    if (c.tried) return c;
    c.tried = true;
    void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    c.ok = find_symbol(lib, "curl_global_init", &c.global_init) && find_symbol(lib, "curl_easy_init", &c.easy_init) &&
           find_symbol(lib, "curl_easy_setopt", &c.easy_setopt) &&
           find_symbol(lib, "curl_easy_perform", &c.easy_perform) &&
           find_symbol(lib, "curl_easy_getinfo", &c.easy_getinfo) &&
           find_symbol(lib, "curl_easy_cleanup", &c.easy_cleanup) &&
           find_symbol(lib, "curl_slist_append", &c.slist_append) &&
           find_symbol(lib, "curl_slist_free_all", &c.slist_free_all) && c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return c;
}

// Q2_NET_TIMEOUT (seconds) replaces both limits, so that tests need not wait for them.
long timeout_or(long fallback) {
    const char* env = getenv("Q2_NET_TIMEOUT");
    if (!env || !*env) return fallback;
    char* end;
    long n = strtol(env, &end, 10);
    return (*end == 0 && n > 0) ? n : fallback;
}

struct Body {
    Series* data = nullptr;  // none when only the answer matters: the transfer stops at its first byte
    bool out_of_memory = false;
};

// Callbacks run inside libcurl: nothing may unwind through it, so a failure is noted and
// the transfer ended by answering 0.
size_t on_body(char* p, size_t size, size_t n, void* user) {
    Body* b = static_cast<Body*>(user);
    size_t bytes = size * n;
    if (!b->data) return 0;
    try {
        ser_append_bytes(b->data, p, (int64_t)bytes);
    } catch (...) {
        b->out_of_memory = true;
        return 0;
    }
    return bytes;
}

// Makes room for the whole body at once when its length is announced.
size_t on_header(char* p, size_t size, size_t n, void* user) {
    static const char kLength[] = "content-length:";
    size_t bytes = size * n;
    if (bytes > sizeof kLength && strncasecmp(p, kLength, sizeof kLength - 1) == 0) {
        long long len = strtoll(std::string(p + sizeof kLength - 1, bytes - (sizeof kLength - 1)).c_str(), nullptr, 10);
        Body* b = static_cast<Body*>(user);
        try {
            if (b->data && len > 0 && len < INT32_MAX - 1 && len > b->data->cap) ser_grow(b->data, len);
        } catch (...) {  // too big to hold at once: the body callback will say so if it is
        }
    }
    return bytes;
}

int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return vm.interrupt_pending ? 1 : 0; }

struct EasyGuard {
    const Curl& c;
    CURL* h;
    curl_slist* headers = nullptr;
    ~EasyGuard() {
        if (h) c.easy_cleanup(h);
        if (headers) c.slist_free_all(headers);
    }
};

// What read/custom asks of a request: [post data], [header [Name: value ...]], or both
// ([post data [Name: value ...]] too).
struct Custom {
    bool post = false;
    std::string body;
    std::vector<std::string> headers;
};

std::string text_of(const Value& v) {
    if (is_word_type(v.type)) return v.word.sym->text;
    if (v.type == T_STRING || v.type == T_BINARY || v.type == T_FILE || v.type == T_URL || v.type == T_EMAIL)
        return std::string(val_text(v), (size_t)val_len(v));
    Value formed = mold_to_string(v, false);
    return std::string(val_text(formed), (size_t)val_len(formed));
}

// A line break inside a header would start another header or the body: refused.
std::string header_line(const Value& name, const Value& value) {
    std::string n = text_of(name), v = text_of(value);
    if (n.empty() || n.find_first_of("\r\n: ") != std::string::npos || v.find_first_of("\r\n") != std::string::npos)
        raise_error("invalid-arg", (n + ": " + v).c_str());
    return n + ": " + v;
}

void add_headers(const Value& blk, Custom* c) {
    if (blk.type == T_OBJECT) {
        Frame* f = blk.obj;
        for (int i = 0; i < f->count; i++)
            if (strcmp(f->names[i]->text, "self") != 0 && f->values[i].type != T_NONE)
                c->headers.push_back(header_line(val_word_sym(T_WORD, f->names[i]), f->values[i]));
        return;
    }
    if (blk.type != T_BLOCK) raise_error("invalid-arg", "header");
    for (int64_t i = 0; i + 1 < val_len(blk); i += 2)
        c->headers.push_back(header_line(*ser_at(blk.ser, blk.index + i), *ser_at(blk.ser, blk.index + i + 1)));
}

Custom custom_of(const Value& params) {
    Custom c;
    if (params.type != T_BLOCK) raise_error("invalid-arg", "custom");
    for (int64_t i = 0; i < val_len(params); i++) {
        const Value& w = *ser_at(params.ser, params.index + i);
        const Value* next = i + 1 < val_len(params) ? ser_at(params.ser, params.index + i + 1) : nullptr;
        if (w.type != T_WORD) continue;
        if (strcasecmp(w.word.sym->text, "post") == 0 && next) {
            c.post = true;
            c.body = text_of(*next);
            i++;
            if (i + 1 < val_len(params) && ser_at(params.ser, params.index + i + 1)->type == T_BLOCK)
                add_headers(*ser_at(params.ser, params.index + ++i), &c);
        } else if (strcasecmp(w.word.sym->text, "header") == 0 && next) {
            add_headers(*next, &c);
            i++;
        }
    }
    return c;
}

// One request of url into body (a GET unless custom asks for a POST); true when the server
// answered with a success status (an error page's body is not data). Ctrl-C and an
// exhausted memory raise once libcurl has let go.
bool http_fetch(const std::string& url, const Custom& custom, Body* body) {
    const Curl& c = curl();
    if (!c.ok) return false;
    EasyGuard g{c, c.easy_init()};
    if (!g.h) return false;
    CURL* h = g.h;
    c.easy_setopt(h, CURLOPT_URL, url.c_str());
    c.easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    // Only the web: an ftp:// or file:// URL fails as it would with any HTTP client.
    c.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    c.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    c.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    c.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    c.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = getenv("SSL_CERT_FILE"); ca && *ca) c.easy_setopt(h, CURLOPT_CAINFO, ca);
    if (const char* dir = getenv("SSL_CERT_DIR"); dir && *dir) c.easy_setopt(h, CURLOPT_CAPATH, dir);
    c.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout_or(kConnectTimeout));
    c.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout_or(kStallTimeout));
    c.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    c.easy_setopt(h, CURLOPT_WRITEDATA, body);
    c.easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    c.easy_setopt(h, CURLOPT_HEADERDATA, body);
    c.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    c.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    if (custom.post) {
        c.easy_setopt(h, CURLOPT_POSTFIELDS, custom.body.data());
        c.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)custom.body.size());
    }
    for (const std::string& line : custom.headers) g.headers = c.slist_append(g.headers, line.c_str());
    if (g.headers) c.easy_setopt(h, CURLOPT_HTTPHEADER, g.headers);
    CURLcode rc = c.easy_perform(h);
    if (rc == CURLE_ABORTED_BY_CALLBACK && vm.interrupt_pending) {
        vm.interrupt_pending = 0;
        throw Interrupted{};
    }
    if (body->out_of_memory) raise_no_memory();
    // Failing on an error status is not certain in libcurl (401 and 407 may slip through).
    long status = 0;
    c.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    bool stopped_at_body = !body->data && rc == CURLE_WRITE_ERROR;
    return (rc == CURLE_OK || stopped_at_body) && status < 400;
}

void http_get(const std::string& url, const Custom& custom, Value* out) {
    Body body;
    body.data = ser_new(SK_TEXT, 1 << 14);
    struct Release {
        Series*& s;
        ~Release() {
            if (s) ser_release(s);
        }
    } release{body.data};
    if (!http_fetch(url, custom, &body) || body.data->len == 0) return;
    *out = val_series(T_STRING, body.data);
    body.data = nullptr;
}

// The numeric address of a host, IPv4 preferred.
void dns_lookup(const std::string& host, Value* out) {
    if (host.empty()) {
        char name[512];
        if (gethostname(name, sizeof name - 1) != 0) return;
        name[sizeof name - 1] = 0;
        *out = val_string(name);
        return;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    for (int family : {AF_INET, AF_UNSPEC}) {
        hints.ai_family = family;
        if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0 && found) break;
        found = nullptr;
    }
    if (!found) return;
    char text[128];
    int rc = getnameinfo(found->ai_addr, found->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST);
    freeaddrinfo(found);
    if (rc == 0) *out = val_string(text);
}

// The function `name` of the scheme's handler in system/schemes, when it has one.
Func* handler_function(const std::string& url, const char* name) {
    size_t sep = url.find("://");
    Value* sys = frm_find(vm.root, "system");
    Value* schemes = sys && sys->type == T_OBJECT ? frm_find(sys->obj, "schemes") : nullptr;
    if (sep == std::string::npos || sep == 0 || !schemes || schemes->type != T_OBJECT) return nullptr;
    std::string scheme = url.substr(0, sep);
    for (char& ch : scheme) ch = (char)tolower((unsigned char)ch);
    Value* handler = frm_find(schemes->obj, scheme.c_str());
    Value* fn = handler && handler->type == T_OBJECT ? frm_find(handler->obj, name) : nullptr;
    return fn && fn->type == T_FUNCTION ? fn->fn : nullptr;
}

// Hands the URL (and the data to write) to the scheme's handler function.
bool handler_call(const Value& url, const char* name, const Value* data, Value* out) {
    Func* f = handler_function(std::string(val_text(url), (size_t)val_len(url)), name);
    if (!f) return false;
    ArgMark mark;
    Value* args = argstack_push(arg_cells(f));
    args[0] = url;
    if (data) args[1] = *data;
    *out = fn_call(f, args, data ? 2 : 1);
    return true;
}

}  // namespace

void host_read_url(const Value& url, const Value* custom, Value* out) {
    if (vm.host_sandbox) raise_error("access-denied", "network");
    *out = val_none();
    std::string text(val_text(url), (size_t)val_len(url));
    if (text.size() >= 6 && strncasecmp(text.c_str(), "dns://", 6) == 0) return dns_lookup(text.substr(6), out);
    if (handler_call(url, "read-url", nullptr, out)) return;
    http_get(text, custom ? custom_of(*custom) : Custom{}, out);
}

bool host_write_url(const Value& url, const Value& data, Value* out) {
    if (vm.host_sandbox) raise_error("access-denied", "network");
    return handler_call(url, "write-url", &data, out);
}

bool host_url_exists(const Value& url) {
    std::string text(val_text(url), (size_t)val_len(url));
    if (text.size() >= 6 && strncasecmp(text.c_str(), "dns://", 6) == 0) {
        Value found;
        host_read_url(url, nullptr, &found);
        return found.type != T_NONE;
    }
    if (vm.host_sandbox) raise_error("access-denied", "network");
    Body answer_only;
    return http_fetch(text, Custom{}, &answer_only);
}
