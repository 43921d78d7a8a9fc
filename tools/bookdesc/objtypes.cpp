// The table of object types of descriptions, and the keys of their own.
#include "store/propids.h"
#include "tools/bookdesc/objtypes.h"

#include <filesystem>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "render/shapes.h"
#include "store/resmgr.h"
#include "text/fieldclass.h"
#include "text/field.h"
#include "text/textpic.h"

namespace ql::bookdesc {
namespace {

// A picture's or paint object's BMP file, shown as a bitmap resource of the book.
void applyImage(BuildContext& ctx, void* object, const Json& value, const std::string& path) {
  // The value goes through textOf, so the path arrives here in code page 1252, the form bitmapOf
  // takes.
  const std::string file = textOf(value, path);
  const WORD stored = ctx.bitmapOf(file, std::string(), path);
  CDBSTATUS st = 0;
  // bitmapOf returns one more than the number RESMGRIMPORT gave, and this call takes the number
  // itself, so one is taken off: a stored 6 is passed as 5. applyButtonImage hands over the stored
  // word unchanged, so the two must not be made alike.
  if (!PICTURESETRESOURCE(&st, object, ql::render::picpart::kDib, RES_BITMAP, static_cast<WORD>(stored - 1), nullptr))
    fault(path, "the image cannot be shown by this object (status " + std::to_string(st) + ")");
}

constexpr TypeKey kPictureKeys[] = {{"image", applyImage}};
constexpr TypeKey kOleKeys[] = {{"ole", applyOle}};

// A field's text.
void applyText(BuildContext&, void* object, const Json& value, const std::string& path) {
  // Numbers and booleans are taken as text too: 12 becomes "12" and true becomes "true".
  const std::string text = textOf(value, path);
  CDBSTATUS st = 0;
  // The word two bytes before the object holds its type. Field and RecordField share one key
  // table, so the two can only be told apart here, at run time.
  if (ql::load16(static_cast<const BYTE*>(object) - 2) == ql::text::kTypeRecordField)
    fault(path, "a record field's text belongs to each page of its background: descriptions cannot give it yet");
  // This must come before the length is cast to a WORD below: 70,000 bytes would wrap to 4,464 and
  // the text would be cut without an error.
  if (text.size() > ql::text::kMaxTextLength)
    fault(path, "a field holds at most 32,000 characters");
  if (!FLDSETTEXTOF(&st, object, text.data(), static_cast<WORD>(text.size())))
    fault(path, "the text cannot be kept (status " + std::to_string(st) + ")");
}

// A field's text with its formats, from an RTF document (in place of `text`).
void applyRtf(BuildContext&, void* object, const Json& value, const std::string& path) {
  const std::string rtf = textOf(value, path);
  if (ql::load16(static_cast<const BYTE*>(object) - 2) == ql::text::kTypeRecordField)
    fault(path, "a record field's text belongs to each page of its background: descriptions cannot give it yet");
  CDBSTATUS st = 0;
  // The size passed counts the closing zero that c_str() supplies, so an RTF text of 100 bytes is
  // passed as 101. Success is judged by the status alone.
  FLDSETPROP(&st, object, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(rtf.c_str()), static_cast<OBJARG>(rtf.size() + 1));
  if (st) fault(path, "the rich text cannot be kept (status " + std::to_string(st) + ")");
}

// A field's hotwords: each marks the first occurrence of its text that is no
// hotword yet, in the text the field holds (so `text` comes first).
void applyHotwords(BuildContext&, void* object, const Json& value, const std::string& path) {
  if (!value.is_array()) fault(path, "expects a list of hotwords: [{\"text\": ...}]");
  // The field is selected and released once per hotword, so each search sees the hotwords made by
  // the rounds before it.
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = itemPath(path, i);
    const Json& h = value[i];
    if (!h.is_object() || !h.contains("text")) fault(at, "a hotword needs its text");
    // Unknown keys are turned down before anything is made for this entry, so a misspelt "script"
    // is reported instead of being dropped. Entries before it have already been applied.
    for (auto it = h.begin(); it != h.end(); ++it)
      if (it.key() != "text" && it.key() != "script") fault(keyPath(at, it.key()), "unknown key of a hotword");
    const std::string word = textOf(h["text"], keyPath(at, "text"));
    CDBSTATUS st = 0;
    // An empty word is caught before FLDSELECT runs. It would otherwise be found at position 0 and
    // give a hotword of no length.
    if (word.empty() || !FLDSELECT(&st, object, TRUE)) fault(keyPath(at, "text"), "no text to mark");
    const char* t = ql::text::textBytes();
    // The text is copied by its stored length, not up to a zero byte, so positions in the copy are
    // positions in the field.
    const std::string all(t ? t : "", ql::text::current().wTextLength);
    // Occurrences whose first character already lies in a hotword are passed over. With the text
    // "cat cat" and two entries "cat", the first entry marks position 0; the second finds 0 taken,
    // searches on from 1 and marks 4.
    size_t pos = all.find(word);
    while (pos != std::string::npos && FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(pos)))) pos = all.find(word, pos + 1);
    // An id of 0 covers both a word that was not found and a hotword that could not be made; pos
    // tells the two apart once the field is released.
    const DWORD id = pos == std::string::npos ? 0 : FLDMAKEHOTWORD(static_cast<WORD>(pos), static_cast<WORD>(word.size()));
    // The status and the owner's base are read from the current text, so both are fetched before
    // FLDRELEASE. Faults wait until after it, because they throw and would leave the field
    // selected.
    const BYTE why = ql::text::current().bStatus;
    // The hotword lives in the segment of the text's owner.
    const WORD handle = id ? FLDHOTWORDOFID(id) : 0;
    BYTE* hotword = handle ? ql::text::current().lpOwnerBase + handle : nullptr;
    FLDRELEASE();
    if (pos == std::string::npos) fault(keyPath(at, "text"), "the field's text holds no " + ql::platform::cp1252::toUtf8(word));
    if (!id || !hotword) fault(at, "the hotword cannot be made (status " + std::to_string(why) + ")");
    if (h.contains("script")) storeScript(hotword, h["script"], keyPath(at, "script"));
  }
}

