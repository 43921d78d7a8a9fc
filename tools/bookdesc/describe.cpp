// Describing a book: the book is opened by a client of the store (and closed
// again discarding), and printed as a description that builds the same
// book: its size, properties, script and resources (written as files), its
// backgrounds in the order the pages first use them, the pages in order, and
// the objects of each layer in drawing order with their members.
//
// A property is described when the object's class both gets it and sets it:
// each value read is set back as it is (the book is never saved), so that a
// description holds only what a build can give again. Colours are given as
// red, green, blue (`rgbfill`, `rgbstroke`): the language's colours would
// not carry every colour exactly.
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "render/combo.h"
#include "render/ole.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "render/viewer_class.h"
#include "store/booklist.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/pagelist.h"
#include "store/propids.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/rtf.h"
#include "text/textpic.h"
#include "tools/bookdesc/bookdesc.h"
#include "tools/bookdesc/objtypes.h"
#include "tools/bookdesc/viewerkeys.h"

namespace ql::bookdesc {
namespace {

namespace fs = std::filesystem;

constexpr WORD kNameRoom = 64;
constexpr int kMaxDepth = GROUP_MAXDEPTH;

std::string utf8(const std::string& s) { return ql::platform::cp1252::toUtf8(s); }

class Describer {
 public:
  Describer(const std::string& filesDir, std::string* notes) : filesDir_(filesDir), notes_(notes) {}
  bool run(const std::string& bookPath, Json* out, std::string* error);

 private:
  BYTE* book() { return client_.book(); }
  void note(const std::string& text) { *notes_ += text + "\n"; }
  using Defaults = std::map<WORD, std::string>;
  void properties(void* object, Json& out, bool skipSize, const Defaults* defaults = nullptr);
  void fieldText(void* rec, Json& out);
  Defaults defaultsOf(BYTE* rec);
  Defaults defaultsOf(void* object, bool skipSize);
  void newBookDefaults();
  void script(const void* object, Json& out, const std::string& what);
  void resources(Json& out);
  void viewers(Json& out);
  Json layer(void* layer, const std::string& what);
  void objects(void* layer, const std::vector<WORD>& order, Json& out, const std::string& what, int depth);
  Json object(BYTE* rec, const std::string& what, int depth);

