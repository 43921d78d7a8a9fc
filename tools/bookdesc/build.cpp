// Building a book from its description: the book through a client of the
// store (a new book has its first page on its first background), then its
// resources, properties and script, the pages in order with their
// backgrounds, and on each layer its objects with their properties, scripts
// and members. The book is saved beside the output and renamed over it only
// when everything was built; at the first fault the client closes the book
// discarding it, and the fault's path and message go back to the caller.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "render/classes.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/propids.h"
#include "render/viewer_class.h"
#include "store/booklist.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/status.h"
#include "tools/bookdesc/bookdesc.h"
#include "tools/bookdesc/objtypes.h"
#include "tools/bookdesc/viewerkeys.h"

namespace ql::bookdesc {
namespace {

namespace fs = std::filesystem;

// A book's page size when the description gives none (640 by 480 pixels at 96 per inch).
constexpr WORD kDefaultWidth = 9600, kDefaultHeight = 7200;

std::string status(CDBSTATUS st) { return "status " + std::to_string(st); }

// Names compare without regard to case, as the store finds them.
std::string folded(const std::string& s) {
  // Works on a copy with an explicit length, so the caller's text stays as it was. "Main Page" and
  // "MAIN PAGE" both become "main page", and the sets and maps of names below hold names only in
  // this form.
  std::string out = s;
  if (!out.empty()) AnsiLowerBuff(out.data(), static_cast<UINT>(out.size()));
  return out;
}

// Keys of the book that are not property words.
const char* const kBookKeys[] = {"size", "script", "properties", "backgrounds", "pages", "resources", "viewers"};
// Keys of a viewer that are not property words.
const char* const kViewerOwnKeys[] = {"name", "script", "main"};
// "A,B" (or "A" for one number) as the low and high words; false when the
// text is not that many numbers of 0 to 32767.
bool numbersOf(const std::string& text, int count, DWORD* out) {
  // A second number that is not asked for stays 0, so with a count of 1 the high word of the
  // result is 0.
  long v[2] = {0, 0};
  const char* p = text.c_str();
  for (int i = 0; i < count; ++i) {
    // strtol skips leading blanks and leaves `end` on the first character it did not take. An
    // `end` equal to `p` means there was no digit at all, as in "" or ",5".
    char* end = nullptr;
    v[i] = std::strtol(p, &end, 10);
    // The upper limit keeps each number positive when its word is read as signed. A number too
    // long for a long comes back as the largest or smallest long and is refused here too.
    if (end == p || v[i] < 0 || v[i] > 32767) return false;
    while (*end == ' ') ++end;
    // Between two numbers a comma must follow, and it is stepped over here: "100, 50" passes, "100
    // 50" does not.
    if (i + 1 < count && *end++ != ',') return false;
    p = end;
  }
  // Whatever is left after the last number refuses the text, so "1,2,3" is no pair and "5x" is no
  // number.
  if (*p) return false;
  *out = MAKELONG(static_cast<WORD>(v[0]), static_cast<WORD>(v[1]));
  return true;
}
// A layer's name is set by layer() and its background by makePages(), so properties() must pass
// over these keys or it would try to set them a second time.
const char* const kLayerKeys[] = {"name", "script", "objects", "background"};
// Keys every object has besides its properties.
const char* const kObjectKeys[] = {"type", "bounds", "name", "script", "objects"};

// The list's length is taken from the array itself, so a key can be added to a list above without
// changing a count.
template <size_t N>
bool among(const std::string& key, const char* const (&list)[N]) {
  for (const char* k : list)
    if (lstrcmpi(key.c_str(), k) == 0) return true;
  return false;
}

// The value of a key found without regard to case, or null when the object has no such key. The
// pointer leads into the description itself, which must stay unchanged while it is used. When two
// keys differ only in case, the first one met counts. Callers make sure beforehand that they hold
// an object.
const Json* member(const Json& object, const char* key) {
  for (auto it = object.begin(); it != object.end(); ++it)
    if (lstrcmpi(it.key().c_str(), key) == 0) return &it.value();
  return nullptr;
}

// The page size: the book is made with it.
void pageSize(ValueSession& values, const Json& root, WORD* width, WORD* height) {
  *width = kDefaultWidth;
  *height = kDefaultHeight;
  // Without a size the defaults set above stand, so every return leaves both numbers filled in.
  const Json* size = member(root, "size");
  if (!size) return;
  PropertyInfo p;
  std::string why;
  SetterArg arg;
  // The result is not looked at, since the word is a fixed one and not a key from the description.
  // The conversion then reads the text by the same rules as for any other property.
  propertyOf("size", &p, &why);
  if (!convertText(values, p, textOf(*size, "size"), &arg, &why)) fault("size", ql::platform::cp1252::toUtf8(why));
  *width = LOWORD(static_cast<DWORD>(arg.a));
  *height = HIWORD(static_cast<DWORD>(arg.a));
  // The converted size holds the width in the low word and the height in the high word: 9600 by
  // 7200 is 7200 * 65536 + 9600. Read as signed words, 0 and everything from 32768 up are refused.
  if (static_cast<SHORT>(*width) <= 0 || static_cast<SHORT>(*height) <= 0)
    fault("size", "a page has a width and a height above 0");
}

// The pages and backgrounds of a description, checked before anything is
// made: the background of each page (an index into `backgrounds`; -1 the
// plain one of a description without backgrounds).
struct LayerPlan {
  // Both pointers lead into the description (or to the shared empty list), so a plan must not
  // outlive the JSON it was made from.
  const Json* backgrounds = nullptr;
  const Json* pages = nullptr;
  // One entry for each page, in page order; makePages() takes the number of pages from its length.
  std::vector<long> bkOfPage;
};

// Checks the lists of layers and settles which background each page gets, without touching the
// store. build() relies on what is refused here: there is at least one page, and every background
// is used by some page.
LayerPlan planLayers(const Json& root) {
  // Static, because the plan keeps a pointer to it after this function has returned.
  static const Json kNone = Json::array();
  LayerPlan plan;
  const Json* bk = member(root, "backgrounds");
  plan.backgrounds = bk ? bk : &kNone;
  plan.pages = member(root, "pages");
  const Json& backgrounds = *plan.backgrounds;
  if (!backgrounds.is_array()) fault("backgrounds", "expects a list of backgrounds");
  if (!plan.pages || !plan.pages->is_array() || plan.pages->empty()) fault("pages", "a book has at least one page");
  const Json& pages = *plan.pages;
  // Folded name to index. A background without a name is not entered, so a page can get it only as
  // the default, which is the first background.
  std::map<std::string, size_t> bkByName;
  for (size_t i = 0; i < backgrounds.size(); ++i) {
    const std::string at = itemPath("backgrounds", i);
    if (!backgrounds[i].is_object()) fault(at, "expects a background: {\"name\": ..., ...}");
    if (const Json* n = member(backgrounds[i], "name")) {
      const std::string name = textOf(*n, keyPath(at, "name"));
      // emplace changes nothing when the name is already there and says so in `second`, which is
      // how a repeated name is noticed.
      if (!name.empty() && !bkByName.emplace(folded(name), i).second)
        fault(keyPath(at, "name"), "a second background named " + ql::platform::cp1252::toUtf8(name));
    }
    if (member(backgrounds[i], "background")) fault(keyPath(at, "background"), "a background has no background");
  }
  std::set<std::string> pageNames;
  // One flag for each background, set as soon as a page takes it and looked through after the last
  // page.
  std::vector<bool> used(backgrounds.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::string at = itemPath("pages", i);
    if (!pages[i].is_object()) fault(at, "expects a page: {\"name\": ..., ...}");
    if (const Json* n = member(pages[i], "name")) {
      const std::string name = textOf(*n, keyPath(at, "name"));
      if (!name.empty() && !pageNames.insert(folded(name)).second)
        fault(keyPath(at, "name"), "a second page named " + ql::platform::cp1252::toUtf8(name));
    }
    // A page that names no background gets the first one. When the description lists none, all
    // pages get -1 and so share one plain background.
    long bkIndex = backgrounds.empty() ? -1 : 0;
    if (const Json* b = member(pages[i], "background")) {
      // An empty name finds nothing, since empty names were never entered, and is refused as
      // unknown.
      const std::string name = textOf(*b, keyPath(at, "background"));
      auto it = bkByName.find(folded(name));
      if (it == bkByName.end()) fault(keyPath(at, "background"), "unknown background " + ql::platform::cp1252::toUtf8(name));
      bkIndex = static_cast<long>(it->second);
    }
    plan.bkOfPage.push_back(bkIndex);
    // The -1 of the plain background has no flag and must not be used as an index.
    if (bkIndex >= 0) used[static_cast<size_t>(bkIndex)] = true;
  }
  for (size_t i = 0; i < used.size(); ++i)
    if (!used[i]) fault(itemPath("backgrounds", i), "no page uses this background (a background lives with its pages)");
  return plan;
}

// Carries one build from the description to the saved file. The steps hand nothing back on
// failure: fault() leaves them by an exception, and the destruction of the builder lets the book's
// client go. A step that holds a lock must therefore free it in a destructor.
class Builder {
 public:
  explicit Builder(const std::string& baseDir) { ctx_.baseDir = baseDir; }

