// Context help and the help service: the current help context, the help
// context tree, WinHelp requests and F1.
#include "ql30utl/help.h"

#include <new>

#include "platform/kernel.h"
#include "platform/user.h"
#include "platform/winhelp.h"
#include "ql30utl/libmain.h"
#include "ql30utl/strmgr.h"

namespace {

// Shared state behind every CXTHELP call and F1. Its wKind, wContext and wDialog become the three
// levels of the tree path in CXTHELPSHOWHELP, so a change here alters the next lookup. A wContext
// of 0 means that no context is set.
HELPCONTEXT g_context = {2, 0, 0};
UINT g_helpMessage = 0;

// Steps the walk may take before a tree counts as looping.
constexpr unsigned kMaxSteps = 65536;

// One lookup over a tree of 16-bit offsets counted from the start of the data. A node is six
// bytes: key, offset of the next sibling, offset of the child. The step count and the bad flag are
// shared by all recursion levels, so damage found deep down ends the whole walk.
struct Walk {
  const BYTE* tree;
  size_t size;
  const WORD* path;
  int depth;
  unsigned steps = 0;
  bool bad = false;

  // The first two bytes hold the root's offset, so no node can start below 2. With a size of 20,
  // the last offset accepted is 14.
  bool nodeAt(size_t offset) const { return offset >= 2 && offset + 6 <= size; }

  // The first nonzero number under the sibling list at `offset`, at level d.
  DWORD list(size_t offset, int d) {
    // Siblings are tried in stored order and offset 0 ends the list. The step limit stops a list
    // whose next offsets form a ring.
    while (offset != 0 && !bad) {
      if (!nodeAt(offset) || ++steps > kMaxSteps) {
        bad = true;
        return 0;
      }
      SHORT key = static_cast<SHORT>(ql::load16(tree + offset));
      size_t next = ql::load16(tree + offset + 2);
      size_t child = ql::load16(tree + offset + 4);
      // A key of -1 matches any path value. It gets no lower rank than an exact key: whichever
      // comes first and leads to a nonzero number wins.
      if (key == -1 || key == static_cast<SHORT>(path[d - 1])) {
        DWORD n = 0;
        if (d == depth) {
          // On the last level the child offset leads to the 32-bit help number itself, not to
          // another node.
          if (child != 0) {
            if (child + 4 > size) {
              bad = true;
              return 0;
            }
            n = ql::load32(tree + child);
          }
        } else {
          n = list(child, d + 1);
        }
        // A matching key whose branch yields 0 does not end the search. For path 5, 7, a node 5
        // without a 7 below it is passed over, and a later -1 sibling can still supply the number.
        if (n != 0) return n;
      }
      offset = next;
    }
    return 0;
  }
};

// The number for a request's path, from its tree source; 0 when there is
// none or the tree cannot be read.
DWORD interpret(const HELPREQUEST* r) {
  if (!r || r->wDepth < 1 || r->wDepth > HELP_MAXDEPTH) return 0;
  DWORD number = 0;
  if (r->wTreeSource == HELPTREE_LOADED) {
    if (!r->lpTree) return 0;
    // The result code can be ignored, since lookupTree leaves the number at 0 for a bad tree as
    // well as for no match.
    ql::utl::help::lookupTree(r->lpTree, r->cbTree, r->awPath, r->wDepth, &number);
    return number;
  }
  if (r->wTreeSource != HELPTREE_NAMED || !r->lpResName) return 0;
  const HELPRESNAME& name = *r->lpResName;
  HRSRC res = FindResource(name.hInstance, name.lpszName, name.lpszType);
  if (!res) return 0;
  HGLOBAL data = LoadResource(name.hInstance, res);
  if (!data) return 0;
  const BYTE* bytes = static_cast<const BYTE*>(LockResource(data));
  if (bytes) {
    ql::utl::help::lookupTree(bytes, SizeofResource(name.hInstance, res), r->awPath, r->wDepth, &number);
    UnlockResource(data);
  }
  // A nonzero result from FreeResource discards the number already found, so the caller sees the
  // request as having none.
  if (FreeResource(data)) number = 0;
  return number;
}

struct KindInfo {
  UINT command;   // 0: nothing is shown
  bool placed;
  enum { kNone, kTree, kKey } data;
};

KindInfo kindInfo(SHORT kind) {
  switch (kind) {
    case HELPREQ_QUIT: return {HELP_QUIT, false, KindInfo::kNone};
    case HELPREQ_CONTEXT: return {HELP_CONTEXT, true, KindInfo::kTree};
    case HELPREQ_POPUP: return {HELP_CONTEXTPOPUP, false, KindInfo::kTree};
    case HELPREQ_INDEX:
    case HELPREQ_CONTENTS: return {HELP_INDEX, true, KindInfo::kNone};
    case HELPREQ_HELPONHELP: return {HELP_HELPONHELP, true, KindInfo::kNone};
    case HELPREQ_SETINDEX:
    case HELPREQ_SETCONTENTS: return {HELP_SETINDEX, false, KindInfo::kTree};
    case HELPREQ_KEY: return {HELP_KEY, true, KindInfo::kKey};
    default: return {0, false, KindInfo::kNone};
  }
}

// Places the help window in the wider free strip beside the asking window
// and the taller one above or below it. False only when WinHelp refused a
// placement it was asked for.
bool placeBeside(HWND hwnd, LPCSTR file, const RECT& asking) {
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  RECT area = desk;
  // Ties go to the right and to below. With a desktop of 1024 by 768 and an asking window from
  // (100,50) to (400,300), the right strip is 624 wide and the lower one 468 high, so help is
  // placed at (400,300) with that size.
  if (desk.right - asking.right < asking.left - desk.left) {
    area.right = asking.left;
  } else {
    area.left = asking.right;
  }
  if (desk.bottom - asking.bottom < asking.top - desk.top) {
    area.bottom = asking.top;
  } else {
    area.top = asking.bottom;
  }
  int width = area.right - area.left;
  int height = area.bottom - area.top;
  // Too little room counts as success: the window is not placed, but the caller still goes on to
  // show the help.
  if (width <= 250 || height <= 150) return true;
  HELPWININFO info{};
  info.wStructSize = sizeof(HELPWININFO);
  info.x = area.left;
  info.y = area.top;
  info.dx = static_cast<SHORT>(width);
  info.dy = static_cast<SHORT>(height);
  info.wMax = 0;
  LPARAM token = PlatformLParamFromPtr(&info);
  BOOL ok = WinHelp(hwnd, file, HELP_SETWINPOS, static_cast<DWORD>(token));
  // The token stands for the address of a local structure, so it is released after WinHelp has
  // returned and before the structure goes away.
  PlatformReleaseLParam(token);
  return ok != 0;
}

}  // namespace

