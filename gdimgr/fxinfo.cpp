// Effect descriptions (FXINFO): creation, setters and getters, the keyword
// table with its style lists, the effect text parser and the BitBlt entries.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace ql::utl::fx {
namespace {

// One row ties a typed word to the number it stands for. The parser works on `seq`, while the
// string and number lookups work on the pair of `category` and `value`.
struct FxKeyword {
  const char* keyword;
  // Equals the row's position counted from 1. The style lists store these numbers and
  // ORVAQLNFXENUMSTYLE reads row `seq - 1`, so inserting or moving a row means renumbering the
  // lists as well.
  WORD seq;
  // Text handed to enumeration callbacks. It is empty for "none", the speeds and the options.
  const char* name;
  WORD category;
  // Not unique even within a category: "top" and "vertical" are both style 0, "bottom" and
  // "horizontal" both style 1. Going from number to word therefore meets the earlier row first.
  WORD value;
};

// The effect keyword table (FXTYPE), in its fixed order.
constexpr FxKeyword FXTYPE[] = {
    {"none", 1, "", FXCAT_EFFECT, 0},
    {"wipe", 2, "Wipe", FXCAT_EFFECT, 1},
    {"dissolve", 3, "Dissolve", FXCAT_EFFECT, 2},
    {"zoom", 4, "Zoom", FXCAT_EFFECT, 3},
    {"split", 5, "Split", FXCAT_EFFECT, 4},
    {"iris", 6, "Iris", FXCAT_EFFECT, 5},
    {"spiral", 7, "Spiral", FXCAT_EFFECT, 6},
    {"rain", 8, "Rain", FXCAT_EFFECT, 7},
    {"blinds", 9, "Blinds", FXCAT_EFFECT, 8},
    {"turnpage", 10, "Turn Page", FXCAT_EFFECT, 9},
    {"fade", 11, "Fade", FXCAT_EFFECT, 10},
    {"push", 12, "Push", FXCAT_EFFECT, 12},
    {"slide", 13, "Slide", FXCAT_EFFECT, 13},
    {"drip", 14, "Drip", FXCAT_EFFECT, 17},
    {"tear", 15, "Tear", FXCAT_EFFECT, 19},
    {"puzzle", 16, "Puzzle", FXCAT_EFFECT, 20},
    {"top", 17, "Top", FXCAT_STYLE, 0},
    {"bottom", 18, "Bottom", FXCAT_STYLE, 1},
    {"left", 19, "Left", FXCAT_STYLE, 2},
    {"right", 20, "Right", FXCAT_STYLE, 3},
    {"lowerleft", 21, "Lower Left", FXCAT_STYLE, 4},
    {"center", 22, "Center", FXCAT_STYLE, 5},
    {"upperright", 23, "Upper Right", FXCAT_STYLE, 6},
    {"lowerright", 24, "Lower Right", FXCAT_STYLE, 7},
    {"upperleft", 25, "Upper Left", FXCAT_STYLE, 8},
    {"vertical", 26, "Vertical", FXCAT_STYLE, 0},
    {"horizontal", 27, "Horizontal", FXCAT_STYLE, 1},
    {"in", 28, "In", FXCAT_DIRECTION, 0},
    {"out", 29, "Out", FXCAT_DIRECTION, 1},
    {"slow", 30, "", FXCAT_SPEED, 0},
    {"normal", 31, "", FXCAT_SPEED, 1},
    {"fast", 32, "", FXCAT_SPEED, 2},
    {"speed", 33, "", FXCAT_SPEED, 3},
    {"wait", 34, "", FXCAT_OPTION, 0},
    {"nowait", 35, "", FXCAT_OPTION, 0},
    {"notify", 36, "", FXCAT_OPTION, 0},
    {"color", 37, "", FXCAT_OPTION, 1},
    {"yield", 38, "", FXCAT_OPTION, 0},
    {"noyield", 39, "", FXCAT_OPTION, 0},
};
constexpr int kKeywords = static_cast<int>(sizeof FXTYPE / sizeof FXTYPE[0]);
// Keeps the table length in step with the two markers below, which must lie beyond the last
// sequence number. A 40th row would collide with kListEnd.
static_assert(kKeywords == 39);

// 40 ends a style list and 41 marks a gap between its groups. Neither may be used as an index into
// FXTYPE.
constexpr WORD kListEnd = 40, kListSeparator = 41;

// Style lists (FXSTYLELIST): effect sequence number and its list.
constexpr WORD kWipeList[] = {17, 18, 19, 20, kListEnd};
// Effects without styles still get a list, so enumerating them makes no calls and answers FALSE.
constexpr WORD kEmptyList[] = {kListEnd};
// The order here is the order in which callbacks see the entries: top, bottom, left, right, lower
// left, lower right, upper right, upper left, center, then a gap and the directions in and out.
constexpr WORD kZoomList[] = {17, 18, 19, 20, 21, 24, 23, 25, 22, kListSeparator, 28, 29, kListEnd};
constexpr WORD kSplitList[] = {26, 27, kListSeparator, 28, 29, kListEnd};
constexpr WORD kSpiralList[] = {28, 29, kListEnd};
constexpr WORD kRainList[] = {19, 20, kListEnd};
constexpr WORD kSlideList[] = {17, 18, 19, 20, kListSeparator, 28, 29, kListEnd};
// Horizontal comes before vertical here, the reverse of the split list.
constexpr WORD kTearList[] = {27, 26, kListEnd};

struct FxStyleList {
  WORD effectSeq;
  const WORD* list;
};
// Push (12) shares the wipe list. Sequence number 1, "none", has no row, which is why
// ORVAQLNFXENUMSTYLE turns it away before searching.
constexpr FxStyleList FXSTYLELIST[] = {
    {2, kWipeList},   {3, kEmptyList}, {4, kZoomList},  {5, kSplitList},  {6, kEmptyList},
    {7, kSpiralList}, {8, kRainList},  {9, kEmptyList}, {10, kEmptyList}, {11, kEmptyList},
    {12, kWipeList},  {13, kSlideList}, {14, kEmptyList}, {15, kTearList}, {16, kEmptyList},
};
static_assert(sizeof FXSTYLELIST / sizeof FXSTYLELIST[0] == 15);

// Folds plain ASCII letters and leaves other bytes as they are, so matching does not depend on the
// locale.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (foldAscii(*a) != foldAscii(*b)) return false;
  // The loop ends at the shorter word's terminator, so this is true just when both words end
  // together: "in" against "INTO" compares '\0' with 'T' and fails.
  return *a == *b;
}

