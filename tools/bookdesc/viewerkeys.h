// The settings of viewers a book description gives, one table for the
// builder and the describer: key, property, form, the value a new viewer has
// (the main viewer's own where it differs), and whether the builder sets it
// from numbers of its own ("A,B", or one number for `style`) instead of
// through the property's script conversion.
#pragma once

#include <string>

#include "platform/types.h"

namespace ql::bookdesc {

enum class ViewerForm { Logical, Number, Pair, Text };

struct ViewerKey {
  const char* key;
  WORD id;
  ViewerForm form;
  DWORD fresh, freshMain;
  bool ownNumbers;
};

inline constexpr ViewerKey kViewerKeys[] = {
    {"caption", 0x4005, ViewerForm::Text, 0, 0, false},
    {"defaultpage", 0x40D9, ViewerForm::Text, 0, 0, false},
    {"autoshow", 0x40DC, ViewerForm::Logical, 0, 0, false},
    {"hideondeactivate", 0x40DD, ViewerForm::Logical, 0, 0, false},
    {"alwaysontop", 0x4135, ViewerForm::Logical, 0, 0, false},
    {"alwaysreader", 0x413B, ViewerForm::Logical, 0, 0, false},
    {"autoClose", 0x41E5, ViewerForm::Logical, 0, 0, false},
    {"centerclient", 0x419F, ViewerForm::Logical, 0, 0, false},
    {"autosize", 0x41A3, ViewerForm::Logical, 0, 0, false},
    {"borderstyle", 0x4003, ViewerForm::Number, 20, 20, false},
    {"captionbar", 0x41FD, ViewerForm::Number, 2, 2, false},
    {"style", 0x40E1, ViewerForm::Number, 30, 30, true},
    {"tile", 0x40DB, ViewerForm::Number, 0, 0, false},
    {"defaulttype", 0x40E4, ViewerForm::Number, 0, 0, false},
    {"defaultstate", 0x41A2, ViewerForm::Number, 0, 4, false},
    {"imagebuffers", 0x41F9, ViewerForm::Number, 2, 2, false},
    {"readerstatusbar", 0x41FC, ViewerForm::Logical, 0, 0, false},
    {"authorstatusbar", 0x41FB, ViewerForm::Logical, 1, 1, false},
    {"defaultclientsize", 0x4130, ViewerForm::Pair, 0, 0, true},
    {"defaultposition", 0x41A0, ViewerForm::Pair, 0, 0, true},
    {"maximumsize", 0x40DF, ViewerForm::Pair, 0, 0, true},
    {"minimumsize", 0x40E0, ViewerForm::Pair, 0, 0, true},
};

// The entry of a key (without regard to case), or null.
const ViewerKey* viewerKey(const std::string& key);

}  // namespace ql::bookdesc