  ValueSession values_;
  std::string filesDir_;
  std::string* notes_;
  BookClient client_;
  WORD entry_ = 0;
  std::set<WORD> described_;  // the objects of the layer being described
  // What a new book, its first page and its background have.
  Defaults bookDefaults_, pageDefaults_, bkgndDefaults_;
  HOBJFILE file_ = 0;
  std::map<WORD, std::string> bitmapFiles_;  // stored number -> file
};

// Properties the class both gets and sets (the same value is set back),
// less those that hold what a new object has anyway.
void Describer::properties(void* object, Json& out, bool skipSize, const Defaults* defaults) {
  for (const PropertyInfo& p : describableProperties()) {
    if (skipSize && p.id == GOPROP_SIZE) continue;
    CDBSTATUS st = 0;
    std::string text;
    if (!getPropertyText(&st, object, p, &text)) continue;
    if (defaults) {
      auto d = defaults->find(p.id);
      if (d != defaults->end() && d->second == text) continue;
    }
    SetterArg arg;
    std::string why;
    if (!convertText(values_, p, text, &arg, &why)) continue;
    setProperty(&st, object, p.id, arg);
    if (st) continue;
    out[p.word] = utf8(text);
  }
}

// A field's text, the texts of its hotwords and its pictures, in text order.
// A text whose runs carry styles or colours is given as RTF (its hotwords
// apart) when it holds no pictures; otherwise the text is given without the
// pictures' placeholders, and each picture names its position in the whole
// text and its bitmap's file.
void Describer::fieldText(void* rec, Json& out) {
  CDBSTATUS st = 0;
  if (!FLDSELECT(&st, rec, FALSE)) return;
  const char* t = ql::text::textBytes();
  const std::string all(t ? t : "", ql::text::current().wTextLength);
  Json pictures = Json::array();
  std::vector<bool> placeholder(all.size(), false);
  for (WORD p = 0; p < all.size(); ++p) {
    const DWORD ref = ql::text::pictureRefOfRun(FLDRUNOFPOS(p));
    auto file = ref ? bitmapFiles_.find(LOWORD(ref)) : bitmapFiles_.end();
    if (file == bitmapFiles_.end()) {
      if (ref) note("a field's picture in its text is no bitmap of the book; its place is left as a character");
      continue;
    }
    placeholder[p] = true;
    pictures.push_back(Json{{"at", p}, {"image", file->second}});
  }
  // A stretch of the text as described: without the pictures' placeholders.
  auto shownText = [&](size_t from, size_t to) {
    std::string part;
    for (size_t p = from; p < to; ++p)
      if (!placeholder[p]) part += all[p];
    return part;
  };
  bool formatted = false;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n && !formatted; ++i)
    formatted = FLDRUNSTYLE(i) > ql::text::kDefaultStyleHandle || FLDRUNHASCOLOR(i);
  std::string rtf;
  if (formatted && pictures.empty() && ql::text::exportRtf(&rtf, false)) {
    out["rtf"] = utf8(rtf);
  } else {
    if (formatted && !pictures.empty()) note("a field with pictures in its text is described without its text's formats");
    const std::string shown = shownText(0, all.size());
    if (!shown.empty()) out["text"] = utf8(shown);
    if (!pictures.empty()) out["pictures"] = pictures;
  }
  Json hotwords = Json::array();
  std::vector<const BYTE*> objects;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const WORD h = FLDRUNHOTWORD(i);
    if (!h || !FLDISHOTWORDSTART(FLDRUNSTART(i))) continue;
    WORD first = 0, last = 0;
    FLDHOTWORDRUNS(h, &first, &last);
    hotwords.push_back(Json{{"text", utf8(shownText(FLDRUNSTART(first), FLDRUNEND(last)))}});
    objects.push_back(ql::text::current().lpOwnerBase + h);
  }
  FLDRELEASE();
  for (size_t i = 0; i < objects.size(); ++i) script(objects[i], hotwords[i], "a hotword");
  if (!hotwords.empty()) out["hotwords"] = hotwords;
}

// What a new object of the record's type and bounds has: one is made in the
// record's layer, read and deleted again (the book is never saved). Empty
// when none can be made: then every property is described.
Describer::Defaults Describer::defaultsOf(BYTE* rec) {
  Defaults out;
  ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(rec);
  void* layer = ql::render::layerOfRecord(rec);
  std::optional<RECT> bounds = v.bounds();
  if (!layer || !bounds) return out;
  CDBSTATUS st = 0;
  const WORD off = GRAPHICCREATE(&st, layer, v.type(), &*bounds);
  if (!off) return out;
  BYTE* scratch = static_cast<BYTE*>(layer) - LOWORD(OBJOPTOOH(&st, layer)) + off;
  for (const PropertyInfo& p : describableProperties()) {
    std::string text;
    if (getPropertyText(&st, scratch, p, &text)) out[p.id] = text;
  }
  GRAPHICDELETE(&st, scratch);
  return out;
}

// The describable properties of an object as they stand.
Describer::Defaults Describer::defaultsOf(void* object, bool skipSize) {
  Defaults out;
  for (const PropertyInfo& p : describableProperties()) {
    std::string text;
    CDBSTATUS st = 0;
    if ((!skipSize || p.id != GOPROP_SIZE) && getPropertyText(&st, object, p, &text)) out[p.id] = text;
  }
  return out;
}

