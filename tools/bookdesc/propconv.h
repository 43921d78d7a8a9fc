// Property values of descriptions: a property word and its text become the
// identifier and the setter's argument through the runtime's one property
// conversion, as a script's `set PROPERTY of OBJECT to TEXT` converts it.
// The other way, a getter's answer becomes the text that converts back to
// the same value. Sets and gets here go to an object record directly.
//
// Texts are system text (Windows-1252); a Session holds the script heap and
// context that the conversions make their values in.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "script/propvalue.h"
#include "session/session.h"
#include "store/dispatch.h"
#include "values/value.h"

namespace ql::bookdesc {

// A script heap with one frame and a context over it.
class ValueSession {
 public:
  ValueSession();
  ~ValueSession();
  ValueSession(const ValueSession&) = delete;
  ValueSession& operator=(const ValueSession&) = delete;
  bool ok() const { return session_.ok(); }
  PLCONTEXT* ctx() { return session_.context(); }
  // The pending error's message (UTF-8 is not applied: system text), then
  // the error is cleared.
  std::string takeError();

 private:
  ql::session::Session session_;
};

// The property conversion is the runtime's own (script/propvalue.h): a
// description's text converts as a script's value does.
using ValueForm = ql::script::ValueForm;
using PropertyInfo = ql::script::PropertyInfo;
using SetterArg = ql::script::SetterArg;

// The property of a word (without regard to case): false with a message
// when the word names no property, or one that cannot be set, or one whose
// values cannot be converted yet.
using ql::script::propertyOf;

// The setter's arguments made from a text.
bool convertText(ValueSession& s, const PropertyInfo& p, const std::string& text, SetterArg* out, std::string* why);

// Sets and gets through the object's class (the store's dispatch); the send
// mode goes back to messages after. A class without the procedure answers
// status 127.
DWORD setProperty(CDBSTATUS* st, void* object, WORD id, const SetterArg& arg);
// The text of a property's value as the getter gives it; false with the
// getter's status (or 127 for no getter).
bool getPropertyText(CDBSTATUS* st, void* object, const PropertyInfo& p, std::string* text);

// Every property a description may give, in identifier order.
const std::vector<PropertyInfo>& describableProperties();

}  // namespace ql::bookdesc
