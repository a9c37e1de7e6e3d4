// Playing sounds through SDL2's audio subsystem. The library is opened with dlopen when the
// first sound plays, so starting the interpreter never loads it; when it or an audio device
// is missing, sounds are silently skipped.
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <SDL2/SDL.h>
#include "core/state.h"
#include "core/frame.h"
#include "core/series.h"
#include "sound.h"

namespace {

struct Sdl {
    decltype(&SDL_InitSubSystem) init_subsystem;
    decltype(&SDL_OpenAudioDevice) open_device;
    decltype(&SDL_CloseAudioDevice) close_device;
    decltype(&SDL_QueueAudio) queue;
    decltype(&SDL_PauseAudioDevice) pause_device;
};

const Sdl* sdl_audio() {
    static bool tried = false;
    static Sdl sdl;
    static const Sdl* ready = nullptr;
    if (tried) return ready;
    tried = true;
    void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    auto sym = [&](auto& fp, const char* name) {
        fp = reinterpret_cast<std::remove_reference_t<decltype(fp)>>(dlsym(lib, name));
        return fp != nullptr;
    };
    if (!(sym(sdl.init_subsystem, "SDL_InitSubSystem") && sym(sdl.open_device, "SDL_OpenAudioDevice") &&
          sym(sdl.close_device, "SDL_CloseAudioDevice") && sym(sdl.queue, "SDL_QueueAudio") &&
          sym(sdl.pause_device, "SDL_PauseAudioDevice")))
        return nullptr;
    if (sdl.init_subsystem(SDL_INIT_AUDIO) != 0) return nullptr;  // no audio driver: silence
    ready = &sdl;
    atexit(sound_stop);  // the device's thread is stopped before the process tears down
    return ready;
}


int64_t int_field(Frame* f, const char* name, int64_t otherwise) {
    Value* v = frm_find(f, sym_intern(name));
    return v && v->type == T_INTEGER ? v->i : otherwise;
}

// 0 for sample widths the device cannot be given.
SDL_AudioFormat format_of(int64_t bits) {
    switch (bits) {
    case 8: return AUDIO_U8;  // 8-bit WAV samples are unsigned
    case 16: return AUDIO_S16LSB;
    case 32: return AUDIO_S32LSB;
    default: return 0;
    }
}

}  // namespace

void sound_stop() {
    const Sdl* sdl = vm.sound_device ? sdl_audio() : nullptr;
    if (sdl) sdl->close_device(vm.sound_device);
    vm.sound_device = 0;
}


void sound_play(const Value& sound) {
    if (sound.type != T_OBJECT || vm.host_sandbox) return;
    Value* data = frm_find(sound.obj, sym_intern("data"));
    if (!data || data->type != T_BINARY || val_len(*data) == 0) return;
    int64_t rate = int_field(sound.obj, "rate", 0), channels = int_field(sound.obj, "channels", 1);
    int64_t bits = int_field(sound.obj, "bits", 16);
    if (rate <= 0 || rate > 1000000 || channels <= 0 || channels > 255 || !format_of(bits)) return;
    const Sdl* sdl = sdl_audio();
    if (!sdl) return;
    sound_stop();  // a new sound replaces the one playing
    SDL_AudioSpec want;
    memset(&want, 0, sizeof want);
    want.freq = (int)rate;
    want.format = format_of(bits);
    want.channels = (Uint8)channels;
    want.samples = 4096;
    want.callback = nullptr;  // samples are queued; SDL converts them for the device
    SDL_AudioDeviceID dev = sdl->open_device(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) return;
    int64_t frame = channels * (bits / 8);
    int64_t n = val_len(*data) / frame * frame;  // whole sample frames only
    if (n > 0x7fffffff) n = 0x7fffffff / frame * frame;
    if (n == 0 || sdl->queue(dev, val_bytes(*data), (Uint32)n) != 0) {
        sdl->close_device(dev);
        return;
    }
    sdl->pause_device(dev, 0);
    vm.sound_device = dev;
}