// A new book of the same page size in a client of its own, read and closed.
void Describer::newBookDefaults() {
  BookClient fresh;
  CDBSTATUS st = 0;
  if (!fresh.create(&st, ql::load16(book() + BOOK_WIDTH), ql::load16(book() + BOOK_HEIGHT))) return;
  bookDefaults_ = defaultsOf(fresh.book(), true);
  BYTE e[CHUNK_ENTRY];
  if (ql::store::layerEntry(&st, fresh.book(), true, 0, e)) {
    auto* page = static_cast<BYTE*>(OBJLOCK(&st, fresh.file(), ql::load32(e + 8)));
    if (page) {
      pageDefaults_ = defaultsOf(page, true);
      if (void* bk = OBJLOCK(&st, fresh.file(), ql::load32(page + PAGE_BKGND))) {
        bkgndDefaults_ = defaultsOf(bk, false);
        OBJUNLOCK(&st, bk);
      }
      OBJUNLOCK(&st, page);
    }
  }
  CDBSELECTCLIENT(&st, client_.handle(), 1);
}

void Describer::script(const void* object, Json& out, const std::string& what) {
  WORD word = 0;
  BYTE kind = 0;
  if (!ql::store::scriptSlotOf(object, &word, &kind) || !word) return;
  CDBSCRIPTCOPY c;
  CDBSTATUS st = 0;
  if (!CDBGETOBJECTSCRIPT(&st, file_, object, word, kind, &c, FALSE)) {
    note(what + ": its script cannot be read (status " + std::to_string(st) + "); left out");
    return;
  }
  std::string text;
  if (c.hText && c.cbText) {
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(c.hText));
    COMPILERESULT r{};
    if (p && COMPILEREXPANDTEXT(p, c.cbText, &r) && r.hText) {
      const char* t = static_cast<const char*>(GlobalLock(r.hText));
      if (t) text.assign(t, strnlen(t, r.cbText));
      GlobalUnlock(r.hText);
      GlobalFree(r.hText);
    } else if (p) {
      text.assign(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), c.cbText));
    }
    GlobalUnlock(c.hText);
  }
  ql::store::freeScriptCopy(&c);
  if (text.empty()) {
    note(what + ": its script has no text; left out");
    return;
  }
  out["script"] = utf8(text);
}

struct ResourceWalk {
  std::vector<RESREF> refs;
};
WORD collect(const RESREF* r, OBJARG data, DWORD) {
  reinterpret_cast<ResourceWalk*>(data)->refs.push_back(*r);
  return 1;
}

void Describer::resources(Json& out) {
  size_t count = 0;
  const ResourceKind* kinds = resourceKinds(&count);
  Json list = Json::array();
  for (size_t k = 0; k < count; ++k) {
    ResourceWalk walk;
    CDBSTATUS st = 0;
    RESMGRENUM(&st, kinds[k].kind, entry_, collect, reinterpret_cast<OBJARG>(&walk), 0);
    for (const RESREF& r : walk.refs) {
      char name[RES_NAME_MAX] = {};
      RESMGRGETNAME(&st, name, r.wKind, r.wNumber, entry_);
      const std::string file = std::string(kinds[k].word) + std::to_string(r.wNumber) + kinds[k].extension;
      std::error_code ec;
      const std::string host = ql::platform::cp1252::fromUtf8(fs::absolute(fs::path(filesDir_) / file, ec).string());
      if (!RESMGREXPORT(&st, &r, entry_, r.wKind, 0, 0, host.c_str())) {
        note(std::string(kinds[k].word) + " " + std::to_string(r.wNumber) + ": cannot be written out (status " +
             std::to_string(st) + "); left out");
        continue;
      }
      Json res = Json::object();
      res["kind"] = kinds[k].word;
      if (*name) res["name"] = utf8(name);
      res["file"] = file;
      list.push_back(res);
      if (r.wKind == RES_BITMAP) bitmapFiles_[static_cast<WORD>(r.wNumber + 1)] = file;
    }
  }
  if (!list.empty()) out["resources"] = list;
}


