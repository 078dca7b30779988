#include "platform/AlsaLibrary.h"

#include <dlfcn.h>

namespace {

// ALSA reports its errors on stderr by default; a missing device is normal for this program.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

template <typename Function> bool take(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool load(AlsaLibrary& alsa) {
    // Never closed: a tone thread left behind may be inside it until the process ends.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    return take(library, "snd_pcm_open", alsa.pcmOpen) &&
           take(library, "snd_pcm_nonblock", alsa.pcmNonblock) &&
           take(library, "snd_pcm_set_params", alsa.pcmSetParams) &&
           take(library, "snd_pcm_writei", alsa.pcmWritei) &&
           take(library, "snd_pcm_recover", alsa.pcmRecover) &&
           take(library, "snd_pcm_drain", alsa.pcmDrain) &&
           take(library, "snd_pcm_prepare", alsa.pcmPrepare) &&
           take(library, "snd_pcm_close", alsa.pcmClose) &&
           take(library, "snd_pcm_type", alsa.pcmType) &&
           take(library, "snd_strerror", alsa.strerror) &&
           take(library, "snd_lib_error_set_handler", alsa.libErrorSetHandler) &&
           take(library, "snd_config_update_free_global", alsa.configUpdateFreeGlobal);
}

} // namespace

const AlsaLibrary* alsaLibrary() {
    static const AlsaLibrary* const loaded = []() -> const AlsaLibrary* {
        static AlsaLibrary alsa{};
        if (!load(alsa))
            return nullptr;
        alsa.libErrorSetHandler(&ignoreAlsaError);
        return &alsa;
    }();
    return loaded;
}
