// The settings of viewers a book description gives, one table for the
// builder and the describer: key, property, form, the value a new viewer has
// (the main viewer's own where it differs), and whether the builder sets it
// from numbers of its own ("A,B", or one number for `style`) instead of
// through the property's script conversion.
#pragma once

#include <string>

#include "platform/types.h"
#include "store/propids.h"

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
    {"caption", GOPROP_CAPTION, ViewerForm::Text, 0, 0, false},
    {"defaultpage", GOPROP_DEFAULTPAGE, ViewerForm::Text, 0, 0, false},
    {"autoshow", GOPROP_AUTOSHOW, ViewerForm::Logical, 0, 0, false},
    {"hideondeactivate", GOPROP_HIDEONDEACTIVATE, ViewerForm::Logical, 0, 0, false},
    {"alwaysontop", GOPROP_ALWAYSONTOP, ViewerForm::Logical, 0, 0, false},
    {"alwaysreader", GOPROP_ALWAYSREADER, ViewerForm::Logical, 0, 0, false},
    {"autoClose", GOPROP_AUTOCLOSE, ViewerForm::Logical, 0, 0, false},
    {"centerclient", GOPROP_CENTERCLIENT, ViewerForm::Logical, 0, 0, false},
    {"autosize", GOPROP_AUTOSIZE, ViewerForm::Logical, 0, 0, false},
    {"borderstyle", GOPROP_BORDERSTYLE, ViewerForm::Number, 20, 20, false},
    {"captionbar", GOPROP_CAPTIONBAR, ViewerForm::Number, 2, 2, false},
    {"style", GOPROP_STYLE, ViewerForm::Number, 30, 30, true},
    {"tile", GOPROP_TILE, ViewerForm::Number, 0, 0, false},
    {"defaulttype", GOPROP_DEFAULTTYPE, ViewerForm::Number, 0, 0, false},
    {"defaultstate", GOPROP_DEFAULTSTATE, ViewerForm::Number, 0, 4, false},
    {"imagebuffers", GOPROP_IMAGEBUFFERS, ViewerForm::Number, 2, 2, false},
    {"readerstatusbar", GOPROP_READERSTATUSBAR, ViewerForm::Logical, 0, 0, false},
    {"authorstatusbar", GOPROP_AUTHORSTATUSBAR, ViewerForm::Logical, 1, 1, false},
    {"defaultclientsize", GOPROP_DEFAULTCLIENTSIZE, ViewerForm::Pair, 0, 0, true},
    {"defaultposition", GOPROP_DEFAULTPOSITION, ViewerForm::Pair, 0, 0, true},
    {"maximumsize", GOPROP_MAXIMUMSIZE, ViewerForm::Pair, 0, 0, true},
    {"minimumsize", GOPROP_MINIMUMSIZE, ViewerForm::Pair, 0, 0, true},
};

// The entry of a key (without regard to case), or null.
const ViewerKey* viewerKey(const std::string& key);

}  // namespace ql::bookdesc
