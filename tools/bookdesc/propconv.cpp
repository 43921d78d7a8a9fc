// Property words and texts of descriptions: the identifier through the
// property words, the setter's type through the compiler's property table,
// and the text converted to that type by the values library, as the TOC
// instruction converts a script's value before the set; and the getter's
// answer back to a text that converts to the same value.
#include "tools/bookdesc/propconv.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ql30cmp/builtins.h"
#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "values/heap.h"
#include "values/typecode.h"

namespace ql::bookdesc {
namespace {

// The code owner of the session's heap frame.
alignas(8) BYTE g_frameOwner[16];

constexpr BYTE kNoProperty = 127;
constexpr WORD kNameId = GOPROP_NAME;
constexpr WORD kTextRoom = 4096;
constexpr WORD kMaxPoints = 513;

// Value codes of the conversions (values/typecode.h).
constexpr WORD kCodeInt = 34, kCodeWord = 35, kCodeReal = 33, kCodeLong = 37, kCodeDword = 38, kCodeHls = 3,
               kCodeRgb = 32, kCodePoint = 12, kCodeRect = 13, kCodeLogical = 128;

// Compiler types that stay values: the identifiers whose values a
// description can still give, with the form they take.
struct ValueTyped {
  WORD id;
  ValueForm form;
  WORD code;
};
constexpr ValueTyped kValueTyped[] = {
    {GOPROP_BOUNDS, ValueForm::Rect, kCodeRect},
    {GOPROP_BOUNDSQUIET, ValueForm::Rect, kCodeRect},
    {GOPROP_VERTICES, ValueForm::Points, kCodePoint},
};

// The form of a compiler type that has a C form (runtimeTypeCode >= 0).
bool formOfType(int type, ValueForm* form, WORD* code, bool* isSigned) {
  *isSigned = false;
  switch (type) {
    case -18: *form = ValueForm::Colour; *code = kCodeHls; return true;
    case -84: *form = ValueForm::RgbColour; *code = kCodeRgb; return true;
    case -4: *form = ValueForm::Logical; *code = kCodeLogical; return true;
    case -10: *form = ValueForm::Point; *code = kCodePoint; *isSigned = true; return true;
    case -2: *form = ValueForm::Number; *code = kCodeInt; *isSigned = true; return true;
    case -31: *form = ValueForm::Number; *code = kCodeLong; *isSigned = true; return true;
    case -30: *form = ValueForm::Number; *code = kCodeDword; return true;
    case -29: *form = ValueForm::Number; *code = kCodeReal; *isSigned = true; return true;
    case -5: case -8: *form = ValueForm::Text; *code = 9; return true;
    case -32: case -54: return false;  // doubles and addresses: no description gives them
    default:
      if (type < 0 && ql::cmp::runtimeTypeCode(type) == kCodeWord) {  // enumerations travel as words
        *form = ValueForm::Number;
        *code = kCodeWord;
        return true;
      }
      return false;
  }
}

// The executor's TOC: a value whose kind the type's constraint admits is
// checked, any other is converted.
bool toNative(PLCONTEXT* ctx, WORD code, BYTE* out, VALUE v) {
  const WORD* table = ctx->lpConstraints;
  if (table && code >= 33 && code <= 94) {
    const WORD* list = table + (code - 33) * 8;
    const WORD kind = VALUEKIND(v);
    for (int i = 0; i < 8 && list[i]; ++i)
      if (list[i] == kind) return VALUECHECK(ctx, code, out, v, FALSE) != 0;
  }
  return VALUECONVERTTOC(ctx, code, out, v) != 0;
}

bool textValue(ValueSession& s, const std::string& text, VALUE* v, std::string* why) {
  *v = VALUE_EMPTY;
  if (text.empty()) return true;
  if (VALUENEWSTRING(s.ctx(), v, text.data(), static_cast<UINT>(text.size()))) return true;
  *why = s.takeError();
  return false;
}

bool convertOne(ValueSession& s, WORD code, const std::string& text, BYTE* out, std::string* why) {
  VALUE v = VALUE_EMPTY;
  if (!textValue(s, text, &v, why)) return false;
  const bool ok = toNative(s.ctx(), code, out, v);
  if (v != VALUE_EMPTY) VALUEFREE(s.ctx(), v);
  if (ok) return true;
  *why = s.takeError();
  if (why->empty()) *why = "not a valid value: " + text;
  return false;
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(',', at);
    parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return parts;
}

std::string number(long n) { return std::to_string(n); }
SHORT s16(const BYTE* p) { return static_cast<SHORT>(ql::load16(p)); }

DWORD send(CDBSTATUS* st, void* object, WORD mode, WORD id, OBJARG a, OBJARG b) {
  *st = 0;
  if (!OBJCLASSPROCOF(mode, static_cast<const BYTE*>(object) - 2)) {
    *st = kNoProperty;
    return 0;
  }
  DWORD r = OBJEXPORTMSGNEAR(st, object, id, a, b, mode);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

}  // namespace

ValueSession::ValueSession() {
  heap_ = HEAPREGISTER(nullptr);
  if (!heap_) return;
  ctx_.lpHeap = heap_;
  ctx_.err.vMessage = VALUE_EMPTY;
  ctx_.vCurPage = ctx_.vCurBkgnd = VALUE_NULLREF;
  ctx_.vDateFormat = ctx_.vTimeFormat = VALUE_NULLREF;
  VALUEINIT(&ctx_);
  framed_ = HEAPCREATEFRAME(heap_, reinterpret_cast<uintptr_t>(g_frameOwner)) != 0;
  if (framed_) ctx_.nFrame = 1;
}

ValueSession::~ValueSession() {
  if (!heap_) return;
  while (heap_->nFrames > 1) HEAPRELEASEFRAME(heap_);
  HEAPDEREGISTER(heap_);
}

std::string ValueSession::takeError() {
  std::string msg;
  const char* p = nullptr;
  DWORD n = 0;
  if (ctx_.err.vMessage != VALUE_EMPTY && ql::value::stringView(&ctx_, ctx_.err.vMessage, &p, &n))
    msg.assign(p, n);
  if (msg.empty() && ctx_.err.wClass) msg = "error " + std::to_string(ctx_.err.wCode);
  CDBRESETPLERR(&ctx_);
  return msg;
}

bool propertyOf(const std::string& word, PropertyInfo* out, std::string* why) {
  *out = PropertyInfo{};
  if (lstrcmpi(word.c_str(), "name") == 0) {
    out->id = kNameId;
    out->form = ValueForm::Text;
    return true;
  }
  // `position` is one of the language's own words, not a property word.
  const WORD id = lstrcmpi(word.c_str(), "position") == 0 ? static_cast<WORD>(GOPROP_POSITION) : ql::render::propertyByWord(word.c_str());
  if (!id) {
    *why = "unknown property " + word;
    return false;
  }
  const ql::render::PropertyId* named = ql::render::propertyById(id);
  out->id = id;
  out->word = named && named->word ? named->word : id == GOPROP_POSITION ? "position" : nullptr;
  const ql::cmp::PropertyRecord* rec = ql::cmp::objectProperty(id);
  if (!rec || !rec->setDescriptor()) {
    *why = "property " + word + " cannot be set";
    return false;
  }
  if (ql::cmp::runtimeTypeCode(rec->type) >= 0 || rec->type == -5 || rec->type == -8) {
    if (formOfType(rec->type, &out->form, &out->code, &out->isSigned)) return true;
  } else {
    for (const ValueTyped& v : kValueTyped)
      if (v.id == id) {
        out->form = v.form;
        out->code = v.code;
        out->isSigned = true;
        return true;
      }
  }
  *why = "a description cannot give values of property " + word + " yet";
  return false;
}

bool convertText(ValueSession& s, const PropertyInfo& p, const std::string& text, SetterArg* out, std::string* why) {
  *out = SetterArg{};
  BYTE native[VALUE_NATIVE_MAX + 16] = {};
  switch (p.form) {
    case ValueForm::Text:
      out->text = text;
      out->buffer.assign(text.begin(), text.end());
      out->buffer.push_back(0);
      out->a = reinterpret_cast<OBJARG>(out->buffer.data());
      out->b = static_cast<OBJARG>(out->buffer.size());
      return true;
    case ValueForm::Rect:
      if (!convertOne(s, p.code, text, native, why)) return false;
      out->buffer.assign(native, native + 8);
      out->a = reinterpret_cast<OBJARG>(out->buffer.data());
      out->b = 8;
      return true;
    case ValueForm::Points: {
      std::vector<std::string> parts = splitCommas(text);
      if (parts.size() % 2 || parts.size() / 2 > kMaxPoints) {
        *why = "not a list of points: " + text;
        return false;
      }
      for (size_t i = 0; i < parts.size(); i += 2) {
        if (!convertOne(s, kCodePoint, parts[i] + "," + parts[i + 1], native, why)) return false;
        out->buffer.insert(out->buffer.end(), native, native + 4);
      }
      out->a = reinterpret_cast<OBJARG>(out->buffer.data());
      out->b = static_cast<OBJARG>(out->buffer.size());
      return true;
    }
    default:
      break;
  }
  if (!convertOne(s, p.code, text, native, why)) return false;
  switch (p.form) {
    case ValueForm::Logical:
      out->a = ql::load16(native) ? 1 : 0;
      return true;
    case ValueForm::Colour:
    case ValueForm::RgbColour:
    case ValueForm::Point:
      out->a = static_cast<OBJARG>(ql::load32(native));
      return true;
    default:
      break;
  }
  if (p.code == kCodeReal) {
    // The numeric accumulator: tag 1 and a long, or tag 0 and a double.
    if (ql::load16(native) == 1) {
      out->a = static_cast<LONG>(ql::load32(native + 2));
    } else {
      double d = 0;
      std::memcpy(&d, native + 2, sizeof d);
      out->a = static_cast<LONG>(std::lround(d));
    }
    return true;
  }
  const UINT size = VALUENATIVESIZE(p.code);
  if (size == 2)
    out->a = p.isSigned ? static_cast<OBJARG>(static_cast<SHORT>(ql::load16(native))) : ql::load16(native);
  else
    out->a = p.isSigned ? static_cast<OBJARG>(static_cast<LONG>(ql::load32(native))) : ql::load32(native);
  return true;
}

namespace {

// Shapes take their points as a block of page-unit points; a line, which has
// no vertex array, takes its two points one by one.
constexpr WORD kLineType = 14;
WORD typeOf(const void* object) { return ql::load16(static_cast<const BYTE*>(object) - 2); }
bool hasPoints(WORD type) {
  const GRAPHICCLASSROW* row = ql::render::graphicClassRow(type);
  return type == kLineType || (row && row->vertexArray);
}

DWORD setPoints(CDBSTATUS* st, void* object, const SetterArg& arg) {
  *st = 0;
  const WORD type = typeOf(object);
  if (!hasPoints(type)) {
    *st = kNoProperty;
    return 0;
  }
  if (type != kLineType) return send(st, object, OBJMODE_SET, GOPROP_VERTEXBLOCK, arg.a, arg.b);
  if (arg.buffer.size() != 2 * 4) {
    *st = 56;  // a line has two points
    return 0;
  }
  for (WORD i = 0; i < 2 && !*st; ++i) OBJMSGNEAR(st, object, GOMSG_SETVERTEX, i, ql::load32(&arg.buffer[4 * i]));
  return *st ? 0 : 1;
}

}  // namespace

DWORD setProperty(CDBSTATUS* st, void* object, WORD id, const SetterArg& arg) {
  if (id == GOPROP_VERTICES) return setPoints(st, object, arg);
  return send(st, object, OBJMODE_SET, id, arg.a, arg.b);
}

bool getPropertyText(CDBSTATUS* st, void* object, const PropertyInfo& p, std::string* text) {
  switch (p.form) {
    case ValueForm::Rect: {
      BYTE b[8] = {};
      send(st, object, OBJMODE_GET, p.id, reinterpret_cast<OBJARG>(b), sizeof b);
      if (*st) return false;
      *text = number(s16(b)) + "," + number(s16(b + 2)) + "," + number(s16(b + 4)) + "," + number(s16(b + 6));
      return true;
    }
    case ValueForm::Points: {
      // The points as the shape is drawn: page units within its bounds.
      *st = 0;
      const POINT* pts = nullptr;
      const WORD n = hasPoints(typeOf(object)) ? SHAPEGETPOINTS(object, &pts) : 0;
      if (!n || !pts || n > kMaxPoints) {
        *st = kNoProperty;
        return false;
      }
      text->clear();
      for (WORD i = 0; i < n; ++i) {
        if (i) text->push_back(',');
        text->append(number(pts[i].x));
        text->push_back(',');
        text->append(number(pts[i].y));
      }
      return true;
    }
    case ValueForm::Text: {
      std::vector<char> b(kTextRoom, 0);
      send(st, object, OBJMODE_GET, p.id, reinterpret_cast<OBJARG>(b.data()), kTextRoom);
      if (*st) return false;
      b.back() = 0;
      *text = b.data();
      return true;
    }
    default:
      break;
  }
  const DWORD r = send(st, object, OBJMODE_GET, p.id, 0, 0);
  if (*st) return false;
  switch (p.form) {
    case ValueForm::Logical: *text = r ? "true" : "false"; return true;
    case ValueForm::RgbColour:
      *text = number(r & 0xFF) + "," + number((r >> 8) & 0xFF) + "," + number((r >> 16) & 0xFF);
      return true;
    case ValueForm::Point:
      *text = number(static_cast<SHORT>(LOWORD(r))) + "," + number(static_cast<SHORT>(HIWORD(r)));
      return true;
    case ValueForm::Colour: return false;  // the language's colours are given as red, green, blue instead
    default: break;
  }
  if (p.code == kCodeInt) *text = number(static_cast<SHORT>(LOWORD(r)));
  else if (p.code == kCodeWord) *text = number(LOWORD(r));
  else if (p.isSigned) *text = number(static_cast<LONG>(r));
  else *text = std::to_string(r);
  return true;
}

const std::vector<PropertyInfo>& describableProperties() {
  static const std::vector<PropertyInfo> list = [] {
    // Given elsewhere in a description (bounds, name), derived from the
    // bounds (position), or as red, green, blue (the colours).
    const WORD skipped[] = {GOPROP_BOUNDS, GOPROP_BOUNDSQUIET, GOPROP_POSITION, GOPROP_FILLCOLOR,
                            GOPROP_STROKECOLOR, kNameId, GOPROP_SCRIPT, GOPROP_OBJECTS};
    std::vector<PropertyInfo> out;
    size_t count = 0;
    const ql::render::PropertyId* ids = ql::render::propertyIds(&count);
    for (size_t i = 0; i < count; ++i) {
      if (!ids[i].word) continue;
      bool skip = false;
      for (WORD w : skipped) skip = skip || w == ids[i].id;
      PropertyInfo p;
      std::string why;
      if (skip || !propertyOf(ids[i].word, &p, &why) || p.form == ValueForm::Colour) continue;
      out.push_back(p);
    }
    return out;
  }();
  return list;
}

}  // namespace ql::bookdesc
