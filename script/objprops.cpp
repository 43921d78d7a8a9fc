// The object property built-ins. Compiled code pushes the object value, then
// (for a set) the value converted to the family's C form (a colour: the value
// itself), then the property identifier; each built-in takes its arguments
// off the stack.
//
// Invariants: a pending error stops a built-in before it calls anything; the
// object must be an object value the heap knows (else 3/8151 naming it); a
// property the object's class does not answer is 4/8033 naming the property
// by its word; any other store status is a class 2 error of that number; a
// property whose values no conversion carries yet is 4/8017 naming its word.
#include "script/objprops.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dospath.h"
#include "render/propids.h"
#include "script/chunkput.h"
#include "script/executor.h"
#include "script/objectrefs.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "store/propids.h"
#include "values/list.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/value.h"
#include "text/fieldclass.h"

namespace ql::script {

namespace {

constexpr WORD kErrNotObject = 8151;        // class 3: the value names no object
constexpr WORD kErrNotHandled = 8033;       // class 4: the object does not handle the property

constexpr unsigned kGetColour = 148;  // colours and dwords

// How a family's value travels on the stack.
enum class Arg : BYTE { Word, Dword, Value };

struct Family {
  unsigned get;  // the set built-in is one below
  Arg value;     // what a set finds under the identifier
  Arg result;    // what the get answers
};
constexpr Family kFamilies[] = {
    {138, Arg::Word, Arg::Word},    // logical
    {140, Arg::Word, Arg::Word},    // words and enumerations
    {142, Arg::Value, Arg::Value},  // rectangles
    {144, Arg::Value, Arg::Value},  // texts
    {146, Arg::Value, Arg::Value},  // lists
    {kGetColour, Arg::Value, Arg::Dword},  // colours (as values, or as their dword) and dwords
    {150, Arg::Dword, Arg::Dword},  // points
    {152, Arg::Value, Arg::Value},  // values of their own kind
};

// The family of a get built-in (the first for a number that is none).
constexpr const Family* familyOf(unsigned get) {
  for (const Family& x : kFamilies)
    if (x.get == get) return &x;
  return &kFamilies[0];
}

void raiseText(PLCONTEXT* ctx, WORD code, const std::string& text) {
  CDBSETPLERR(ctx, 4, code, reinterpret_cast<uintptr_t>(text.c_str()));
  if (!ctx->err.wClass) ctx->err.wClass = 4;
}

void raiseStatus(PLCONTEXT* ctx, CDBSTATUS st, WORD id) { raisePropertyStatus(ctx, st, id); }

// The object's reference, or 0 with 3/8151 raised.
DWORD objectOf(PLCONTEXT* ctx, VALUE v) {
  const DWORD ref = referenceOf(ctx, v);
  if (ref) return ref;
  raiseNotObject(ctx, v);
  return 0;
}

// The property's form, or false with 4/8017 naming its word.
bool infoOf(PLCONTEXT* ctx, WORD id, PropertyInfo* p) {
  std::string why;
  if (propertyById(id, p, &why)) return true;
  raiseText(ctx, ERR_NOTAVAILABLE, "property " + propertyWord(id));
  return false;
}

// The vertices go to a shape as one block; the store's vertex property.
WORD setterId(const PropertyInfo& p) { return p.id == GOPROP_VERTICES ? static_cast<WORD>(GOPROP_VERTEXBLOCK) : p.id; }

// Properties the references answer themselves, without the object's class.
struct ByReference {
  WORD id;
  DWORD (*answer)(CDBSTATUS* st, DWORD ref);  // a reference with one use, or CDBREF_NULL
};
constexpr ByReference kByReference[] = {
    {GOPROP_PARENT, CDBPARENTVALUE},  // a group or layer; a page's background; a background's book
};

// The object value of a reference-answered property (the empty value when
// there is none, as for a book's parent); false when the property is not one.
bool answerByReference(PLCONTEXT* ctx, WORD id, DWORD ref, DWORD* out) {
  for (const ByReference& r : kByReference) {
    if (r.id != id) continue;
    CDBSTATUS st = 0;
    const DWORD answer = r.answer(&st, ref);
    *out = VALUE_EMPTY;
    if (answer == CDBREF_NULL) {
      if (st) raiseStatus(ctx, st, id);
      return true;
    }
    VALUE v = VALUE_EMPTY;
    if (VALUEFROMCDBVALUE(ctx, &v, answer)) *out = v;
    CDBDEREFVALUE(answer);
    return true;
  }
  return false;
}

// `name of book ...`: a book answers its file's path, in the form scripts
// see (a DOS path inside the drives, else the host's). The book's class
// holds no name of its own.
constexpr WORD kBookRefKind = 26;
constexpr WORD kMostPath = 260;

bool bookPathOf(PLCONTEXT* ctx, DWORD ref, DWORD* out) {
  *out = VALUE_EMPTY;
  char path[kMostPath] = {};
  CDBSTATUS st = 0;
  if (!CDBQUERYFILEPATH(&st, ref, path, sizeof path) || st) {
    raiseStatus(ctx, st ? st : CDBSTATUS_GONE, GOPROP_NAME);
    return false;
  }
  std::string shown = ql::platform::dos::toDos(path);
  if (shown.empty()) shown = path;
  VALUE v = VALUE_EMPTY;
  if (!VALUENEWSTRING(ctx, &v, shown.data(), static_cast<UINT>(shown.size()))) return false;
  *out = v;
  return true;
}

// `objects of this page`: the objects of a page or background in drawing
// order (item 1 the first drawn), as object values. The class answers how
// many it wrote, 6 bytes an object (type, idnumber), into a buffer of a
// capacity it checks (status 18 when too small).
constexpr DWORD kMostText = 0xFFFF;  // the longest text a class hands out
constexpr DWORD kObjectEntry = 6, kFirstRoom = 64, kMostObjects = 0xFFFF;

bool objectsOf(PLCONTEXT* ctx, DWORD ref, DWORD* out) {
  *out = VALUE_EMPTY;
  CDBSTATUS st = 0;
  std::vector<BYTE> entries;
  DWORD room = kFirstRoom;
  DWORD count = 0;  // what the class answers: the objects it wrote
  for (;;) {
    entries.assign(room * kObjectEntry, 0);
    st = 0;
    count = CDBGETVALUE(&st, ref, GOPROP_OBJECTS, reinterpret_cast<OBJARG>(entries.data()), static_cast<OBJARG>(room));
    if (st != CDBSTATUS_BUFFER_TOO_SMALL || room >= kMostObjects) break;
    room = std::min<DWORD>(room * 2, kMostObjects);
  }
  if (count > room) count = room;
  if (st) {
    raiseStatus(ctx, st, GOPROP_OBJECTS);
    return false;
  }
  const CDBREF* r = CDBREFKIND(ref) == VK_GRAPHICREF ? CDBRESOLVEREF(&st, ref) : nullptr;
  const WORD layer = r ? r->hLayer : LOWORD(ref);
  VALUE list = VALUE_EMPTY;
  if (!VALUENEWSTACK(ctx, &list, 0)) return false;
  for (DWORD i = count; i-- > 0;) {  // the first drawn ends on top
    const BYTE* e = &entries[i * kObjectEntry];
    CDBSTATUS gs = 0;
    const DWORD g = CDBCREATEGRAPHICREF(&gs, ql::load16(e), layer, CDBFIND_BYID, 0, ql::load32(e + 2));
    if (gs || !g || g == CDBREF_NULL) continue;
    VALUE v = VALUE_EMPTY;
    const BOOL made = VALUEFROMCDBVALUE(ctx, &v, g);
    CDBDEREFVALUE(g);
    if (!made || !STACKPUSH(ctx, list, v)) return false;
  }
  *out = list;
  return true;
}

template <unsigned GET>
DWORD getProperty(BuiltinCall& c) {
  const WORD id = c.pop16();
  const VALUE object = c.pop32();
  constexpr const Family* f = familyOf(GET);
  const DWORD none = f->result == Arg::Value ? DWORD{VALUE_EMPTY} : 0;
  if (c.ctx->err.wClass) return none;
  if (f->result == Arg::Value) {
    DWORD answer = VALUE_EMPTY;
    const DWORD ref = referenceOf(c.ctx, object);
    if (ref && answerByReference(c.ctx, id, ref, &answer)) return answer;
    if (ref && id == GOPROP_OBJECTS) return objectsOf(c.ctx, ref, &answer) ? answer : DWORD{VALUE_EMPTY};
    if (ref && id == GOPROP_NAME && CDBREFKIND(ref) == kBookRefKind)
      return bookPathOf(c.ctx, ref, &answer) ? answer : DWORD{VALUE_EMPTY};
  }
  PropertyInfo p;
  if (!infoOf(c.ctx, id, &p)) return none;
  if (p.form == ValueForm::Points) {
    // A shape's points are read from its record, which the store does not hand out.
    raiseText(c.ctx, ERR_NOTAVAILABLE, "property " + propertyWord(id));
    return none;
  }
  const DWORD ref = objectOf(c.ctx, object);
  if (!ref) return none;
  GetterAnswer answer;
  const CDBSTATUS st = readProperty(c.ctx, ref, p, &answer);
  if (c.ctx->err.wClass) return none;  // raised by the shell's own answer
  if (st) {
    raiseStatus(c.ctx, st, id);
    return none;
  }
  if (f->result != Arg::Value) return answer.result;
  VALUE v = VALUE_EMPTY;
  if (!answerValue(c.ctx, p, answer, &v)) {
    if (!c.ctx->err.wClass) raiseText(c.ctx, ERR_NOTAVAILABLE, "property " + propertyWord(id));
    return VALUE_EMPTY;
  }
  return v;
}

template <unsigned GET>
DWORD setProperty(BuiltinCall& c) {
  constexpr const Family* f = familyOf(GET);
  const WORD id = c.pop16();
  const DWORD raw = f->value == Arg::Word ? c.pop16() : c.pop32();
  const VALUE object = c.pop32();
  if (c.ctx->err.wClass) return 0;
  PropertyInfo p;
  if (!infoOf(c.ctx, id, &p)) return 0;
  SetterArg arg;
  if (GET == kGetColour && VALUEKIND(raw) == VK_NONE) {
    // Code that converted the colour to its dword itself (no value has kind 0).
    arg = nativeSetterArg(p, raw);
  } else if (f->value == Arg::Value) {
    if (!validValue(raw)) {
      CDBSETPLERR(c.ctx, 2, ERR_DAMAGED, 0);
      return 0;
    }
    if (!toSetterArg(c.ctx, p, raw, &arg)) return 0;
  } else {
    arg = nativeSetterArg(p, raw);
  }
  const DWORD ref = objectOf(c.ctx, object);
  if (!ref) return 0;
  CDBSTATUS st = 0;
  if (p.id == GOPROP_VERTICES && CDBREFKIND(ref) == VK_GRAPHICREF) {
    // A line has no vertex block: its two points go one by one.
    CDBSETVALUE(&st, ref, setterId(p), arg.a, arg.b);
    if (st == CDBSTATUS_NOT_APPLICABLE && arg.buffer.size() == 2 * sizeof(DWORD)) {
      st = 0;
      for (WORD i = 0; i < 2 && !st; ++i) CDBSENDVALUE(&st, ref, GOMSG_SETVERTEX, i, ql::load32(&arg.buffer[4 * i]));
    }
  } else {
    setObjectProperty(c.ctx, &st, ref, setterId(p), arg.a, arg.b);
  }
  if (st) raiseStatus(c.ctx, st, id);
  return 0;
}

template <size_t... I>
void installAll(std::index_sequence<I...>) {
  ((setBuiltin(kFamilies[I].get, getProperty<kFamilies[I].get>),
    setBuiltin(kFamilies[I].get - 1, setProperty<kFamilies[I].get>)),
   ...);
}

}  // namespace

void raisePropertyStatus(PLCONTEXT* ctx, CDBSTATUS st, WORD id) {
  if (st == CDBSTATUS_NOT_APPLICABLE) {
    raiseText(ctx, kErrNotHandled, propertyWord(id));
    return;
  }
  CDBSETPLERR(ctx, 2, st ? st : CDBSTATUS_GONE, 0);
  if (!ctx->err.wClass) ctx->err.wClass = 2;
}

CDBSTATUS readProperty(PLCONTEXT* ctx, DWORD ref, const PropertyInfo& p, GetterAnswer* answer) {
  OBJARG a = 0, b = 0;
  getterArgs(p, answer, &a, &b);
  CDBSTATUS st = 0;
  answer->result = getObjectProperty(ctx, &st, ref, p.id, a, b);
  if (st == CDBSTATUS_BUFFER_TOO_SMALL && p.form == ValueForm::Text && answer->result >= answer->buffer.size() &&
      answer->result < kMostText) {
    // A text longer than the first room (a field holds up to 32,000
    // characters): read again into room for the length the class answered.
    answer->buffer.assign(answer->result + 1, 0);
    st = 0;
    answer->result = getObjectProperty(ctx, &st, ref, p.id, reinterpret_cast<OBJARG>(answer->buffer.data()),
                                       static_cast<OBJARG>(answer->buffer.size()));
  }
  return st;
}

CDBSTATUS readObjectText(PLCONTEXT* ctx, DWORD ref, std::string* text) {
  text->clear();
  PropertyInfo p;
  std::string why;
  if (!propertyById(GOPROP_TEXT, &p, &why)) return CDBSTATUS_NOT_APPLICABLE;
  GetterAnswer answer;
  const CDBSTATUS st = readProperty(ctx, ref, p, &answer);
  if (st) return st;
  if (!answerText(p, answer, text)) text->clear();
  return 0;
}

void raiseNotObject(PLCONTEXT* ctx, VALUE v) {
  CDBSETPLERR(ctx, 3, kErrNotObject, validValue(v) ? v : VALUE_EMPTY);
  if (!ctx->err.wClass) ctx->err.wClass = 3;
}

void installObjectProperties() {
  installAll(std::make_index_sequence<std::size(kFamilies)>{});
  installObjectReferences();
  installObjectTextPut();
}

}  // namespace ql::script
