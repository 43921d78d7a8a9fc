// The runtime's cache of sends (see sendcache.h): 64 entries, placed by a
// mix of target, hash and kind; an insert replaces what the place held.
#include "script/sendcache.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/cp1252.h"
#include "store/hcache.h"
#include "store/objref.h"

namespace ql::script {

namespace {

constexpr unsigned kPlaces = 64;

struct Entry {
  bool used = false;
  DWORD target = 0;
  WORD kind = 0, hash = 0;
  std::string name;   // lower-cased
  std::string given;  // as the insert was given it: the same text again needs no folding
  CachedSend found;
};

std::array<Entry, kPlaces> g_entries;
bool g_listening = false;
unsigned g_epoch = 0;

unsigned placeOf(DWORD target, WORD kind, WORD hash) {
  DWORD mix = target * 2654435761u ^ (DWORD{hash} << 4) ^ kind;
  return (mix ^ (mix >> 16)) % kPlaces;
}

bool sameName(const std::string& lower, const char* name) {
  size_t i = 0;
  for (; name[i]; ++i) {
    if (i >= lower.size() || platform::cp1252::toLower(static_cast<uint8_t>(name[i])) != static_cast<uint8_t>(lower[i]))
      return false;
  }
  return i == lower.size();
}

// Takes the entry out first, so that a drop that comes back here finds it gone.
void drop(Entry& e) {
  if (!e.used) return;
  e.used = false;
  ++g_epoch;
  DWORD target = e.target, foundIn = e.found.foundIn;
  e.name.clear();
  if (target) CDBDEREFVALUE(target);
  if (foundIn) CDBDEREFVALUE(foundIn);
}

void listen() {
  if (g_listening) return;
  g_listening = true;
  ql::store::hcache::setChangeListener(&sendCacheClear);
}

}  // namespace

bool sendCacheLookup(DWORD target, WORD kind, WORD hash, const char* name, CachedSend* out) {
  if (!name || !target) return false;
  const Entry& e = g_entries[placeOf(target, kind, hash)];
  if (!e.used || e.target != target || e.kind != kind || e.hash != hash) return false;
  if (std::strcmp(e.given.c_str(), name) != 0 && !sameName(e.name, name)) return false;
  *out = e.found;
  if (out->foundIn) out->foundIn = CDBREFVALUE(out->foundIn);
  return true;
}

void sendCacheInsert(DWORD target, WORD kind, WORD hash, const char* name, const CachedSend& found) {
  if (!name || !target || !found.segment) return;
  listen();
  Entry& e = g_entries[placeOf(target, kind, hash)];
  drop(e);
  e.target = CDBREFVALUE(target);
  e.kind = kind;
  e.hash = hash;
  e.name.clear();
  e.given = name;
  for (const char* p = name; *p; ++p) e.name.push_back(static_cast<char>(platform::cp1252::toLower(static_cast<uint8_t>(*p))));
  e.found = found;
  if (e.found.foundIn) e.found.foundIn = CDBREFVALUE(e.found.foundIn);
  e.used = true;
  ++g_epoch;
}

unsigned sendCacheEpoch() { return g_epoch; }

void sendCacheClear() {
  for (Entry& e : g_entries) drop(e);
}

void sendCacheForgetSegment(WORD segment) {
  for (Entry& e : g_entries)
    if (e.used && e.found.segment == segment) drop(e);
}

}  // namespace ql::script
