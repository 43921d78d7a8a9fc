// fuzz-libs: ql30bas
// Editing commands on a focused field, in any order and with any arguments,
// and clipboard contents from outside (the private text format and plain
// text): every command answers with a status or does its work, and after
// each one the field's blocks are sound, its selection lies inside its text
// and its line table agrees with the text.
//
// Input: pairs of bytes (command, argument); the bytes after a command 13
// are put on the clipboard as the private format, after a command 14 as
// plain text (up to the next 64 bytes).
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user.h"
#include "render/classes.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "store/client.h"
#include "text/caret.h"
#include "text/charformat.h"
#include "text/edit.h"
#include "text/fieldmsgs.h"
#include "text/paraformat.h"
#include "text/field.h"
#include "text/fieldclass.h"
#include "text/fieldclip.h"
#include "text/lines.h"
#include "text/search.h"
#include "text/scratchfield.h"
#include "text/textundo.h"

namespace {

constexpr WORD kKeys[] = {FLDVK_BACK, FLDVK_PRIOR, FLDVK_NEXT, FLDVK_END,   FLDVK_HOME,
                          FLDVK_LEFT, FLDVK_UP,    FLDVK_RIGHT, FLDVK_DOWN, FLDVK_DELETE};
constexpr size_t kClipChunk = 64;

void putOnClipboard(UINT format, const uint8_t* p, size_t n) {
  if (!OpenClipboard(0)) return;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n ? n : 1));
  if (h) {
    if (void* q = GlobalLock(h)) {
      if (n) std::memcpy(q, p, n);
      GlobalUnlock(h);
      SetClipboardData(format, h);
    } else {
      GlobalFree(h);
    }
  }
  CloseClipboard();
}

// The field after a command: sound blocks, a selection inside the text.
void check(uint8_t* f) {
  CDBSTATUS st = 0;
  if (!FLDSELECT(&st, f, TRUE)) __builtin_trap();  // the engine's own blocks never read as damaged
  const ql::text::FLDCURRENT& c = ql::text::current();
  const ql::text::EditState& e = ql::text::editState();
  if (c.wTextLength > ql::text::kMaxTextLength || e.anchor > c.wTextLength || e.caret > c.wTextLength)
    __builtin_trap();
  if (FLDLINESTART(static_cast<WORD>(FLDLINECOUNT() - 1)) > c.wTextLength) __builtin_trap();
  FLDRELEASE();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2000) return 0;
  WORD off = 0;
  uint8_t* f = ql::text::scratch::newTextField(&off);
  if (!f) return 0;
  CDBSTATUS st = 0;
  f[ql::text::fld::kBorderStyle] = 2;
  if (FLDSELECT(&st, f, TRUE)) {
    FLDFOCUSCHANGE(1);
    FLDRELEASE();
  }
  ql::text::clearUndo();
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t cmd = data[i] % 16, arg = data[i + 1];
    st = 0;
    switch (cmd) {
      case 0: case 1: case 2: FLDMSGPROC(&st, f, GOMSG_CHAR, arg, 0); break;
      case 3: FLDMSGPROC(&st, f, GOMSG_KEY, kKeys[arg % 10], (arg >> 4) & 0x0C); break;
      case 4: FLDMSGPROC(&st, f, GOMSG_TEXTUNDOSTEP, arg & 1, 0); break;
      case 5: FLDMSGPROC(&st, f, GOMSG_COPY, 0, 0); break;
      case 6: FLDMSGPROC(&st, f, GOMSG_CUT, 0, 0); break;
      case 7: FLDMSGPROC(&st, f, GOMSG_PASTE, 0, 0); break;
      case 8: FLDMSGPROC(&st, f, GOMSG_CLEAR, 0, 0); break;
      case 9: FLDSETPROP(&st, f, 0x5002, MAKELONG(arg * 7, arg * 3), 0); break;
      case 10: FLDCHANGESTYLEOF(&st, f, arg % 10, arg >> 7); break;
      case 11: {
        FLDSEARCHREQ req{};
        const char pattern[2] = {static_cast<char>(arg), '*'};
        req.pattern = pattern;
        req.patternLength = 1 + (arg & 1);
        req.replacement = "rep";
        req.replacementLength = 3;
        if (CDBSEARCHINIT(&st, &req)) {
          FLDMSGPROC(&st, f, GOMSG_SEARCHTEXT, reinterpret_cast<OBJARG>(&req), 0);
          FLDMSGPROC(&st, f, GOMSG_REPLACETEXT, reinterpret_cast<OBJARG>(&req), 0);
          CDBSEARCHEND(&req);
        }
        break;
      }
      case 12: {
        std::string text(static_cast<size_t>(arg) * 8, static_cast<char>('a' + arg % 26));
        for (size_t k = 0; k < text.size(); k += 9) text[k] = '\r';
        FLDSETTEXTOF(&st, f, text.data(), static_cast<WORD>(text.size()));
        break;
      }
      case 13: case 14: {
        const size_t n = std::min(kClipChunk, size - i - 2);
        const UINT format = cmd == 13 ? RegisterClipboardFormat(ql::text::kPrivateFormatName) : CF_TEXT;
        putOnClipboard(format, data + i + 2, n);
        i += n;
        break;
      }
      default: {
        BYTE block[ql::text::kParaFormatSize] = {};
        block[ql::text::para::kFlags] = arg;
        ql::store16(block + ql::text::para::kTabSpacing, static_cast<WORD>(arg * 5));
        FLDSETPROP(&st, f, GOPROP_PARAFORMAT, reinterpret_cast<OBJARG>(block), sizeof block);
        break;
      }
    }
    check(f);
  }
  ql::text::clearUndo();
  ql::text::scratch::freeTextField(f, off);
  return 0;
}