  void build(const Json& root, const std::string& outPath);

 private:
  // Asks the client each time, so no step keeps the book's address from before another call.
  BYTE* book() { return ctx_.client.book(); }
  void start(WORD width, WORD height);
  void resources(const Json& list, const std::string& path);
  // `type` is null for a layer. Its word is used in messages, and its own keys are left to
  // object(), which applies them afterwards.
  void properties(void* object, const Json& obj, const std::string& path, bool isObject, const ObjectType* type);
  void setOne(void* object, const std::string& key, const Json& value, const std::string& path,
              const char* typeWord);
  // `names` is handed down into groups unchanged, so the members of a group share one set of names
  // with the rest of their layer.
  void objects(void* container, const Json& list, const std::string& path, std::set<std::string>& names);
  void object(void* container, const Json& obj, const std::string& path, std::set<std::string>& names);
  void layer(OBJID id, const Json& desc, const std::string& path);
  void bookPart(const Json& root);
  void viewers(const Json& list, const std::string& path);
  void makePages(const LayerPlan& plan, std::vector<OBJID>* pageIds, std::map<long, OBJID>* bkIds);
  void releaseGdi(const std::vector<OBJID>& layers);
  void save(const std::string& outPath);

  // What the steps share: the client with the open book, the value conversions, the base folder,
  // and the entry and file numbers that start() fills in. The keys of the object types get it as
  // well.
  BuildContext ctx_;
};

// Must run before any step that uses the entry or the file number, as both are known only once the
// client has made the book.
void Builder::start(WORD width, WORD height) {
  if (!ctx_.values.ok()) fault("", "no script heap for the conversions");
  CDBSTATUS st = 0;
  if (!ctx_.client.create(&st, width, height)) fault("", "the book cannot be made (" + status(st) + ")");
  ctx_.entry = ctx_.client.entry();
  ctx_.file = ctx_.client.file();
}

// Imports each resource into the book. The checks for one resource all come before its import, so
// a message about its kind or name is given before its file is looked at.
void Builder::resources(const Json& list, const std::string& path) {
  if (!list.is_array()) fault(path, "expects a list of resources");
  // One set for each kind, indexed by the kind's number: two resources of different kinds may have
  // the same name, two of one kind may not.
  std::set<std::string> names[RES_KINDS];
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = itemPath(path, i);
    const Json& r = list[i];
    if (!r.is_object()) fault(at, "expects a resource: {\"kind\": ..., \"name\": ..., \"file\": ...}");
    // lstrcmpi gives 0 for equal texts, so the condition holds only for a key that differs from
    // all three words. A misspelt key is thus reported instead of passed over.
    for (auto it = r.begin(); it != r.end(); ++it)
      if (lstrcmpi(it.key().c_str(), "kind") && lstrcmpi(it.key().c_str(), "name") && lstrcmpi(it.key().c_str(), "file"))
        fault(keyPath(at, it.key()), "a resource has only a kind, a name and a file");
    const Json* kindJ = member(r, "kind");
    const Json* fileJ = member(r, "file");
    const Json* nameJ = member(r, "name");
    if (!kindJ) fault(keyPath(at, "kind"), "a resource needs its kind");
    if (!fileJ) fault(keyPath(at, "file"), "a resource needs its file");
    const std::string kindWord = textOf(*kindJ, keyPath(at, "kind"));
    const ResourceKind* kind = resourceKindOf(kindWord);
    if (!kind) fault(keyPath(at, "kind"), "unknown resource kind " + ql::platform::cp1252::toUtf8(kindWord));
    const std::string name = nameJ ? textOf(*nameJ, keyPath(at, "name")) : std::string();
    if (!name.empty() && !names[kind->kind].insert(folded(name)).second)
      fault(keyPath(at, "name"), "a second " + std::string(kind->word) + " named " + ql::platform::cp1252::toUtf8(name));
    const std::string file = textOf(*fileJ, keyPath(at, "file"));
    if (kind->kind == RES_BITMAP) {
      // Bitmaps are made through the build context, which the keys of the object types also get;
      // the other kinds are imported directly below.
      ctx_.bitmapOf(file, name, keyPath(at, "file"));
      continue;
    }
    // Texts from the description are in code page 1252 here, while the file system is asked in
    // UTF-8. The absolute path is turned back to 1252 for the import.
    fs::path p = fs::path(ql::platform::cp1252::toUtf8(file));
    if (p.is_relative()) p = fs::path(ctx_.baseDir) / p;
    std::error_code ec;
    // With an error code the test gives false instead of throwing, so a missing file and a folder
    // both end in this message with its path.
    if (!fs::is_regular_file(p, ec)) fault(keyPath(at, "file"), "cannot read the file " + ql::platform::cp1252::toUtf8(file));
    const std::string host = ql::platform::cp1252::fromUtf8(fs::absolute(p, ec).string());
    CDBSTATUS st = 0;
    RESREF ref{};
    // A resource without a name, or with an empty one, is imported with a null name.
    if (!RESMGRIMPORT(&st, &ref, ctx_.entry, kind->kind, name.empty() ? nullptr : name.c_str(), 1,
                      reinterpret_cast<OBJARG>(host.c_str())))
      fault(keyPath(at, "file"), "the file cannot be read as a " + std::string(kind->word) + " (" + status(st) + ")");
  }
}

// Sets one property from its text in three steps: the word is looked up, the text converted to
// what the setter takes, and the setter called. Each step has its own message, so an unknown word,
// a bad value and a property this kind of object lacks can be told apart.
void Builder::setOne(void* object, const std::string& key, const Json& value, const std::string& path,
                     const char* typeWord) {
  PropertyInfo p;
  std::string why;
  if (!propertyOf(key, &p, &why)) fault(path, why);
  const std::string text = textOf(value, path);
  SetterArg arg;
  if (!convertText(ctx_.values, p, text, &arg, &why)) fault(path, ql::platform::cp1252::toUtf8(why));
  CDBSTATUS st = 0;
  setProperty(&st, object, p.id, arg);
  // The word is a known property, but this object's class does not take it; the message therefore
  // names the kind of object and not the value.
  if (st == CDBSTATUS_NOT_APPLICABLE)
    fault(path, std::string(typeWord) + " has no property " + key + " that can be set");
  if (st) fault(path, "setting " + key + " failed (" + status(st) + ")");
}

// The properties of a book, layer or object: every key that is not one of
// the keys of its kind.
void Builder::properties(void* object, const Json& obj, const std::string& path, bool isObject,
                         const ObjectType* type) {
  // For a layer or the book the kind is read from the word that lies just before the object in
  // memory. This needs a pointer to the start of the object, not into it.
  const char* typeWord = type ? type->word : ql::load16(static_cast<BYTE*>(object) - 2) == OT_BOOKOBJ ? "the book"
                                         : ql::load16(static_cast<BYTE*>(object) - 2) == OT_PAGEOBJ ? "a page"
                                                                                                     : "a background";
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    const std::string& key = it.key();
    // The keys that have a step of their own are passed over. For an object these include the
    // type's own keys, which object() applies after the plain properties.
    if (isObject ? among(key, kObjectKeys) || (type && typeKey(*type, key)) : among(key, kLayerKeys)) continue;
    setOne(object, ql::platform::cp1252::fromUtf8(key), it.value(), keyPath(path, key), typeWord);
  }
}


