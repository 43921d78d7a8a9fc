// The one conversion of object property values: a property word or
// identifier gives the property's form (through the compiler's property
// table, which gives each identifier its setter type), a script value
// becomes the setter's argument through the values library's conversion to
// that type (checked first when its kind is one the type admits, as the TOC
// instruction does), and a getter's answer becomes a script value or the
// text that converts back to the same value. The runtime's property
// built-ins and the book builder both convert through here, so a bad value
// gives the same message in a script and in a description.
//
// Invariants: conversions never call an object; a failed conversion leaves
// its error pending in the context (class and code of the values library).
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "store/dispatch.h"
#include "values/value.h"

namespace ql::script {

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
  const char* word = nullptr;  // the script word ("name" for the name)
  ValueForm form = ValueForm::Number;
  WORD code = 0;  // the values library's type code of the conversion
  bool isSigned = true;
  bool settable = false;  // the property has a set built-in
};

// The property of a word (without regard to case) or of an identifier:
// false with a message when it names no property, or one whose values
// cannot be converted yet. `propertyOf` also refuses one that cannot be set.
bool propertyOf(const std::string& word, PropertyInfo* out, std::string* why);
bool propertyById(WORD id, PropertyInfo* out, std::string* why);
// The word a script names a property by (its number in hex when it has none).
std::string propertyWord(WORD id);

// The setter's arguments.
struct SetterArg {
  OBJARG a = 0, b = 0;
  std::vector<BYTE> buffer;  // what a points at (rectangles, points, texts)
  std::string text;
  void pointAtBuffer();      // a = the buffer, b = its size
};
// The most points a vertex list holds.
constexpr WORD kMaxPoints = 513;

// A script value made into the setter's argument; false with the
// conversion's error pending in ctx. Colours take a number as their
// 0x00BBGGRR word too (what a get of a colour answers).
bool toSetterArg(PLCONTEXT* ctx, const PropertyInfo& p, VALUE v, SetterArg* out);
// The setter's argument of a native word or dword the code converted
// already (logical, number and point sets).
SetterArg nativeSetterArg(const PropertyInfo& p, DWORD native);

// What a getter answers: its result, and the buffer it fills for the forms
// that hand one (rectangles, texts).
struct GetterAnswer {
  DWORD result = 0;
  std::vector<BYTE> buffer;
};
// The getter's arguments for a property: a buffer of the right room for
// rectangles and texts (a, b), else zeros.
void getterArgs(const PropertyInfo& p, GetterAnswer* answer, OBJARG* a, OBJARG* b);
// The answer as a script value of the current frame; false with the error
// pending (an HLS colour answers its colour value).
bool answerValue(PLCONTEXT* ctx, const PropertyInfo& p, const GetterAnswer& answer, VALUE* out);
// The answer as the text that converts back to the same value; false for a
// form with no such text (the language's colours).
bool answerText(const PropertyInfo& p, const GetterAnswer& answer, std::string* text);

// Every property the compiler's table knows that has a word, in identifier order.
const std::vector<PropertyInfo>& namedProperties();

}  // namespace ql::script
