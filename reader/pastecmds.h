// The commands that bring pictures and other clipboard formats onto a
// viewer's page or into its focused field: Paste of objects (the reader's
// object and page formats, then pictures), Paste Special (a format named by
// a script, or the one chosen in the paste-special dialog), Convert Picture
// (a picture drawn from a metafile becomes a bitmap) and Graphic (the
// picture selected in the focused field is replaced by a bitmap resource
// chosen in the resource chooser).
#pragma once

#include <string>

#include "platform/user.h"
#include "values/value.h"

struct VIEWERREC;

namespace ql::reader {

constexpr WORD kCommandPasteSpecial = 153, kCommandGraphic = 224, kCommandConvertPicture = 241;
// The clipboard format a Paste Special name stands for: the standard ones
// by their names (strings 5013 text, 5011 bitmap, 5010 picture, 5012
// device-independent bitmap), any other by the name it is registered under
// (compared without regard to case) among the formats the clipboard offers;
// 0 for none. The embedded object the clipboard offers goes by the name
// objectEntryName gives it, and stands for its "Native" data.
UINT pasteFormatOfName(const char* name);
// The name of the clipboard's embedded object in Paste Special: its class's
// description in the registration database followed by string 5602 ("" when
// the clipboard offers no object or its class is not described). The
// dialog's object entry carries it in place of the plain 5604.
std::string objectEntryName();
// Pastes `format` onto the viewer's page: the reader's object and page
// formats as the store reads them, pictures (CF_DIB, CF_BITMAP,
// CF_METAFILEPICT) as a new picture object at the top left of what the
// viewer shows; what was pasted is selected and told Make. False when
// nothing was pasted (the error raised).
bool pasteOnPage(VIEWERREC* viewer, UINT format, bool link);
// Whether the viewer's focused field has a picture selected (Graphic can
// replace it).
bool graphicSelected(VIEWERREC* viewer);

}  // namespace ql::reader

extern "C" {
// The defaults of Paste (of objects: no field has the focus), Paste
// Special, Convert Picture and Graphic.
BOOL PASTEOBJECTSDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL PASTESPECIALDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL CONVERTPICTUREDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
BOOL GRAPHICDEFAULT(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target);
}