void Describer::viewers(Json& root) {
  Json list = Json::array();
  const WORD n = ql::render::viewerCount(book());
  const WORD mainOff = LOWORD(ql::load32(book() + BOOK_VIEWER));
  for (WORD i = 0; i < n; ++i) {
    CDBSTATUS st = 0;
    BYTE* v = ql::store::nearObject(book(), ql::render::viewerAt(book(), i), kViewerSize);
    if (!v) {
      note("viewers[" + std::to_string(i) + "]: not a viewer a description can give; left out");
      continue;
    }
    const bool isMain = ql::render::viewerAt(book(), i) == mainOff;
    Json out = Json::object();
    if (isMain) out["main"] = true;
    char name[kNameRoom] = {};
    OBJEXPORTMSGNEAR(&st, v, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name, OBJMODE_GET);
    if (name[0]) out["name"] = utf8(name);
    for (const ViewerKey& k : kViewerKeys) {
      if (isMain && k.id == GOPROP_CAPTION) continue;  // the book's caption says it
      st = 0;
      if (k.form == ViewerForm::Text) {
        char text[130] = {};
        OBJEXPORTMSGNEAR(&st, v, k.id, reinterpret_cast<OBJARG>(text), sizeof text, OBJMODE_GET);
        if (!st && text[0]) out[k.key] = utf8(text);
        continue;
      }
      const DWORD value = OBJEXPORTMSGNEAR(&st, v, k.id, 0, 0, OBJMODE_GET);
      if (st || value == (isMain ? k.freshMain : k.fresh)) continue;
      if (k.form == ViewerForm::Logical) out[k.key] = value != 0;
      else if (k.form == ViewerForm::Number) out[k.key] = value;
      else out[k.key] = std::to_string(LOWORD(value)) + "," + std::to_string(HIWORD(value));
    }
    ql::store::setSendMode(OBJMODE_MESSAGE);
    script(v, out, "viewers[" + std::to_string(i) + "]");
    if (isMain && out.size() == 1) continue;  // a main viewer as every new book has it
    list.push_back(out);
  }
  if (!list.empty()) root["viewers"] = list;
}

