// Typing and deleting in the focused field, and the entry of its key and
// character messages.
//
// Typed text takes the pending format: the pending style (or the pending
// font description, made a style only when text is typed), the pending
// hotword and colour; without them the format of the text before the caret.
// The new text joins the run it falls in when that run has this format, and
// gets a run of its own otherwise. Deleted text leaves its run's format
// pending, held as a description so that no use of its style is kept.
#include "text/edit.h"

#include <algorithm>

#include "platform/user.h"
#include "store/bookfont.h"
#include "text/caret.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/runstream.h"
#include "text/textundo.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

constexpr BYTE kTab = 9, kLF = 10, kCR = 13, kSpace = 32, kNoBreakSpace = 160;

WORD g_editCount = 0;
bool g_beeped = false;

BYTE charAt(WORD p) { return static_cast<BYTE>(FLDCHARAT(p)); }

// The format typed text takes.
struct TypedFormat {
  WORD style = kDefaultStyleHandle;
  WORD hotword = 0;
  BYTE attr = 0;
  bool colour = false;
  COLORREF rgb = 0;
};

bool runHasFormat(WORD i, const TypedFormat& f) {
  return FLDRUNSTYLE(i) == f.style && FLDRUNHOTWORD(i) == f.hotword && FLDRUNATTR(i) == f.attr &&
         (FLDRUNHASCOLOR(i) != FALSE) == f.colour && (!f.colour || FLDRUNCOLOR(i) == (f.rgb & 0x00FFFFFFu)) &&
         !FLDRUNHASPICTURE(i);
}

// Gives [at, at + n) the format: a run of its own unless its run has it.
bool applyFormat(WORD at, WORD n, const TypedFormat& f) {
  if (runHasFormat(FLDRUNOFPOS(at), f)) return true;
  if (!FLDSPLITRUNSAT(at, static_cast<WORD>(at + n))) return false;
  const WORD i = FLDRUNOFPOS(at);
  if (!setRunStyleCounted(i, f.style) || !FLDSETRUNHOTWORD(i, f.hotword) || !FLDSETRUNATTR(i, f.attr) ||
      !FLDSETRUNCOLOR(i, f.rgb & 0x00FFFFFFu, f.colour)) {
    if (!current().bStatus) current().bStatus = CDBSTATUS_NO_MEMORY;
    return false;
  }
  FLDRUNSMERGE();
  return true;
}

// The format of typed text: the pending one, else that of the caret's text.
TypedFormat typedFormat(BYTE attribute) {
  EditState& e = editState();
  TypedFormat f;
  f.style = FLDGETCARETSTYLE();
  f.hotword = FLDGETCARETHOTWORD();
  if (f.hotword && !hotwordId(f.hotword)) f.hotword = 0;
  f.attr = attribute & run::kAttrMask;
  if (e.colourPending) {
    f.colour = true;
    f.rgb = e.crPending;
  } else if (e.caret > 0 && current().wTextLength) {
    const WORD r = FLDRUNOFPOS(static_cast<WORD>(e.caret - 1));
    f.colour = FLDRUNHASCOLOR(r) != FALSE;
    f.rgb = f.colour ? FLDRUNCOLOR(r) : 0;
  }
  return f;
}

// The width of a character in a style at the caret.
SHORT widthOf(BYTE ch, WORD style) {
  if (ch == kTab) return tabAdvance(editState().caretX);
  if (ch == kCR || ch == kLF) return 0;
  return FLDCHARWIDTH(ch, style, FLDMARK_NONE);
}

// Whether a one-line or no-wrap field has no room for a character.
bool noRoomFor(BYTE ch, SHORT width) {
  const bool single = isSingleLine();
  const bool noWrap = flagB(FLB_NOWRAP) && ch != kCR && ch != kLF;
  if ((!single && !noWrap) || flagA(FLA_SIDEWAYS)) return false;
  const WORD line = editState().caretLine;
  int used = FLDLINEWIDTH(line);
  if (single) {
    // The one line shows only what fits: the text is measured whole.
    used = 0;
    for (WORD p = 0, n = current().wTextLength; p < n; ++p)
      if (charAt(p) != kCR && charAt(p) != kLF) used += charWidthAt(p);
  }
  return used + width > FLDLINEROOM(line);
}

struct PendingAsDescription {
  PendingAsDescription() = default;
  PendingAsDescription(const PendingAsDescription&) = delete;
  PendingAsDescription& operator=(const PendingAsDescription&) = delete;
  ~PendingAsDescription() { FLDSAVEPENDINGFONT(); }
};

// After an insertion or deletion: relayout, caret line, collapsed selection
// scrolled into view.
bool settle(WORD position, WORD length) {
  EditState& e = editState();
  if (!relayoutAfterEdit(position, length)) return false;
  // The lines are whole again: the next selection need not lay them out anew.
  setFlagA(FLA_LAYOUTPENDING, false);
  e.anchor = e.caret;
  FLDCARETLINEFROMPOS();
  FLDSCROLLTOCARET(TRUE);
  return true;
}

}  // namespace