// Objects are made in the order of the list, which is their drawing order. It is also used for the
// members of a group, with the group as the container.
void Builder::objects(void* container, const Json& list, const std::string& path, std::set<std::string>& names) {
  if (!list.is_array()) fault(path, "expects a list of objects");
  for (size_t i = 0; i < list.size(); ++i) object(container, list[i], itemPath(path, i), names);
}

// Makes one object and everything in it. The record must exist before anything can be set on it,
// so type, bounds and name are checked first, then it is created and named, given its members,
// then its properties, its type's keys and its script. A group comes back here through objects()
// for each member.
void Builder::object(void* container, const Json& obj, const std::string& path, std::set<std::string>& names) {
  if (!obj.is_object()) fault(path, "expects an object: {\"type\": ..., ...}");
  const Json* typeJ = member(obj, "type");
  if (!typeJ) fault(keyPath(path, "type"), "an object needs its type");
  const std::string word = textOf(*typeJ, keyPath(path, "type"));
  const ObjectType* type = objectTypeOf(word);
  if (!type) fault(keyPath(path, "type"), "unknown object type " + ql::platform::cp1252::toUtf8(word));
  if (!type->onLayer) fault(keyPath(path, "type"), std::string("a ") + type->word + " belongs in a field's hotwords");
  // All zero, and used so when the description gives no bounds.
  RECT bounds{};
  if (const Json* b = member(obj, "bounds")) {
    PropertyInfo p;
    std::string why;
    SetterArg arg;
    propertyOf("bounds", &p, &why);
    if (!convertText(ctx_.values, p, textOf(*b, keyPath(path, "bounds")), &arg, &why))
      fault(keyPath(path, "bounds"), ql::platform::cp1252::toUtf8(why));
    // The converted bounds are four 16-bit words in the order left, top, right, bottom. The cast
    // to SHORT keeps the sign: a word of 0xFFFF is -1 and not 65535.
    bounds.left = static_cast<SHORT>(ql::load16(&arg.buffer[0]));
    bounds.top = static_cast<SHORT>(ql::load16(&arg.buffer[2]));
    bounds.right = static_cast<SHORT>(ql::load16(&arg.buffer[4]));
    bounds.bottom = static_cast<SHORT>(ql::load16(&arg.buffer[6]));
  }
  // Looks at the keys themselves and not through member(), so that the path in the message shows
  // the key as it was written.
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (lstrcmpi(it.key().c_str(), "objects") == 0 && !type->members)
      fault(keyPath(path, it.key()), std::string("a ") + type->word + " holds no objects");
  std::string name;
  if (const Json* n = member(obj, "name")) {
    name = textOf(*n, keyPath(path, "name"));
    // The type's number is part of the entry, so a name is refused only for two objects of the
    // same type; objects of different types may share it.
    if (!name.empty() && !names.insert(std::to_string(type->type) + ":" + folded(name)).second)
      fault(keyPath(path, "name"), std::string("a second ") + type->word + " named " + ql::platform::cp1252::toUtf8(name) +
                                       " on this page or background");
  }
  CDBSTATUS st = 0;
  const WORD off = GRAPHICCREATE(&st, container, type->type, &bounds);
  if (!off && st == CDBSTATUS_NO_THUNK)
    fault(keyPath(path, "type"), "type " + std::string(type->word) + " cannot be built yet");
  if (!off && st == CDBSTATUS_GROUPS_TOO_DEEP) fault(path, "groups lie at most 16 deep");
  if (!off) fault(path, std::string("the ") + type->word + " cannot be made (" + status(st) + ")");
  // The new object is given as an offset, so the start of its memory block is needed: the
  // container's address less the container's own offset. With a container at 0x40 and a new object
  // at 0x200, the record lies 0x1C0 bytes after the container.
  BYTE* base = static_cast<BYTE*>(container) - LOWORD(OBJOPTOOH(&st, container));
  auto* rec = base + off;
  if (!name.empty()) {
    // The name's text is stored apart from the record, and the record keeps only the word that
    // refers to it. The change is made directly in the record, so the record is marked as touched
    // afterwards.
    const WORD text = OBJNEWTEXT(&st, rec, 0, name.c_str());
    if (!text) fault(keyPath(path, "name"), "the name cannot be kept (" + status(st) + ")");
    ql::render::GraphicObjectView::of(rec).setWord(ql::render::head::kName, text);
    OBJTOUCH(rec);
  }
  // A group is made of its members: they come first, then what is set of
  // the group (its position moves them, its visibility is theirs).
  if (const Json* members = member(obj, "objects")) objects(rec, *members, keyPath(path, "objects"), names);
  properties(rec, obj, path, true, type);
  // The type's own keys go in the type's order (a field's text before its
  // hotwords, a combo box's items before the item selected).
  for (size_t k = 0; k < type->keyCount; ++k)
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (lstrcmpi(it.key().c_str(), type->keys[k].key) == 0)
        type->keys[k].apply(ctx_, rec, it.value(), keyPath(path, it.key()));
  // The script comes last, when the object's members, properties and own keys are in place.
  if (const Json* s = member(obj, "script")) storeScript(rec, *s, keyPath(path, "script"));
}

