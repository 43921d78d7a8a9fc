// The reader's string helpers: numbered texts of the string manager loaded
// and formatted, the store's status texts, the path and character helpers,
// and the two value helpers every part uses. Paths are DOS paths in Windows-1252: ':' and '\' separate (a '/'
// counts as '\' too, since the path layer accepts both).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ql30utl/strmgr.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

// Loads numbered texts, splits and completes paths, and turns script values into store references.
// Text loading runs through APPLOADSTRING, which reports a missing text in a box before it returns
// FALSE, so APPFORMATSTRING adds no message of its own. statusText stays silent instead and leaves
// the fallback to its caller. The path helpers share lastSeparator, whose -1 makes path + sep + 1
// the start of the path.
constexpr int kFormatSize = 256;
constexpr int kLoadFailSize = 80;
constexpr BYTE kGuillemetOpen = 171, kGuillemetClose = 187;

bool isSeparator(char c) { return c == ':' || c == '\\' || c == '/'; }

// Index of the last separator, or -1.
int lastSeparator(const char* path) {
  int at = -1;
  for (int i = 0; path[i]; ++i)
    if (isSeparator(path[i])) at = i;
  return at;
}

}  // namespace

namespace ql::reader {

DWORD referenceOf(VALUE v) {
  WORD kind = VALUEKIND(v);
  // Values outside the object kinds pass through unchanged, so a caller may hand in a plain
  // reference.
  if (kind < VK_BOOKOBJ || kind > VK_GRAPHICOBJ) return v;
  DWORD ref = VALUEREFERENCE(&shell().ctx, v);
  return ref ? ref : kNullRef;
}

void releaseValue(VALUE* v) {
  if (*v != kNullRef && *v != kEmpty) CDBDEREFVALUE(*v);
  *v = kNullRef;
}

std::string statusText(CDBSTATUS status) {
  char buf[kFormatSize] = {};
  if (!status || !LOADRESSTR(static_cast<SHORT>(status), buf, sizeof buf)) return {};
  return buf;
}
}  // namespace ql::reader

extern "C" {

BOOL APPLOADSTRING(WORD id, LPSTR buffer, int size) {
  if (size > 0) buffer[0] = 0;
  if (size > 0 && LOADRESSTR(static_cast<SHORT>(id), buffer, static_cast<UINT>(size))) return TRUE;
  APPLOADFAILBOX(id);
  return FALSE;
}

void APPLOADFAILBOX(WORD id) {
  ql::reader::Shell& s = ql::reader::shell();
  HWND active = GetActiveWindow();
  // A mouse capture left with the active window would keep the mouse from the box.
  if (active && GetCapture() == active) ReleaseCapture();
  char text[kLoadFailSize + 16];
  const char* format = s.loadFail.empty() ? "LoadString %u" : s.loadFail.c_str();
  std::snprintf(text, sizeof text, format, unsigned{id});
  HWND owner = active ? active : (s.lpCurViewer ? s.lpCurViewer->hwndFrame : 0);
  MessageBox(owner, text, nullptr, MB_TASKMODAL);
}

// The buffer must hold kFormatSize bytes, as no size is passed. A failed load returns -1 and
// leaves it untouched.
int APPFORMATSTRING(LPSTR buffer, unsigned id, ...) {
  char format[kFormatSize];
  if (!APPLOADSTRING(static_cast<WORD>(id), format, sizeof format)) return -1;
  va_list ap;
  va_start(ap, id);
  int n = std::vsnprintf(buffer, kFormatSize, format, ap);
  va_end(ap);
  // vsnprintf returns the untruncated length: 300 becomes 255, the characters really stored.
  return n < 0 ? -1 : (n >= kFormatSize ? kFormatSize - 1 : n);
}

void PATHSPLIT(std::string* directory, std::string* file, const char* path) {
  std::string dir, name;
  int sep = lastSeparator(path);
  size_t len = std::strlen(path);
  if (sep < 0 && (len == 0 || path[len - 1] != '.')) {
    name = path;
  } else {
    const char* tail = path + sep + 1;
    const char* dot = std::strchr(tail, '.');
    if (dot && dot > tail && std::strcmp(tail, "..") != 0) {
      name = tail;
      dir.assign(path, static_cast<size_t>(sep + 1));
    } else {
      dir = path;
      if (dir.empty() || !isSeparator(dir.back())) dir += '\\';
    }
  }
  if (directory) *directory = dir;
  if (file) *file = name;
}

void PATHDEFAULTEXTENSION(LPSTR path, int size, LPCSTR extension) {
  if (size <= 0) return;
  int sep = lastSeparator(path);
  if (std::strchr(path + sep + 1, '.')) return;
  int ext = static_cast<int>(std::strlen(extension));
  // The extension brings its own dot. With size 13 and .TXT, keep is 8, so LONGFILENAME becomes
  // LONGFILE.TXT.
  int keep = size - 1 - ext;
  if (keep < 0) return;
  if (static_cast<int>(std::strlen(path)) > keep) path[keep] = 0;
  std::strcat(path, extension);
}

BOOL STRHASQUOTECHAR(LPCSTR text) {
  for (const char* p = text; *p; ++p) {
    // Where char is signed, 171 would read as -85 and never match.
    BYTE c = static_cast<BYTE>(*p);
    if (c == '"' || c == kGuillemetOpen || c == kGuillemetClose) return TRUE;
  }
  return FALSE;
}

// No terminator is written when the source has count or more characters.
void STRCOPYN(LPSTR destination, LPCSTR source, int count) {
  for (int i = 0; i < count; ++i) {
    destination[i] = source[i];
    if (!source[i]) break;
  }
}

int STRFINDCHAR(LPCSTR text, char c) {
  const char* p = std::strchr(text, c);
  return p ? static_cast<int>(p - text) : -1;
}

}  // extern "C"