// A field's pictures in its text: each {"at": position, "image": BMP file}
// puts the file (a bitmap resource of the book) into the text at the
// position, in the order given, so that the positions are those of the
// text with its pictures (ascending).
void applyPictures(BuildContext& ctx, void* object, const Json& value, const std::string& path) {
  if (!value.is_array()) fault(path, "expects a list of pictures: [{\"at\": ..., \"image\": ...}]");
  if (ql::load16(static_cast<const BYTE*>(object) - 2) == ql::text::kTypeRecordField)
    fault(path, "a record field's text belongs to each page of its background: descriptions cannot give it yet");
  // Starting at -1 lets the first picture stand at position 0.
  long last = -1;
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string at = itemPath(path, i);
    const Json& p = value[i];
    if (!p.is_object() || !p.contains("at") || !p.contains("image")) fault(at, "a picture needs \"at\" and \"image\"");
    for (auto it = p.begin(); it != p.end(); ++it)
      if (it.key() != "at" && it.key() != "image") fault(keyPath(at, it.key()), "unknown key of a picture");
    const Json& where = p["at"];
    // Equal positions are allowed, only a step back is not: 3, 3, 7 passes and 3, 2 faults at the
    // second entry.
    if (!where.is_number_integer() || where.get<long>() < 0 || where.get<long>() < last)
      fault(keyPath(at, "at"), "expects a position in the text, not before the picture before");
    last = where.get<long>();
    // The bitmap is imported before the field is selected, since bitmapOf can throw and FLDRELEASE
    // would then be skipped.
    const WORD stored = ctx.bitmapOf(textOf(p["image"], keyPath(at, "image")), std::string(), keyPath(at, "image"));
    CDBSTATUS st = 0;
    if (!FLDSELECT(&st, object, TRUE)) fault(at, "the field's text cannot be read (status " + std::to_string(st) + ")");
    // A position equal to the length is allowed and puts the picture after the last character. The
    // test uses the full long, so 65,537 is refused here and never cut down to 1 by the WORD cast
    // in the next line.
    const bool inside = last <= ql::text::current().wTextLength;
    const BOOL put = inside && TEXTPICINSERTCORE(&st, ql::text::pictureRef(RES_BITMAP, stored), static_cast<WORD>(last));
    FLDRELEASE();
    if (!inside) fault(keyPath(at, "at"), "past the end of the text");
    if (!put) fault(at, "the picture cannot be put in the text (status " + std::to_string(st) + ")");
  }
}

