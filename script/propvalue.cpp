// Object property values: the form of each property (from its get built-in
// and type in the compiler's table), the conversion of a script value to the
// setter's argument, and a getter's answer back to a value or a text.
//
// Invariants: the form of a property follows the built-in that compiled code
// calls for it, so what a script passes and what a description passes reach
// the setter alike; conversions leave their error pending in the context.
#include "script/propvalue.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/kernel.h"
#include "ql30cmp/builtins.h"
#include "script/executor.h"
#include "render/propids.h"
#include "values/colour.h"
#include "values/geom.h"
#include "values/typecode.h"

namespace ql::script {
namespace {

constexpr WORD kTextRoom = 4096;
constexpr WORD kRectBytes = 8, kPointBytes = 4;

// Value codes of the conversions (values/typecode.h).
constexpr WORD kCodeInt = 34, kCodeWord = 35, kCodeReal = 33, kCodeLong = 37, kCodeDword = 38, kCodeHls = 3,
               kCodeRgb = 32, kCodePoint = 12, kCodeRect = 13, kCodeLogical = 128, kCodeText = 9;
constexpr VALUE kTrueValue = 0x7C800001, kFalseValue = 0x7C800000;  // keywords of set 128

// The get built-ins of object properties, by the family of values they carry.
constexpr int kGetLogical = 138, kGetWord = 140, kGetRect = 142, kGetText = 144, kGetList = 146,
              kGetDword = 148, kGetPoint = 150, kGetValue = 152;

// The number form of a compiler type that travels as a number.
bool numberOf(int type, WORD* code, bool* isSigned) {
  *isSigned = true;
  switch (type) {
    case -2: *code = kCodeInt; return true;
    case -31: *code = kCodeLong; return true;
    case -29: *code = kCodeReal; return true;
    case -30: *code = kCodeDword; *isSigned = false; return true;
    case -32: case -54: return false;  // doubles and addresses are no property's numbers
    default:
      if (type < 0) {  // words, enumerations and the any-value counts travel as words
        *code = kCodeWord;
        *isSigned = false;
        return true;
      }
      return false;
  }
}

// The form of a property from its get built-in (its set partner is one
// below) and its type; false when its values cannot be converted yet.
bool formOf(const ql::cmp::PropertyRecord& rec, WORD id, PropertyInfo* p) {
  p->isSigned = true;
  switch (rec.get) {
    case kGetLogical: p->form = ValueForm::Logical; p->code = kCodeLogical; p->isSigned = false; return true;
    case kGetWord: p->form = ValueForm::Number; return numberOf(rec.type, &p->code, &p->isSigned);
    case kGetRect: p->form = ValueForm::Rect; p->code = kCodeRect; return true;
    case kGetText: p->form = ValueForm::Text; p->code = kCodeText; return true;
    case kGetPoint: p->form = ValueForm::Point; p->code = kCodePoint; return true;
    case kGetList:
      if (id != GOPROP_VERTICES) return false;
      p->form = ValueForm::Points;
      p->code = kCodePoint;
      return true;
    case kGetDword:
      p->isSigned = false;
      if (rec.type == -18) { p->form = ValueForm::Colour; p->code = kCodeHls; return true; }
      if (rec.type == -84) { p->form = ValueForm::RgbColour; p->code = kCodeRgb; return true; }
      p->form = ValueForm::Number;
      p->code = kCodeDword;
      return true;
    case kGetValue:
    default: return false;
  }
}

// The executor's TOC conversion, so a value converts here as compiled code converts it.
bool toNative(PLCONTEXT* ctx, WORD code, BYTE* out, VALUE v) {
  return valueToC(ctx, static_cast<BYTE>(code), v, out);
}

bool isNumberKind(WORD k) {
  return k == VK_INTEGER || k == VK_LONG || k == VK_NUMBER || k == VK_CODENUMBER || k == VK_STACKNUMBER;
}

// The text of a value (the empty value's is empty).
bool textOf(PLCONTEXT* ctx, VALUE v, std::string* out) {
  out->clear();
  if (v == VALUE_EMPTY) return true;
  const char* p = nullptr;
  DWORD n = 0;
  if (ql::value::stringView(ctx, v, &p, &n)) {
    out->assign(p ? p : "", n);
    return true;
  }
  VALUE text = VALUE_EMPTY;
  if (!VALUETOSTRING(ctx, &text, v)) return false;
  const bool ok = text == VALUE_EMPTY || ql::value::stringView(ctx, text, &p, &n);
  if (ok && text != VALUE_EMPTY) out->assign(p ? p : "", n);
  if (text != VALUE_EMPTY) VALUEFREE(ctx, text);
  return ok;
}

// A vertex list: "x,y,x,y,..." as a text or a list of numbers.
bool pointsOf(PLCONTEXT* ctx, VALUE v, SetterArg* out) {
  std::string s;
  if (!textOf(ctx, v, &s)) return false;
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t comma = s.find(',', at);
    parts.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (s.empty() || parts.size() % 2 || parts.size() / 2 > kMaxPoints) {
    CDBSETPLERR(ctx, 3, ql::value::ERR_NOTPOINT, v);
    return false;
  }
  for (size_t i = 0; i < parts.size(); i += 2) {
    const std::string pair = parts[i] + "," + parts[i + 1];
    VALUE pv = VALUE_EMPTY;
    if (!VALUENEWSTRING(ctx, &pv, pair.data(), static_cast<UINT>(pair.size()))) return false;
    BYTE native[VALUE_NATIVE_MAX + 16] = {};
    const bool ok = toNative(ctx, kCodePoint, native, pv);
    VALUEFREE(ctx, pv);
    if (!ok) return false;
    out->buffer.insert(out->buffer.end(), native, native + kPointBytes);
  }
  out->pointAtBuffer();
  return true;
}

std::string number(long n) { return std::to_string(n); }
SHORT s16(const BYTE* p) { return static_cast<SHORT>(ql::load16(p)); }

}  // namespace

void SetterArg::pointAtBuffer() {
  a = reinterpret_cast<OBJARG>(buffer.data());
  b = static_cast<OBJARG>(buffer.size());
}

std::string propertyWord(WORD id) {
  if (id == GOPROP_NAME) return "name";
  if (id == GOPROP_POSITION) return "position";
  const ql::render::PropertyId* named = ql::render::propertyById(id);
  if (named && named->word) return named->word;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%04X", id);
  return hex;
}

bool propertyById(WORD id, PropertyInfo* out, std::string* why) {
  *out = PropertyInfo{};
  out->id = id;
  const ql::cmp::PropertyRecord* rec = ql::cmp::objectProperty(id);
  const std::string word = propertyWord(id);
  const ql::render::PropertyId* named = ql::render::propertyById(id);
  out->word = id == GOPROP_NAME ? "name" : id == GOPROP_POSITION ? "position" : named ? named->word : nullptr;
  if (!rec || rec->get < 0) {
    *why = "unknown property " + word;
    return false;
  }
  out->settable = rec->setDescriptor() != nullptr;
  if (formOf(*rec, id, out)) return true;
  *why = "the values of property " + word + " cannot be converted yet";
  return false;
}

bool propertyOf(const std::string& word, PropertyInfo* out, std::string* why) {
  *out = PropertyInfo{};
  // The name and position are the language's own words, not property words.
  WORD id = 0;
  if (lstrcmpi(word.c_str(), "name") == 0) id = GOPROP_NAME;
  else if (lstrcmpi(word.c_str(), "position") == 0) id = GOPROP_POSITION;
  else id = ql::render::propertyByWord(word.c_str());
  if (!id) {
    *why = "unknown property " + word;
    return false;
  }
  const ql::cmp::PropertyRecord* rec = ql::cmp::objectProperty(id);
  if (!rec || !rec->setDescriptor()) {
    out->id = id;
    *why = "property " + word + " cannot be set";
    return false;
  }
  return propertyById(id, out, why);
}

bool toSetterArg(PLCONTEXT* ctx, const PropertyInfo& p, VALUE v, SetterArg* out) {
  *out = SetterArg{};
  BYTE native[VALUE_NATIVE_MAX + 16] = {};
  switch (p.form) {
    case ValueForm::Text: {
      if (!textOf(ctx, v, &out->text)) return false;
      out->buffer.assign(out->text.begin(), out->text.end());
      out->buffer.push_back(0);
      out->pointAtBuffer();
      return true;
    }
    case ValueForm::Rect:
      if (!toNative(ctx, p.code, native, v)) return false;
      out->buffer.assign(native, native + kRectBytes);
      out->pointAtBuffer();
      return true;
    case ValueForm::Points: return pointsOf(ctx, v, out);
    case ValueForm::Colour:
    case ValueForm::RgbColour:
      if (v != VALUE_EMPTY && isNumberKind(VALUEKIND(v))) {
        // A number is the colour's red-green-blue word, as a get answers it.
        if (!toNative(ctx, kCodeDword, native, v)) return false;
        out->a = static_cast<OBJARG>(ql::load32(native) & 0x00FFFFFF);
        return true;
      }
      break;
    default: break;
  }
  if (!toNative(ctx, p.code, native, v)) return false;
  if (p.form == ValueForm::Number && p.code == kCodeReal) {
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
  *out = nativeSetterArg(p, size == 2 ? ql::load16(native) : ql::load32(native));
  return true;
}

SetterArg nativeSetterArg(const PropertyInfo& p, DWORD native) {
  SetterArg out;
  switch (p.form) {
    case ValueForm::Logical: out.a = (native & 0xFFFF) ? 1 : 0; break;
    case ValueForm::Colour:
    case ValueForm::RgbColour:
    case ValueForm::Point: out.a = static_cast<OBJARG>(native); break;
    default:
      if (VALUENATIVESIZE(p.code) == 2)
        out.a = p.isSigned ? static_cast<OBJARG>(static_cast<SHORT>(native & 0xFFFF)) : (native & 0xFFFF);
      else
        out.a = p.isSigned ? static_cast<OBJARG>(static_cast<LONG>(native)) : native;
      break;
  }
  return out;
}

void getterArgs(const PropertyInfo& p, GetterAnswer* answer, OBJARG* a, OBJARG* b) {
  answer->result = 0;
  answer->buffer.clear();
  *a = *b = 0;
  if (p.form == ValueForm::Rect) answer->buffer.assign(kRectBytes, 0);
  else if (p.form == ValueForm::Text) answer->buffer.assign(kTextRoom, 0);
  else return;
  *a = reinterpret_cast<OBJARG>(answer->buffer.data());
  *b = static_cast<OBJARG>(answer->buffer.size());
}

bool answerText(const PropertyInfo& p, const GetterAnswer& answer, std::string* text) {
  const DWORD r = answer.result;
  const BYTE* b = answer.buffer.data();
  switch (p.form) {
    case ValueForm::Rect:
      if (answer.buffer.size() < kRectBytes) return false;
      *text = number(s16(b)) + "," + number(s16(b + 2)) + "," + number(s16(b + 4)) + "," + number(s16(b + 6));
      return true;
    case ValueForm::Points:
      // Points come as x,y pairs, 4 bytes a point.
      text->clear();
      for (size_t i = 0; i + kPointBytes <= answer.buffer.size(); i += kPointBytes) {
        if (i) text->push_back(',');
        text->append(number(s16(b + i)) + "," + number(s16(b + i + 2)));
      }
      return true;
    case ValueForm::Text:
      if (answer.buffer.empty()) return false;
      text->assign(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), answer.buffer.size()));
      return true;
    case ValueForm::Logical: *text = r ? "true" : "false"; return true;
    case ValueForm::RgbColour:
      *text = number(r & 0xFF) + "," + number((r >> 8) & 0xFF) + "," + number((r >> 16) & 0xFF);
      return true;
    case ValueForm::Point:
      *text = number(static_cast<SHORT>(LOWORD(r))) + "," + number(static_cast<SHORT>(HIWORD(r)));
      return true;
    case ValueForm::Colour: return false;  // the language's colours would not carry every colour exactly
    case ValueForm::Number:
      if (p.code == kCodeInt) *text = number(static_cast<SHORT>(LOWORD(r)));
      else if (p.code == kCodeWord) *text = number(LOWORD(r));
      else if (p.isSigned) *text = number(static_cast<LONG>(r));
      else *text = std::to_string(r);
      return true;
  }
  return false;
}