// Searches across all categories, which works because no keyword occurs twice in the table.
const FxKeyword* findKeyword(const char* text) {
  for (const auto& k : FXTYPE)
    if (sameWord(k.keyword, text)) return &k;
  return nullptr;
}

// Looks in one category only: "left" asked for as an effect gives -1, as does null text. A result
// of 0 is a valid number, for example "none" as an effect, so callers must test for -1.
int stringToId(LPCSTR text, WORD category) {
  if (!text) return -1;
  for (const auto& k : FXTYPE)
    if (k.category == category && sameWord(k.keyword, text)) return k.value;
  return -1;
}

// Writes the keyword, not the display name. Style 0 comes back as "top", since that row precedes
// "vertical".
BOOL idToString(WORD category, WORD value, LPSTR buffer, WORD size) {
  if (!buffer || size == 0) return FALSE;
  // Emptied first so that an unknown number or a buffer that is too small leaves an empty string
  // behind.
  buffer[0] = '\0';
  for (const auto& k : FXTYPE) {
    if (k.category != category || k.value != value) continue;
    const size_t n = std::strlen(k.keyword);
    // Strictly less, to leave room for the terminator: "bottom" has 6 characters and needs a size
    // of at least 7.
    if (n < size) {
      std::memcpy(buffer, k.keyword, n + 1);
      return TRUE;
    }
  }
  return FALSE;
}

