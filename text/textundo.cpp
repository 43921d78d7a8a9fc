// The text undo log (see textundo.h).
//
// Snapshot layout (little-endian): text length, anchor, caret, caret line
// (16 bits each), the characters, then the runs as runstream.h writes them
// (hotwords as handles of the owner's segment; a handle that no longer names
// a hotword when the snapshot is restored is dropped).
#include "text/textundo.h"

#include <algorithm>
#include <deque>

#include "render/undo.h"
#include "store/objfile.h"
#include "text/caret.h"
#include "text/edit.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/runstream.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

using ql::load16;

struct Entry {
  WORD code = 0;
  HOBJFILE file = 0;
  std::string path;  // the book's file: a handle given again to another book names no step
  OBJID field = 0;
  OBJID page = 0;  // a record field's page
  std::vector<uint8_t> snapshot;
  // A batch: the steps of several fields, undone and redone as one (the
  // entry itself names the first of them).
  std::vector<Entry> parts;
};

std::deque<Entry> g_undo, g_redo;
bool g_typingOpen = false;
bool g_suspended = false;
int g_batchDepth = 0;
Entry g_batch;            // the open batch's steps
bool g_batchHeard = false;  // an instance's log has heard of the open batch

// A hotword handle of a snapshot still names this field's hotword (the
// place may since hold another object, or another field's hotword).
WORD liveHotword(WORD h, void*) {
  const FLDCURRENT& c = current();
  constexpr WORD kFieldAt = 4;  // the hotword's field, by its offset
  if (!h || !hotwordId(h) || !c.lpOwnerBase || !c.lpBase) return 0;
  return load16(c.lpOwnerBase + h + kFieldAt) == static_cast<WORD>(c.lpField - c.lpBase) ? h : 0;
}

std::string pathOf(HOBJFILE file) {
  constexpr WORD kPathRoom = 260;
  char buf[kPathRoom] = {};
  CDBSTATUS st = 0;
  OBJGETFILEPATH(&st, file, buf, sizeof buf);
  return st ? std::string() : std::string(buf);
}

// Names the current field: its file, its id and a record field's page.
bool nameCurrent(Entry* e) {
  FLDCURRENT& c = current();
  CDBSTATUS st = 0;
  e->file = OBJGETFILE(&st, c.lpField);
  e->field = OBJOPTOOH(&st, c.lpField);
  if (st || !e->file || !e->field) return false;
  e->path = pathOf(e->file);
  if (isRecordField() && c.lpOwner) e->page = OBJOPTOOH(&st, c.lpOwner);
  return !st;
}

bool sameField(const Entry& a, const Entry& b) {
  return a.file == b.file && a.field == b.field && a.page == b.page && a.path == b.path;
}

void push(std::deque<Entry>& log, Entry e) {
  log.push_back(std::move(e));
  while (log.size() > kMaxUndoEntries) log.pop_front();
}

}  // namespace

std::vector<uint8_t> snapshotText(bool withSelection) {
  FLDCURRENT& c = current();
  const EditState& e = editState();
  ByteWriter w;
  w.u16(c.wTextLength);
  w.u16(withSelection ? e.anchor : 0);
  w.u16(withSelection ? e.caret : 0);
  w.u16(withSelection ? e.caretLine : 0);
  if (c.wTextLength) w.raw(textBytes(), c.wTextLength);
  w.runs(runsOf(0, c.wTextLength));
  return std::move(w.bytes);
}

