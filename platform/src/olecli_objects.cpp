// The object and document calls of the OLE client library. Nothing can run
// an object here: an object exists only as loaded from a stream (its class
// name) or made from the clipboard's object data (which needs no server: the
// data is there), and every call that would need its server answers
// OLE_ERROR_CLASS (no server registered for the class) or OLE_ERROR_LAUNCH
// (one is registered, but it cannot be started on this system).
//
// Invariants: objects and documents are owned by tables of this file; a
// handle that is not in its table is refused (OLE_ERROR_OBJECT,
// OLE_ERROR_HANDLE) and never dereferenced.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/kernel.h"
#include "platform/olecli.h"
#include "platform/shell.h"
#include "olecli_internal.h"

struct _OLEOBJECT {
  std::string className;
  UINT updateOption = oleupdate_always;
};

namespace {

constexpr size_t kMaxName = 255;
constexpr const char* kStdFileEditing = "StdFileEditing";

std::set<_OLEOBJECT*>& objects() {
  static std::set<_OLEOBJECT*> s;
  return s;
}

std::map<LHCLIENTDOC, std::string>& documents() {
  static std::map<LHCLIENTDOC, std::string> d;
  return d;
}

bool held(LPOLEOBJECT o) { return o && objects().count(o) != 0; }

bool goodName(LPCSTR s) { return s && *s && std::char_traits<char>::length(s) <= kMaxName; }

// What a call that needs the class's server answers.
OLESTATUS needServer(const std::string& cls) {
  if (cls.empty() || cls.size() > kMaxName) return OLE_ERROR_CLASS;
  const std::string path = cls + "\\protocol\\" + kStdFileEditing + "\\server";
  HKEY k = 0;
  if (RegOpenKey(HKEY_CLASSES_ROOT, path.c_str(), &k) != ERROR_SUCCESS) return OLE_ERROR_CLASS;
  RegCloseKey(k);
  return OLE_ERROR_LAUNCH;
}

// The class that the root key of a file's extension names, or "".
std::string classOfFile(LPCSTR file) {
  std::string f = file ? file : "";
  const size_t dot = f.find_last_of('.');
  if (dot == std::string::npos || f.find_first_of("\\/", dot) != std::string::npos) return {};
  char value[kMaxName + 1] = {};
  LONG size = sizeof value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, f.substr(dot).c_str(), value, &size) != ERROR_SUCCESS) return {};
  return value;
}

bool fileExists(LPCSTR file) {
  if (!file || !*file) return false;
  OFSTRUCT of{};
  return OpenFile(file, &of, OF_EXIST) != HFILE_ERROR;
}

OLESTATUS createChecks(LPOLECLIENT client, LPOLEOBJECT* out, LPCSTR name) {
  if (out) *out = nullptr;
  if (!client || !out) return OLE_ERROR_OBJECT;
  if (!goodName(name)) return OLE_ERROR_NAME;
  return OLE_OK;
}

// An object from the clipboard: the query checks the formats and the
// class's server; the object is then the class the link data names (its
// data and picture are the client's to take from the clipboard).
OLESTATUS fromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name, LPOLEOBJECT* out,
                   OLEOPT_RENDER render, OLECLIPFORMAT format, bool link) {
  if (OLESTATUS s = createChecks(client, out, name)) return s;
  if (!documents().count(doc)) return OLE_ERROR_HANDLE;
  std::string cls;
  const OLESTATUS q = ql::platform::olecli::queryClip(protocol, render, format, link, &cls);
  if (q != OLE_OK) return q;
  if (cls.empty()) return OLE_ERROR_CLIPBOARD;  // a static picture names no class
  auto o = std::make_unique<_OLEOBJECT>();
  o->className = std::move(cls);
  *out = o.get();
  objects().insert(o.release());
  return OLE_OK;
}

}  // namespace

extern "C" {

OLESTATUS OleRegisterClientDoc(LPCSTR className, LPCSTR document, LONG, LHCLIENTDOC* out) {
  if (!out) return OLE_ERROR_HANDLE;
  *out = 0;
  if (!goodName(className) || !goodName(document)) return OLE_ERROR_NAME;
  static LHCLIENTDOC next = 0;
  const LHCLIENTDOC h = ++next;
  documents()[h] = document;
  *out = h;
  return OLE_OK;
}

OLESTATUS OleRevokeClientDoc(LHCLIENTDOC doc) { return documents().erase(doc) ? OLE_OK : OLE_ERROR_HANDLE; }

OLESTATUS OleRenameClientDoc(LHCLIENTDOC doc, LPCSTR document) {
  auto it = documents().find(doc);
  if (it == documents().end()) return OLE_ERROR_HANDLE;
  if (!goodName(document)) return OLE_ERROR_NAME;
  it->second = document;
  return OLE_OK;
}

OLESTATUS OleSavedClientDoc(LHCLIENTDOC doc) { return documents().count(doc) ? OLE_OK : OLE_ERROR_HANDLE; }

BOOL OleIsClientDoc(LHCLIENTDOC doc) { return documents().count(doc) ? TRUE : FALSE; }

OLESTATUS OleCreate(LPCSTR, LPOLECLIENT client, LPCSTR className, LHCLIENTDOC doc, LPCSTR name,
                    LPOLEOBJECT* out, OLEOPT_RENDER, OLECLIPFORMAT) {
  if (OLESTATUS s = createChecks(client, out, name)) return s;
  if (!documents().count(doc)) return OLE_ERROR_HANDLE;
  return needServer(className ? className : "");
}

OLESTATUS OleCreateFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                            LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT format) {
  return fromClip(protocol, client, doc, name, out, render, format, false);
}