// A locked description for the length of one call.
class Locked {
 public:
  // A zero handle is never locked and a failed lock leaves `p_` null. The destructor tests `p_`,
  // so each unlock pairs with a lock that succeeded.
  explicit Locked(HGLOBAL h) : h_(h), p_(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
  ~Locked() {
    if (p_) GlobalUnlock(h_);
  }
  // A copy would unlock the same block a second time.
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  BYTE* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  HGLOBAL h_;
  BYTE* p_;
};

// Setter frame: handle 0 makes a new description; a block that cannot be
// locked is returned unchanged.
template <typename F>
HGLOBAL setField(HGLOBAL h, F&& apply) {
  // The new handle reaches the caller only through the return value, so a caller that passes 0 has
  // to keep the result or the description is lost.
  if (!h) {
    h = ORVAQLNFXCREATEINFO();
    if (!h) return 0;
  }
  Locked l(h);
  if (l) apply(l.get());
  return h;
}

// The result type is deduced from `read(nullptr)`, which is not evaluated; at run time `read` gets
// a locked pointer. A zero handle or a failed lock yields `fallback`, and anything `read` would
// have stored through an output pointer stays untouched.
template <typename F>
auto getField(HGLOBAL h, F&& read, decltype(read(nullptr)) fallback = 0) {
  Locked l(h);
  if (!l) return fallback;
  return read(l.get());
}

// Reads a signed decimal number: leading blanks, a sign, digits up to the
// first other character.
long readNumber(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    // Digits are dropped once nine are held, so the value tops out at 999999999 and fits a 32-bit
    // long. For example "1234567890" reads as 123456789, and text without leading digits reads as
    // 0.
    if (v < 100000000L) v = v * 10 + (*s - '0');
  }
  return negative ? -v : v;
}

// The words of an effect text, split at blanks, commas, tabs and line feeds.
class Words {
 public:
  // Takes its own string, so the scan does not depend on how long the caller's text lives.
  explicit Words(std::string text) : text_(std::move(text)) {}
  bool next(std::string& word) {
    static const char* const kSeparators = " ,\t\n";
    while (pos_ < text_.size() && std::strchr(kSeparators, text_[pos_])) ++pos_;
    // At the end of the text `word` keeps its former content, so callers must go by the return
    // value.
    if (pos_ >= text_.size()) return false;
    size_t end = pos_;
    while (end < text_.size() && !std::strchr(kSeparators, text_[end])) ++end;
    word = text_.substr(pos_, end - pos_);
    // The position stops on the separator, and the next call skips the whole run of them: "wipe,,
    // left" gives two words and no empty one between.
    pos_ = end;
    return true;
  }

 private:
  std::string text_;
  size_t pos_ = 0;
};

