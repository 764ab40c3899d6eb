// Sound over ALSA (see sound.h).
#include "winapi/sound.h"

#include <alsa/asoundlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace win {
namespace {

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_BAD_FORMAT = 11;

struct Sound {
    snd_pcm_format_t format = SND_PCM_FORMAT_S16_LE;
    unsigned channels = 1, rate = 48000, frameBytes = 2;
    std::vector<char> data;
};

std::uint32_t le32(const char* p) {
    return std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8 | std::uint8_t(p[2]) << 16 |
           std::uint32_t(std::uint8_t(p[3])) << 24;
}
std::uint16_t le16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8); }

/// Reads a RIFF/WAVE file of PCM samples; false with the last error set otherwise.
bool loadWave(const std::string& path, Sound* out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    SetLastError(ERROR_BAD_FORMAT);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(bytes.data() + 8, "WAVE", 4))
        return false;
    bool haveFormat = false, haveData = false;
    unsigned bits = 0;
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.data() + at;
        const std::size_t size = le32(chunk + 4);
        const std::size_t body = at + 8, avail = std::min(size, bytes.size() - body);
        if (!std::memcmp(chunk, "fmt ", 4) && avail >= 16) {
            const char* fmt = bytes.data() + body;
            unsigned tag = le16(fmt);
            if (tag == 0xFFFE && avail >= 26) tag = le16(fmt + 24);  // extensible: the sub-format's tag
            if (tag != 1) return false;
            out->channels = le16(fmt + 2);
            out->rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            haveFormat = true;
        } else if (!std::memcmp(chunk, "data", 4)) {
            out->data.assign(bytes.begin() + long(body), bytes.begin() + long(body + avail));
            haveData = true;
        }
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData || out->channels == 0 || out->channels > 8 || out->rate == 0) return false;
    switch (bits) {
        case 8: out->format = SND_PCM_FORMAT_U8; break;
        case 16: out->format = SND_PCM_FORMAT_S16_LE; break;
        case 24: out->format = SND_PCM_FORMAT_S24_3LE; break;
        case 32: out->format = SND_PCM_FORMAT_S32_LE; break;
        default: return false;
    }
    out->frameBytes = out->channels * bits / 8;
    out->data.resize(out->data.size() / out->frameBytes * out->frameBytes);
    SetLastError(ERROR_SUCCESS);
    return true;
}

Sound tone(double frequency, unsigned ms) {
    Sound s;
    const std::size_t frames = std::size_t(s.rate) * ms / 1000;
    s.data.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v =
            std::int16_t(std::lround(12000.0 * std::sin(2 * M_PI * frequency * double(i) / s.rate)));
        s.data[2 * i] = char(v & 0xff);
        s.data[2 * i + 1] = char((v >> 8) & 0xff);
    }
    return s;
}

void quiet(const char*, int, const char*, int, const char*, ...) {}

snd_pcm_t* openDevice(const Sound& s) {
    static const bool silenced =
        (snd_lib_error_set_handler(quiet), true);  // failures are the result, not noise
    (void)silenced;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, s.format, SND_PCM_ACCESS_RW_INTERLEAVED, s.channels, s.rate, 1, 100000) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

/// Plays the samples once (or until `stop`); false if the device failed.
bool play(snd_pcm_t* pcm, const Sound& s, const std::atomic<bool>& stop) {
    const snd_pcm_uframes_t total = s.data.size() / s.frameBytes;
    snd_pcm_uframes_t done = 0;
    while (done < total && !stop) {
        const snd_pcm_uframes_t chunk = std::min<snd_pcm_uframes_t>(total - done, 2048);
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, s.data.data() + done * s.frameBytes, chunk);
        if (n < 0) n = snd_pcm_recover(pcm, int(n), 1) < 0 ? n : 0;
        if (n < 0) return false;
        done += snd_pcm_uframes_t(n);
    }
    return true;
}

struct Player {
    std::mutex mutex;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> running;
};
// Never destroyed: a sound may still play, or a thread of the application
// wait to play one, while the process exits.
Player& player = *new Player;

/// Stops an asynchronous sound. Call with player.mutex held.
void stopPlayer() {
    if (player.stop) *player.stop = true;
    if (player.thread.joinable()) player.thread.join();
    player.stop.reset();
    player.running.reset();
}