// Hotwords and pictures work on the text the field already holds, so the keys that give the text
// stand before them.
constexpr TypeKey kFieldKeys[] = {
    {"text", applyText}, {"rtf", applyRtf}, {"hotwords", applyHotwords}, {"pictures", applyPictures}};

// Button keys. `borderstyle` takes the style's word (pushButton, checkBox,
// radioButton, ...) or its keyword number; a new style clears the check, so
// the check given in the description is kept across it. `image` is a BMP
// file shown as the button's normal graphic.

void applyBorderStyle(BuildContext&, void* object, const Json& value, const std::string& path) {
  const std::string word = textOf(value, path);
  CDBSTATUS st = 0;
  // The check has to be read before the style is set, as it is gone afterwards.
  const SetterArg checked{static_cast<OBJARG>(OBJEXPORTMSGNEAR(&st, object, GOPROP_CHECKED, 0, 0, OBJMODE_GET))};
  ql::store::setSendMode(OBJMODE_MESSAGE);
  SetterArg arg;
  arg.buffer.assign(word.begin(), word.end());
  // The zero is added before data() is taken, because growing the buffer can move it. The size
  // counts the zero: "checkBox" is passed as 9 bytes.
  arg.buffer.push_back(0);
  arg.a = reinterpret_cast<OBJARG>(arg.buffer.data());
  arg.b = static_cast<OBJARG>(arg.buffer.size());
  st = 0;
  if (!setProperty(&st, object, GOPROP_BORDERSTYLE, arg) || st)
    fault(path, "not a border style: " + ql::platform::cp1252::toUtf8(word));
  // A check of 0 needs no restoring, since the new style has already cleared it.
  if (checked.a) setProperty(&st, object, GOPROP_CHECKED, checked);
}

void applyButtonImage(BuildContext& ctx, void* object, const Json& value, const std::string& path) {
  const std::string file = textOf(value, path);
  const WORD stored = ctx.bitmapOf(file, std::string(), path);
  CDBSTATUS st = 0;
  // The low word carries the stored number and the high word the resource type, so a stored 6 goes
  // in as MAKELONG(6, RES_BITMAP).
  SetterArg arg{static_cast<OBJARG>(MAKELONG(stored, RES_BITMAP))};
  if (!setProperty(&st, object, GOPROP_NORMALGRAPHIC, arg) || st)
    fault(path, "the image cannot be shown by this button (status " + std::to_string(st) + ")");
}

constexpr TypeKey kButtonKeys[] = {{"borderstyle", applyBorderStyle}, {"image", applyButtonImage}};

// Combo box keys, applied in this order after the other properties: the
// items, then the selected item (which must name one of them), then the text
// (0x402E, which has no property word).

