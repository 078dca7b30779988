#pragma once

#include <alsa/asoundlib.h>

// The few functions of libasound the tone output uses, loaded with dlopen at the first tone
// rather than linked: a start that never sounds a tone never loads the sound library, nor the
// plugins and configuration it reads. The header gives only the types.
struct AlsaLibrary {
    decltype(&snd_pcm_open) pcmOpen;
    decltype(&snd_pcm_nonblock) pcmNonblock;
    decltype(&snd_pcm_set_params) pcmSetParams;
    decltype(&snd_pcm_writei) pcmWritei;
    decltype(&snd_pcm_recover) pcmRecover;
    decltype(&snd_pcm_drain) pcmDrain;
    decltype(&snd_pcm_prepare) pcmPrepare;
    decltype(&snd_pcm_close) pcmClose;
    decltype(&snd_pcm_type) pcmType;
    decltype(&snd_strerror) strerror;
    decltype(&snd_lib_error_set_handler) libErrorSetHandler;
    decltype(&snd_config_update_free_global) configUpdateFreeGlobal;
};

// The library, loaded once in the process, whichever thread asks first; nullptr when
// libasound.so.2 or one of its functions is missing, which is a machine without sound.
const AlsaLibrary* alsaLibrary();