// Fills a page or a background that makePages() has already made. The layer stays locked for the
// whole call, as the objects are made inside it.
void Builder::layer(OBJID id, const Json& desc, const std::string& path) {
  CDBSTATUS st = 0;
  void* layer = OBJLOCK(&st, ctx_.file, id);
  if (!layer) fault(path, "the layer cannot be loaded (" + status(st) + ")");
  // Unlocks in a destructor because any step below may leave through fault(). It uses a status of
  // its own, so the one being reported is not overwritten.
  struct Unlock {
    void* p;
    ~Unlock() {
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, p);
    }
  } unlock{layer};
  if (const Json* n = member(desc, "name")) {
    const std::string name = textOf(*n, keyPath(path, "name"));
    if (name.size() > LAYER_NAME_SIZE)
      fault(keyPath(path, "name"), "a name of at most " + std::to_string(LAYER_NAME_SIZE) + " characters");
    SetterArg arg;
    // The setter takes the address of a text that ends in 0. The address is taken only after the 0
    // is added, since adding it may move the buffer.
    arg.buffer.assign(name.begin(), name.end());
    arg.buffer.push_back(0);
    arg.a = reinterpret_cast<OBJARG>(arg.buffer.data());
    setProperty(&st, layer, GOPROP_NAME, arg);
    if (st) fault(keyPath(path, "name"), "the name cannot be kept (" + status(st) + ")");
  }
  properties(layer, desc, path, false, nullptr);
  if (const Json* s = member(desc, "script")) storeScript(layer, *s, keyPath(path, "script"));
  // A new set for each layer: the same object name may appear on two pages.
  std::set<std::string> names;
  if (const Json* list = member(desc, "objects")) objects(layer, *list, keyPath(path, "objects"), names);
}