// Applies the words of a text to a locked description; answers whether a
// keyword naming an effect (other than "none") was met.
bool FxParseWords(const std::string& text, BYTE* info, int* read, int* understood) {
  Words words(text);
  std::string w;
  bool named = false;
  while (words.next(w)) {
    ++*read;
    const FxKeyword* k = findKeyword(w.c_str());
    if (!k) continue;
    ++*understood;
    switch (k->seq) {
      // Clears the type without setting `named`, so a text holding just "none" produces no
      // description in ORVAQLNFXPARSESTRING.
      case 1:
        info[FXI_TYPE] = 0;
        break;
      case 30:
        info[FXI_SPEED] = 0;
        break;
      // A new description already starts at speed 1, so the word is merely counted as understood.
      case 31:
        break;
      case 32:
        info[FXI_SPEED] = 2;
        break;
      case 33: {
        std::string n;
        // As the last word of a text, "speed" changes nothing. Otherwise the next word is consumed
        // whatever it is: "speed fast" reads 0 and so runs for the default time.
        if (!words.next(n)) break;
        // A duration of zero or below takes the default one.
        long ms = readNumber(n.c_str());
        info[FXI_SPEED] = 3;
        // A stored 0 is the mark for the default, which FxDuration turns into 2000.
        store32(info + FXI_DURATION, ms > 0 ? static_cast<DWORD>(ms) : 0);
        break;
      }
      case 34:
        store16(info + FXI_ASYNC, 0);
        break;
      case 35:
        store16(info + FXI_ASYNC, 1);
        break;
      case 36:
        store16(info + FXI_NOTIFY, 1);
        break;
      case 37: {
        DWORD rgb[3] = {0, 0, 0};
        bool good = true;
        // Each component is a word of its own, at most three characters long. A missing or longer
        // word ends the loop and leaves the destination as it was, but the words taken so far stay
        // consumed.
        for (int i = 0; i < 3 && good; ++i) {
          std::string n;
          good = words.next(n) && n.size() <= 3;
          // The mask keeps the low byte, so 300 becomes 44.
          if (good) rgb[i] = static_cast<DWORD>(readNumber(n.c_str())) & 0xFF;
        }
        if (good) {
          info[FXI_DESTKIND] = 1;
          // Red sits in the lowest byte, as in a COLORREF: "color 255 128 0" gives 255 + 256 * 128
          // = 33023. Kind 1 makes FxFillOrCopy paint this colour instead of copying the source.
          store32(info + FXI_DESTCOLOR, rgb[0] + 256 * rgb[1] + 65536 * rgb[2]);
        }
        break;
      }
      case 38:
        info[FXI_YIELD] = 1;
        break;
      case 39:
        info[FXI_YIELD] = 0;
        break;
      default:
        if (k->category == FXCAT_EFFECT) {
          info[FXI_TYPE] = static_cast<BYTE>(k->value);
          named = true;
          // Zoom presets the style "center", so a style word has to follow it to count: "zoom
          // left" ends with style 2, "left zoom" with style 5.
          if (k->seq == 4) info[FXI_STYLE] = 5;
        } else if (k->category == FXCAT_STYLE) {
          // The style is not matched against the effect's own list: "wipe center" stores 5.
          info[FXI_STYLE] = static_cast<BYTE>(k->value);
        } else if (k->category == FXCAT_DIRECTION) {
          info[FXI_DIRECTION] = static_cast<BYTE>(k->value);
        }
        break;
    }
  }
  return named;
}

}  // namespace

// Draws one area of the destination, either from the source picture or, for destination kind 1, as
// a solid colour. In the second case the source and `rop` play no part.
BOOL FxFillOrCopy(BYTE* info, HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  if (info[FXI_DESTKIND] != 1) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
  // The brush is made on the first fill and its handle kept in the description, so later frames
  // reuse it. ORVAQLNFXDESTROYINFO deletes it.
  HBRUSH brush = load16(info + FXI_BRUSH);
  if (!brush) {
    brush = CreateSolidBrush(load32(info + FXI_DESTCOLOR));
    store16(info + FXI_BRUSH, brush);
  }
  if (!brush) return FALSE;
  RECT r{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + w + 1),
         static_cast<int16_t>(y + h + 1)};
  FillRect(dst, &r, brush);
  return TRUE;
}

// Turns the speed setting into a running time: slow 4000, normal 2000, fast 1000, or the stored
// duration for speed 3, capped at kMaxDuration. The setters accept any speed byte, so unknown ones
// fall back to the normal time.
DWORD FxDuration(const BYTE* info) {
  switch (info[FXI_SPEED]) {
    case 0:
      return 4000;
    case 1:
      return 2000;
    case 2:
      return 1000;
    case 3: {
      DWORD d = load32(info + FXI_DURATION);
      if (d == 0 || d > 0x7FFFFFFFu) return 2000;  // none, or a negative value
      return d > kMaxDuration ? kMaxDuration : d;
    }
    default:
      return 2000;
  }
}

}  // namespace ql::utl::fx

