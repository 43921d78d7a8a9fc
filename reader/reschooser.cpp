// The resource chooser (dialog 747). Its caption (5645) and its list's
// label (5650) are the string manager's; the request comes from the caller.
//
// Invariant: the list's lines stand in the order of `resources`, so a line's
// index is the resource's index there.
#include "reader/reschooser.h"

#include "platform/kernel.h"
#include "reader/commands.h"
#include "reader/listchoice.h"
#include "reader/shell.h"
#include "store/resmgr.h"

namespace ql::reader {
namespace {

constexpr WORD kIdCaption = 5645, kIdLabel = 5650;
constexpr int kMaxText = 128;

// Lives on chooseResource's stack for the run of the dialog; `chosen` stays -1 until a line is
// taken.
struct ChooserData {
  std::vector<ChosenResource> resources;
  std::string request;
  int chosen = -1;
};

// Only copies the reference; resourcesOf asks for the names once the enumeration has returned.
WORD collect(const RESREF* ref, OBJARG data, DWORD) {
  auto* out = reinterpret_cast<std::vector<RESREF>*>(data);
  out->push_back(*ref);
  return 1;
}

// Empty when the string cannot be loaded, which the callers take as "keep the template's text".
std::string loaded(WORD id) {
  char buf[kMaxText] = {};
  return APPLOADSTRING(id, buf, sizeof buf) ? std::string(buf) : std::string();
}

void setText(HWND dlg, int id, const std::string& text) {
  if (!text.empty()) SetDlgItemText(dlg, id, text.c_str());
}

BOOL chooserProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // Set anew at each WM_INITDIALOG. A WM_COMMAND that comes before the first one finds it null and
  // is handled as for a list of no lines, with nowhere to store a choice.
  static ChooserData* d = nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      d = static_cast<ChooserData*>(PlatformPtrFromLParam(lParam));
      const std::string caption = loaded(kIdCaption);
      if (!caption.empty()) SetWindowText(dlg, caption.c_str());
      setText(dlg, kChooserLabel, loaded(kIdLabel));
      setText(dlg, kChooserRequest, d->request);
      HWND list = GetDlgItem(dlg, kChooserList);
      // LB_ADDSTRING sorts a list that has the LBS_SORT style, so the template's list must not
      // have it, or a line's index would no longer be the resource's.
      for (const ChosenResource& r : d->resources)
        SendMessage(list, LB_ADDSTRING, 0, PlatformLParamFromPtr(r.name.c_str()));
      // There is a first line to select, since chooseResource opens no dialog for an empty list.
      SendMessage(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      return listChoiceCommand(dlg, kChooserList, wParam, lParam, d ? d->resources.size() : 0,
                               d ? &d->chosen : nullptr);
    default: return FALSE;
  }
}

}  // namespace

std::vector<ChosenResource> resourcesOf(WORD kind, WORD book) {
  std::vector<RESREF> refs;
  CDBSTATUS st = 0;
  RESMGRENUM(&st, kind, book, collect, reinterpret_cast<OBJARG>(&refs), 0);
  std::vector<ChosenResource> out;
  for (const RESREF& r : refs) {
    char name[RES_NAME_MAX] = {};
    CDBSTATUS ns = 0;
    ChosenResource c;
    c.number = r.wNumber;
    // The name counts only when the call succeeds, leaves its status zero and gives some text;
    // otherwise number 12 is listed as "#12".
    if (RESMGRGETNAME(&ns, name, kind, r.wNumber, book) && !ns && name[0]) {
      c.name = name;
    } else {
      c.name = std::to_string(r.wNumber);
      c.name.insert(c.name.begin(), '#');
    }
    out.push_back(c);
  }
  return out;
}

// `number` may be null and is written only when the answer is true.
bool chooseResource(HWND owner, WORD kind, WORD book, WORD request, WORD* number) {
  ChooserData d;
  d.resources = resourcesOf(kind, book);
  if (d.resources.empty()) return false;
  d.request = loaded(request);
  const int r = APPDIALOGBOX(owner, chooserProc, kChooserDialog, PlatformLParamFromPtr(&d));
  // The test for -1 also keeps the cast below from turning it into a huge index.
  if (r != IDOK || d.chosen < 0) return false;
  if (number) *number = d.resources[static_cast<size_t>(d.chosen)].number;
  return true;
}

}  // namespace ql::reader