// Goes through the layers after everything is set and before save(). A layer that cannot be loaded
// is passed over, as a build does not fail for this.
void Builder::releaseGdi(const std::vector<OBJID>& layers) {
  for (OBJID id : layers) {
    CDBSTATUS st = 0;
    void* l = OBJLOCK(&st, ctx_.file, id);
    if (!l) continue;
    OBJRELEASEGDI(l, 0);
    OBJUNLOCK(&st, l);
  }
}

void Builder::save(const std::string& outPath) {
  std::error_code ec;
  fs::path out = fs::absolute(fs::path(outPath), ec);
  // A hidden file in the output's own folder, with the process number in its name: for out.tbk and
  // process 123 it is ".out.tbk.123.new". Being in the same folder lets the rename replace the
  // output in one step, without copying between file systems.
  fs::path tmp = out.parent_path() / ("." + out.filename().string() + "." + std::to_string(getpid()) + ".new");
  // Removes what an earlier run with the same process number may have left; that there is usually
  // nothing to remove is no error.
  fs::remove(tmp, ec);
  CDBSTATUS st = 0;
  const std::string target = ql::platform::cp1252::fromUtf8(tmp.string());
  if (!CDBFILESAVEAS(&st, 1, ctx_.client.handle(), target.c_str(), TRUE, 0, FALSE, FALSE)) {
    fs::remove(tmp, ec);
    fault("", "the book cannot be saved (" + status(st) + ")");
  }
  // The client lets go of the book before its file is renamed. After this call the book must not
  // be used any more, so saving has to be the last step of a build.
  ctx_.client.close();
  fs::rename(tmp, out, ec);
  if (ec) {
    // The output has not been replaced at this point, so only the new file beside it is removed.
    fs::remove(tmp, ec);
    fault("", "the book cannot be put in place of " + outPath);
  }
}

