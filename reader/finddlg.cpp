// The Find (737) and Replace (754) dialogs: what to look for and where,
// kept between uses with the dialog's place, driving the search across the
// book's fields (text/searchdrv.h) from the page shown; a match is selected
// in its field, its page shown and the field given the focus; Replace writes
// the replacement over the match in the focused field.
//
// The search commands of scripts run with the same state (searchFromScript).
//
// Invariants: one search state for the reader's life; any change of the
// texts or options starts the next Find from the current page; Replace is
// enabled only while a match is selected.
#include <string>
#include <vector>

#include "platform/user.h"
#include "ql30cmp/builtins.h"
#include "reader/shell.h"
#include "reader/textdlg.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/propids.h"
#include "store/dispatch.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "text/search.h"
#include "text/searchdrv.h"
#include "store/objref.h"

namespace ql::reader {
namespace {

enum : int {
  kWholeWord = 3501, kMatchCase = 3502, kFindButton = 3503, kReplaceButton = 3504, kFindText = 3506,
  kReplaceText = 3507, kRecordFieldsOnly = 3508, kThisPageOnly = 3509, kRecordFieldList = 3512,
  kExcludeBackground = 3513,
};
constexpr WORD kFindDialog = 737, kReplaceDialog = 754;
constexpr int kMaxText = 255;
constexpr WORD kSelectionProp = 0x5002;
constexpr WORD kPageIdAt = 8, kPageIndexAt = 12;  // in a page-table entry, in a value description

constexpr char kEnterText[] = "Indiquez le texte \xE0 rechercher.";
constexpr char kNoFocus[] = "Focus non trouv\xE9 ou incorrect lors de la recherche de l'occurrence suivante.";
constexpr char kNotFound[] = "Le texte recherch\xE9 n'a pas \xE9t\xE9 trouv\xE9 plus loin.";
constexpr char kFindCaption[] = "&Rechercher", kNextCaption[] = "&Suivant";

struct FindState {
  ql::text::SearchState search;
  bool excludeBackground = false;
  bool placed = false;
  RECT place{};
  VIEWERREC* viewer = nullptr;
  bool replacing = false;
  std::vector<DWORD> recordFields;  // the ids behind the list's lines
};
FindState g_find;
bool g_open = false;

std::string itemText(HWND d, int id) {
  char buf[kMaxText + 1] = {};
  GetDlgItemText(d, id, buf, sizeof buf);
  return buf;
}

// The texts and options of the dialog into the state; a change starts anew.
void readChoices(HWND d) {
  ql::text::SearchState& s = g_find.search;
  const std::string pattern = itemText(d, kFindText);
  const std::string replacement = g_find.replacing ? itemText(d, kReplaceText) : std::string();
  const WORD options = static_cast<WORD>((IsDlgButtonChecked(d, kWholeWord) ? FLDSEARCH_WHOLEWORD : 0) |
                                         (IsDlgButtonChecked(d, kMatchCase) ? FLDSEARCH_MATCHCASE : 0));
  ql::text::SearchScope scope;
  scope.thisPageOnly = IsDlgButtonChecked(d, kThisPageOnly) != 0;
  scope.includeBackground = !IsDlgButtonChecked(d, kExcludeBackground);
  if (IsDlgButtonChecked(d, kRecordFieldsOnly)) {
    // Record fields are the background's: the chosen ones alone.
    scope.recordFieldsOnly = true;
    scope.includeBackground = true;
    for (size_t i = 0; i < g_find.recordFields.size(); ++i)
      if (SendDlgItemMessage(d, kRecordFieldList, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
        scope.recordFields.push_back(g_find.recordFields[i]);
  }
  if (pattern != s.pattern || options != s.options || scope.thisPageOnly != s.scope.thisPageOnly ||
      scope.includeBackground != s.scope.includeBackground || scope.recordFieldsOnly != s.scope.recordFieldsOnly ||
      scope.recordFields != s.scope.recordFields)
    s.restart = true;
  s.pattern = pattern;
  s.replacement = replacement;
  s.options = options;
  s.scope = scope;
}

WORD pageIndexOf(VIEWERREC* v) {
  CDBVALUEDESC desc{};
  CDBSTATUS st = 0;
  return CDBQUERYVALUE(&st, v->vPage, &desc) ? ql::load16(desc.bytes + kPageIndexAt) : 0;
}

int positionOfPage(BYTE* book, OBJID id) {
  const WORD pages = ql::load16(book + BOOK_PAGECOUNT);
  for (WORD i = 0; i < pages; ++i) {
    BYTE e[CHUNK_ENTRY];
    CDBSTATUS st = 0;
    if (ql::store::layerEntry(&st, book, true, i, e) && ql::load32(e + kPageIdAt) == id) return i;
  }
  return -1;
}

// Shows the match: its page, and (unless only its place is wanted) its
// field focused and its text selected.
void showMatch(VIEWERREC* v, HOBJFILE file, BYTE* book, bool select = true) {
  const ql::text::FoundMatch& m = g_find.search.last;
  CDBSTATUS st = 0;
  const int position = positionOfPage(book, m.place.page);
  if (position >= 0 && position != pageIndexOf(v)) {
    const DWORD bookRef = CDBBOOKOFVALUE(&st, v->vPage);
    const DWORD page = CDBCREATEPAGEREF(&st, bookRef, FINDPAGE_POSITION, static_cast<OBJARG>(position));
    if (page && !st) {
      VIEWERGOTO(page, v);
      CDBDEREFVALUE(page);
    }
  }
  if (!select) {
    CDBSYNCSCREENS(&st, static_cast<WORD>(v->hClient));
    return;
  }
  DWORD id = 0;
  ql::text::withField(file, m.place, [&] { id = ql::load32(ql::text::current().lpField); });
  const WORD client = static_cast<WORD>(v->hClient);
  st = 0;
  CDBSETFOCUS(&st, client, m.place.layer == m.place.page ? FOCUS_PAGEOBJECT : FOCUS_BKGNDOBJECT, id, 1);
  CDBSETFOCUSPROP(&st, client, kSelectionProp, MAKELONG(m.start, m.end), 0);
  CDBSYNCSCREENS(&st, client);
}

void find(HWND d) {
  readChoices(d);
  VIEWERREC* v = g_find.viewer;
  if (g_find.search.pattern.empty()) {
    MessageBox(d, kEnterText, "Quillon", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CDBCONTEXT& ctx = ql::store::context();
  if (!v || !ctx.hBookFile || !ctx.lpBook) return;
  if (ql::text::findNext(ctx.hBookFile, static_cast<BYTE*>(ctx.lpBook), pageIndexOf(v), g_find.search)) {
    showMatch(v, ctx.hBookFile, static_cast<BYTE*>(ctx.lpBook));
    SetDlgItemText(d, kFindButton, kNextCaption);
    EnableWindow(GetDlgItem(d, kReplaceButton), g_find.replacing);
  } else {
    MessageBox(d, kNotFound, "Quillon", MB_OK | MB_ICONINFORMATION);
    SetDlgItemText(d, kFindButton, kFindCaption);
    EnableWindow(GetDlgItem(d, kReplaceButton), FALSE);
  }
  SetFocus(GetDlgItem(d, kFindButton));
}

bool focusIsField() {
  VIEWERREC* v = g_find.viewer;
  const auto* rec = v ? static_cast<const uint8_t*>(ql::render::focusedObject(static_cast<WORD>(v->hClient))) : nullptr;
  const WORD type = rec ? ql::load16(rec - 2) : 0;
  return type == OBJTYPE_FIELD || type == OBJTYPE_RECORDFIELD;
}

void replace(HWND d) {
  VIEWERREC* v = g_find.viewer;
  if (!g_find.search.found || !focusIsField()) {
    MessageBox(d, kNoFocus, "Quillon", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  readChoices(d);
  FLDSEARCHREQ req{};
  req.replacement = g_find.search.replacement.data();
  req.replacementLength = static_cast<WORD>(g_find.search.replacement.size());
  CDBSTATUS st = 0;
  const LONG caret = static_cast<LONG>(CDBSENDFOCUS(&st, static_cast<WORD>(v->hClient), FOCUSCMD_REPLACETEXT,
                                                    reinterpret_cast<OBJARG>(&req), 0));
  if (st) {
    const std::string why = statusText(st);
    MessageBox(d, why.empty() ? kNoFocus : why.c_str(), "Quillon", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The search goes on after the new text.
  g_find.search.restart = false;
  g_find.search.offset = static_cast<WORD>(caret >= 0 ? caret : g_find.search.offset);
  EnableWindow(GetDlgItem(d, kReplaceButton), FALSE);
  SetFocus(GetDlgItem(d, kFindButton));
}

void recordFieldsOf(const std::vector<IMDRAWOBJECT>& objects, BYTE* base, std::vector<BYTE*>* out) {
  for (const IMDRAWOBJECT& o : objects) {
    if (o.type == OBJTYPE_RECORDFIELD) out->push_back(base + o.offset);
    recordFieldsOf(o.members, base, out);
  }
}

// The record fields of the background shown, by name, all chosen; without
// any the choice is off and cannot be made.
void fillRecordFields(HWND d) {
  g_find.recordFields.clear();
  for (const RecordFieldName& f : backgroundRecordFields()) {
    const LPARAM token = PlatformLParamFromPtr(f.name.c_str());
    SendDlgItemMessage(d, kRecordFieldList, LB_ADDSTRING, 0, token);
    PlatformReleaseLParam(token);
    g_find.recordFields.push_back(f.id);
  }
  SendDlgItemMessage(d, kRecordFieldList, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
  const bool any = !g_find.recordFields.empty();
  if (!any) CheckDlgButton(d, kRecordFieldsOnly, 0);
  EnableWindow(GetDlgItem(d, kRecordFieldsOnly), any);
  EnableWindow(GetDlgItem(d, kRecordFieldList), FALSE);
}

// "These record fields only": on, the list is chosen from (everything
// chosen when nothing was) and background fields are left out; off, the
// exclusion the user chose comes back.
void recordFieldsOnly(HWND d) {
  const bool on = IsDlgButtonChecked(d, kRecordFieldsOnly) != 0;
  if (on && SendDlgItemMessage(d, kRecordFieldList, LB_GETSELCOUNT, 0, 0) <= 0)
    SendDlgItemMessage(d, kRecordFieldList, LB_SETSEL, TRUE, static_cast<LPARAM>(-1));
  EnableWindow(GetDlgItem(d, kRecordFieldList), on);
  CheckDlgButton(d, kExcludeBackground, on || g_find.excludeBackground ? 1 : 0);
  EnableWindow(GetDlgItem(d, kExcludeBackground), !on);
  g_find.search.restart = true;
}

BOOL searchProc(HWND d, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      if (g_find.placed)
        SetWindowPos(d, 0, g_find.place.left, g_find.place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      SendDlgItemMessage(d, kFindText, EM_LIMITTEXT, kMaxText, 0);
      if (g_find.replacing) SendDlgItemMessage(d, kReplaceText, EM_LIMITTEXT, kMaxText, 0);
      const ql::text::SearchState& s = g_find.search;
      SetDlgItemText(d, kFindText, s.pattern.c_str());
      if (g_find.replacing) SetDlgItemText(d, kReplaceText, s.replacement.c_str());
      CheckDlgButton(d, kWholeWord, (s.options & FLDSEARCH_WHOLEWORD) ? 1 : 0);
      CheckDlgButton(d, kMatchCase, (s.options & FLDSEARCH_MATCHCASE) ? 1 : 0);
      CheckDlgButton(d, kThisPageOnly, s.scope.thisPageOnly ? 1 : 0);
      CheckDlgButton(d, kExcludeBackground, g_find.excludeBackground ? 1 : 0);
      fillRecordFields(d);
      EnableWindow(GetDlgItem(d, kFindButton), !s.pattern.empty());
      EnableWindow(GetDlgItem(d, kReplaceButton), FALSE);
      g_find.search.restart = true;
      SendDlgItemMessage(d, kFindText, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
      return TRUE;
    }
    case WM_ACTIVATEAPP:
      // Replace needs a match selected in a focused field.
      if (g_find.replacing) EnableWindow(GetDlgItem(d, kReplaceButton), g_find.search.found && focusIsField());
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFindText:
          if (HIWORD(lParam) == EN_CHANGE) {  // the notification rides in the high word of lParam
            g_find.search.restart = true;
            EnableWindow(GetDlgItem(d, kFindButton), !itemText(d, kFindText).empty());
            SetDlgItemText(d, kFindButton, kFindCaption);
          }
          return TRUE;
        case kWholeWord: case kMatchCase: case kThisPageOnly:
          g_find.search.restart = true;
          return TRUE;
        case kRecordFieldsOnly: recordFieldsOnly(d); return TRUE;
        case kRecordFieldList: g_find.search.restart = true; return TRUE;
        case kExcludeBackground:
          g_find.excludeBackground = IsDlgButtonChecked(d, kExcludeBackground) != 0;
          g_find.search.restart = true;
          return TRUE;
        case kFindButton: find(d); return TRUE;
        case kReplaceButton: replace(d); return TRUE;
        case IDOK: find(d); return TRUE;  // Enter
        case IDCANCEL: {
          GetWindowRect(d, &g_find.place);
          g_find.placed = true;
          readChoices(d);
          EndDialog(d, 1);
          return TRUE;
        }
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace

ql::text::FieldPlace lastMatchPlace() { return g_find.search.last.place; }

std::vector<RecordFieldName> backgroundRecordFields() {
  std::vector<RecordFieldName> out;
  void* bk = ql::store::context().lpBkgnd;
  std::vector<IMDRAWOBJECT> objects;
  CDBSTATUS st = 0;
  std::vector<BYTE*> fields;
  BYTE* base = nullptr;
  if (bk && ql::render::layerObjectsOf(&st, bk, &objects)) {
    base = static_cast<BYTE*>(bk) - LOWORD(OBJOPTOOH(&st, bk));
    recordFieldsOf(objects, base, &fields);
  }
  for (BYTE* rec : fields) {
    char name[kMaxText + 1] = {};
    CDBSTATUS s = 0;
    OBJEXPORTMSGNEAR(&s, rec, GOPROP_NAME, reinterpret_cast<OBJARG>(name), sizeof name, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    RecordFieldName f;
    f.id = ql::load32(rec);
    f.offset = static_cast<WORD>(rec - base);
    f.name = name;
    if (f.name.empty()) f.name.append(1, '#').append(std::to_string(f.id));  // an unnamed one by its id
    out.push_back(f);
  }
  return out;
}

bool searchFromScript(VIEWERREC* v, const std::string* pattern, WORD options, bool showPage, bool select,
                      const std::vector<DWORD>* recordFields) {
  ql::text::SearchState& s = g_find.search;
  if (pattern) {
    // A new search: the one state the Find dialog shows next time too.
    s.pattern = *pattern;
    s.replacement.clear();
    s.options = static_cast<WORD>(options & (FLDSEARCH_WHOLEWORD | FLDSEARCH_MATCHCASE));
    s.scope = ql::text::SearchScope{};
    s.scope.thisPageOnly = (options & ql::cmp::kSearchThisPage) != 0;
    s.scope.recordFieldsOnly = (options & ql::cmp::kSearchRecords) != 0 || recordFields;
    s.scope.includeBackground = (options & ql::cmp::kSearchNoBackground) == 0 || recordFields;
    if (recordFields) s.scope.recordFields = *recordFields;
    g_find.excludeBackground = !s.scope.includeBackground;
    s.restart = true;
  }
  CDBCONTEXT& ctx = ql::store::context();
  if (!v || s.pattern.empty() || !ctx.hBookFile || !ctx.lpBook) return false;
  g_find.viewer = v;
  if (!ql::text::findNext(ctx.hBookFile, static_cast<BYTE*>(ctx.lpBook), pageIndexOf(v), s)) return false;
  if (showPage) showMatch(v, ctx.hBookFile, static_cast<BYTE*>(ctx.lpBook), select);
  return true;
}

BOOL searchDialog(VIEWERREC* v, bool replacing) {
  if (g_open || !v) return FALSE;  // one at a time
  g_open = true;
  g_find.viewer = v;
  g_find.replacing = replacing;
  const int r = DialogBox(shell().hInstApp, MAKEINTRESOURCE(replacing ? kReplaceDialog : kFindDialog), v->hwndFrame,
                          searchProc);
  g_open = false;
  return r == 1;
}

}  // namespace ql::reader