using namespace ql::utl::fx;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

HGLOBAL ORVAQLNFXCREATEINFO(void) {
  // Zeroed memory gives each field not set below its starting value, such as type 0, style 0 and
  // no brush.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kInfoBytes);
  if (!h) return 0;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return 0;
  }
  p[FXI_VERSION] = 2;
  // These defaults equal the words "normal", "yield" and "nowait".
  p[FXI_SPEED] = 1;
  p[FXI_YIELD] = 1;
  store16(p + FXI_ASYNC, 1);
  // The callbacks start from a default FxNative, which the callback setters later read, change in
  // one member and write back.
  writeNative(p, FxNative{});
  GlobalUnlock(h);
  return h;
}

// Stops the effect but keeps the description for further use. TRUE means the description could be
// locked, not that an effect was running.
BOOL ORVAQLNFXDESTROYFX(HGLOBAL h) {
  Locked l(h);
  if (!l) return FALSE;
  FxStopEffect(h, l.get());
  return TRUE;
}

void ORVAQLNFXDESTROYINFO(HGLOBAL h) {
  if (!h) return;
  {
    Locked l(h);
    if (l) {
      // The effect is stopped before the brush goes, because its frames may fill with that brush.
      FxStopEffect(h, l.get());
      HBRUSH brush = load16(l.get() + FXI_BRUSH);
      if (brush) DeleteObject(brush);
      store16(l.get() + FXI_BRUSH, 0);
    }
  }
  // The inner block has ended, so the lock is already released when the memory is freed.
  GlobalFree(h);
}

// Keeps the low byte and makes no range check: 257 is stored as type 1.
HGLOBAL ORVAQLNFXSETTYPE(HGLOBAL h, WORD type) {
  return setField(h, [&](BYTE* p) { p[FXI_TYPE] = static_cast<BYTE>(type); });
}
WORD ORVAQLNFXGETTYPE(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? p[FXI_TYPE] : 0); });
}
HGLOBAL ORVAQLNFXSETSTYLE(HGLOBAL h, WORD style) {
  return setField(h, [&](BYTE* p) { p[FXI_STYLE] = static_cast<BYTE>(style); });
}
WORD ORVAQLNFXGETSTYLE(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? p[FXI_STYLE] : 0); });
}
HGLOBAL ORVAQLNFXSETSPEED(HGLOBAL h, WORD speed, DWORD duration) {
  return setField(h, [&](BYTE* p) {
    p[FXI_SPEED] = static_cast<BYTE>(speed);
    // The duration survives for speed 3 alone and is otherwise cleared. The test reads the byte
    // just stored, so it agrees with what FxDuration will see.
    store32(p + FXI_DURATION, p[FXI_SPEED] == 3 ? duration : 0);
  });
}
WORD ORVAQLNFXGETSPEED(HGLOBAL h, DWORD* duration) {
  return getField(
      h,
      [&](BYTE* p) {
        if (!p) return static_cast<WORD>(1);
        // Written just for a description that could be locked. On the fallback path the caller's
        // variable keeps its value and the answer is 1, the normal speed.
        if (duration) *duration = load32(p + FXI_DURATION);
        return static_cast<WORD>(p[FXI_SPEED]);
      },
      static_cast<WORD>(1));
}
HGLOBAL ORVAQLNFXSETDIRECTION(HGLOBAL h, WORD direction) {
  return setField(h, [&](BYTE* p) { p[FXI_DIRECTION] = static_cast<BYTE>(direction); });
}
WORD ORVAQLNFXGETDIRECTION(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? p[FXI_DIRECTION] : 0); });
}
HGLOBAL ORVAQLNFXSETDESTINATION(HGLOBAL h, WORD kind, DWORD color) {
  // The colour is stored for every kind, though FxFillOrCopy uses it just for kind 1.
  return setField(h, [&](BYTE* p) {
    p[FXI_DESTKIND] = static_cast<BYTE>(kind);
    store32(p + FXI_DESTCOLOR, color);
  });
}
WORD ORVAQLNFXGETDESTINATION(HGLOBAL h, DWORD* color) {
  return getField(h, [&](BYTE* p) {
    if (!p) return static_cast<WORD>(0);
    if (color) *color = load32(p + FXI_DESTCOLOR);
    return static_cast<WORD>(p[FXI_DESTKIND]);
  });
}
HGLOBAL ORVAQLNFXSETPOINT(HGLOBAL h, WORD given, DWORD point) {
  return setField(h, [&](BYTE* p) {
    p[FXI_POINTGIVEN] = static_cast<BYTE>(given);
    // With `given` 0 the former point stays in the description but is no longer handed out, since
    // the getter checks the flag before it writes.
    if (given) store32(p + FXI_POINT, point);
  });
}
WORD ORVAQLNFXGETPOINT(HGLOBAL h, DWORD* point) {
  return getField(h, [&](BYTE* p) {
    if (!p) return static_cast<WORD>(0);
    if (point && p[FXI_POINTGIVEN]) *point = load32(p + FXI_POINT);
    return static_cast<WORD>(p[FXI_POINTGIVEN]);
  });
}