WORD lastEditCount() { return g_editCount; }
WORD selStart() { return std::min(editState().anchor, editState().caret); }
WORD selEnd() { return std::max(editState().anchor, editState().caret); }
void beepOnce() {
  if (g_beeped) return;
  g_beeped = true;
  MessageBeep(0);
}

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BOOL FLDTYPECHAR(BYTE ch, BYTE attribute) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (selStart() != selEnd() && !FLDDELETESELECTION()) return FALSE;
  if (isSingleLine() && (ch == kCR || ch == kLF)) return FALSE;  // silently
  const bool added = FLDRESOLVEPENDINGFONT() != FALSE;
  if (!e.stylePending && e.fontPending) return FALSE;  // the description could not be made a style
  const TypedFormat f = typedFormat(attribute);
  if (!e.stylePending) e.stylePending = f.style;
  // Between commands the pending style is kept as its description: no use of
  // its entry is held, and an entry that goes is never named.
  const PendingAsDescription keep;
  if (f.hotword) e.hotwordPending = f.hotword;
  const SHORT width = widthOf(ch, f.style);
  auto giveBackStyle = [&] {
    if (!added) return;
    FLDSAVEPENDINGFONT();
    CDBRELEASEBOOKFONT(f.style);
  };
  if (noRoomFor(ch, width)) {
    beepOnce();
    giveBackStyle();
    return FALSE;
  }
  const char crlf[2] = {'\r', '\n'};
  const char one = static_cast<char>(ch);
  const WORD n = ch == kCR ? 2 : 1;
  const WORD at = e.caret;
  const WORD oldCaretLine = e.caretLine;
  if (!FLDREPLACETEXT(at, 0, ch == kCR ? crlf : &one, n)) {
    giveBackStyle();
    return FALSE;
  }
  if (!applyFormat(at, n, f)) {
    const BYTE why = c.bStatus;
    FLDREPLACETEXT(at, n, nullptr, 0);
    giveBackStyle();
    c.bStatus = why;
    return FALSE;
  }
  if (added) CDBRELEASEBOOKFONT(f.style);  // the run holds its own use
  g_editCount = n;
  e.caret = static_cast<WORD>(at + n);
  e.lastStyle = f.style;
  e.chLast = ch;
  e.cxLast = width;
  e.colourPending = false;
  if (!settle(at, n)) {
    const BYTE why = c.bStatus;
    FLDREPLACETEXT(at, n, nullptr, 0);
    e.caret = e.anchor = at;
    e.caretLine = oldCaretLine;
    relayoutAfterEdit(at, 0);
    c.bStatus = why;
    return FALSE;
  }
  return TRUE;
}

BOOL FLDTYPETEXT(const char* text, WORD length) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!length) return TRUE;
  if (DWORD{c.wTextLength} - (selEnd() - selStart()) + length > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return FALSE;
  }
  if (selStart() != selEnd() && !FLDDELETESELECTION()) return FALSE;
  const bool added = FLDRESOLVEPENDINGFONT() != FALSE;
  if (!e.stylePending && e.fontPending) return FALSE;
  const TypedFormat f = typedFormat(0);
  const PendingAsDescription keep;
  const WORD at = e.caret;
  bool ok = FLDREPLACETEXT(at, 0, text, length) != FALSE;
  if (ok && !applyFormat(at, length, f)) {
    const BYTE why = c.bStatus;
    FLDREPLACETEXT(at, length, nullptr, 0);
    c.bStatus = why;
    ok = false;
  }
  if (added) {
    if (!ok) FLDSAVEPENDINGFONT();
    CDBRELEASEBOOKFONT(f.style);
  }
  if (!ok) return FALSE;
  e.caret = static_cast<WORD>(at + length);
  e.colourPending = false;
  return settle(at, length);
}

BOOL FLDDELETERANGE(WORD start, WORD end) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  end = std::min(end, c.wTextLength);
  if (start >= end) {
    c.bStatus = CDBSTATUS_EMPTY_SELECTION;
    return FALSE;
  }
  const WORD r = FLDRUNOFPOS(start);
  const WORD style = FLDRUNSTYLE(r), hotword = FLDRUNHOTWORD(r);
  const bool colour = FLDRUNHASCOLOR(r) != FALSE;
  const COLORREF rgb = colour ? FLDRUNCOLOR(r) : 0;
  // The style is held while the text goes, then kept as a description.
  if (style > kDefaultStyleHandle) CDBADDREFBOOKFONT(style);
  const bool removed = FLDREPLACETEXT(start, static_cast<WORD>(end - start), nullptr, 0) != FALSE;
  if (removed) FLDRUNSMERGE();  // a run left empty goes
  e.stylePending = style;
  e.fontPending = false;
  FLDSAVEPENDINGFONT();
  if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
  if (!removed) return FALSE;
  e.colourPending = colour;
  e.crPending = rgb;
  e.hotwordPending = hotword && hotwordId(hotword) ? hotword : 0;
  g_editCount = static_cast<WORD>(end - start);
  e.caret = e.anchor = start;
  return settle(start, 0);
}