bool answerValue(PLCONTEXT* ctx, const PropertyInfo& p, const GetterAnswer& answer, VALUE* out) {
  *out = VALUE_EMPTY;
  switch (p.form) {
    case ValueForm::Rect: {
      if (answer.buffer.size() < kRectBytes) return false;
      return VALUENEWRECT(ctx, out, answer.buffer.data()) != 0;
    }
    case ValueForm::Point: {
      BYTE xy[kPointBytes];
      ql::store32(xy, answer.result);
      return VALUENEWPOINT(ctx, out, xy) != 0;
    }
    case ValueForm::Colour:
    case ValueForm::RgbColour:
      return VALUENEWCOLOR(ctx, out, answer.result & 0x00FFFFFF, p.form == ValueForm::RgbColour) != 0;
    case ValueForm::Logical:
      *out = answer.result ? kTrueValue : kFalseValue;
      return true;
    default: break;
  }
  if (p.form == ValueForm::Number) {
    const DWORD r = answer.result;
    if (p.code == kCodeInt) return VALUENEWFROMLONG(ctx, out, static_cast<SHORT>(LOWORD(r))) != 0;
    if (p.code == kCodeWord) return VALUENEWFROMLONG(ctx, out, LOWORD(r)) != 0;
    if (p.isSigned) return VALUENEWFROMLONG(ctx, out, static_cast<LONG>(r)) != 0;
    return VALUENEWFROMDOUBLE(ctx, out, static_cast<double>(r)) != 0;
  }
  std::string text;
  if (!answerText(p, answer, &text)) return false;
  if (text.empty()) return true;
  return VALUENEWSTRING(ctx, out, text.data(), static_cast<UINT>(text.size())) != 0;
}

const std::vector<PropertyInfo>& namedProperties() {
  static const std::vector<PropertyInfo> list = [] {
    std::vector<PropertyInfo> out;
    size_t count = 0;
    const ql::render::PropertyId* ids = ql::render::propertyIds(&count);
    for (size_t i = 0; i < count; ++i) {
      if (!ids[i].word) continue;
      PropertyInfo p;
      std::string why;
      if (propertyById(ids[i].id, &p, &why)) out.push_back(p);
    }
    return out;
  }();
  return list;
}

}  // namespace ql::script