Json Describer::object(BYTE* rec, const std::string& what, int depth) {
  ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(rec);
  const ObjectType* type = objectTypeOf(v.type());
  Json out = Json::object();
  out["type"] = type->word;
  if (std::optional<std::string> name = v.name(); name && !name->empty()) out["name"] = utf8(*name);
  if (std::optional<RECT> b = v.bounds())
    out["bounds"] = std::to_string(b->left) + "," + std::to_string(b->top) + "," + std::to_string(b->right) + "," +
                    std::to_string(b->bottom);
  const Defaults defaults = defaultsOf(rec);
  properties(rec, out, true, &defaults);
  if (v.type() == ql::text::kTypeField) fieldText(rec, out);  // a record field's texts are its pages'
  if (v.type() == ql::render::combo::kType)
    if (auto t = ql::render::combo::comboText(v); t && !t->empty()) out["text"] = utf8(*t);
  if (v.type() == ql::render::ole::kType) {
    // The stored object goes in its own key: its properties would make a new object.
    for (const char* k : {"reference", "updatetype", "uptodate", "action"}) out.erase(k);
    if (!describeOle(rec, filesDir_, "ole" + std::to_string(v.id()), out))
      note(what + ": its OLE record is damaged; its data is left out");
  }
  WORD resKind = 0, number = 0;
  BYTE form = 0;
  if (PICTUREGETRESOURCE(rec, &resKind, &number, &form)) {
    auto it = bitmapFiles_.find(static_cast<WORD>(number + 1));
    if (form == ql::render::picpart::kDib && resKind == RES_BITMAP && it != bitmapFiles_.end())
      out["image"] = it->second;
    else
      note(what + ": its picture is no bitmap of the book; left out");
  }
  if (v.type() == OBJTYPE_BUTTON) {
    // A button's normal graphic, when it is a bitmap of the book.
    CDBSTATUS gs = 0;
    const DWORD ref = OBJEXPORTMSGNEAR(&gs, rec, GOPROP_NORMALGRAPHIC, 0, 0, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    auto it = bitmapFiles_.find(LOWORD(ref));
    if (ref && HIWORD(ref) == RES_BITMAP && it != bitmapFiles_.end()) out["image"] = it->second;
    else if (ref) note(what + ": its graphic is no bitmap of the book; left out");
  }
  script(rec, out, what);
  if (v.type() == OBJTYPE_GROUP) {
    std::vector<WORD> members;
    WORD size = 0;
    const uint8_t* arr = v.nearObject(v.word(GROUP_MEMBERS).value_or(0), &size);
    const WORD n = v.word(GROUP_COUNT).value_or(0);
    for (WORD i = 0; arr && i < n && (i + 1) * GROUPENTRY_SIZE <= size; ++i)
      members.push_back(ql::load16(arr + i * GROUPENTRY_SIZE));
    Json list = Json::array();
    objects(rec, members, list, what, depth + 1);
    out["objects"] = list;
  }
  return out;
}

void Describer::objects(void* container, const std::vector<WORD>& order, Json& out, const std::string& what,
                        int depth) {
  if (depth > kMaxDepth) {
    note(what + ": groups nested too deep; the inner ones are left out");
    return;
  }
  CDBSTATUS st = 0;
  BYTE* base = static_cast<BYTE*>(container) - LOWORD(OBJOPTOOH(&st, container));
  for (size_t i = 0; i < order.size(); ++i) {
    const std::string at = what + ".objects[" + std::to_string(i) + "]";
    BYTE* rec = ql::store::nearObject(container, order[i], ql::render::head::kSize);
    ql::render::GraphicObjectView v = rec ? ql::render::GraphicObjectView::of(rec) : ql::render::GraphicObjectView{};
    if (!v.valid() || !objectTypeOf(v.type()) || (base + order[i]) != rec) {
      note(at + ": not an object a description can give; left out");
      continue;
    }
    // A damaged book may name an object twice, or a member its group does
    // not own: each object is described once, in the group that owns it.
    const bool inGroup = ql::load16(static_cast<BYTE*>(container) - 2) == OBJTYPE_GROUP;
    if (!described_.insert(order[i]).second ||
        (inGroup && v.parent() != static_cast<WORD>(static_cast<BYTE*>(container) - base))) {
      note(at + ": named again or not its group's own; left out");
      continue;
    }
    out.push_back(object(rec, at, depth));
  }
}

Json Describer::layer(void* layer, const std::string& what) {
  Json out = Json::object();
  char name[kNameRoom] = {};
  CDBSTATUS st = 0;
  CDBLAYERNAME(&st, layer, name, sizeof name);
  if (*name) out["name"] = utf8(name);
  const bool page = ql::load16(static_cast<BYTE*>(layer) - 2) == OT_PAGEOBJ;
  properties(layer, out, page, page ? &pageDefaults_ : &bkgndDefaults_);
  if (out.contains("size") && out["size"] == "0,0") out.erase("size");
  script(layer, out, what);
  std::vector<WORD> order;
  if (BYTE* list = ql::store::layerListOf(layer)) {
    const WORD n = ql::load16(list + 2);
    const BYTE* arr = ql::store::nearObject(layer, ql::load16(list + 12), static_cast<WORD>(2 * n));
    for (WORD i = 0; arr && i < n; ++i) order.push_back(ql::load16(arr + 2 * i));
  }
  Json objs = Json::array();
  described_.clear();
  objects(layer, order, objs, what, 0);
  out["objects"] = objs;
  // What setting the values back locked is given back: the book is not shown.
  OBJRELEASEGDI(layer, 0);
  return out;
}

bool Describer::run(const std::string& bookPath, Json* out, std::string* error) {
  CDBSTATUS st = 0;
  if (!client_.open(&st, bookPath)) {
    *error = bookPath + ": cannot be opened (status " + std::to_string(st) + ")";
    return false;
  }
  entry_ = client_.entry();
  file_ = client_.file();
  Json& root = *out;
  root = Json::object();
  root["size"] = std::to_string(ql::load16(book() + BOOK_WIDTH)) + "," + std::to_string(ql::load16(book() + BOOK_HEIGHT));
  {
    Json props = Json::object();
    newBookDefaults();
    properties(book(), props, true, &bookDefaults_);
    for (auto it = props.begin(); it != props.end(); ++it) root[it.key()] = it.value();
  }
  script(book(), root, "the book");
  resources(root);
  viewers(root);
  // Pages in order; backgrounds in the order the pages first use them.
  const WORD pages = ql::load16(book() + BOOK_PAGECOUNT);
  std::vector<OBJID> bkOrder;
  std::vector<OBJID> pageIds, pageBk;
  for (WORD i = 0; i < pages; ++i) {
    BYTE e[CHUNK_ENTRY];
    if (!ql::store::layerEntry(&st, book(), true, i, e)) {
      *error = "page " + std::to_string(i + 1) + " cannot be found (status " + std::to_string(st) + ")";
      return false;
    }
    const OBJID id = ql::load32(e + 8);
    auto* page = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    if (!page) {
      *error = "page " + std::to_string(i + 1) + " cannot be loaded (status " + std::to_string(st) + ")";
      return false;
    }
    const OBJID bk = ql::load32(page + PAGE_BKGND);
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, page);
    pageIds.push_back(id);
    pageBk.push_back(bk);
    if (std::find(bkOrder.begin(), bkOrder.end(), bk) == bkOrder.end()) bkOrder.push_back(bk);
  }
  Json backgrounds = Json::array();
  std::map<OBJID, std::string> bkNames;
  std::set<std::string> taken;
  for (size_t i = 0; i < bkOrder.size(); ++i) {
    void* bk = OBJLOCK(&st, file_, bkOrder[i]);
    if (!bk) {
      *error = "a background cannot be loaded (status " + std::to_string(st) + ")";
      return false;
    }
    const std::string what = "backgrounds[" + std::to_string(i) + "]";
    Json b = layer(bk, what);
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, bk);
    if (b.contains("name")) taken.insert(b["name"].get<std::string>());
    if (!b.contains("name") && i > 0) {
      // Pages name their backgrounds; the first one is every page's by default.
      std::string made;
      for (size_t k = i + 1; made.empty() || taken.count(made); ++k) made = "Background " + std::to_string(k);
      b["name"] = made;
      taken.insert(made);
      note(what + ": has no name; described as \"" + made + "\"");
    }
    if (b.contains("name")) bkNames[bkOrder[i]] = b["name"].get<std::string>();
    backgrounds.push_back(b);
  }
  root["backgrounds"] = backgrounds;
  Json pageList = Json::array();
  for (size_t i = 0; i < pageIds.size(); ++i) {
    void* page = OBJLOCK(&st, file_, pageIds[i]);
    if (!page) {
      *error = "page " + std::to_string(i + 1) + " cannot be loaded (status " + std::to_string(st) + ")";
      return false;
    }
    Json p = layer(page, "pages[" + std::to_string(i) + "]");
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, page);
    auto named = bkNames.find(pageBk[i]);
    if (named != bkNames.end()) {
      // The background goes right after the name.
      Json ordered = Json::object();
      if (p.contains("name")) ordered["name"] = p["name"];
      ordered["background"] = named->second;
      for (auto it = p.begin(); it != p.end(); ++it)
        if (it.key() != "name") ordered[it.key()] = it.value();
      p = ordered;
    }
    pageList.push_back(p);
  }
  root["pages"] = pageList;
  return true;
}

}  // namespace

bool describeBook(const std::string& bookPath, const std::string& filesDir, std::string* json, std::string* notes,
                  std::string* error) {
  Json root;
  std::string n;
  Describer d(filesDir, notes ? notes : &n);
  if (!d.run(bookPath, &root, error)) return false;
  *json = root.dump(2) + "\n";
  return true;
}

}  // namespace ql::bookdesc