// The book's resources, properties and script.
void Builder::bookPart(const Json& root) {
  for (auto it = root.begin(); it != root.end(); ++it)
    if (lstrcmpi(it.key().c_str(), "properties") == 0 && !it.value().is_object())
      fault(it.key(), "expects the book's properties: {\"caption\": ..., ...}");
  // Resources come first, before the book's properties and, through the order in build(), before
  // any object is made.
  if (const Json* r = member(root, "resources")) resources(*r, "resources");
  // Every other key at the top level is taken as a property of the book, so a misspelt one such as
  // "pagess" is reported as a fault of that key. Those under "properties" are set afterwards and
  // win when both give the same property.
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (among(it.key(), kBookKeys)) continue;
    setOne(book(), ql::platform::cp1252::fromUtf8(it.key()), it.value(), it.key(), "the book");
  }
  if (const Json* props = member(root, "properties"))
    for (auto it = props->begin(); it != props->end(); ++it)
      setOne(book(), ql::platform::cp1252::fromUtf8(it.key()), it.value(), keyPath("properties", it.key()), "the book");
  if (const Json* s = member(root, "script")) storeScript(book(), *s, "script");
}

// The viewers of the book: each a new viewer, or with "main" the book's
// main viewer (the main window's settings), named and set as described.
void Builder::viewers(const Json& list, const std::string& path) {
  if (!list.is_array()) fault(path, "expects a list of viewers");
  std::set<std::string> names;
  bool mainSeen = false;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string at = itemPath(path, i);
    const Json& v = list[i];
    if (!v.is_object()) fault(at, "expects a viewer: {\"name\": ..., ...}");
    const Json* mainJ = member(v, "main");
    const bool isMain = mainJ && mainJ->is_boolean() && mainJ->get<bool>();
    if (mainJ && !mainJ->is_boolean()) fault(keyPath(at, "main"), "expects true or false");
    if (isMain && mainSeen) fault(keyPath(at, "main"), "a book has one main viewer");
    mainSeen = mainSeen || isMain;
    CDBSTATUS st = 0;
    // The main viewer exists already, and the book's record refers to it by the low word of this
    // field; any other viewer is made anew. Either way the result is an offset near the book, and
    // 0 means there is none.
    WORD off = isMain ? LOWORD(ql::load32(book() + BOOK_VIEWER)) : ql::render::newViewer(&st, book());
    if (!off) fault(at, "the viewer cannot be made (" + status(st) + ")");
    void* viewer = OBJLOCKNEAR(&st, book(), off);
    if (!viewer) fault(at, "the viewer cannot be loaded (" + status(st) + ")");
    OBJUNLOCK(&st, viewer);  // a near object of the book, which stays loaded
    if (const Json* n = member(v, "name")) {
      const std::string name = textOf(*n, keyPath(at, "name"));
      if (!names.insert(folded(name)).second)
        fault(keyPath(at, "name"), "a second viewer named " + ql::platform::cp1252::toUtf8(name));
      SetterArg arg;
      arg.buffer.assign(name.begin(), name.end());
      arg.buffer.push_back(0);
      arg.a = reinterpret_cast<OBJARG>(arg.buffer.data());
      setProperty(&st, viewer, GOPROP_NAME, arg);
      if (st) fault(keyPath(at, "name"), "the name cannot be kept (" + status(st) + ")");
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (among(it.key(), kViewerOwnKeys)) continue;
      // Viewer keys marked as taking their own numbers go to the setter directly, by the id in the
      // key table. All other keys go the common way through setOne().
      const ViewerKey* n = viewerKey(it.key());
      if (n && n->ownNumbers) {
        DWORD value = 0;
        const std::string text = textOf(it.value(), keyPath(at, it.key()));
        // A pair such as "100,50" is passed as one value with 100 in the low word and 50 in the
        // high word, which is 50 * 65536 + 100 = 3276900.
        const int count = n->form == ViewerForm::Pair ? 2 : 1;
        if (!numbersOf(text, count, &value))
          fault(keyPath(at, it.key()), count == 2 ? "expects two numbers \"A,B\" of 0 to 32767" : "expects a number");
        SetterArg arg;
        arg.a = static_cast<OBJARG>(value);
        setProperty(&st, viewer, n->id, arg);
        if (st) fault(keyPath(at, it.key()), "setting " + it.key() + " failed (" + status(st) + ")");
        continue;
      }
      setOne(viewer, ql::platform::cp1252::fromUtf8(it.key()), it.value(), keyPath(at, it.key()), "a viewer");
    }
    if (const Json* sc = member(v, "script")) storeScript(viewer, *sc, keyPath(at, "script"));
  }
}