// Makes a setter and getter pair for one 16-bit field. The null test in the getter is there for
// the form getField uses to deduce the type.
#define FX_WORD_FIELD(SET, GET, OFFSET)                                                           \
  HGLOBAL SET(HGLOBAL h, WORD v) {                                                                \
    return setField(h, [&](BYTE* p) { store16(p + (OFFSET), v); });                               \
  }                                                                                               \
  WORD GET(HGLOBAL h) {                                                                           \
    return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? load16(p + (OFFSET)) : 0); }); \
  }
// The window pair works on the same field as the window argument of ORVAQLNFXSETNOTIFYMSG, so
// whichever is called last decides.
FX_WORD_FIELD(ORVAQLNFXSETASYNC, ORVAQLNFXGETASYNC, FXI_ASYNC)
FX_WORD_FIELD(ORVAQLNFXSETWIN, ORVAQLNFXGETWIN, FXI_NOTIFYWND)
FX_WORD_FIELD(ORVAQLNFXSETFRAMERATE, ORVAQLNFXGETFRAMERATE, FXI_FRAMERATE)
#undef FX_WORD_FIELD

HGLOBAL ORVAQLNFXSETNOTIFYMSG(HGLOBAL h, HWND window, UINT message, WORD flags) {
  return setField(h, [&](BYTE* p) {
    store16(p + FXI_NOTIFYWND, window);
    store16(p + FXI_NOTIFYMSG, message);
    // Flags accumulate: 1 followed by 2 leaves 3. These message flag setters can add bits but not
    // clear them.
    store16(p + FXI_MSGFLAGS, static_cast<WORD>(load16(p + FXI_MSGFLAGS) | flags));
  });
}
UINT ORVAQLNFXGETNOTIFYMSG(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<UINT>(p ? load16(p + FXI_NOTIFYMSG) : 0); });
}
HGLOBAL ORVAQLNFXSETNOTIFYMSGFLAGS(HGLOBAL h, WORD flags) {
  return setField(h, [&](BYTE* p) { store16(p + FXI_MSGFLAGS, static_cast<WORD>(load16(p + FXI_MSGFLAGS) | flags)); });
}
WORD ORVAQLNFXGETMSGNOTIFYFLAGS(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? load16(p + FXI_MSGFLAGS) : 0); });
}
HGLOBAL ORVAQLNFXSETNOTIFYCALLBACK(HGLOBAL h, FXNOTIFYPROC proc, DWORD data, WORD flags) {
  return setField(h, [&](BYTE* p) {
    // Read, change one member, write back: the other two callbacks stay as they were.
    FxNative n = readNative(p);
    n.notify = proc;
    writeNative(p, n);
    // The three callback setters share this one data field, so the value from the last call is the
    // one kept. Unlike the message flags, the flags below replace the old ones.
    store32(p + FXI_CBDATA, data);
    store16(p + FXI_FNFLAGS, flags);
  });
}
WORD ORVAQLNFXGETFNNOTIFYFLAGS(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? load16(p + FXI_FNFLAGS) : 0); });
}
HGLOBAL ORVAQLNFXSETDCREQCALLBACK(HGLOBAL h, FXDCREQPROC proc, DWORD data) {
  return setField(h, [&](BYTE* p) {
    FxNative n = readNative(p);
    n.dcRequest = proc;
    writeNative(p, n);
    store32(p + FXI_CBDATA, data);
  });
}
HGLOBAL ORVAQLNFXSETDCRELCALLBACK(HGLOBAL h, FXDCRELPROC proc, DWORD data) {
  return setField(h, [&](BYTE* p) {
    FxNative n = readNative(p);
    n.dcRelease = proc;
    writeNative(p, n);
    store32(p + FXI_CBDATA, data);
  });
}
HGLOBAL ORVAQLNFXSETPAUSEFIRST(HGLOBAL h, WORD flag) {
  return setField(h, [&](BYTE* p) { store16(p + FXI_PAUSEFIRST, flag); });
}
HGLOBAL ORVAQLNFXSETNOTIFY(HGLOBAL h, WORD flag) {
  return setField(h, [&](BYTE* p) { store16(p + FXI_NOTIFY, flag); });
}
HGLOBAL ORVAQLNFXSETUSERRESERVED(HGLOBAL h, DWORD value) {
  return setField(h, [&](BYTE* p) { store32(p + FXI_USER, value); });
}
DWORD ORVAQLNFXGETUSERRESERVED(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<DWORD>(p ? load32(p + FXI_USER) : 0); });
}
HGLOBAL ORVAQLNFXSETYIELDFLAG(HGLOBAL h, WORD flag) {
  return setField(h, [&](BYTE* p) { p[FXI_YIELD] = static_cast<BYTE>(flag); });
}
WORD ORVAQLNFXGETYIELDFLAG(HGLOBAL h) {
  return getField(h, [](BYTE* p) { return static_cast<WORD>(p ? p[FXI_YIELD] : 0); });
}