bool restoreText(const std::vector<uint8_t>& snapshot, bool withSelection) {
  FLDCURRENT& c = current();
  ByteReader r(snapshot.data(), snapshot.size());
  const WORD length = r.u16(), anchor = r.u16(), caret = r.u16(), caretLine = r.u16();
  std::string text(length, '\0');
  std::vector<RunValue> runs;
  if (!r.ok || length > kMaxTextLength || !r.raw(text.data(), length) || !r.runs(&runs, length) || r.left) {
    c.bStatus = CDBSTATUS_DAMAGED;
    return false;
  }
  const std::vector<uint8_t> before = snapshotText(withSelection);
  auto giveBack = [&] {
    // Put back what was there; a failure on the way leaves the field whole.
    ByteReader b(before.data(), before.size());
    const WORD n = b.u16();
    b.u16(), b.u16(), b.u16();
    std::string t(n, '\0');
    std::vector<RunValue> v;
    if (b.raw(t.data(), n) && b.runs(&v, n) && FLDREPLACETEXT(0, c.wTextLength, t.data(), n))
      putRuns(0, n, v, liveHotword);
  };
  // The hotwords of the text stay alive while it is replaced (the runs let
  // go of them first); those the restored runs do not name go afterwards.
  std::vector<WORD> had;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
    if (const WORD h = FLDRUNHOTWORD(i)) {
      if (std::find(had.begin(), had.end(), h) == had.end()) had.push_back(h);
      FLDSETRUNHOTWORD(i, 0);
    }
  if (!FLDREPLACETEXT(0, c.wTextLength, nullptr, 0) || !FLDREPLACETEXT(0, 0, text.data(), length) ||
      !putRuns(0, length, runs, liveHotword)) {
    const BYTE why = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
    giveBack();
    c.bStatus = why;
    return false;
  }
  for (WORD h : had) {
    bool named = false;
    for (WORD i = 0, n = FLDRUNCOUNT(); i < n && !named; ++i) named = FLDRUNHOTWORD(i) == h;
    if (!named && hotwordId(h)) {
      FLDLISTHOTWORD(h, FALSE);
      freeHotword(h);
    }
  }
  EditState& e = editState();
  if (withSelection) {
    e.anchor = std::min(anchor, length);
    e.caret = std::min(caret, length);
    e.caretLine = caretLine;
    e.stylePending = 0;
    e.fontPending = false;
    e.hotwordPending = 0;
    e.colourPending = false;
  }
  // The whole text is laid out again.
  freeLineTable();
  markLayoutPending();
  if (!FLDLAYOUTLINES(0, 0, 0)) return false;
  if (withSelection) FLDCARETLINEFROMPOS();
  FLDINVALIDATETEXT(TRUE);
  return true;
}

namespace {

// Gives a step's field its snapshot back; *back is the step that undoes
// that. False when the field or its book is gone, or the snapshot is refused.
bool restoreEntry(CDBSTATUS* st, const Entry& e, Entry* back) {
  CDBSTATUS s = 0;
  if (pathOf(e.file) != e.path) return false;  // its book is closed: the step goes
  void* field = OBJLOCK(&s, e.file, e.field);
  if (!field || s) {
    if (field) OBJUNLOCK(&s, field);
    return false;  // the field is gone: its steps with it
  }
  const WORD type = ql::load16(static_cast<uint8_t*>(field) - 2);
  void* page = nullptr;
  if (type == kTypeRecordField && e.page) page = OBJLOCK(&s, e.file, e.page);
  bool ok = false;
  if ((type == kTypeField || type == kTypeRecordField) && (type != kTypeRecordField || page)) {
    const bool swap = page && page != recordFieldPage();
    if (swap) setRecordFieldPage(page);
    if (FLDSELECT(st, field, TRUE)) {
      const bool focus = current().fFocus;
      *back = e;
      back->snapshot = snapshotText(focus);
      if (restoreText(e.snapshot, focus)) {
        if (focus) FLDSCROLLTOCARET(FALSE);
        OBJTOUCH(field);
        if (current().lpOwner) OBJTOUCH(current().lpOwner);
        ok = true;
      } else if (st) {
        *st = current().bStatus;
      }
      FLDRELEASE();
    }
    if (swap) setRecordFieldPage(nullptr);
  }
  if (page) OBJUNLOCK(&s, page);
  OBJUNLOCK(&s, field);
  return ok;
}

}  // namespace

void beginUndoBatch() {
  if (g_batchDepth++) return;
  g_batch = Entry{};
  g_batchHeard = false;
}

