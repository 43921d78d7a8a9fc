// The rows of the built-in tables (builtins_data.cpp); read through builtins.h.
#pragma once

#include "platform/types.h"

namespace ql::cmp::data {

struct DescriptorData {
  short number;
  BYTE callOp;
  short result;
  WORD flags;
  WORD argAt;     // first argument type in kArgTypes
  BYTE argCount;
  BYTE nested;    // built-in whose descriptor the call carries as well (29 and 191), else 0
};
struct PairData {
  short word;     // token number or function number
  short builtin;  // -1: compiled inline
  WORD flags;
};
struct PropertyData {
  int number;
  short get;      // -1: none
  short set;      // -1: read-only
  short type;
};

extern const DescriptorData kDescriptors[];
extern const int kDescriptorCount;
extern const short kArgTypes[];
extern const PairData kCommandForms[];
extern const int kCommandFormCount;
extern const PairData kFunctions[];
extern const int kFunctionCount;
extern const PropertyData kSystemProperties[];
extern const int kSystemPropertiesCount;
extern const PropertyData kObjectProperties[];
extern const int kObjectPropertiesCount;

}  // namespace ql::cmp::data
