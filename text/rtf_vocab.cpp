// The control-word tables of rich text and their index (see rtf_vocab.h).
//
// The index is built once, on first use: an open-addressed hash of the
// lower-cased words, each slot holding the first entry of every table for
// its word, so that the reader's lookups cost one probe.
#include "text/rtf_vocab.h"

#include <array>
#include <cstring>
#include <vector>

namespace ql::text::rtf {
namespace {

// Short name for the class of words that are listed but carry no action of their own. Listing them
// lets a lookup tell a known word from an unknown one, for which it returns null.
constexpr SHORT I = kIgnored;

// Words of one class are told apart by their value, as the four header words are with 0, 1, 3 and
// 8. Where kSkippable takes the value's place, entryFor still finds the word when asked for value
// 0.
constexpr Keyword kDestinations[] = {
    {"rtf", DEST_RTF, 0}, {"fonttbl", DEST_FONTTBL, 0}, {"stylesheet", DEST_STYLESHEET, 0},
    {"colortbl", DEST_COLORTBL, 0}, {"info", DEST_INFO, 0}, {"pict", DEST_PICT, 0},
    {"annotation", DEST_ANNOTATION, 0}, {"header", DEST_HEADER, 0}, {"headerl", DEST_HEADER, 1},
    {"headerr", DEST_HEADER, 3}, {"headerf", DEST_HEADER, 8}, {"footer", DEST_FOOTER, 0},
    {"footerl", DEST_FOOTER, 1}, {"footerr", DEST_FOOTER, 3}, {"footerf", DEST_FOOTER, 8},
    {"field", DEST_FIELD, 0}, {"xe", DEST_XE, 0}, {"tc", DEST_TC, 0}, {"bkmkstrt", DEST_BOOKMARK, 10},
    {"bkmkend", DEST_BOOKMARK, 11}, {"footnote", DEST_FOOTNOTE, 0}, {"hotword", DEST_HOTWORD, kSkippable},
    {"orvares", DEST_PRIVATE, kSkippable},
};
constexpr Keyword kCharsets[] = {{"ansi", 1, 0}, {"mac", 2, 0}, {"pc", 3, 0}, {"pca", 4, 0}, {"deff", 5, 0}};
// The class is the number FontEntry::family holds, so no further mapping is needed. ftech and fnil
// both give 0, and a search by class 0 returns ftech because it stands first.
constexpr Keyword kFamilies[] = {{"froman", 16, 0}, {"fdecor", 80, 0}, {"fswiss", 32, 0}, {"fmodern", 48, 0},
                                 {"fscript", 64, 0}, {"ftech", 0, 0},   {"fnil", 0, 0}};
constexpr Keyword kStyles[] = {{"sbasedon", 1, 0}, {"snext", 2, 0}};
constexpr Keyword kColours[] = {{"red", 1, 0}, {"green", 2, 0}, {"blue", 4, 0}};
constexpr Keyword kPictures[] = {
    {"brdrs", I, 0},      {"brdrdb", I, 0},      {"brdrsh", I, 0},        {"brdrdot", I, 0},
    {"brdrhair", I, 0},   {"macpict", I, 0},     {"wmetafile", PIC_METAFILE, 0}, {"wbitmap", I, 0},
    {"picw", PIC_WIDTH, 0}, {"pich", PIC_HEIGHT, 0}, {"picwgoal", PIC_GOALWIDTH, 0}, {"pichgoal", PIC_GOALHEIGHT, 0},
    {"picscalex", PIC_SCALEX, 0}, {"picscaley", PIC_SCALEY, 0}, {"piccropt", PIC_CROPTOP, 0},
    {"piccropb", PIC_CROPBOTTOM, 0}, {"piccropl", PIC_CROPLEFT, 0}, {"piccropr", PIC_CROPRIGHT, 0},
    {"picscaled", I, 0},  {"wbmbitspixel", I, 0}, {"wbmplanes", I, 0},   {"wbmwidthbytes", I, 0},
    {"bin", PIC_BIN, 0},
};
// The classes that are not ignored are single bits, from 1 for title to 4096 for nofchars, and are
// not the indexes of Information's arrays: keywords is 16 here but KEYWORDS is 4 there.
constexpr Keyword kInformation[] = {
    {"title", 1, 0},      {"subject", 2, 0},    {"author", 4, 0},     {"operator", 8, 0},
    {"keywords", 16, 0},  {"comment", 32, 0},   {"version", 64, 0},   {"doccomm", 128, 0},
    {"creatim", 256, 0},  {"revtim", 512, 0},   {"nofpages", 1024, 0}, {"nofwords", 2048, 0},
    {"nofchars", 4096, 0}, {"printim", I, 0},   {"buptim", I, 0},     {"printim", I, 0},
    {"edmins", I, 0},     {"vern", I, 0},       {"id", I, 0},
};
constexpr Keyword kFields[] = {{"flddirty", I, 0}, {"fldedit", I, 0},          {"fldlock", I, 0},
                               {"fldpriv", I, 0},  {"fldinst", I, kSkippable}, {"fldrslt", I, 0}};
constexpr Keyword kIndexEntries[] = {{"bxe", I, 0}, {"ixe", I, 0}, {"txe", I, 0}, {"rxe", I, 0}};
constexpr Keyword kContents[] = {{"tcf", I, 0}, {"tcl", I, 0}};
// Words that share a class differ by value: margl, margt, margr and margb are all class 4, with 1,
// 2, 3 and 4.
constexpr Keyword kDocument[] = {
    {"paperw", 1, 0},     {"paperh", 2, 0},     {"margl", 4, 1},       {"margr", 4, 3},
    {"margt", 4, 2},      {"margb", 4, 4},      {"facingp", 8, 0},     {"gutter", 16, 0},
    {"widowctrl", 32, 0}, {"ftnsep", 128, 1},   {"ftnsepc", 128, 2},   {"ftncn", 128, 3},
    {"endnotes", 128, 4}, {"enddoc", 128, 5},   {"ftntj", 128, 6},     {"ftnbj", 128, 7},
    {"ftnstart", 1024, 0}, {"ftnrestart", 128, 9}, {"pgnstart", 256, 0}, {"linestart", 512, 0},
    {"landscape", 64, 0}, {"deftab", I, 0},     {"hyphhotz", I, 0},    {"fracwidth", I, 0},
    {"makeback", I, 0},   {"defformat", I, 0},  {"revisions", I, 0},   {"margmirror", I, 0},
    {"revprop", I, 0},    {"revbar", I, 0},
};
constexpr Keyword kSection[] = {
    {"sectd", kReset, 2}, {"sbknone", 1, 1},     {"sbkcol", 1, 2},      {"sbkpage", 1, 3},
    {"sbkeven", 1, 4},    {"sbkodd", 1, 5},      {"pgnstarts", 2, 0},   {"pgncont", I, 0},
    {"pgnrestart", I, 0}, {"pgndec", 4, 1},      {"pgnucrm", 4, 2},     {"pgnlcrm", 4, 3},
    {"pgnucltr", 4, 4},   {"pgnlcltr", 4, 5},    {"pgnx", 8, 6},        {"pgny", 8, 7},
    {"headery", 16, 0},   {"footery", 32, 0},    {"linemod", I, 0},     {"linex", I, 0},
    {"linestarts", I, 0}, {"linerestart", I, 0}, {"lineppage", I, 0},   {"linecont", I, 0},
    {"vertalt", I, 0},    {"vertal", I, 0},      {"vertalc", I, 0},     {"vertalj", I, 0},
    {"cols", 64, 0},      {"colsx", 128, 0},     {"linebetcol", I, 0},  {"endnhere", I, 0},
    {"titlepg", I, 0},
};
// The alignment values are one above those of ParaFormat::align: ql is 1 here and 0 there, qj is 4
// here and 3 there. Some border words also stand in kPictures, so the table asked decides which
// meaning is found.
constexpr Keyword kParagraph[] = {
    {"pard", kReset, 1}, {"s", PAR_STYLE, 0},   {"ql", PAR_ALIGN, 1},   {"qr", PAR_ALIGN, 2},
    {"qc", PAR_ALIGN, 3}, {"qj", PAR_ALIGN, 4}, {"fi", PAR_FIRST, 0},   {"li", PAR_LEFT, 0},
    {"ri", PAR_RIGHT, 0}, {"sb", PAR_BEFORE, 0}, {"sa", PAR_AFTER, 0},  {"sl", PAR_SPACING, 0},
    {"keep", PAR_KEEP, 1}, {"keepn", PAR_KEEP, 2}, {"pagebb", PAR_KEEP, 3}, {"tx", PAR_TAB, 1},
    {"tqr", PAR_TAB, 2},  {"tqc", PAR_TAB, 3},   {"tqdec", PAR_TAB, 4},  {"brdrt", PAR_BORDER, 2},
    {"brdrb", PAR_BORDER, 4}, {"brdrl", PAR_BORDER, 1}, {"brdrr", PAR_BORDER, 3}, {"box", PAR_BOX, 0},
    {"intbl", I, 0},     {"sbys", I, 0},        {"noline", I, 0},       {"tb", I, 0},
    {"brdrs", I, 0},     {"brdrth", I, 0},      {"brdrsh", I, 0},       {"brdrdb", I, 0},
    {"brdrdot", I, 0},   {"brdrhair", I, 0},    {"brsp", I, 0},         {"tldot", I, 0},
    {"tlhyph", I, 0},    {"tlul", I, 0},        {"tlth", I, 0},
};
constexpr Keyword kFrames[] = {
    {"posx", I, 0},  {"poxc", I, 0},  {"posxi", I, 0},    {"posxl", I, 0},    {"posxo", I, 0},  {"posxr", I, 0},
    {"posy", I, 0},  {"posyi", I, 0}, {"posyt", I, 0},    {"posyc", I, 0},    {"posyb", I, 0},  {"absw", I, 0},
    {"dxfrtext", I, 0}, {"pvmrg", I, 0}, {"pvpg", I, 0},  {"phmrg", I, 0},    {"phpg", I, 0},   {"phcol", I, 0},
};
constexpr Keyword kTables[] = {
    {"clbrdrb", I, 0}, {"clbrdrt", I, 0}, {"clbrdrl", I, 0}, {"clbrdrr", I, 0}, {"trowd", I, 0},
    {"trql", I, 0},    {"trqr", I, 0},    {"trqc", I, 0},    {"trgaph", I, 0},  {"trrh", I, 0},
    {"trleft", I, 0},  {"cellx", I, 0},   {"clmgf", I, 0},   {"clmrg", I, 0},
};
// Order matters where several words share class and value: entryFor gives ul for underline 1, not
// ulw or uld, and up rather than super. Reading is not affected, since a lookup goes by the word.
constexpr Keyword kCharacter[] = {
    {"plain", kReset, 4},    {"b", CHR_BOLD, 0},        {"i", CHR_ITALIC, 0},       {"strike", CHR_STRIKE, 0},
    {"outl", I, 0},          {"shad", I, 0},            {"scaps", I, 0},            {"caps", CHR_CAPS, 0},
    {"v", CHR_HIDDEN, 0},    {"f", CHR_FONT, 0},        {"fs", CHR_SIZE, 0},        {"expnd", I, 0},
    {"ul", CHR_UNDERLINE, 1}, {"ulw", CHR_UNDERLINE, 1}, {"uld", CHR_UNDERLINE, 1}, {"uldb", CHR_UNDERLINE, 12},
    {"ulnone", CHR_UNDERLINE, 0}, {"up", CHR_UP, 0},    {"super", CHR_UP, 0},       {"dn", CHR_DOWN, 0},
    {"sub", CHR_DOWN, 0},    {"revised", CHR_REVISED, 0}, {"cf", CHR_COLOUR, 0},    {"cb", CHR_BACKGROUND, 0},
    {"hwtext", CHR_HOTWORD, 0},
};
// The class of each word equals the value it has beside kReset in its own table: pard 1, sectd 2,
// plain 4.
constexpr Keyword kResets[] = {{"pard", 1, 0}, {"sectd", 2, 0}, {"plain", 4, 0}};
// A backslash directly before a carriage return or line feed counts as \par, hence the two
// one-character words. par stands before them so that a search by class yields the readable word.
constexpr Keyword kBreaks[] = {
    {"par", BRK_PAR, 0},       {"\r", BRK_PAR, 0},  {"\n", BRK_PAR, 0}, {"sect", BRK_SECT, 0},
    {"page", BRK_PAGE, 0},     {"column", BRK_COLUMN, 0}, {"line", BRK_LINE, 0}, {"cell", BRK_CELL, 0},
    {"row", BRK_ROW, 0},
};
constexpr Keyword kDateParts[] = {{"yr", 1, 0}, {"mo", 2, 0}, {"dy", 3, 0}, {"hr", 4, 0}, {"min", 5, 0}};
constexpr Keyword kSpecials[] = {{"chdate", I, 0}, {"chtime", I, 0},   {"chpgn", I, 0},    {"chftn", I, 0},
                                 {"chatn", I, 0},  {"chftnsep", I, 0}, {"chftnsepc", I, 0}};
// The class is the character produced, so \~ gives an ordinary space and \_ an ordinary hyphen.
// kEscaped marks the one-character symbols, while tab and line are spelled as words. line is also
// in kBreaks, and the caller's choice of table settles which entry it gets.
constexpr Keyword kEscapes[] = {
    {"\\", '\\', kEscaped}, {"{", '{', kEscaped}, {"}", '}', kEscaped}, {"tab", '\t', 0}, {"~", ' ', kEscaped},
    {"_", '-', kEscaped},   {"line", '\n', 0},    {"-", I, 0},          {"|", I, 0},        {":", I, 0},
};
// These classes are not the bits of CharFormat::hotwordLook: hwhilite is 2 here but
// kHotwordHighlights is 0x01, and hwinvert is 4 here but kHotwordInverts is 0x02.
constexpr Keyword kHotword[] = {{"hwscript", 1, 0}, {"hwhilite", 2, 0}, {"hwinvert", 4, 0},
                                {"hwname", 8, 0},   {"hwpropnm", 16, 0}, {"hwpropv", 32, 0}};
constexpr Keyword kResources[] = {{"restype", 1, 0}, {"resid", 2, 0}, {"resbookname", 4, 0},
                                  {"resbookid", 8, 0}, {"resmagic", 16, 0}};
// For EXT_CHAR the value is the Windows-1252 byte to put in the text, for example 0x97 for an em
// dash. The three wide spaces all become a plain space.
constexpr Keyword kExtras[] = {
    {"emdash", EXT_CHAR, 0x97},    {"endash", EXT_CHAR, 0x96},    {"bullet", EXT_CHAR, 0x95},
    {"lquote", EXT_CHAR, 0x91},    {"rquote", EXT_CHAR, 0x92},    {"ldblquote", EXT_CHAR, 0x93},
    {"rdblquote", EXT_CHAR, 0x94}, {"emspace", EXT_CHAR, ' '},    {"enspace", EXT_CHAR, ' '},
    {"qmspace", EXT_CHAR, ' '},    {"u", EXT_UNICODE, 0},         {"uc", EXT_UNICODESKIP, 0},
    {"nosupersub", EXT_NOSCRIPT, 0}, {"ansicpg", EXT_CODEPAGE, 0}, {"fcharset", EXT_FONTCHARSET, 0},
    {"cpg", EXT_FONTCODEPAGE, 0},
};

// A table's address and length, so that arrays of different sizes can sit in one list.
struct TableRef {
  const Keyword* first;
  size_t n;
};
// N is deduced from the array, so a table can gain or lose rows without a count to maintain.
template <size_t N>
constexpr TableRef ref(const Keyword (&t)[N]) {
  return {t, N};
}

// The position here is the table's number: table() indexes by the Table enumerator and the index
// uses the same number for WordEntries::in. The order must therefore match the enum. The compiler
// rejects too many rows, but a swapped pair compiles and a missing last row becomes an empty
// table.
constexpr std::array<TableRef, static_cast<size_t>(Table::Count)> kTables_ = {
    ref(kDestinations), ref(kCharsets),  ref(kFamilies), ref(kStyles),     ref(kColours),   ref(kPictures),
    ref(kInformation),  ref(kFields),    ref(kIndexEntries), ref(kContents), ref(kDocument), ref(kSection),
    ref(kParagraph),    ref(kFrames),    ref(kTables),   ref(kCharacter),  ref(kResets),    ref(kBreaks),
    ref(kDateParts),    ref(kSpecials),  ref(kEscapes),  ref(kHotword),    ref(kResources), ref(kExtras),
};

// Independent of the locale: only A to Z change, for example 'Q' (81) to 'q' (113), and other
// bytes, including \r and \n, pass through.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// The index: slots of lower-cased words with each table's first entry.
class Index {
 public:
  // A word found in several tables shares one slot: pard gets a pointer for kParagraph and another
  // for kResets.
  Index() : slots_(kSlots) {
    for (size_t t = 0; t < kTables_.size(); ++t)
      for (size_t k = 0; k < kTables_[t].n; ++k) {
        const Keyword& e = kTables_[t].first[k];
        Slot& s = slotFor(e.word, std::strlen(e.word));
        // The first row wins within a table, so the second printim of kInformation changes
        // nothing.
        if (!s.entries.in[t]) s.entries.in[t] = &e;
      }
  }
  // Returns null for an unknown word. The case of the word does not matter, as it is folded just
  // as the stored keys were.
  const WordEntries* find(std::string_view word) const {
    char key[kMaxWord] = {};
    const size_t n = fold(word, key);
    for (size_t i = hash(key, n);; i = (i + 1) & (kSlots - 1)) {
      const Slot& s = slots_[i];
      // A free slot proves the word absent, because insertion would have taken it and slots are
      // never released. It also ends the loop for unknown words, so the slots must never all be
      // used.
      if (!s.used) return nullptr;
      // Keys that fill the array have no terminating zero, so the length is compared first and
      // then exactly that many bytes.
      if (s.length == n && std::memcmp(s.key, key, n) == 0) return &s.entries;
    }
  }