void endUndoBatch() {
  if (!g_batchDepth || --g_batchDepth) return;
  Entry batch = std::move(g_batch);
  g_batch = Entry{};
  if (batch.parts.empty()) return;
  if (batch.parts.size() == 1) {
    push(g_undo, std::move(batch.parts.front()));
  } else {
    const Entry& first = batch.parts.front();
    batch.code = first.code;
    batch.file = first.file;
    batch.path = first.path;
    batch.field = first.field;
    batch.page = first.page;
    push(g_undo, std::move(batch));
  }
  g_redo.clear();
}

size_t undoDepth() { return g_undo.size(); }
size_t redoDepth() { return g_redo.size(); }
WORD undoCodeOfTop() { return g_undo.empty() ? 0 : g_undo.back().code; }
void clearUndo() {
  g_undo.clear();
  g_redo.clear();
  g_typingOpen = false;
}
void dropLastUndo() {
  if (!g_undo.empty()) g_undo.pop_back();
  g_typingOpen = false;
}
bool topStepNamesCurrent(bool redo) {
  const std::deque<Entry>& from = redo ? g_redo : g_undo;
  Entry here;
  if (from.empty() || !current().lpField || !nameCurrent(&here)) return false;
  const Entry& top = from.back();
  if (top.parts.empty()) return sameField(top, here);
  return std::any_of(top.parts.begin(), top.parts.end(), [&](const Entry& part) { return sameField(part, here); });
}
void setUndoSuspended(bool on) { g_suspended = on; }
bool undoSuspended() { return g_suspended; }

}  // namespace ql::text

using namespace ql::text;

extern "C" {

BOOL FLDRECORDUNDO(WORD code) {
  FLDCURRENT& c = current();
  if (!c.lpField) return FALSE;
  OBJTOUCH(c.lpField);
  if (c.lpOwner) OBJTOUCH(c.lpOwner);
  if (g_suspended) return TRUE;
  Entry e;
  e.code = code;
  if (!nameCurrent(&e)) {
    c.bStatus = CDBSTATUS_NO_MEMORY;
    return FALSE;
  }
  if (g_batchDepth) {
    // One step of the batch; the first instance that shows one of its
    // fields hears of the batch once.
    e.snapshot = snapshotText(c.fFocus);
    g_batch.parts.push_back(std::move(e));
    g_typingOpen = false;
    if (!g_batchHeard) g_batchHeard = UNDOLOGTEXT(c.lpField, code) != FALSE;
    return TRUE;
  }
  if (code == UNDO_TYPING && g_typingOpen && !g_undo.empty() && sameField(g_undo.back(), e)) return TRUE;
  e.snapshot = snapshotText(c.fFocus);
  push(g_undo, std::move(e));
  g_redo.clear();
  g_typingOpen = code == UNDO_TYPING;
  // The instance that shows the field hears of the step in its own log.
  UNDOLOGTEXT(c.lpField, code);
  return TRUE;
}

void FLDCLOSETYPINGUNDO(void) { g_typingOpen = false; }

BOOL FLDUNDO(CDBSTATUS* st, BOOL redo) {
  std::deque<Entry>& from = redo ? g_redo : g_undo;
  std::deque<Entry>& to = redo ? g_undo : g_redo;
  g_typingOpen = false;
  if (from.empty()) return FALSE;
  Entry e = std::move(from.back());
  from.pop_back();
  if (e.parts.empty()) {
    Entry back;
    if (!restoreEntry(st, e, &back)) return FALSE;
    push(to, std::move(back));
    return TRUE;
  }
  // A batch: every field that is still there, the last changed first.
  Entry back = e;
  back.parts.clear();
  for (auto it = e.parts.rbegin(); it != e.parts.rend(); ++it) {
    Entry part;
    if (restoreEntry(st, *it, &part)) back.parts.insert(back.parts.begin(), std::move(part));
  }
  if (back.parts.empty()) return FALSE;
  push(to, std::move(back));
  return TRUE;
}

}  // extern "C"