OLESTATUS OleCreateLinkFromClip(LPCSTR protocol, LPOLECLIENT client, LHCLIENTDOC doc, LPCSTR name,
                                LPOLEOBJECT* out, OLEOPT_RENDER render, OLECLIPFORMAT format) {
  return fromClip(protocol, client, doc, name, out, render, format, true);
}

OLESTATUS OleCreateFromFile(LPCSTR, LPOLECLIENT client, LPCSTR className, LPCSTR file, LHCLIENTDOC doc,
                            LPCSTR name, LPOLEOBJECT* out, OLEOPT_RENDER, OLECLIPFORMAT) {
  if (OLESTATUS s = createChecks(client, out, name)) return s;
  if (!documents().count(doc)) return OLE_ERROR_HANDLE;
  if (!fileExists(file)) return OLE_ERROR_NAME;
  return needServer(className && *className ? className : classOfFile(file));
}

OLESTATUS OleCreateLinkFromFile(LPCSTR protocol, LPOLECLIENT client, LPCSTR className, LPCSTR file, LPCSTR,
                                LHCLIENTDOC doc, LPCSTR name, LPOLEOBJECT* out, OLEOPT_RENDER render,
                                OLECLIPFORMAT format) {
  return OleCreateFromFile(protocol, client, className, file, doc, name, out, render, format);
}

OLESTATUS OleLoadFromStream(LPOLESTREAM stream, LPCSTR, LPOLECLIENT client, LHCLIENTDOC, LPCSTR name,
                            LPOLEOBJECT* out) {
  if (OLESTATUS s = createChecks(client, out, name)) return s;
  if (!stream || !stream->lpstbl || !stream->lpstbl->Get) return OLE_ERROR_STREAM;
  BYTE len[2];
  if (stream->lpstbl->Get(stream, len, 2) != 2) return OLE_ERROR_STREAM;
  const WORD n = static_cast<WORD>(len[0] | (len[1] << 8));
  if (n == 0 || n > kMaxName) return OLE_ERROR_STREAM;
  std::string cls(n, '\0');
  if (stream->lpstbl->Get(stream, cls.data(), n) != n) return OLE_ERROR_STREAM;
  if (cls.find('\0') != std::string::npos) return OLE_ERROR_STREAM;
  auto o = std::make_unique<_OLEOBJECT>();
  o->className = cls;
  *out = o.get();
  objects().insert(o.release());
  return OLE_OK;
}

OLESTATUS OleSaveToStream(LPOLEOBJECT object, LPOLESTREAM stream) {
  if (!held(object)) return OLE_ERROR_OBJECT;
  if (!stream || !stream->lpstbl || !stream->lpstbl->Put) return OLE_ERROR_STREAM;
  const WORD n = static_cast<WORD>(object->className.size());
  const BYTE len[2] = {static_cast<BYTE>(n & 0xFF), static_cast<BYTE>(n >> 8)};
  if (stream->lpstbl->Put(stream, len, 2) != 2) return OLE_ERROR_STREAM;
  if (stream->lpstbl->Put(stream, object->className.data(), n) != n) return OLE_ERROR_STREAM;
  return OLE_OK;
}

LPCSTR OleQueryClassName(LPOLEOBJECT object) { return held(object) ? object->className.c_str() : nullptr; }

OLESTATUS OleActivate(LPOLEOBJECT object, UINT, BOOL, BOOL, HWND, const RECT*) {
  return held(object) ? needServer(object->className) : OLE_ERROR_OBJECT;
}

OLESTATUS OleUpdate(LPOLEOBJECT object) { return held(object) ? needServer(object->className) : OLE_ERROR_OBJECT; }

OLESTATUS OleClose(LPOLEOBJECT object) { return held(object) ? OLE_ERROR_NOT_OPEN : OLE_ERROR_OBJECT; }
OLESTATUS OleQueryOpen(LPOLEOBJECT object) { return held(object) ? OLE_ERROR_NOT_OPEN : OLE_ERROR_OBJECT; }

OLESTATUS OleRelease(LPOLEOBJECT object) {
  if (!held(object)) return OLE_ERROR_OBJECT;
  objects().erase(object);
  delete object;
  return OLE_OK;
}

OLESTATUS OleDelete(LPOLEOBJECT object) { return OleRelease(object); }

OLESTATUS OleQueryReleaseStatus(LPOLEOBJECT object) { return held(object) ? OLE_OK : OLE_ERROR_OBJECT; }
OLESTATUS OleQueryReleaseError(LPOLEOBJECT object) { return held(object) ? OLE_OK : OLE_ERROR_OBJECT; }
UINT OleQueryReleaseMethod(LPOLEOBJECT) { return OLE_NONE; }

OLESTATUS OleSetLinkUpdateOptions(LPOLEOBJECT object, UINT option) {
  if (!held(object)) return OLE_ERROR_OBJECT;
  if (option != oleupdate_always && option != oleupdate_oncall && option != 1 && option != 2)
    return OLE_ERROR_OPTION;
  object->updateOption = option;
  return OLE_OK;
}

OLESTATUS OleGetLinkUpdateOptions(LPOLEOBJECT object, UINT* option) {
  if (!held(object) || !option) return OLE_ERROR_OBJECT;
  *option = object->updateOption;
  return OLE_OK;
}

}  // extern "C"