void applyComboTextProperty(WORD id, void* object, const Json& value, const std::string& path) {
  // Serves both the items and the text of the combo box; only the property id differs. The buffer
  // is laid out as in applyBorderStyle, with its closing zero counted in the size.
  const std::string text = textOf(value, path);
  SetterArg arg;
  arg.buffer.assign(text.begin(), text.end());
  arg.buffer.push_back(0);
  arg.a = reinterpret_cast<OBJARG>(arg.buffer.data());
  arg.b = static_cast<OBJARG>(arg.buffer.size());
  CDBSTATUS st = 0;
  if (!setProperty(&st, object, id, arg) || st)
    fault(path, "the combo box cannot take " + ql::platform::cp1252::toUtf8(text) + " (status " + std::to_string(st) + ")");
}

void applyComboItems(BuildContext&, void* object, const Json& value, const std::string& path) {
  applyComboTextProperty(GOPROP_DROPDOWNITEMS, object, value, path);
}

void applyComboText(BuildContext&, void* object, const Json& value, const std::string& path) {
  applyComboTextProperty(GOPROP_TEXT, object, value, path);
}

void applyComboSelected(BuildContext&, void* object, const Json& value, const std::string& path) {
  // Booleans and fractions are stopped here, before textOf would turn them into text. A string is
  // let through, so 2 and "2" mean the same item.
  if (!value.is_number_integer() && !value.is_number_unsigned() && !value.is_string())
    fault(path, "expects the number of an item (from 1; 0 for none)");
  const std::string digits = textOf(value, path);
  char* end = nullptr;
  const long n = std::strtol(digits.c_str(), &end, 10);
  // The whole text must be a number: for "3x" strtol stops at the x, *end is not zero and the key
  // faults.
  if (digits.empty() || !end || *end) fault(path, "expects the number of an item (from 1; 0 for none)");
  CDBSTATUS st = 0;
  // No range is checked here; an item that does not exist shows up as a failure of setProperty,
  // which is why the items have to be set first.
  if (!setProperty(&st, object, GOPROP_SELECTEDITEM, SetterArg{static_cast<OBJARG>(n)}) || st)
    fault(path, "the combo box has no item " + digits);
}

constexpr TypeKey kComboKeys[] = {
    {"dropdownitems", applyComboItems}, {"selecteditem", applyComboSelected}, {"text", applyComboText}};

// Drawing order of the rows is the language's list of types.
const ObjectType kTypes[] = {
    {"Rectangle", 8},
    {"RoundedRectangle", 13},
    {"Ellipse", 12},
    {"Line", 14},
    {"AngledLine", 19},
    {"Polygon", 15},
    {"IrregularPolygon", 16},
    {"Arc", 17},
    {"Pie", 18},
    {"Curve", 20},
    {"Button", 9, kButtonKeys, std::size(kButtonKeys)},
    {"Field", 10, kFieldKeys, std::size(kFieldKeys)},
    {"RecordField", 22, kFieldKeys, std::size(kFieldKeys)},
    {"Group", 11, nullptr, 0, true},
    {"ComboBox", 36, kComboKeys, std::size(kComboKeys)},
    {"Picture", 25, kPictureKeys, std::size(kPictureKeys)},
    {"PaintObject", 21, kPictureKeys, std::size(kPictureKeys)},
    {"Hotword", 23, nullptr, 0, false, false},
    {"OLE", 39, kOleKeys, std::size(kOleKeys)},
};

// Each row joins the word used in descriptions, the resource type and the file extension.
constexpr ResourceKind kResourceKinds[] = {{"bitmap", RES_BITMAP, ".bmp"},
                                           {"cursor", RES_CURSOR, ".cur"},
                                           {"icon", RES_ICON, ".ico"},
                                           {"menubar", RES_MENUBAR, ".mnu"},
                                           {"palette", RES_PALETTE, ".pal"}};

}  // namespace

// The table returned is static, so callers may keep the pointer but must not free it. count must
// not be null.
const ResourceKind* resourceKinds(size_t* count) {
  *count = std::size(kResourceKinds);
  return kResourceKinds;
}