// The pages in order (the new book's first page, then one inserted after
// another); a background is made with the first page that uses it. The ids
// of the pages, and of the backgrounds by their index.
void Builder::makePages(const LayerPlan& plan, std::vector<OBJID>* pageIds, std::map<long, OBJID>* bkIds) {
  CDBSTATUS st = 0;
  for (size_t i = 0; i < plan.bkOfPage.size(); ++i) {
    // With pages that use backgrounds 1, 0, 1: the first page brings a background, recorded under
    // 1; the second finds 0 unknown, gets a new one, and it is recorded under 0; the third is
    // inserted with the id recorded under 1.
    const long bk = plan.bkOfPage[i];
    OBJID page = 0;
    if (i == 0) {
      BYTE e[CHUNK_ENTRY];
      if (!ql::store::layerEntry(&st, book(), true, 0, e)) fault("pages[0]", "the first page is missing (" + status(st) + ")");
      // The id of the layer lies at byte 8 of its entry in the book's list.
      page = ql::load32(e + 8);
    } else {
      // A background not yet known is passed as 0, and the page then comes with a new one, whose
      // id is read from the page below.
      auto known = bkIds->find(bk);
      page = OBJCALLMSGNEAR(&st, book(), GOMSG_INSERTPAGE, static_cast<OBJARG>(i),
                            static_cast<OBJARG>(known == bkIds->end() ? 0 : known->second));
      if (!page || st) fault(itemPath("pages", i), "the page cannot be made (" + status(st) + ")");
    }
    // Only the first page that uses a background has to be loaded, to learn the background's id
    // from its record. The lock is given back at once, since layer() takes its own.
    if (!bkIds->count(bk)) {
      void* p = OBJLOCK(&st, ctx_.file, page);
      if (!p) fault(itemPath("pages", i), "the page cannot be loaded (" + status(st) + ")");
      (*bkIds)[bk] = ql::load32(static_cast<BYTE*>(p) + PAGE_BKGND);
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, p);
    }
    pageIds->push_back(page);
  }
}