/// An asynchronous sound still playing as the process exits stops, and its
/// device closes. A sound being started or played on another thread right
/// now (which holds the mutex) is left to the process's end.
void stopPlayerAtExit() {
    std::unique_lock lock(player.mutex, std::try_to_lock);
    if (lock.owns_lock()) stopPlayer();
}

BOOL start(Sound sound, DWORD flags) {
    std::lock_guard lock(player.mutex);
    if ((flags & SND_NOSTOP) && player.running && *player.running) {
        SetLastError(ERROR_SUCCESS);
        return FALSE;
    }
    stopPlayer();
    snd_pcm_t* pcm = openDevice(sound);
    if (!pcm) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (!(flags & SND_ASYNC)) {
        const std::atomic<bool> never{false};
        const bool ok = play(pcm, sound, never);
        if (ok) snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
        SetLastError(ok ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED);
        return ok ? TRUE : FALSE;
    }
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto running = std::make_shared<std::atomic<bool>>(true);
    static const bool atExit = (std::atexit(stopPlayerAtExit), true);
    (void)atExit;
    player.stop = stop;
    player.running = running;
    const bool loop = flags & SND_LOOP;
    player.thread = std::thread([pcm, sound = std::move(sound), stop, running, loop] {
        while (play(pcm, sound, *stop) && loop && !*stop) {
        }
        if (*stop)
            snd_pcm_drop(pcm);
        else
            snd_pcm_drain(pcm);
        snd_pcm_close(pcm);
        *running = false;
    });
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

bool isSystemAlias(const char* name) {
    static const char* const aliases[] = {"SystemDefault", "SystemAsterisk", "SystemExclamation",
                                          "SystemHand",    "SystemQuestion", "SystemStart",
                                          "SystemExit",    ".Default"};
    for (const char* a : aliases)
        if (strcasecmp(a, name) == 0) return true;
    return false;
}

Sound defaultSound() { return tone(880.0, 200); }

}  // namespace

BOOL PlaySoundA(const char* sound, DWORD, DWORD flags) {
    if (!sound || (flags & SND_PURGE)) {
        std::lock_guard lock(player.mutex);
        stopPlayer();
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    if ((flags & SND_RESOURCE) == SND_RESOURCE || (flags & SND_MEMORY)) {
        // Sounds in resources need a PE image; sounds in memory would be read
        // from a caller's buffer after the call returned.
        SetLastError((flags & SND_MEMORY) && (flags & SND_RESOURCE) != SND_RESOURCE
                         ? ERROR_NOT_SUPPORTED
                         : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return FALSE;
    }
    Sound s;
    struct stat st {};
    const bool asFile = !(flags & SND_ALIAS) && stat(sound, &st) == 0 && S_ISREG(st.st_mode);
    if (asFile && loadWave(sound, &s)) return start(std::move(s), flags);
    const DWORD why = asFile ? GetLastError() : ERROR_FILE_NOT_FOUND;
    if ((flags & SND_NODEFAULT) && !(isSystemAlias(sound) && !(flags & SND_FILENAME))) {
        SetLastError(why);
        return FALSE;
    }
    return start(defaultSound(), flags & ~SND_LOOP);
}

BOOL Beep(DWORD frequency, DWORD duration) {
    if (frequency < 37 || frequency > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(player.mutex);
    stopPlayer();
    Sound block;  // generated a tenth of a second at a time, so any duration fits
    snd_pcm_t* pcm = openDevice(block);
    if (!pcm) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    const std::uint64_t frames = std::uint64_t(block.rate) * duration / 1000;
    const std::atomic<bool> never{false};
    bool ok = true;
    for (std::uint64_t done = 0; ok && done < frames;) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(frames - done, block.rate / 10));
        block.data.resize(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = double(done + i) / block.rate;
            const auto v = std::int16_t(std::lround(12000.0 * std::sin(2 * M_PI * frequency * t)));
            block.data[2 * i] = char(v & 0xff);
            block.data[2 * i + 1] = char((v >> 8) & 0xff);
        }
        ok = play(pcm, block, never);
        done += n;
    }
    if (ok) snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    SetLastError(ok ? ERROR_SUCCESS : ERROR_NOT_SUPPORTED);
    return ok ? TRUE : FALSE;
}

}  // namespace win
