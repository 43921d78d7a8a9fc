// Basic Win16 types of the platform layer.
//
// Handles are 16-bit values, wParam is 16 bits and lParam 32 bits, as the
// system's code and its stored records expect. Far pointers in routine
// signatures are native pointers.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef int32_t LONG;
typedef uint16_t UINT;   // 16 bits, as on Win16
typedef int16_t BOOL;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef uint16_t ATOM;

typedef WORD WPARAM;
typedef LONG LPARAM;
typedef LONG LRESULT;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;

typedef WORD HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HRSRC;
typedef HANDLE HTASK;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HPALETTE;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HACCEL;
typedef HANDLE HMETAFILE;
typedef int HFILE;  // DOS file handle of the platform's file table

typedef void (*FARPROC)();

#define FALSE 0
#define TRUE 1
#define HFILE_ERROR (-1)

constexpr WORD LOWORD(DWORD l) { return static_cast<WORD>(l & 0xFFFFu); }
constexpr WORD HIWORD(DWORD l) { return static_cast<WORD>(l >> 16); }
constexpr BYTE LOBYTE(WORD w) { return static_cast<BYTE>(w & 0xFFu); }
constexpr BYTE HIBYTE(WORD w) { return static_cast<BYTE>(w >> 8); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return static_cast<DWORD>(lo) | (static_cast<DWORD>(hi) << 16); }
constexpr WORD MAKEWORD(BYTE lo, BYTE hi) { return static_cast<WORD>(lo | (hi << 8)); }

typedef struct tagPOINT { int16_t x, y; } POINT;
typedef struct tagRECT { int16_t left, top, right, bottom; } RECT;
typedef struct tagSIZE { int16_t cx, cy; } SIZE;

typedef DWORD COLORREF;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

}  // extern "C"

// Little-endian load and store helpers for stored byte layouts. They belong
// to the platform; the using-declarations below let every folder write them
// as ql::load16 and so on.
namespace ql::platform {
inline uint16_t load16(const void* p) { auto b = static_cast<const uint8_t*>(p); return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
inline uint32_t load32(const void* p) { auto b = static_cast<const uint8_t*>(p); return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24); }
inline void store16(void* p, uint16_t v) { auto b = static_cast<uint8_t*>(p); b[0] = static_cast<uint8_t>(v); b[1] = static_cast<uint8_t>(v >> 8); }
inline void store32(void* p, uint32_t v) { auto b = static_cast<uint8_t*>(p); b[0] = static_cast<uint8_t>(v); b[1] = static_cast<uint8_t>(v >> 8); b[2] = static_cast<uint8_t>(v >> 16); b[3] = static_cast<uint8_t>(v >> 24); }
}  // namespace ql::platform

namespace ql {
using platform::load16;
using platform::load32;
using platform::store16;
using platform::store32;
}  // namespace ql
