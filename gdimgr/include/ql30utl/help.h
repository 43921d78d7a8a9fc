// Context help and the help service of the utilities library, and keyword
// help for F1 in script text.
//
// The library keeps one current help context, a triple (kind, context,
// dialog) that the reader and the libraries set when a dialog or mode begins
// and restore when it ends. A help context tree, stored as resource 72 of
// type 262 of this library, maps a triple to a help context number of the
// help file "QL30.HLP" (string 5696); help is then asked of WinHelp.
//
// Tree layout (16-bit words and 32-bit numbers, little-endian):
//   offset 0   offset of the root node
//   node       6 bytes: key (signed; -1 matches any path word), offset of
//              the next sibling (0 ends the list), offset of the first child
//   leaf       the child offset of a node of the last level names the 32-bit
//              help context number
// The root node's children are the first level. The walk is depth first in
// sibling order; the first nonzero number reached wins.
#pragma once

#include <cstddef>

#include "platform/types.h"

extern "C" {

#define RT_HELPTREE 262
#define HELPTREE_ID 72

// Help file name: string 5696, read into a buffer of this size.
#define HELP_FILENAME_ID 5696
#define HELP_FILENAME_SIZE 20

// What CXTHELPRESTORECONTEXT answers.
#define CXTHELP_RESTORED 8752

// A value of CXTHELPSETCONTEXT that leaves its field as it is.
#define CXTHELP_UNCHANGED (-3)

// Help request kinds of HELPSHOWHELP.
#define HELPREQ_QUIT (-1)
#define HELPREQ_CONTEXT 1
#define HELPREQ_POPUP 2
#define HELPREQ_INDEX 3
#define HELPREQ_CONTENTS 4
#define HELPREQ_HELPONHELP 8
#define HELPREQ_SETINDEX 9
#define HELPREQ_SETCONTENTS 10
#define HELPREQ_KEY 11

// Tree sources of a request.
#define HELPTREE_LOADED 1   // lpTree / cbTree hold the tree's bytes
#define HELPTREE_NAMED 2    // lpResName names the resource

// Most path words a request carries.
#define HELP_MAXDEPTH 8

// The common dialogs' Help button, and the other command id that asks for help.
#define HELP_BUTTON_ID 1038
#define HELP_COMMAND_ID 3

typedef struct tagHELPCONTEXT {
  WORD wKind;
  WORD wContext;
  WORD wDialog;
} HELPCONTEXT;

typedef struct tagHELPRESNAME {
  HINSTANCE hInstance;
  LPCSTR lpszName;   // MAKEINTRESOURCE(HELPTREE_ID) for the library's tree
  LPCSTR lpszType;   // MAKEINTRESOURCE(RT_HELPTREE)
} HELPRESNAME;

typedef struct tagHELPREQUEST {
  LPCSTR lpszHelpFile;
  WORD wTreeSource;              // HELPTREE_LOADED or HELPTREE_NAMED
  const HELPRESNAME* lpResName;  // with HELPTREE_NAMED
  const BYTE* lpTree;            // with HELPTREE_LOADED
  DWORD cbTree;
  WORD wDepth;                   // number of path words, 1..HELP_MAXDEPTH
  const RECT* lpRect;            // the asking window's rectangle, or null
  WORD awReserved[4];
  LPCSTR lpszKey;                // key text of HELPREQ_KEY
  WORD awPath[HELP_MAXDEPTH];    // one word per level
} HELPREQUEST;

BOOL HELPINIT(void);
BOOL HELPDEALLOC(void);
UINT HELPGETGLOBALHELPMSGID(void);
UINT CXTHELPGETGLOBALHELPMSG(void);
HWND HELPGETTOPLEVELWINDOW(HWND hwnd);
LRESULT HELPSENDFORHELP(HWND hwnd, WORD value);
DWORD HELPINTERPRETCONTEXT(const HELPREQUEST* request);
BOOL HELPSHOWHELP(HWND hwnd, WORD unused1, WORD unused2, const HELPREQUEST* request, SHORT kind);

BOOL CXTHELPINIT(void);
void CXTHELPEXIT(void);
void CXTHELPSETCONTEXT(SHORT context, SHORT dialog);
void CXTHELPDIALOGDLL(WORD dialog);
void CXTHELPGETCONTEXT(HELPCONTEXT* out);
WORD CXTHELPRESTORECONTEXT(const HELPCONTEXT* saved);
BOOL CXTHELPSHOWHELP(HWND hwnd);
WORD CXTHELPSHOWCONTEXTHELP(HWND hwnd, SHORT context, SHORT dialog);
BOOL DEFHELPHOOK(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PROCESSVALIDF1(void);

}  // extern "C"

namespace ql::utl::help {

// The global help message's registered name.
constexpr const char* kGlobalHelpMessageName = "gwaysgjl_#u$o^l$r^e#s@i*b@";

// Results of the walk over a tree's bytes.
enum class TreeResult {
  kFound,     // *number holds the first nonzero number on a matching path
  kNoMatch,   // no path matches (*number is 0)
  kBadTree,   // an offset outside the bytes, a loop, or a depth out of range
};
TreeResult lookupTree(const BYTE* tree, size_t size, const WORD* path, int depth, DWORD* number);

// Keyword help of script text windows.
constexpr int kKeywordSize = 40;        // result buffer, terminator included
constexpr int kLineBufferSize = 176;    // one line of the edit control
constexpr int kNotScriptWindow = 1;
constexpr int kKeywordAnswer = 4;
// For the focus window in its top-level window: kNotScriptWindow, or
// kKeywordAnswer with the keyword (possibly empty) in `keyword`
// (kKeywordSize bytes).
int scriptKeyword(HWND hwndActive, HWND hwndFocus, char* keyword);
// The keyword for one line of script text with the caret at `column`, and
// the earlier lines (nearest first) for the scan of blocks; empty when none.
// The same rules as scriptKeyword, without the windows.
void keywordInText(const char* line, int column, const char* const* earlier, int earlierCount,
                   char* keyword);

}  // namespace ql::utl::help
