// Property values of descriptions: a property word and its text become the
// identifier and the setter's argument, through the compiler's property
// table (which gives each identifier its setter type) and the values
// library's conversion of a text to that type, as a script's
// `set PROPERTY of OBJECT to TEXT` converts it. The other way, a getter's
// answer becomes the text that converts back to the same value.
//
// Texts are system text (Windows-1252); a Session holds the script heap and
// context that the conversions make their values in.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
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
  bool ok() const { return heap_ != nullptr && framed_; }
  PLCONTEXT* ctx() { return &ctx_; }
  // The pending error's message (UTF-8 is not applied: system text), then
  // the error is cleared.
  std::string takeError();

 private:
  HEAP* heap_ = nullptr;
  PLCONTEXT ctx_{};
  bool framed_ = false;
};

// How a property's value travels to its setter and comes back from its getter.
enum class ValueForm {
  Number,     // a 16- or 32-bit number in the first argument
  Logical,    // 0 or 1 in the first argument
  Colour,     // an HLS colour (the language's colours); the setter takes 0x00BBGGRR
  RgbColour,  // red, green, blue; 0x00BBGGRR
  Point,      // two numbers: x in the low word, y in the high word
  Rect,       // four 16-bit numbers in a buffer (left, top, right, bottom)
  Points,     // x,y pairs in a buffer, 4 bytes a point
  Text,       // a zero-terminated text at the first argument
};

struct PropertyInfo {
  WORD id = 0;
  const char* word = nullptr;  // the script word (null for name, which has none)
  ValueForm form = ValueForm::Number;
  WORD code = 0;  // the values library's type code of the conversion
  bool isSigned = true;
};

// The property of a word (without regard to case): false with a message
// when the word names no property, or one that cannot be set, or one whose
// values a description cannot give.
bool propertyOf(const std::string& word, PropertyInfo* out, std::string* why);

// The setter's arguments made from a text.
struct SetterArg {
  OBJARG a = 0, b = 0;
  std::vector<BYTE> buffer;  // what a points at (rectangles, points, texts)
  std::string text;
};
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