int ORVAQLNFXEFFECTSTRINGTOID(LPCSTR text) { return stringToId(text, FXCAT_EFFECT); }
int ORVAQLNFXSTYLESTRINGTOID(LPCSTR text) { return stringToId(text, FXCAT_STYLE); }
int ORVAQLNFXDIRECTIONSTRINGTOID(LPCSTR text) { return stringToId(text, FXCAT_DIRECTION); }
BOOL ORVAQLNFXGETEFFECTSTRING(WORD v, LPSTR b, WORD n) { return idToString(FXCAT_EFFECT, v, b, n); }
BOOL ORVAQLNFXGETSTYLESTRING(WORD v, LPSTR b, WORD n) { return idToString(FXCAT_STYLE, v, b, n); }
BOOL ORVAQLNFXGETDIRECTIONSTRING(WORD v, LPSTR b, WORD n) { return idToString(FXCAT_DIRECTION, v, b, n); }
BOOL ORVAQLNFXGETSPEEDSTRING(WORD v, LPSTR b, WORD n) { return idToString(FXCAT_SPEED, v, b, n); }

// Calls back for the 16 effect rows in table order, beginning with "none", whose display name is
// empty. The callback's result is not looked at, so it cannot end the enumeration early.
BOOL ORVAQLNFXENUMFX(FXENUMPROC proc, DWORD data) {
  if (!proc) return FALSE;
  BOOL called = FALSE;
  for (const auto& k : FXTYPE) {
    if (k.category != FXCAT_EFFECT) continue;
    proc(data, k.keyword, k.name, k.value);
    called = TRUE;
  }
  return called;
}