const ResourceKind* resourceKindOf(const std::string& word) {
  // Case is ignored, so "Bitmap" finds the "bitmap" row. An unknown word gives null, which the
  // caller has to handle.
  for (const ResourceKind& k : kResourceKinds)
    if (lstrcmpi(word.c_str(), k.word) == 0) return &k;
  return nullptr;
}

// Never returns. The routines above rely on this: they use a value straight after its check, with
// no else or return.
void fault(const std::string& path, const std::string& message) { throw BuildFault{path, message}; }

// An empty path stands for the top level, so no leading dot appears: "" and "text" give "text",
// while "hotwords[0]" and "text" give "hotwords[0].text".
std::string keyPath(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }
// The index counts from 0, as in the JSON list.
std::string itemPath(const std::string& path, size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Turns a plain JSON value into text in code page 1252. Null, lists and objects fault.
std::string textOf(const Json& value, const std::string& path) {
  if (value.is_string()) return ql::platform::cp1252::fromUtf8(value.get<std::string>());
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (value.is_number_float()) {
    double d = value.get<double>();
    char b[40];
    // Fifteen significant digits hide the rounding of binary fractions: 0.1 gives "0.1" and 2.0
    // gives "2".
    std::snprintf(b, sizeof b, "%.15g", d);
    return b;
  }
  fault(path, "expects a text, a number or true or false");
}

// Imports a BMP file at its first use and returns its stored number; later uses of the same file
// get that number from bitmapsByFile. The name only counts at the first import, as a file found in
// the map returns before it is looked at.
WORD BuildContext::bitmapOf(const std::string& source, const std::string& name, const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::path(ql::platform::cp1252::toUtf8(source));
  if (p.is_relative()) p = fs::path(baseDir) / p;
  // Different spellings of one path, such as "a.bmp" and "./a.bmp", come down to one key, so the
  // file is imported once. The error code form keeps filesystem errors from being thrown, so they
  // are reported with the path of the key.
  const fs::path canonical = fs::weakly_canonical(p, ec);
  if (ec || !fs::is_regular_file(canonical, ec)) fault(path, "cannot read the file " + ql::platform::cp1252::toUtf8(source));
  const std::string key = canonical.string();
  auto it = bitmapsByFile.find(key);
  if (it != bitmapsByFile.end()) return it->second;
  CDBSTATUS st = 0;
  RESREF ref{};
  const std::string host = ql::platform::cp1252::fromUtf8(key);
  const WORD n = RESMGRIMPORT(&st, &ref, entry, RES_BITMAP, name.empty() ? nullptr : name.c_str(), 1,
                              reinterpret_cast<OBJARG>(host.c_str()));
  if (!n) fault(path, "the bitmap " + ql::platform::cp1252::toUtf8(source) + " cannot be read (status " + std::to_string(st) + ")");
  // The number is kept one higher than the import gave it: 5 is stored and returned as 6. Failed
  // imports never reach the map.
  const WORD stored = static_cast<WORD>(n + 1);
  bitmapsByFile[key] = stored;
  return stored;
}

// Looks a type up by its word, ignoring case, and gives null for an unknown one.
const ObjectType* objectTypeOf(const std::string& word) {
  for (const ObjectType& t : kTypes)
    if (lstrcmpi(word.c_str(), t.word) == 0) return &t;
  return nullptr;
}

// The same table searched by type number: 25 gives the Picture row.
const ObjectType* objectTypeOf(WORD type) {
  for (const ObjectType& t : kTypes)
    if (t.type == type) return &t;
  return nullptr;
}

KeyRoutine typeKey(const ObjectType& t, const std::string& key) {
  // A type without keys of its own has a count of 0, so its null key table is never read. Null
  // tells the caller that the key is not special to this type.
  for (size_t i = 0; i < t.keyCount; ++i)
    if (lstrcmpi(key.c_str(), t.keys[i].key) == 0) return t.keys[i].apply;
  return nullptr;
}

}  // namespace ql::bookdesc
