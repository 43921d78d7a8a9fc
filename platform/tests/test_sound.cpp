// WAV files: what the reader of their chunks takes and refuses, and playing
// on the headless display (checked, not heard).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/sound.h"
#include "platform/user.h"
#include "wav_bytes.h"

namespace {

using namespace wavtest;

// Byte images built in memory are given to parseWav, then small files on disk are given to
// PlatformPlaySound. The table pairs bytes with the expected verdict and, for accepted ones, the
// expected format and size. The playing test needs the headless display up first, and checks both
// the results and the record of sounds asked for.
TEST(Sound, WavFilesAreReadChunkByChunk) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    unsigned rate, channels, bits;
    // The expected length of pcm in bytes, not samples: one 16-bit mono sample counts as 2.
    size_t samples;
  };
  // Chunks are appended in the order given, so a case can put data before its format.
  auto with = [](std::initializer_list<std::pair<const char*, std::vector<uint8_t>>> chunks) {
    std::vector<uint8_t> c;
    for (const auto& [id, body] : chunks) chunk(c, id, body);
    return riff(c);
  };
  std::vector<uint8_t> stereo(10, 1);  // two and a half 16-bit stereo frames
  std::vector<uint8_t> truncated = shortBeep();
  // The header still declares the full 800 bytes of samples while the last 100 are gone.
  truncated.resize(truncated.size() - 100);
  const Case cases[] = {
      {"8-bit mono", shortBeep(), true, 8000, 1, 8, 800},
      {"16-bit stereo, a partial frame dropped", with({{"fmt ", fmt(1, 2, 44100, 16)}, {"data", stereo}}), true, 44100,
       2, 16, 8},
      {"an odd chunk before the format is passed over with its pad byte",
       with({{"LIST", std::vector<uint8_t>(3, 'x')}, {"fmt ", fmt(1, 1, 22050, 16)}, {"data", {0, 0}}}), true, 22050, 1,
       16, 2},
      {"not RIFF", std::vector<uint8_t>(64, 'a'), false, 0, 0, 0, 0},
      {"samples before their format", with({{"data", {1, 2}}, {"fmt ", fmt(1, 1, 8000, 8)}}), false, 0, 0, 0, 0},
      {"floating-point samples", with({{"fmt ", fmt(3, 1, 8000, 32)}, {"data", {0, 0, 0, 0}}}), false, 0, 0, 0, 0},
      {"three channels", with({{"fmt ", fmt(1, 3, 8000, 8)}, {"data", {0, 0, 0}}}), false, 0, 0, 0, 0},
      {"24 bits", with({{"fmt ", fmt(1, 1, 8000, 24)}, {"data", {0, 0, 0}}}), false, 0, 0, 0, 0},
      {"no rate", with({{"fmt ", fmt(1, 1, 0, 8)}, {"data", {0}}}), false, 0, 0, 0, 0},
      {"a short format chunk", with({{"fmt ", {1, 0, 1, 0}}, {"data", {0}}}), false, 0, 0, 0, 0},
      {"no samples", with({{"fmt ", fmt(1, 1, 8000, 8)}}), false, 0, 0, 0, 0},
      {"a data chunk past the end", truncated, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ql::platform::WavSound s;
    std::string why;
    // why is read after the call has run, so a mismatch prints the reader's own reason.
    EXPECT_EQ(ql::platform::parseWav(c.bytes.data(), c.bytes.size(), &s, &why), c.ok) << c.what << ": " << why;
    if (c.ok) {
      EXPECT_EQ(s.rate, c.rate) << c.what;
      EXPECT_EQ(s.channels, c.channels) << c.what;
      EXPECT_EQ(s.bits, c.bits) << c.what;
      EXPECT_EQ(s.pcm.size(), c.samples) << c.what;
    } else {
      EXPECT_FALSE(why.empty()) << c.what;
    }
  }
}

TEST(Sound, TheHeadlessDisplayChecksWhatItWouldPlay) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 320, 200));
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ql_sound_test";
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of its statement, which flushes and closes the
  // file before its path is handed out.
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const std::string good = write("beep.wav", shortBeep());
  const std::string bad = write("text.wav", {'h', 'e', 'l', 'l', 'o'});
  EXPECT_TRUE(PlatformPlaySound(good.c_str(), SND_SYNC));
  EXPECT_TRUE(PlatformPlaySound(good.c_str(), SND_ASYNC));
  EXPECT_FALSE(PlatformPlaySound(bad.c_str(), SND_SYNC));
  EXPECT_FALSE(PlatformPlaySound((dir / "none.wav").string().c_str(), SND_SYNC));
  EXPECT_TRUE(PlatformPlaySound(nullptr, 0));  // stops what plays
  const auto& asked = ql::platform::soundsAskedFor();
  // Four calls named a file, two of them refused, and the record may hold earlier ones. Since
  // none.wav is last, a refused file is recorded and the null call is not.
  ASSERT_GE(asked.size(), 4u);
  EXPECT_EQ(asked.back(), (dir / "none.wav").string());
  std::filesystem::remove_all(dir);
  PlatformShutdownDisplay();
}

}  // namespace
