// Special marks (see marks.h).
#include "text/marks.h"

#include <cstring>

#include "text/textpic.h"

namespace {

FLDMARKTEXTPROC g_markText = nullptr;
constexpr WORD kMarkTextRoom = 64;

}  // namespace

namespace ql::text {

bool isMark(BYTE ch, WORD run) {
  // Both must agree: character 2 in a run with attribute 0 or 1 is ordinary text.
  return ch >= kFirstMark && ch <= kLastMark && FLDRUNATTR(run) == ch;
}

std::string markShown(BYTE mark) {
  char text[kMarkTextRoom] = {};
  const WORD n = FLDMARKTEXT(mark, text, sizeof text);
  return n ? std::string(text, n) : std::string(1, kMarkPlaceholder);
}

int markWidth(const StyleFont& font, BYTE mark) {
  int w = 0;
  // The unsigned type matters: a character above 0x7F must index the upper half of the widths, not
  // a negative place.
  for (unsigned char ch : markShown(mark)) w += font.widths[ch];
  return w;
}

int glyphWidth(const StyleFont& font, BYTE ch, WORD run) {
  if (FLDRUNHASPICTURE(run)) return pictureWidth(run);
  return isMark(ch, run) ? markWidth(font, ch) : font.widths[ch];
}

}  // namespace ql::text

extern "C" {

FLDMARKTEXTPROC FLDSETMARKTEXTPROC(FLDMARKTEXTPROC proc) {
  const FLDMARKTEXTPROC old = g_markText;
  g_markText = proc;
  return old;
}

WORD FLDMARKTEXT(WORD mark, char* buffer, WORD size) {
  if (!buffer || !size) return 0;
  // The buffer is emptied before the other checks, so an answer of 0 leaves an empty string.
  buffer[0] = 0;
  if (!g_markText || mark < ql::text::kFirstMark || mark > ql::text::kLastMark) return 0;
  // The length must leave room for the zero: in markShown's buffer of 64 bytes at most 63
  // characters fit.
  const WORD n = g_markText(mark, buffer, size);
  if (n >= size) {  // a text that did not fit counts as none
    buffer[0] = 0;
    return 0;
  }
  buffer[n] = 0;
  // A zero inside the reported length ends the text: a supplier that claims 5 for "ab", a zero and
  // two more characters gets 2.
  return static_cast<WORD>(strnlen(buffer, n));
}

BOOL FLDDRAWMARK(HDC hdc, int x, int y, WORD mark, const RECT* clip, BOOL opaque) {
  const std::string shown = ql::text::markShown(static_cast<BYTE>(mark));
  if (!clip) return TextOut(hdc, x, y, shown.data(), static_cast<int>(shown.size()));
  return ExtTextOut(hdc, x, y, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), clip, shown.data(),
                    static_cast<UINT>(shown.size()), nullptr);
}

}  // extern "C"