// Reports the styles and directions of one effect. For "split" the calls are vertical, horizontal,
// a gap, in, out. TRUE means at least one real entry was reported.
BOOL ORVAQLNFXENUMSTYLE(LPCSTR effect, FXENUMPROC proc, DWORD data) {
  if (!effect || !proc) return FALSE;
  const FxKeyword* row = nullptr;
  for (const auto& k : FXTYPE)
    if (k.category == FXCAT_EFFECT && sameWord(k.keyword, effect)) {
      row = &k;
      break;
    }
  if (!row || row->seq == 1) return FALSE;
  const WORD* list = nullptr;
  for (const auto& s : FXSTYLELIST)
    if (s.effectSeq == row->seq) list = s.list;
  if (!list) return FALSE;
  BOOL called = FALSE;
  for (; *list != kListEnd; ++list) {
    if (*list == kListSeparator) {
      // A call with null strings marks the gap, so callbacks must test the pointers before using
      // them. It does not count toward the result.
      proc(data, nullptr, nullptr, 0);
      continue;
    }
    // Sequence numbers count from 1 and the array from 0: entry 28 is FXTYPE[27], "in".
    const FxKeyword& k = FXTYPE[*list - 1];
    proc(data, k.keyword, k.name, k.value);
    called = TRUE;
  }
  return called;
}

// The status and the handle answer different questions. "fade blah" returns a description together
// with FXPARSE_UNKNOWNWORD, while "left" alone reports FXPARSE_OK and returns 0 because no effect
// is named. A returned handle belongs to the caller.
HGLOBAL ORVAQLNFXPARSESTRING(LPCSTR text, WORD* status) {
  auto report = [&](WORD s) {
    if (status) *status = s;
  };
  if (!text || !*text) {
    report(FXPARSE_NOTEXT);
    return 0;
  }
  HGLOBAL h = ORVAQLNFXCREATEINFO();
  if (!h) {
    report(FXPARSE_NOMEMORY);
    return 0;
  }
  int read = 0, understood = 0;
  bool named = false;
  {
    Locked l(h);
    if (!l) {
      // Plain freeing is enough here: a description this new has neither a brush nor an effect.
      GlobalFree(h);
      report(FXPARSE_NOMEMORY);
      return 0;
    }
    // The block closes after this, releasing the lock before ORVAQLNFXDESTROYINFO may free the
    // memory.
    named = FxParseWords(text, l.get(), &read, &understood);
  }
  report(understood < read ? FXPARSE_UNKNOWNWORD : FXPARSE_OK);
  if (!named) {
    ORVAQLNFXDESTROYINFO(h);
    return 0;
  }
  return h;
}

BOOL ORVAQLNFXBITBLT(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop,
                     HGLOBAL info) {
  // Without a description this is an ordinary copy. A description passed in stays the caller's to
  // destroy.
  if (!info) return BitBlt(dst, x, y, width, height, src, xSrc, ySrc, rop);
  return ORVAQLNFXCREATE(dst, x, y, width, height, src, xSrc, ySrc, rop, info);
}

BOOL ORVAQLNFXBITBLTSTRING(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop,
                           LPCSTR text) {
  if (!text) return BitBlt(dst, x, y, width, height, src, xSrc, ySrc, rop);
  // No status is asked for, so unknown words are ignored as long as an effect is named.
  HGLOBAL h = ORVAQLNFXPARSESTRING(text, nullptr);
  if (!h) {
    // A text that names no effect still puts the new picture in place.
    BitBlt(dst, x, y, width, height, src, xSrc, ySrc, rop);
    return FALSE;
  }
  BOOL r = ORVAQLNFXCREATE(dst, x, y, width, height, src, xSrc, ySrc, rop, h);
  // The description was made for this call alone, so it is destroyed here, whatever
  // ORVAQLNFXCREATE answered.
  ORVAQLNFXDESTROYINFO(h);
  return r;
}

}  // extern "C"
