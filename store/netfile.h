// The file layer of the object store. Every read and write of a book, a work
// file or a file being saved goes through a request record handed to the
// network access provider, which owns the file handles. The provider runs
// in this process by default, or as the companion program qlnnet3 over a
// private channel; [Quillon] NetProvider=inprocess|program|none in QUILLON.INI
// chooses (none makes the provider unavailable).
#pragma once

#include <array>
#include <cstdint>

#include "platform/kernel.h"

// Request codes of the provider protocol.
enum : WORD { NETREQ_OPEN = 10, NETREQ_READ = 20, NETREQ_WRITE = 30, NETREQ_CLOSE = 40, NETREQ_EXISTS = 50 };

// Flags at offset 136.
enum : BYTE {
  NETF_READWRITE = 0x01,
  NETF_WORKFILE = 0x02,
  NETF_PROVIDER = 0x04,
  NETF_CDROM = 0x08,
  NETF_BOOKSTREAM = 0x10,
};
// Flags at offset 177.
enum : BYTE { NETF2_REMOTE = 0x01, NETF2_READONLY = 0x02 };

// The request record: 179 bytes in a fixed layout, the same bytes that cross
// the channel to the companion program. The transfer buffer is a native
// address kept beside the record (the record's buffer field stays 0).
struct NETFILEREQ {
  static constexpr size_t kSize = 179;
  std::array<uint8_t, kSize> raw{};
  void* buffer = nullptr;

  enum Offset : size_t {
    kOfStruct = 0, kPath = 8, kFlags = 136, kHandle = 138, kBase = 140, kMode = 144, kPos = 146,
    kBufAddr = 150, kCount = 154, kDone = 158, kCurPos = 162, kError = 166, kFlags2 = 177,
  };

  NETFILEREQ() { setHandle(-1); setCurPos(0xFFFFFFFFu); }
  BYTE flags() const { return raw[kFlags]; }
  void setFlags(BYTE f) { raw[kFlags] = f; }
  BYTE flags2() const { return raw[kFlags2]; }
  void setFlags2(BYTE f) { raw[kFlags2] = f; }
  int16_t handle() const { return static_cast<int16_t>(ql::load16(&raw[kHandle])); }
  void setHandle(int16_t h) { ql::store16(&raw[kHandle], static_cast<uint16_t>(h)); }
  DWORD base() const { return ql::load32(&raw[kBase]); }
  void setBase(DWORD b) { ql::store32(&raw[kBase], b); }
  WORD mode() const { return ql::load16(&raw[kMode]); }
  void setMode(WORD m) { ql::store16(&raw[kMode], m); }
  DWORD pos() const { return ql::load32(&raw[kPos]); }
  void setPos(DWORD p) { ql::store32(&raw[kPos], p); }
  DWORD count() const { return ql::load32(&raw[kCount]); }
  void setCount(DWORD c) { ql::store32(&raw[kCount], c); }
  DWORD done() const { return ql::load32(&raw[kDone]); }
  void setDone(DWORD d) { ql::store32(&raw[kDone], d); }
  DWORD curPos() const { return ql::load32(&raw[kCurPos]); }
  void setCurPos(DWORD p) { ql::store32(&raw[kCurPos], p); }
  BYTE error() const { return raw[kError]; }
  void setError(BYTE e) { raw[kError] = e; }
  const char* path() const { return reinterpret_cast<const char*>(&raw[kPath]); }
  OFSTRUCT ofstruct() const;
  void setOfstruct(const OFSTRUCT& of);
};

extern "C" {

DWORD CDBNETCOMINIT(HWND provider);
BOOL NETPROVIDERSTART(void);
BOOL NETPROVIDERREADY(BYTE* status);
BOOL NETFILEUSEPROVIDER(BYTE* status, NETFILEREQ* req);
BOOL NETFILESETPATH(NETFILEREQ* req, LPCSTR path);
BOOL NETFILEMAKETEMP(BYTE* status, NETFILEREQ* req);
BOOL NETFILEOPEN(NETFILEREQ* req, WORD extraMode);
BOOL NETFILECREATE(NETFILEREQ* req);
BOOL NETFILEDELETE(NETFILEREQ* req);
BOOL NETFILEEXISTS(NETFILEREQ* req);
void NETFILECLOSE(NETFILEREQ* req);
DWORD NETFILEISREADONLY(NETFILEREQ* req);
BOOL NETFILEREAD(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, WORD count);
BOOL NETFILEWRITE(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, WORD count);
BOOL NETFILEREADFAR(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, WORD count);
BOOL NETFILEWRITEFAR(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, WORD count);
BOOL NETFILEREADHUGE(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, DWORD count);
BOOL NETFILEWRITEHUGE(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, DWORD count);
DWORD DOSGETFREESPACE(char driveLetter);

}  // extern "C"

namespace ql::store {
enum class ProviderMode { InProcess, Program, None };
// The binding in force, read from the profile when the provider is first needed.
ProviderMode providerMode();
// Drops the binding (the companion program sees its channel close and ends),
// so that the next request binds again under the current settings.
void resetProvider();
// Overrides the profile's choice until reset (tests and tools).
void setProviderMode(ProviderMode mode);

// The provider that serves requests in this process: the provider's folder
// (netprov/) registers it when the library loads. Until one is registered an
// in-process request fails as an unavailable provider does, and the free
// space of every drive is 0.
struct InProcessProvider {
  // Serves one request on the record; for NETREQ_EXISTS, `path` is the path
  // to test. Transfers use req.buffer.
  LONG (*serve)(WORD code, NETFILEREQ& req, const char* path) = nullptr;
  // Free bytes on the drive that holds a DOS path.
  uint64_t (*freeSpace)(const char* dosPath) = nullptr;
};
// Registers the provider and answers the one before.
InProcessProvider setInProcessProvider(InProcessProvider provider);
}  // namespace ql::store
