// The clipboard queries of the OLE client library, answered from the
// clipboard's formats and the registration database.
#include "platform/olecli.h"

#include <cstring>

#include "olecli_internal.h"
#include <string>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"

namespace {

// Answers whether the clipboard could supply an embedded, linked or static object, without
// creating one. Both exported calls go through queryClip, which validates the arguments, looks for
// the needed formats, reads the class name from the link data, and requires a registered server
// for it before it judges the picture format. Static pictures skip the class and server steps.
constexpr const char* kStdFileEditing = "StdFileEditing";
constexpr const char* kStatic = "Static";

// The class named first in link data (class, document, item, each ended by
// a zero byte), or "" when the data is missing or has no terminator.
std::string linkClass(UINT format) {
  // The handle stays the clipboard's, so it is locked and unlocked here but not freed.
  HANDLE h = GetClipboardData(format);
  if (!h) return {};
  DWORD size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  std::string out;
  if (p) {
    // The search stops at the block's size, so unterminated data gives "" instead of a read past
    // the end.
    const void* end = std::memchr(p, 0, size);
    if (end) out.assign(p, static_cast<const char*>(end));
    GlobalUnlock(h);
  }
  return out;
}

// Whether the class has a server for the protocol.
bool hasServer(const std::string& cls, LPCSTR protocol) {
  if (cls.empty() || cls.size() > 200) return false;
  std::string path = cls + "\\protocol\\" + protocol + "\\server";
  HKEY k = 0;
  // The key is opened only to learn that it exists; its value is not read.
  if (RegOpenKey(HKEY_CLASSES_ROOT, path.c_str(), &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

OLESTATUS presentation(OLEOPT_RENDER render, OLECLIPFORMAT format) {
  switch (render) {
    case olerender_none: return OLE_OK;
    case olerender_draw:
      return IsClipboardFormatAvailable(CF_METAFILEPICT) || IsClipboardFormatAvailable(CF_DIB) ||
                     IsClipboardFormatAvailable(CF_BITMAP)
                 ? OLE_OK
                 : OLE_ERROR_FORMAT;
    // Format 0 names no format and is refused before the clipboard is asked.
    case olerender_format: return format && IsClipboardFormatAvailable(format) ? OLE_OK : OLE_ERROR_FORMAT;
  }
  return OLE_ERROR_OPTION;
}

}  // namespace

namespace ql::platform::olecli {

std::string clipboardClass(bool link) {
  BOOL opened = OpenClipboard(0);
  std::string cls = linkClass(RegisterClipboardFormat(link ? OLE_OBJECTLINK : OLE_OWNERLINK));
  // Closes only what this call opened; when OpenClipboard fails, the read is still tried and the
  // clipboard's state is left alone.
  if (opened) CloseClipboard();
  return cls;
}

OLESTATUS queryClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format, bool link, std::string* cls) {
  if (!protocol) return OLE_ERROR_PROTOCOL;
  bool stat = lstrcmpi(protocol, kStatic) == 0;
  // "Static" is accepted only for creation, since a static picture cannot be a link.
  if (lstrcmpi(protocol, kStdFileEditing) != 0 && !(stat && !link)) return OLE_ERROR_PROTOCOL;
  if (render < olerender_none || render > olerender_format) return OLE_ERROR_OPTION;
  if (stat) return render == olerender_none ? OLE_ERROR_OPTION : presentation(render, format);
  if (!IsClipboardFormatAvailable(RegisterClipboardFormat(link ? OLE_OBJECTLINK : OLE_OWNERLINK)))
    return OLE_ERROR_FORMAT;
  if (!link && !IsClipboardFormatAvailable(RegisterClipboardFormat(OLE_NATIVE))) return OLE_ERROR_FORMAT;
  std::string named = clipboardClass(link);
  if (!hasServer(named, protocol)) return OLE_ERROR_CLASS;
  // The class is handed over before the picture check, so `cls` can be set although the result is
  // OLE_ERROR_FORMAT.
  if (cls) *cls = std::move(named);
  return presentation(render, format);
}

}  // namespace ql::platform::olecli

extern "C" {

OLESTATUS OleQueryLinkFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format) {
  return ql::platform::olecli::queryClip(protocol, render, format, true, nullptr);
}

OLESTATUS OleQueryCreateFromClip(LPCSTR protocol, OLEOPT_RENDER render, OLECLIPFORMAT format) {
  return ql::platform::olecli::queryClip(protocol, render, format, false, nullptr);
}

}  // extern "C"