namespace ql::utl::help {

TreeResult lookupTree(const BYTE* tree, size_t size, const WORD* path, int depth, DWORD* number) {
  *number = 0;
  // The depth limit also bounds the recursion in the walk, which goes one level deeper per path
  // entry.
  if (!tree || !path || depth < 1 || depth > HELP_MAXDEPTH || size < 2) return TreeResult::kBadTree;
  size_t root = load16(tree);
  Walk walk{tree, size, path, depth};
  if (!walk.nodeAt(root)) return TreeResult::kBadTree;
  // The root serves as a holder: its key and next offset are not read, and level 1 is the list
  // under its child offset.
  DWORD n = walk.list(load16(tree + root + 4), 1);
  if (walk.bad) return TreeResult::kBadTree;
  *number = n;
  return n ? TreeResult::kFound : TreeResult::kNoMatch;
}

}  // namespace ql::utl::help

extern "C" {

BOOL HELPINIT(void) {
  // The message is registered once; after a failure the id stays 0, so a later call tries again.
  // Until it succeeds, HELPSENDFORHELP sends nothing.
  if (!g_helpMessage) g_helpMessage = RegisterWindowMessage(ql::utl::help::kGlobalHelpMessageName);
  return g_helpMessage ? TRUE : FALSE;
}

BOOL HELPDEALLOC(void) { return TRUE; }

UINT HELPGETGLOBALHELPMSGID(void) { return g_helpMessage; }
UINT CXTHELPGETGLOBALHELPMSG(void) { return g_helpMessage; }

HWND HELPGETTOPLEVELWINDOW(HWND hwnd) {
  if (!hwnd) return 0;
  for (HWND up = GetParent(hwnd); up; up = GetParent(up)) hwnd = up;
  return hwnd;
}

LRESULT HELPSENDFORHELP(HWND hwnd, WORD value) {
  HWND top = HELPGETTOPLEVELWINDOW(hwnd);
  if (!top || !g_helpMessage) return 0;
  return SendMessage(top, g_helpMessage, value, 0);
}

DWORD HELPINTERPRETCONTEXT(const HELPREQUEST* request) { return interpret(request); }

BOOL HELPSHOWHELP(HWND hwnd, WORD, WORD, const HELPREQUEST* request, SHORT kind) {
  if (!request || !request->lpszHelpFile || !*request->lpszHelpFile) return FALSE;
  KindInfo info = kindInfo(kind);
  if (!info.command) return FALSE;
  LPCSTR file = request->lpszHelpFile;
  // The data first: a request that cannot be made places no window either.
  DWORD data = 0;
  if (info.data == KindInfo::kTree) {
    data = interpret(request);
    if (!data) return FALSE;
  } else if (info.data == KindInfo::kKey && !request->lpszKey) {
    return FALSE;
  }
  // A refused placement cancels the request before the help command itself is sent.
  if (info.placed && request->lpRect && !placeBeside(hwnd, file, *request->lpRect)) return FALSE;
  if (info.data != KindInfo::kKey) return WinHelp(hwnd, file, info.command, data) ? TRUE : FALSE;
  LPARAM token = PlatformLParamFromPtr(request->lpszKey);
  BOOL ok = WinHelp(hwnd, file, info.command, static_cast<DWORD>(token));
  PlatformReleaseLParam(token);
  return ok ? TRUE : FALSE;
}

BOOL CXTHELPINIT(void) {
  g_context = {2, 0, 0};
  return TRUE;
}

void CXTHELPEXIT(void) {}

void CXTHELPSETCONTEXT(SHORT context, SHORT dialog) {
  // Each half can be kept by passing CXTHELP_UNCHANGED, and wKind is never touched here.
  if (context != CXTHELP_UNCHANGED) g_context.wContext = static_cast<WORD>(context);
  if (dialog != CXTHELP_UNCHANGED) g_context.wDialog = static_cast<WORD>(dialog);
}

void CXTHELPDIALOGDLL(WORD dialog) {
  g_context.wContext = 2;
  g_context.wDialog = dialog;
}

void CXTHELPGETCONTEXT(HELPCONTEXT* out) {
  if (out) *out = g_context;
}

WORD CXTHELPRESTORECONTEXT(const HELPCONTEXT* saved) {
  if (saved) g_context = *saved;
  return CXTHELP_RESTORED;
}

BOOL CXTHELPSHOWHELP(HWND hwnd) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HELPREQUEST));
  if (!block) return FALSE;
  void* p = GlobalLock(block);
  char file[HELP_FILENAME_SIZE];
  if (!p || !LOADRESSTR(HELP_FILENAME_ID, file, sizeof file)) {
    if (p) GlobalUnlock(block);
    GlobalFree(block);
    return FALSE;
  }
  // The name and the file buffer live on this stack frame while the request holds pointers to
  // them, so the request must not outlast this call.
  HELPRESNAME name = {ql::utl::libraryInstance(), MAKEINTRESOURCE(HELPTREE_ID),
                      MAKEINTRESOURCE(RT_HELPTREE)};
  HELPREQUEST* r = new (p) HELPREQUEST{};
  r->lpszHelpFile = file;
  r->wTreeSource = HELPTREE_NAMED;
  r->lpResName = &name;
  r->wDepth = 3;
  r->awPath[0] = g_context.wKind;
  r->awPath[1] = g_context.wContext;
  r->awPath[2] = g_context.wDialog;
  // Without a context the contents are shown and the tree is not read. The result is dropped: TRUE
  // below means the request was built, not that help appeared.
  HELPSHOWHELP(hwnd, 0, 0, r, g_context.wContext ? HELPREQ_CONTEXT : HELPREQ_CONTENTS);
  GlobalUnlock(block);
  GlobalFree(block);
  return TRUE;
}

