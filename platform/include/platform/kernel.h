// KERNEL services of the platform layer: global and local memory, profile
// files, DOS files, modules and resources, atoms, tasks, time and the
// Windows-1252 string routines. Signatures keep their Win16 meaning.
#pragma once

#include "platform/types.h"

extern "C" {

// ---- Global memory -------------------------------------------------------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags results
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL h, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL h);
BOOL GlobalUnlock(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h);           // 0 on success, h on failure
DWORD GlobalSize(HGLOBAL h);             // 0 for a bad or discarded handle
UINT GlobalFlags(HGLOBAL h);
HGLOBAL GlobalDiscard(HGLOBAL h);
DWORD GlobalHandle(UINT selector);       // low word: handle, high word: selector
DWORD GlobalCompact(DWORD minFree);      // largest free block
DWORD GetFreeSpace(UINT flags);
void GlobalLRUNewest(HGLOBAL h);
void GlobalLRUOldest(HGLOBAL h);
void LockSegment(UINT selector);
void UnlockSegment(UINT selector);

// Platform extensions (no Win16 equivalent).
// The native address of a far pointer whose high word is a global handle
// (selector) and whose low word is an offset into the block; null if the
// handle is bad or the offset lies outside the block.
void* GlobalFarPtr(DWORD farPtr);
// Number of live global handles (for tests and leak checks).
DWORD GlobalHandleCount(void);
// The handle of the live block that holds the address, or 0.
HGLOBAL GlobalPtrHandle(const void* p);

// ---- Local heaps -----------------------------------------------------------
// A local heap lives inside a global block. The "data segment" names the heap
// that LocalAlloc and its companions work on; 0 is the process's default heap.
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

BOOL LocalInit(UINT segment, UINT start, UINT end);
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL h, UINT bytes, UINT flags);
void* LocalLock(HLOCAL h);
BOOL LocalUnlock(HLOCAL h);
HLOCAL LocalFree(HLOCAL h);
UINT LocalSize(HLOCAL h);
UINT LocalFlags(HLOCAL h);
UINT LocalCompact(UINT minFree);
// Platform extension: select the data segment (a global handle with a local
// heap, or 0) that the Local routines use; returns the previous one.
UINT PlatformSetDataSegment(UINT segment);

// ---- Profile files ---------------------------------------------------------
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int def);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// ---- Files -----------------------------------------------------------------
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_SEARCH 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

#define OFS_MAXPATHNAME 128
#pragma pack(push, 1)
typedef struct tagOFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  UINT nErrCode;       // DOS error code
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT;
#pragma pack(pop)
static_assert(sizeof(OFSTRUCT) == 136, "OFSTRUCT layout");

#define READ 0
#define WRITE 1
#define READ_WRITE 2

HFILE OpenFile(LPCSTR path, OFSTRUCT* of, UINT style);
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);
UINT _lread(HFILE f, void* buf, UINT bytes);        // (UINT)-1 on error
UINT _lwrite(HFILE f, const void* buf, UINT bytes); // (UINT)-1 on error
LONG _hread(HFILE f, void* buf, LONG bytes);
LONG _hwrite(HFILE f, const void* buf, LONG bytes);
LONG _llseek(HFILE f, LONG offset, int origin);
// Reads up to `bytes` at `offset` without using or moving the file's
// position (one host read for a host file); the count read, or HFILE_ERROR.
LONG PlatformReadAt(HFILE f, LONG offset, void* buf, LONG bytes);
// The file's size in bytes, without moving its position; HFILE_ERROR for a
// bad handle or a file past 2 GiB.
LONG PlatformFileSize(HFILE f);
HFILE _lclose(HFILE f);
int GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR out);
UINT GetDriveType(int drive);
UINT GetWindowsDirectory(LPSTR out, UINT size);
UINT GetSystemDirectory(LPSTR out, UINT size);
// Platform extensions: the last DOS error of the calling task, and the host
// path a DOS path resolves to (see platform/dospath.h for the C++ form).
UINT PlatformGetLastDosError(void);

#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

// ---- Modules and resources ---------------------------------------------------
#define MAKEINTRESOURCE(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

HINSTANCE LoadLibrary(LPCSTR name);   // below 32 is an error code
void FreeLibrary(HINSTANCE h);
FARPROC GetProcAddress(HINSTANCE h, LPCSTR name);
HMODULE GetModuleHandle(LPCSTR name);
int GetModuleFileName(HINSTANCE h, LPSTR out, int size);
int GetModuleUsage(HINSTANCE h);
HRSRC FindResource(HINSTANCE h, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE h, HRSRC r);
void* LockResource(HGLOBAL h);
BOOL UnlockResource(HGLOBAL h);
BOOL FreeResource(HGLOBAL h);
DWORD SizeofResource(HINSTANCE h, HRSRC r);
HFILE AccessResource(HINSTANCE h, HRSRC r);
int LoadString(HINSTANCE h, UINT id, LPSTR out, int size);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE h);
// Starts a program: the command line's first word is the program (a DOS
// path, or a name looked for on the host's search path), the other words its
// arguments; double quotes group words; never through a shell. Above 31 when
// the program started, else an error code (2: not found).
UINT WinExec(LPCSTR cmdLine, UINT show);
// Platform extension: the same with the arguments already apart.
UINT PlatformExecArgv(const char* const* argv, UINT show);
void FreeProcInstance(FARPROC proc);

// Platform extension: a module built into a program or library registers its
// compiled resources (the image made by qlrc) under its module name when it
// loads. Returns the module's instance handle.
HINSTANCE PlatformRegisterModule(LPCSTR name, const BYTE* resources, DWORD size);

// ---- Atoms -----------------------------------------------------------------
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
UINT GlobalGetAtomName(ATOM atom, LPSTR out, int size);
ATOM GlobalDeleteAtom(ATOM atom);   // 0 on success
ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
UINT GetAtomName(ATOM atom, LPSTR out, int size);
ATOM DeleteAtom(ATOM atom);

// ---- Tasks, time and the rest ------------------------------------------------
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020
#define WF_80x87 0x0400

HTASK GetCurrentTask(void);
DWORD GetTickCount(void);
DWORD GetCurrentTime(void);
DWORD GetWinFlags(void);
DWORD GetVersion(void);
void OutputDebugString(LPCSTR text);
void FatalExit(int code);
UINT SetHandleCount(UINT count);
void Yield(void);

// Test and embedding hooks: switch the current task, and drive the tick
// count from a supplied clock (null restores the real one).
HTASK PlatformSetCurrentTask(HTASK task);
void PlatformSetTickSource(DWORD (*source)(void));

// ---- Windows-1252 strings ------------------------------------------------------
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int size);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
LPSTR AnsiUpper(LPSTR s);   // a string, or a character in the low word
LPSTR AnsiLower(LPSTR s);
UINT AnsiUpperBuff(LPSTR s, UINT len);
UINT AnsiLowerBuff(LPSTR s, UINT len);
LPSTR AnsiNext(LPCSTR s);
LPSTR AnsiPrev(LPCSTR start, LPCSTR s);
void AnsiToOem(LPCSTR src, LPSTR dst);
void OemToAnsi(LPCSTR src, LPSTR dst);
void AnsiToOemBuff(LPCSTR src, LPSTR dst, UINT len);
void OemToAnsiBuff(LPCSTR src, LPSTR dst, UINT len);
BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);
int wsprintf(LPSTR out, LPCSTR format, ...);

}  // extern "C"
