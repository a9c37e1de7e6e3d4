// Choosing the window system: the toolkit plugin beside the program when a display opens,
// the in-memory backend otherwise. Nothing is loaded until the first window operation.
#include <dlfcn.h>
#include <unistd.h>
#include <climits>
#include <cstdlib>
#include <string>
#include "platform.h"

static const PlatformOps* g_platform = nullptr;

static std::string plugin_path() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string exe(buf, (size_t)n);
    size_t slash = exe.rfind('/');
    return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/quarn-view-gtk.so";
}

static const PlatformOps* open_plugin() {
    const char* x = getenv("DISPLAY");
    const char* wl = getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wl || !*wl)) return nullptr;
    std::string path = plugin_path();
    if (path.empty()) return nullptr;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto entry = reinterpret_cast<PfPluginEntry>(dlsym(lib, PF_PLUGIN_ENTRY));
    const PlatformOps* ops = entry ? entry() : nullptr;
    // The toolkit cannot be unloaded safely once initialised; a failed one is left loaded too.
    return ops;
}

const PlatformOps* platform() {
    if (g_platform) return g_platform;
    const char* hl = getenv("Q2_HEADLESS");
    if (!hl) g_platform = open_plugin();
    if (!g_platform) g_platform = headless::ops();
    return g_platform;
}

bool platform_opened() { return g_platform != nullptr; }
