// Reading, sorting, searching and translating the reader's shortcut tables.
// Stored bytes are read through the little-endian helpers; a table whose
// count runs past its bytes is refused whole.
#include "reader/accel.h"

#include <algorithm>

#include "platform/kernel.h"


extern "C" {

// Clearing comes before the checks on the data, so a refused read leaves no old entries behind.
// Entries stay in stored order; ACCELSORT must run before ACCELFIND can search them.
BOOL ACCELFROMBYTES(ACCELTABLE* table, const BYTE* data, DWORD size) {
  if (!table) return FALSE;
  table->clear();
  if (!data || size < 2) return FALSE;
  WORD n = ql::load16(data);
  // Checked before any entry is read: a count of 2 needs 2 + 2 * 6 = 14 bytes. Bytes beyond that
  // are ignored.
  if (2 + static_cast<size_t>(n) * ql::reader::kAccelEntrySize > size) return FALSE;
  table->reserve(n);
  for (WORD i = 0; i < n; ++i) {
    const BYTE* e = data + 2 + i * ql::reader::kAccelEntrySize;
    ACCELENTRY a;
    a.wCmd = ql::load16(e);
    a.bKey = e[2];
    a.bShift = e[3];
    table->push_back(a);
  }
  return TRUE;
}

BOOL ACCELLOAD(ACCELTABLE* table, WORD id) {
  if (!table) return FALSE;
  table->clear();
  HINSTANCE inst = GetModuleHandle("QL30RUN");
  HRSRC r = FindResource(inst, MAKEINTRESOURCE(id), MAKEINTRESOURCE(ql::reader::kRtAccel));
  if (!r) return FALSE;
  HGLOBAL h = LoadResource(inst, r);
  const BYTE* p = h ? static_cast<const BYTE*>(LockResource(h)) : nullptr;
  // The entries are copied into the table while the resource is locked, so nothing in the table
  // points at it once it is released below.
  BOOL ok = p && ACCELFROMBYTES(table, p, SizeofResource(inst, r));
  if (p) UnlockResource(h);
  if (h) FreeResource(h);
  if (ok) ACCELSORT(table);
  return ok;
}

void ACCELSORT(ACCELTABLE* table) {
  if (!table) return;
  std::stable_sort(table->begin(), table->end(),
                   [](const ACCELENTRY& a, const ACCELENTRY& b) { return a.key() < b.key(); });
  // unique compares neighbours only, so it relies on the sort above; the stable sort keeps the
  // earliest stored entry at the front of each run of equal keys.
  table->erase(std::unique(table->begin(), table->end(),
                           [](const ACCELENTRY& a, const ACCELENTRY& b) { return a.key() == b.key(); }),
               table->end());
}

const ACCELENTRY* ACCELFIND(const ACCELTABLE* table, BYTE key, BYTE shift) {
  if (!table) return nullptr;
  // The shift state must match exactly: an entry for Ctrl is not found while Shift is held too.
  WORD want = static_cast<WORD>((shift << 8) | key);
  auto it = std::lower_bound(table->begin(), table->end(), want,
                             [](const ACCELENTRY& a, WORD k) { return a.key() < k; });
  // lower_bound gives the first key not below the wanted one, which may be another key or the end.
  // The pointer returned goes into the table and is valid only until the table changes.
  return it != table->end() && it->key() == want ? &*it : nullptr;
}

BYTE ACCELSHIFTSTATE(LPARAM lParam) {
  constexpr LPARAM kAltBit = 1L << 29;
  BYTE s = (lParam & kAltBit) ? ACS_ALT : 0;
  // GetKeyState gives a negative value while the key is down.
  if (GetKeyState(VK_SHIFT) < 0) s |= ACS_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) s |= ACS_CTRL;
  return s;
}

BOOL ACCELTRANSLATE(void* filterArg, const ACCELTABLE* table, const MSG* msg, ACCELFILTER filter,
                    BOOL (*run)(WORD command)) {
  if (!msg || !table || table->empty()) return FALSE;
  // Keys pressed with Alt arrive as WM_SYSKEYDOWN, so without it entries with ACS_ALT would not be
  // reached.
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  const ACCELENTRY* e = ACCELFIND(table, static_cast<BYTE>(msg->wParam & 0xFF), ACCELSHIFTSTATE(msg->lParam));
  if (!e) return FALSE;
  if (filter && !filter(filterArg, e->wCmd)) return FALSE;  // not available now: an ordinary key
  // The result of run is not looked at: once an entry matches and the filter agrees, the key
  // counts as used.
  if (run) run(e->wCmd);
  return TRUE;
}

}  // extern "C"
