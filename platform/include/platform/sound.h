// Sounds: WAV files played through the display's audio. A WAV file here is
// a RIFF "WAVE" file whose "fmt " chunk says PCM (format 1) of 8 or 16 bits
// a sample, one or two channels and a rate of 1,000 to 192,000 a second,
// and whose "data" chunk lies inside the file; chunks are padded to even
// lengths and unknown chunks are passed over. Anything else is refused.
//
// With the SDL display the sound plays through SDL audio (one at a time: a
// new sound stops the one playing); the headless display plays nothing,
// but a file is checked the same way, so a script sees the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// Flags of PlatformPlaySound (the values of sndPlaySound).
enum : UINT { SND_SYNC = 0x0000, SND_ASYNC = 0x0001 };

extern "C" {
// Plays the WAV file at a host path: SND_SYNC returns when it has played,
// SND_ASYNC at once. A null path stops the sound playing. TRUE when the
// file is a WAV file that plays (on the headless display: that would play);
// FALSE for a missing, unreadable or refused file, or when the display's
// audio cannot open.
BOOL PlatformPlaySound(LPCSTR hostPath, UINT flags);
}

namespace ql::platform {

struct WavSound {
  unsigned rate = 0, channels = 0, bits = 0;
  std::vector<uint8_t> pcm;  // the samples as stored (8 bits unsigned, 16 bits signed little-endian)
};

// Reads a WAV file's bytes; false with the reason when they are refused.
bool parseWav(const uint8_t* data, size_t size, WavSound* out, std::string* why);

// The sounds asked for since the display started (host paths, the latest
// 64), played or not; for tests of the headless display.
const std::vector<std::string>& soundsAskedFor();

}  // namespace ql::platform