// Shows help for another context without disturbing the current one. The return value reports the
// restore, whether or not help was shown.
WORD CXTHELPSHOWCONTEXTHELP(HWND hwnd, SHORT context, SHORT dialog) {
  HELPCONTEXT saved;
  CXTHELPGETCONTEXT(&saved);
  CXTHELPSETCONTEXT(context, dialog);
  CXTHELPSHOWHELP(hwnd);
  return CXTHELPRESTORECONTEXT(&saved);
}

BOOL DEFHELPHOOK(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND || (wParam != HELP_BUTTON_ID && wParam != HELP_COMMAND_ID)) return FALSE;
  CXTHELPSHOWHELP(hwnd);
  return TRUE;
}

BOOL PROCESSVALIDF1(void) {
  HWND active = GetActiveWindow();
  HWND focus = GetFocus();
  active = HELPGETTOPLEVELWINDOW(active);
  if (!active || !focus) return FALSE;
  char keyword[ql::utl::help::kKeywordSize];
  // A keyword answer takes precedence over the current context. If the file name then fails to
  // load, F1 returns FALSE without falling back to context help.
  if (ql::utl::help::scriptKeyword(active, focus, keyword) == ql::utl::help::kKeywordAnswer) {
    char file[HELP_FILENAME_SIZE];
    if (!LOADRESSTR(HELP_FILENAME_ID, file, sizeof file)) return FALSE;
    LPARAM token = PlatformLParamFromPtr(keyword);
    WinHelp(active, file, HELP_PARTIALKEY, static_cast<DWORD>(token));
    PlatformReleaseLParam(token);
    return TRUE;
  }
  // Unlike CXTHELPSHOWHELP, F1 with no context set does not open the contents but reports the key
  // as not handled.
  if (!g_context.wContext) return FALSE;
  CXTHELPSHOWHELP(active);
  return TRUE;
}

}  // extern "C"