// The order matters: size and plan are settled before start() makes a book, so a fault in them
// costs nothing. All pages are made before any layer is filled, because a background's id is known
// only after its first page exists.
void Builder::build(const Json& root, const std::string& outPath) {
  if (!root.is_object()) fault("", "a description is a JSON object");
  WORD width = 0, height = 0;
  pageSize(ctx_.values, root, &width, &height);
  const LayerPlan plan = planLayers(root);
  start(width, height);
  bookPart(root);
  if (const Json* v = member(root, "viewers")) viewers(*v, "viewers");
  std::vector<OBJID> pageIds;
  std::map<long, OBJID> bkIds;
  makePages(plan, &pageIds, &bkIds);
  // Every index is in `bkIds`, because planLayers() refuses a background that no page uses.
  // Without that check the lookup would add an id of 0 and layer() would be asked to load it.
  for (size_t i = 0; i < plan.backgrounds->size(); ++i)
    layer(bkIds[static_cast<long>(i)], (*plan.backgrounds)[i], itemPath("backgrounds", i));
  for (size_t i = 0; i < plan.pages->size(); ++i) layer(pageIds[i], (*plan.pages)[i], itemPath("pages", i));
  // The pens and brushes the new objects took are given back before the
  // book goes: nothing shows it.
  std::vector<OBJID> layers = pageIds;
  // This also takes in the plain background under -1, which has no description and so was not
  // visited by the loop over the backgrounds.
  for (const auto& [index, id] : bkIds) layers.push_back(id);
  releaseGdi(layers);
  save(outPath);
}

}  // namespace

// Compiles a script's text and stores code and text together on the object. The compiled blocks
// belong to this function until they are freed, on the failing way as on the good one. An empty
// text returns before that and leaves the object's script alone.
void storeScript(void* object, const Json& value, const std::string& path) {
  const std::string text = textOf(value, path);
  if (text.empty()) return;
  COMPILERESULT r{};
  if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) {
    // Even a failed compile may leave blocks behind, so each one present is freed before the fault
    // is raised.
    if (r.hCode) GlobalFree(r.hCode);
    if (r.hText) GlobalFree(r.hText);
    size_t line = 1, column = 1;
    for (size_t i = 0; i < r.wErrPos && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    fault(path, "does not compile: " + ql::platform::cp1252::toUtf8(r.szError) + " (message " + std::to_string(r.wError) +
                    ", line " + std::to_string(line) + ", column " + std::to_string(column) + ")");
  }
  // The debug data is not part of what is stored and is freed at once; code and text pass to the
  // copy, which is freed as a whole below.
  if (r.hDebug) GlobalFree(r.hDebug);
  CDBSCRIPTCOPY copy;
  copy.hBlock = r.hCode;
  copy.cbBlock = r.cbCode;
  copy.hText = r.hText;
  copy.cbText = r.cbText;
  CDBSTATUS st = 0;
  bool ok;
  // The object's kind is again the word just before it in memory.
  if (ql::load16(static_cast<BYTE*>(object) - 2) == OBJTYPE_VIEWER) {
    // A viewer keeps its script in its own record, through its class.
    SetterArg arg;
    arg.a = reinterpret_cast<OBJARG>(&copy);
    setProperty(&st, object, GOPROP_SCRIPT, arg);
    ok = st == 0;
  } else {
    ok = ql::store::setObjectScript(&st, object, &copy);
  }
  // Freed before the result is looked at, because fault() would leave the function and the blocks
  // would stay allocated.
  ql::store::freeScriptCopy(&copy);
  if (!ok || st) fault(path, "the script cannot be kept (" + status(st) + ")");
}

// Parsing and building have separate handlers so that their messages differ. The builder lives
// inside the second try: when a fault is raised it is destroyed before the handler runs, so the
// book is already closed when the message is put together.
bool buildBook(const std::string& json, const std::string& baseDir, const std::string& outPath, std::string* error) {
  Json root;
  try {
    root = Json::parse(json);
  } catch (const Json::parse_error& e) {
    *error = std::string("the description is not JSON: ") + e.what();
    return false;
  }
  try {
    Builder b(baseDir);
    b.build(root, outPath);
    return true;
  } catch (const BuildFault& f) {
    *error = f.path.empty() ? f.message : f.path + ": " + f.message;
    return false;
  } catch (const Json::exception& e) {
    *error = std::string("the description cannot be read: ") + e.what();
    return false;
  }
}

// Reads the whole file as it is and hands it on. An empty file is not caught here but reported by
// buildBook() as not being JSON.
bool buildBookFile(const std::string& descPath, const std::string& outPath, std::string* error) {
  std::ifstream in(descPath, std::ios::binary);
  if (!in) {
    *error = "cannot read " + descPath;
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::error_code ec;
  // Made absolute before the folder is taken: "book.json" alone has an empty parent path, while
  // its absolute path gives the current folder.
  fs::path dir = fs::absolute(fs::path(descPath), ec).parent_path();
  return buildBook(s.str(), dir.string(), outPath, error);
}

}  // namespace ql::bookdesc