 private:
  static constexpr size_t kSlots = 1024;  // a power of two, well above the number of words
  struct Slot {
    bool used = false;
    BYTE length = 0;
    char key[kMaxWord] = {};
    WordEntries entries;
  };
  // Writes at most kMaxWord characters, adds no terminator and returns the count. Longer words are
  // cut, so two that agree in their first kMaxWord characters share a key.
  static size_t fold(std::string_view word, char* key) {
    const size_t n = word.size() < kMaxWord ? word.size() : kMaxWord;
    for (size_t i = 0; i < n; ++i) key[i] = lowerAscii(word[i]);
    return n;
  }
  // 32-bit FNV-1a, where unsigned overflow is intended. The mask keeps the low ten bits: for "b"
  // they go from 453 to 423 after the exclusive or, and 423 * 403 modulo 1024 gives slot 485. The
  // cast keeps bytes above 127 from being sign-extended.
  static size_t hash(const char* key, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<uint8_t>(key[i])) * 16777619u;
    return h & (kSlots - 1);
  }
  // Finds the word's slot or claims the first free one on its probe path. It must hash and step
  // exactly as find does, or stored words would not be found again.
  Slot& slotFor(const char* word, size_t length) {
    char key[kMaxWord] = {};
    const size_t n = fold(std::string_view(word, length), key);
    // The mask wraps the step from slot 1023 to slot 0, which works only while kSlots is a power
    // of two.
    for (size_t i = hash(key, n);; i = (i + 1) & (kSlots - 1)) {
      Slot& s = slots_[i];
      if (!s.used) {
        s.used = true;
        // The length is kept in a byte, so kMaxWord must not exceed 255.
        s.length = static_cast<BYTE>(n);
        std::memcpy(s.key, key, n);
        return s;
      }
      if (s.length == n && std::memcmp(s.key, key, n) == 0) return s;
    }
  }
  // Sized once in the constructor and never grown, so references from slotFor and pointers from
  // find stay valid.
  std::vector<Slot> slots_;
};

// The local static is built by the first call, and the language makes that safe when threads race.
// Later calls only read. The tables are compile-time constants, so a call during static
// initialisation works too.
const Index& index() {
  static const Index i;
  return i;
}

}  // namespace

// Views the static array without copying, in written order. t must be a real table, below
// Table::Count, as it is not checked.
std::span<const Keyword> table(Table t) {
  const TableRef& r = kTables_[static_cast<size_t>(t)];
  return {r.first, r.n};
}

const WordEntries* entriesOf(std::string_view word) { return index().find(word); }

// Null means either that no table knows the word or that this table does not. Callers needing
// several tables for one word can call entriesOf once instead.
const Keyword* lookup(Table t, std::string_view word) {
  const WordEntries* e = entriesOf(word);
  return e ? e->of(t) : nullptr;
}

// The reverse of lookup, from meaning to word. It scans the table in order and returns the first
// match, or null if there is none.
const Keyword* entryFor(Table t, SHORT cls, SHORT value) {
  // The second condition lets a caller pass a plain 0 for a skippable word: DEST_HOTWORD with 0
  // finds hotword, whose stored value is kSkippable.
  for (const Keyword& e : table(t))
    if (e.cls == cls && (e.value == value || (e.value == kSkippable && value == 0))) return &e;
  return nullptr;
}

}  // namespace ql::text::rtf