BOOL FLDDELETESELECTION(void) {
  if (selStart() == selEnd()) return TRUE;
  return FLDDELETERANGE(selStart(), selEnd());
}

BOOL FLDBACKSPACE(void) {
  EditState& e = editState();
  if (!FLDRECORDUNDO(UNDO_TYPING)) return FALSE;
  if (selStart() != selEnd()) return FLDDELETEFORWARD();
  if (e.caret == 0) return TRUE;
  const bool pair = e.caret >= 2 && charAt(static_cast<WORD>(e.caret - 1)) == kLF &&
                    charAt(static_cast<WORD>(e.caret - 2)) == kCR;
  const WORD n = pair ? 2 : 1;
  const BYTE ch = pair ? kCR : charAt(static_cast<WORD>(e.caret - 1));
  const SHORT width = widthOf(ch, FLDRUNSTYLE(FLDRUNOFPOS(static_cast<WORD>(e.caret - 1))));
  if (!FLDDELETERANGE(static_cast<WORD>(e.caret - n), e.caret)) return FALSE;
  e.chLast = ch;
  e.cxLast = width;
  return TRUE;
}

BOOL FLDDELETEFORWARD(void) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  if (!FLDRECORDUNDO(UNDO_TYPING)) return FALSE;
  if (selStart() != selEnd()) return FLDDELETERANGE(selStart(), selEnd());
  if (e.caret >= c.wTextLength) return TRUE;
  const bool pair = charAt(e.caret) == kCR && e.caret + 1 < c.wTextLength && charAt(static_cast<WORD>(e.caret + 1)) == kLF;
  const WORD n = pair ? 2 : 1;
  const BYTE ch = charAt(e.caret);
  if (!FLDDELETERANGE(e.caret, static_cast<WORD>(e.caret + n))) return FALSE;
  e.chLast = ch;
  return TRUE;
}

BOOL FLDKEYCHAR(BYTE ch, BOOL shift) {
  if (ch != kTab && ch != kLF && ch != kCR && ch < kSpace) return TRUE;  // ignored
  if (ch == kCR && shift) ch = kLF;
  if (!FLDRECORDUNDO(UNDO_TYPING)) return FALSE;
  return FLDTYPECHAR(ch, 0);
}

DWORD FLDKEYCOMMAND(WORD message, WORD code, WORD, WORD modifiers) {
  EditState& e = editState();
  if (flagB(FLB_LIST) && !e.hold) {
    FLDLISTKEYCOMMAND(message, code, modifiers);
    return 0;
  }
  g_beeped = false;
  e.chLast = 0;
  e.cxLast = 0;
  e.lastStyle = 0;
  current().bStatus = 0;
  const bool shift = (modifiers & FLDKEY_SHIFT) != 0, ctrl = (modifiers & FLDKEY_CTRL) != 0;
  if (message == GOMSG_CHAR) {
    BYTE ch = static_cast<BYTE>(code);
    if (ch == kSpace && shift && ctrl) ch = kNoBreakSpace;
    FLDKEYCHAR(ch, shift);
    return 0;
  }
  const WORD oa = e.anchor, oc = e.caret;
  switch (code) {
    case FLDVK_BACK: FLDBACKSPACE(); return 0;
    case FLDVK_DELETE: FLDDELETEFORWARD(); return 0;
    case FLDVK_PRIOR: FLDPAGEUPCARET(shift); break;
    case FLDVK_NEXT: FLDPAGEDOWNCARET(shift); break;
    case FLDVK_END: FLDKEYEND(shift, ctrl); break;
    case FLDVK_HOME: FLDKEYHOME(shift, ctrl); break;
    case FLDVK_LEFT: FLDCARETLEFT(shift, ctrl); break;
    case FLDVK_UP: FLDCARETUP(shift); break;
    case FLDVK_RIGHT: FLDCARETRIGHT(shift, ctrl); break;
    case FLDVK_DOWN: FLDCARETDOWN(shift); break;
    default: return 0;
  }
  // A move: the selection follows, the typing step ends.
  if (!shift) e.anchor = e.caret;
  FLDCLOSETYPINGUNDO();
  if (code != FLDVK_LEFT && code != FLDVK_RIGHT) {
    FLDSETPENDINGSTYLE(0);
    e.fontPending = false;
    e.colourPending = false;
  }
  e.hotwordPending = 0;
  FLDSCROLLTOCARET(TRUE);
  if (current().fFocus) FLDINVALIDATESELCHANGE(oa, oc, e.anchor, e.caret);
  return 0;
}

}  // extern "C"
