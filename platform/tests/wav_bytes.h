// Small WAV files made in memory for the tests of sounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wavtest {

inline void put16(std::vector<uint8_t>& v, unsigned x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void put32(std::vector<uint8_t>& v, unsigned x) {
  put16(v, x & 0xFFFF);
  put16(v, x >> 16);
}
inline void chunk(std::vector<uint8_t>& v, const char* id, const std::vector<uint8_t>& body) {
  v.insert(v.end(), id, id + 4);
  put32(v, static_cast<unsigned>(body.size()));
  v.insert(v.end(), body.begin(), body.end());
  if (body.size() & 1) v.push_back(0);
}
inline std::vector<uint8_t> fmt(unsigned format, unsigned channels, unsigned rate, unsigned bits) {
  std::vector<uint8_t> f;
  put16(f, format);
  put16(f, channels);
  put32(f, rate);
  put32(f, rate * channels * bits / 8);
  put16(f, channels * bits / 8);
  put16(f, bits);
  return f;
}
// A RIFF WAVE file of the chunks given (each already made with chunk()).
inline std::vector<uint8_t> riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> v{'R', 'I', 'F', 'F'};
  put32(v, static_cast<unsigned>(4 + chunks.size()));
  v.insert(v.end(), {'W', 'A', 'V', 'E'});
  v.insert(v.end(), chunks.begin(), chunks.end());
  return v;
}
// A tenth of a second of 8-bit mono silence at 8,000 a second.
inline std::vector<uint8_t> shortBeep() {
  std::vector<uint8_t> c;
  chunk(c, "fmt ", fmt(1, 1, 8000, 8));
  chunk(c, "data", std::vector<uint8_t>(800, 0x80));
  return riff(c);
}

}  // namespace wavtest
