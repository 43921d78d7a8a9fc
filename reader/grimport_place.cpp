// The picture-import command: a picture file (chosen by the user when the
// script names none) read by the reader's own readers or a filter, made a
// bitmap resource of the book and shown by a new picture object on the
// viewer's page or background, which becomes the selection.
//
// Invariants: the import state is freed when the command ends; a resource
// made for a picture that could not be placed is deleted again; the wait
// cursor is put back and the frame enabled again whatever happened.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/commdlg.h"
#include "platform/user.h"
#include "ql30cmp/builtins.h"
#include "ql30utl/units.h"
#include "reader/grimport.h"
#include "reader/raise.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/select.h"
#include "render/shapes.h"
#include "script/builtin_args.h"
#include "script/executor.h"
#include "store/booklist.h"
#include "store/members.h"
#include "store/objref.h"
#include "store/resmgr.h"

namespace ql::reader {
namespace {

constexpr WORD kPictureType = 25;
constexpr WORD kNewFromDescription = 1;  // SEL_NEWOBJECT's kind
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF;
constexpr int kFileRoom = 260;
constexpr WORD kBiImportGraphic = 3;
constexpr WORD kMsgMake = 29;  // the script message a new object hears

// The picture held (its block stays the import state's) and how it is drawn.
struct Held {
  HGLOBAL block = 0;
  BYTE form = ql::render::picpart::kDib;
  RECT frame{0, 0, 0, 0};
  long cx = 0, cy = 0;  // its natural size in pixels
};

bool heldPicture(Held* out) {
  const ImportedMetafile& m = importedMetafile();
  out->block = importedBitmap() ? importedBitmap() : m.bits;
  if (!out->block) return false;
  if (importedBitmap()) {
    const auto* p = static_cast<const BYTE*>(GlobalLock(out->block));
    LONG w = 0, hgt = 0;
    const bool dib = p && IMCHECKDIB(p, GlobalSize(out->block), &w, &hgt);
    if (p) GlobalUnlock(out->block);
    if (!dib) return false;
    out->cx = w;
    out->cy = hgt;
    return true;
  }
  out->form = ql::render::picpart::kMetafile;
  out->frame = RECT{m.left, m.top, m.right, m.bottom};
  const DWORD ppi = GETPPIXY();
  const long inch = m.unitsPerInch ? m.unitsPerInch : 1440;
  const long w = std::labs(static_cast<long>(m.right) - m.left), hgt = std::labs(static_cast<long>(m.bottom) - m.top);
  out->cx = std::max(w * LOWORD(ppi) / inch, 1L);
  out->cy = std::max(hgt * HIWORD(ppi) / inch, 1L);
  return true;
}

// The held block becomes a bitmap resource of the book (its number; the
// store's status in `st`, which is set too when the block cannot be read).
WORD makeResource(CDBSTATUS* st, HOBJFILE file, HGLOBAL block) {
  const void* p = GlobalLock(block);
  if (!p) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  const WORD number = RESMGRMAKERESOURCE(st, file, RES_BITMAP, nullptr, GlobalSize(block), p);
  GlobalUnlock(block);
  return number;
}

// The filter's picture becomes the state's metafile.
WORD keepFilterPicture(const GRPICTINFO& p) {
  HGLOBAL bits = GetMetaFileBits(p.hmf);
  if (!bits) return ERR_GRMEMORY;
  ImportedMetafile m;
  m.left = p.bbox.left;
  m.top = p.bbox.top;
  m.right = p.bbox.right;
  m.bottom = p.bbox.bottom;
  m.unitsPerInch = p.inch;
  m.bits = bits;
  keepImported(m, 0);
  return 0;
}

WORD readByKind(const std::string& file) {
  switch (pictureKind(file)) {
    case PictureKind::Bitmap: return GRIMPORTREADBITMAP(file.c_str());
    case PictureKind::Metafile: return GRIMPORTREADMETAFILE(file.c_str());
    case PictureKind::Other: break;
  }
  // The first filter whose pattern names the extension reads it.
  const std::string wanted = "*." + grimport::extensionOf(file);
  for (const ImportFilter& f : importFilters()) {
    if (grimport::lower(f.pattern) != wanted) continue;
    GRPICTINFO picture{};
    WORD e = grimport::runFilter(f.library, file.c_str(), &picture);
    if (e == 0) e = keepFilterPicture(picture);
    return e;
  }
  GRIMPORTERRORTEXT(file.c_str());
  return ERR_GRNOFILTER;
}

// The file the user picks among the filter list; empty when cancelled.
std::string chooseFile(VIEWERREC* v) {
  std::string filter;
  for (const ImportFilter& f : importFilters()) filter += f.description + '\0' + f.pattern + '\0';
  filter += '\0';
  char file[kFileRoom] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = v ? v->hwndFrame : 0;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  return GetOpenFileName(&ofn) ? std::string(file) : std::string();
}

DWORD biImportGraphic(ql::script::BuiltinCall& c) {
  const VALUE v = c.pop32();
  std::string file;
  if (c.ctx->err.wClass || !ql::script::argText(c, v, &file)) return 0;
  const WORD e = GRIMPORTFILE(currentOrMainViewer(), file.c_str());
  GRIMPORTREPORT(c.ctx, e);
  return 0;
}

}  // namespace

void installGraphicImport() { ql::script::setBuiltin(kBiImportGraphic, biImportGraphic); }

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

WORD GRIMPORTPLACE(VIEWERREC* v) {
  const WORD instance = v ? static_cast<WORD>(v->hClient) : 0;
  void* layer = instance ? THREADCURRENTLAYER(instance) : nullptr;
  CDBSTATUS st = 0;
  const HOBJFILE file = layer ? OBJGETFILE(&st, layer) : 0;
  Held held;
  if (!file) return ERR_GRNOPICTURE;
  if (!heldPicture(&held)) return ERR_GRNOPICTURE;
  const WORD number = makeResource(&st, file, held.block);
  if (st) return ERR_GRSTORAGEFULL;
  // The new picture: its natural size, at the layer's top-left corner.
  BYTE d[ql::render::selinfo::kSize] = {};
  ql::store16(d + ql::render::selinfo::kKind, kPictureType);
  const WORD bounds[4] = {0, 0, static_cast<WORD>(ql::utl::pictureTwipsX(held.cx)),
                          static_cast<WORD>(ql::utl::pictureTwipsY(held.cy))};
  for (int i = 0; i < 4; ++i) ql::store16(d + ql::render::selinfo::kBounds + 2 * i, bounds[i]);
  ql::store32(d + ql::render::selinfo::kStroke, kBlack);
  ql::store32(d + ql::render::selinfo::kFill, kWhite);
  const LPARAM token = PlatformLParamFromPtr(d);
  CDBSENDSELECT(&st, instance, SEL_NEWOBJECT, kNewFromDescription, static_cast<DWORD>(token));
  PlatformReleaseLParam(token);
  const std::vector<WORD> made = st ? std::vector<WORD>{} : ql::render::selectionOf(instance);
  void* picture = made.size() == 1 ? ql::store::segmentBase(layer) + made[0] : nullptr;
  const RECT* frame = held.form == ql::render::picpart::kMetafile ? &held.frame : nullptr;
  if (!picture || !PICTURESETRESOURCE(&st, picture, held.form, RES_BITMAP, number, frame)) {
    const RESREF ref{RES_BITMAP, number, CDBFINDBOOKBYFILE(file)};
    CDBSTATUS ds = 0;
    RESMGRDELETE(&ds, &ref);  // nothing shows it
    return ERR_GRNOPICTURE;
  }
  CDBSYNCSCREENS(&st, instance);  // the damage reaches the screen
  // The new picture hears Make; a script error it raises is no import error.
  const DWORD ref = CDBOBJECTTOREFVALUE(&st, picture);
  if (!st && ref != CDBREF_NULL) {
    VIEWERCALLSCRIPT(MAKELONG(0, kMsgMake), 0, nullptr, ref, v);
    CDBDEREFVALUE(ref);
    PLERRRESET();
  }
  return 0;
}

WORD GRIMPORTFILE(VIEWERREC* v, LPCSTR file) {
  std::string name = file ? file : "";
  HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
  const HWND frame = v ? v->hwndFrame : 0;
  if (name.empty()) {
    SetCursor(old);
    name = chooseFile(v);
    if (name.empty()) return 0;  // cancelled
    old = SetCursor(LoadCursor(0, IDC_WAIT));
  }
  if (frame) EnableWindow(frame, FALSE);
  WORD e = readByKind(name);
  if (e == 0) e = GRIMPORTPLACE(v);
  const std::string kept = GRIMPORTERRORNAME();
  GRIMPORTFREE();
  if (e && !kept.empty()) GRIMPORTERRORTEXT(kept.c_str());
  if (frame) EnableWindow(frame, TRUE);
  SetCursor(old);
  return e;
}

void GRIMPORTREPORT(PLCONTEXT* ctx, WORD result) {
  if (result == 0 || result == GRFILTER_DECLINED || !ctx) return;
  if (result == GRFILTER_STORAGEFULL || result == GRFILTER_TOOLARGE) {
    ql::reader::raiseError(ctx, 4, result == GRFILTER_STORAGEFULL ? ERR_GRSTORAGEFULL : ERR_GRTOOLARGE);
    return;
  }
  const std::string text = GRIMPORTERRORNAME();
  ql::reader::raiseError(ctx, 4, result, reinterpret_cast<uintptr_t>(text.c_str()));
}

}  // extern "C"
