// Property words and texts of descriptions: the runtime's property
// conversion turns a text into the setter's argument (the text becomes a
// script value first, so it converts exactly as a script's value does), and
// a getter's answer back into a text; the sets and gets go to object records
// through their class.
#include "store/propids.h"
#include "tools/bookdesc/propconv.h"

#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "values/heap.h"

namespace ql::bookdesc {
namespace {

// The code owner of the session's heap frame.
alignas(8) BYTE g_frameOwner[16];

constexpr BYTE kNoProperty = 127;
constexpr BYTE kTwoPointsWanted = 56;  // a line has two points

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
    *st = kTwoPointsWanted;
    return 0;
  }
  for (WORD i = 0; i < 2 && !*st; ++i) OBJMSGNEAR(st, object, GOMSG_SETVERTEX, i, ql::load32(&arg.buffer[4 * i]));
  return *st ? 0 : 1;
}

}  // namespace

ValueSession::ValueSession() : session_(ql::session::valuesInFrame(g_frameOwner)) {}

ValueSession::~ValueSession() = default;

std::string ValueSession::takeError() {
  std::string msg;
  const char* p = nullptr;
  DWORD n = 0;
  PLCONTEXT* c = ctx();
  if (c->err.vMessage != VALUE_EMPTY && ql::value::stringView(c, c->err.vMessage, &p, &n)) msg.assign(p, n);
  if (msg.empty() && c->err.wClass) msg = "error " + std::to_string(c->err.wCode);
  CDBRESETPLERR(c);
  return msg;
}

bool convertText(ValueSession& s, const PropertyInfo& p, const std::string& text, SetterArg* out, std::string* why) {
  *out = SetterArg{};
  VALUE v = VALUE_EMPTY;
  if (!text.empty() && !VALUENEWSTRING(s.ctx(), &v, text.data(), static_cast<UINT>(text.size()))) {
    *why = s.takeError();
    return false;
  }
  const bool ok = ql::script::toSetterArg(s.ctx(), p, v, out);
  if (v != VALUE_EMPTY) VALUEFREE(s.ctx(), v);
  if (ok) return true;
  *why = s.takeError();
  if (why->empty()) *why = "not a valid value: " + text;
  return false;
}

DWORD setProperty(CDBSTATUS* st, void* object, WORD id, const SetterArg& arg) {
  if (id == GOPROP_VERTICES) return setPoints(st, object, arg);
  return send(st, object, OBJMODE_SET, id, arg.a, arg.b);
}

bool getPropertyText(CDBSTATUS* st, void* object, const PropertyInfo& p, std::string* text) {
  ql::script::GetterAnswer answer;
  if (p.form == ValueForm::Points) {
    // The points as the shape is drawn: page units within its bounds.
    *st = 0;
    const POINT* pts = nullptr;
    const WORD n = hasPoints(typeOf(object)) ? SHAPEGETPOINTS(object, &pts) : 0;
    if (!n || !pts || n > ql::script::kMaxPoints) {
      *st = kNoProperty;
      return false;
    }
    answer.buffer.resize(4u * n);
    for (WORD i = 0; i < n; ++i) {
      ql::store16(&answer.buffer[4u * i], static_cast<WORD>(pts[i].x));
      ql::store16(&answer.buffer[4u * i + 2], static_cast<WORD>(pts[i].y));
    }
    return ql::script::answerText(p, answer, text);
  }
  OBJARG a = 0, b = 0;
  ql::script::getterArgs(p, &answer, &a, &b);
  answer.result = send(st, object, OBJMODE_GET, p.id, a, b);
  if (*st) return false;
  if (!answer.buffer.empty()) answer.buffer.back() = 0;
  return ql::script::answerText(p, answer, text);
}


const std::vector<PropertyInfo>& describableProperties() {
  static const std::vector<PropertyInfo> list = [] {
    // Given elsewhere in a description (bounds, name, a field's text and
    // its formats), derived from the bounds (position), or as red, green,
    // blue (the colours).
    const WORD skipped[] = {GOPROP_BOUNDS, GOPROP_BOUNDSQUIET, GOPROP_POSITION, GOPROP_FILLCOLOR,
                            GOPROP_STROKECOLOR, GOPROP_NAME, GOPROP_SCRIPT, GOPROP_OBJECTS, GOPROP_RICHTEXT};
    std::vector<PropertyInfo> out;
    for (const PropertyInfo& p : ql::script::namedProperties()) {
      bool skip = !p.settable || p.form == ValueForm::Colour;
      for (WORD w : skipped) skip = skip || w == p.id;
      if (!skip) out.push_back(p);
    }
    return out;
  }();
  return list;
}

}  // namespace ql::bookdesc
