// GDI binding of layers: before a page or background is shown, each of its
// objects takes the pens, brushes and class resources it draws with, and
// gives them back when the layer is no longer shown. A binding is the
// store's layer record (its handle); beside it this file keeps whether it
// is bound, its palette on palette displays and a background's fill brush.
//
// Flags: 2 take (lock the pen and brush of the record's style, pattern and
// colours), 4 forget (clear the record's handle slots without unlocking:
// they hold handles of another session or of a layer that was let go).
// The store binds with 6 (forget, then take) a layer it shows and with 4
// one it only loads. A bind that fails leaves nothing of the layer locked.
//
// Palettes: on a palette display a background whose book has a palette
// resource or a book palette of 64 colours or more gets a palette of its
// own (the book's, merged with its objects' colours); a page uses its
// background's.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/msgids.h"
#include "store/status.h"

enum : WORD { BIND_TAKE = 0x0002, BIND_FORGET = 0x0004 };

// The message record of 0x3012 and 0x3014 (the class-specific resources).
struct BINDGDIREC {
  CDBSTATUS status;
  WORD bookEntry;
  WORD binding;
};

extern "C" {
BOOL OBJBINDGDI(CDBSTATUS* st, WORD binding, void* object, WORD flags);
BOOL LAYERBINDGDI(CDBSTATUS* st, void* layer, WORD binding, WORD flags);
void OBJRELEASEGDI(void* object, WORD binding);
BOOL LAYERPREPARE(CDBSTATUS* st, WORD bookEntry, void* layer);
void LAYERRELEASEFONTS(void* layer);
void IMREBINDBOOKLAYERS(WORD bookEntry);
BOOL IMREBUILDLAYERPALETTE(CDBSTATUS* st, void* layer, WORD binding);
// Puts binding and release into the store's layer services, the palette
// rebuild into its layer-list services and the fill brush release into the
// layer classes' services.
void IMINSTALLLAYERBINDING(void);
}

namespace ql::render {

struct LayerBindState {
  bool bound = false;
  WORD nPalette = 0;     // entries of the palette
  HPALETTE palette = 0;  // the binding's own; 0: none (a page uses its background's)
  HBRUSH fill = 0;       // a background's fill brush
};
// The state beside a binding, or null when it was never bound.
const LayerBindState* layerBindState(WORD binding);
// The palette a binding draws with: its own, else its background's.
HPALETTE bindingPalette(WORD binding);
// Rebuilds the palette of every bound binding that shows the layer object
// (IMREBUILDLAYERPALETTE; the views of a layer share its store record).
void rebuildPalettesOf(void* layer);

// What binding asks of the parts that are not here; null members answer
// "nothing to do".
struct LayerBindServices {
  // The fonts of a layer's text entries (fields) are locked / given back.
  BOOL (*lockTextFonts)(CDBSTATUS* st, WORD bookEntry, void* layer);
  void (*unlockTextFonts)(void* layer);
  // A background's record-field state is reset.
  void (*resetRecordFields)(void* bkgnd);
  // The book's colours are read again after a palette change.
  void (*reloadBookColours)(WORD bookEntry);
  // Colours in the book palette (0: none); the book's palette resource as
  // a palette the caller deletes (0: none).
  int (*bookPaletteColours)(WORD bookEntry);
  HPALETTE (*paletteResource)(WORD bookEntry);
  // The colours an object shows beyond its stroke and fill (a field: the
  // colour tables of the pictures in its text; a layer's own object asked
  // too: a page's, those of its record fields' texts), at most `max` of them into
  // `out`; answers how many.
  WORD (*contentColours)(WORD bookEntry, void* object, COLORREF* out, WORD max);
};
LayerBindServices setLayerBindServices(const LayerBindServices& services);
// Forgets every binding's state (tests); palettes and brushes are given back.
void resetLayerBindingForTesting();

}  // namespace ql::render
