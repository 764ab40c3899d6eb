/*
 * Sound: PlaySound of WAV files and Beep tones, over ALSA's default device.
 *
 * Overview
 *   PlaySoundA plays a RIFF/PCM WAV file synchronously or on the player
 *   thread (SND_ASYNC, SND_LOOP); a new sound stops the one playing unless
 *   SND_NOSTOP; SND_PURGE or a null name stops it. A sound that cannot be
 *   found plays the default sound (a short tone) unless SND_NODEFAULT.
 *   Sounds from memory or from resources are refused. Without a sound device
 *   both calls fail, as on a machine without sound.
 *
 * Life cycle
 *   The player thread exists while an asynchronous sound plays; it owns its
 *   PCM handle and the decoded samples.
 *
 * Concurrency
 *   One mutex guards the player state; playback runs without it.
 */
#pragma once

#include "winapi/base.h"

namespace win {

constexpr DWORD SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002, SND_MEMORY = 0x0004,
                SND_LOOP = 0x0008, SND_NOSTOP = 0x0010, SND_PURGE = 0x0040, SND_ALIAS = 0x00010000,
                SND_FILENAME = 0x00020000, SND_RESOURCE = 0x00040004;

BOOL PlaySoundA(const char* sound, DWORD module, DWORD flags);
/// A sine tone; frequencies outside 37..32767 Hz are refused.
BOOL Beep(DWORD frequency, DWORD duration);

}  // namespace win
