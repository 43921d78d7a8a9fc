// The transition driver: the effect the next page change is shown with
// (set by the script commands transition, fxdissolve, fxwipe and fxzoom),
// its mapping onto the transition effects engine, and the page change that
// copies the new page to the screen through the effect.
//
// Invariants: a prepared effect record belongs to the settings until a
// transition takes it (it then frees it) or another replaces it (the old
// one is freed). Settings are used once: a page change clears them.
#pragma once

#include "platform/gdi.h"
#include "platform/user.h"

struct VIEWERREC;

namespace ql::reader {

// Keyword words of the effect settings (the script keywords' numbers).
constexpr WORD kFxSpeedNormal = 73, kFxSpeedFast = 74, kFxStyleIn = 75;
// Flag bits of the settings.
constexpr BYTE kFxPointGiven = 0x04, kFxPointGiven2 = 0x08;
constexpr BYTE kFxNoColour = 0xC0;  // high nibble of the destination byte

struct FxSettings {
  bool set = false;        // a transition is waiting for the next page change
  HGLOBAL prepared = 0;    // a record made from an effect text, or 0
  WORD type = 0;           // the engine's effect number
  WORD speed = 0, style = 0;
  BYTE flags = 0;
  POINT point{0, 0};
  BYTE destination = kFxNoColour;
  DWORD colour = 0;
};

// The settings the next page change uses; replacing them frees a prepared
// record they held.
FxSettings& fxSettings();
void setFxSettings(const FxSettings& s);
void clearFxSettings();
// The engine's values for the settings' words.
WORD fxSpeedOf(WORD speedWord);
WORD fxStyleOf(WORD styleWord);
WORD fxDirectionOf(WORD styleWord);

// Called after each frame an effect draws (numbered from 1 over the run):
// the program's snapshots at chosen frames. Null: none.
using FrameObserver = void (*)(unsigned frame);
FrameObserver setTransitionFrameObserver(FrameObserver observer);

// Installs the script commands of transitions.
void installTransitionCommands();

}  // namespace ql::reader

extern "C" {
// Copies `rect` of `src` to `dst` with the current effect; FALSE when the
// caller's plain copy is to stand (the engine did not start).
BOOL FXRUNTRANSITION(HDC dst, HDC src, const RECT* rect);
// Keeps the picture the viewer's client shows now when an effect is
// pending, so that the effect runs from it to the new page.
void TRANSITIONKEEPOLDPAGE(VIEWERREC* viewer);
// Shows the viewer's new page through the pending effect, if there is one:
// TRUE when it did (the client is then up to date).
BOOL TRANSITIONSHOWPAGE(VIEWERREC* viewer);
}
