// WAV files and their playing (see platform/sound.h). The file is read whole
// (at most kMaxFile bytes) and every chunk is checked against its bytes
// before it is used; SDL audio gets the PCM samples with their format.
#include "platform/sound.h"

#include <SDL.h>

#include <cstring>

#include "platform/hostfile.h"
#include "platform/user.h"

namespace ql::platform {

namespace {

// Reads a WAV file, checks it, and plays its samples through SDL when the display is "sdl"; on
// other displays only the check is made. playSound notes each path asked for, has parseWav fill a
// WavSound, and passes that to playThroughSdl. The one open device is kept in g_device, so
// starting a sound cuts off the one before it. A null path just stops the sound.
constexpr size_t kMaxFile = 64u << 20;
constexpr size_t kRiffHead = 12, kChunkHead = 8, kFmtMin = 16;
constexpr uint16_t kFormatPcm = 1;
constexpr unsigned kMinRate = 1000, kMaxRate = 192000;
constexpr size_t kMaxLogged = 64;
constexpr Uint32 kPollMs = 10;

std::vector<std::string>& asked() {
  static std::vector<std::string> log;
  return log;
}

bool refuse(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// Walks the chunks up to the first "data" chunk, skipping kinds it does not know; the format must
// come first. On false, out may already be partly filled.
bool parseWav(const uint8_t* data, size_t size, WavSound* out, std::string* why) {
  if (size < kRiffHead || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return refuse(why, "not a RIFF WAVE file");
  bool haveFormat = false, haveData = false;
  size_t at = kRiffHead;
  while (at + kChunkHead <= size && !haveData) {
    const uint8_t* chunk = data + at;
    const size_t length = ql::load32(chunk + 4);
    // The loop condition keeps the subtraction from going below zero. In a 50-byte file, a chunk
    // at 36 may hold at most 50 - 36 - 8 = 6 bytes.
    if (length > size - at - kChunkHead) return refuse(why, "a chunk runs past the end of the file");
    const uint8_t* body = chunk + kChunkHead;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (length < kFmtMin) return refuse(why, "the format chunk is too short");
      if (ql::load16(body) != kFormatPcm) return refuse(why, "not PCM samples");
      out->channels = ql::load16(body + 2);
      out->rate = ql::load32(body + 4);
      out->bits = ql::load16(body + 14);
      if (out->channels < 1 || out->channels > 2) return refuse(why, "one or two channels only");
      if (out->bits != 8 && out->bits != 16) return refuse(why, "8 or 16 bits a sample only");
      if (out->rate < kMinRate || out->rate > kMaxRate) return refuse(why, "a sample rate out of range");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) return refuse(why, "samples before their format");
      const size_t frame = out->channels * (out->bits / 8);
      // Drops an incomplete last frame: 16-bit stereo has 4-byte frames, so 10 bytes become 8. The
      // format checks above keep frame from being zero.
      out->pcm.assign(body, body + (length - length % frame));
      haveData = true;
    }
    // Chunks are padded to an even length, so one of 5 bytes takes 8 + 5 + 1 = 14.
    at += kChunkHead + length + (length & 1);
  }
  if (!haveFormat) return refuse(why, "no format chunk");
  if (!haveData) return refuse(why, "no samples");
  return true;
}

const std::vector<std::string>& soundsAskedFor() { return asked(); }

namespace {

SDL_AudioDeviceID g_device = 0;

void stopSound() {
  if (g_device) SDL_CloseAudioDevice(g_device);
  g_device = 0;
}

// Plays the samples through SDL audio; false when no device opens.
bool playThroughSdl(const WavSound& s, bool wait) {
  stopSound();
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(s.rate);
  want.format = s.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = static_cast<Uint8>(s.channels);
  want.samples = 1024;
  // With no changes allowed, SDL converts from our format to the hardware's. The null callback in
  // want is what lets SDL_QueueAudio be used.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (!g_device) return false;
  if (SDL_QueueAudio(g_device, s.pcm.data(), static_cast<Uint32>(s.pcm.size())) != 0) {
    stopSound();
    return false;
  }
  // SDL opens devices paused; nothing sounds before this call.
  SDL_PauseAudioDevice(g_device, 0);
  // Without waiting, the device stays open after the samples end, until the next sound or a null
  // path closes it.
  if (wait) {
    while (SDL_GetQueuedAudioSize(g_device) > 0) SDL_Delay(kPollMs);
    stopSound();
  }
  return true;
}

}  // namespace

BOOL playSound(LPCSTR hostPath, UINT flags) {
  if (!hostPath) {
    stopSound();
    return TRUE;
  }
  auto& log = asked();
  // The oldest entry makes room, so the log holds the last 64 paths, including those that fail to
  // load.
  if (log.size() >= kMaxLogged) log.erase(log.begin());
  log.emplace_back(hostPath);
  std::vector<uint8_t> bytes;
  WavSound sound;
  if (auto read = ql::platform::host::readBytes(hostPath, kMaxFile)) bytes = std::move(*read);
  if (bytes.empty() || !parseWav(bytes.data(), bytes.size(), &sound, nullptr)) return FALSE;
  const char* display = PlatformDisplayName();
  if (!display || std::strcmp(display, "sdl") != 0) return TRUE;  // headless: checked, not heard
  return playThroughSdl(sound, (flags & SND_ASYNC) == 0) ? TRUE : FALSE;
}

}  // namespace ql::platform

extern "C" BOOL PlatformPlaySound(LPCSTR hostPath, UINT flags) { return ql::platform::playSound(hostPath, flags); }
