/*
 * Gives the editing tests a focused field and short calls for keys, typing, selection and the
 * clipboard. A test makes its field first, which stores it in f_; the later calls work on that
 * field. Messages go through FLDMSGPROC with the field released, while direct calls go through a
 * helper that selects the field, runs them and releases it. The status of the last message stays
 * in status_ for the test to check.
 */
#pragma once

#include <utility>

#include "text/edit.h"
#include "text/textundo.h"
#include "text_fixture.h"

// A focused field driven through the field class's messages, as the reader
// drives it: each message selects the field, works and releases it.
class EditTest : public FieldTest {
 protected:
  void SetUp() override {
    FieldTest::SetUp();
    // Undo state outlives a single field, so it is cleared on both sides of a test.
    ql::text::clearUndo();
  }
  void TearDown() override {
    ql::text::clearUndo();
    FieldTest::TearDown();
  }
  uint8_t* field(const std::string& text, RECT bounds = RECT{0, 0, 4000, 3000}, BYTE flagsB = 0) {
    uint8_t* f = makeField(bounds);
    f[ql::text::fld::kFlagsB] |= flagsB;
    fill(f, text);
    FLDRELEASE();
    focus(f);
    return f;
  }
  void focus(uint8_t* f) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
    FLDFOCUSCHANGE(1);
    FLDRELEASE();
    f_ = f;
  }
  // The bytes alone on the clipboard in the format.
  static void putOnClipboard(UINT format, const void* bytes, size_t size) {
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(size));
    std::memcpy(GlobalLock(h), bytes, size);
    GlobalUnlock(h);
    // The clipboard owns the memory block from here on, so it is not freed.
    SetClipboardData(format, h);
    CloseClipboard();
  }
  void send(WORD message, DWORD a, DWORD b = 0) {
    CDBSTATUS st = 0;
    FLDMSGPROC(&st, f_, message, a, b);
    status_ = st;
  }
  void key(WORD vk, WORD modifiers = 0) { send(GOMSG_KEY, vk, modifiers); }
  void type(const std::string& s, WORD modifiers = 0) {
    // Read as unsigned, so that an accented letter such as 0xE9 is sent as 0xE9 and not
    // sign-extended.
    for (unsigned char ch : s) send(GOMSG_CHAR, ch, modifiers);
  }
  void select(WORD anchor, WORD caret) {
    within([&] { FLDSETSELECTION(anchor, caret); });
  }
  template <typename F>
  void within(F f) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(FLDSELECT(&st, f_, TRUE));
    f();
    FLDRELEASE();
  }
  std::string text() {
    std::string t;
    within([&] { t = fieldText(); });
    return t;
  }
  // Anchor and caret.
  std::pair<WORD, WORD> sel() const { return {ql::text::editState().anchor, ql::text::editState().caret}; }
  // The runs as (start, style) pairs.
  std::vector<std::pair<WORD, WORD>> runs() {
    std::vector<std::pair<WORD, WORD>> v;
    within([&] {
      for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) v.emplace_back(FLDRUNSTART(i), FLDRUNSTYLE(i));
    });
    return v;
  }
  uint8_t* f_ = nullptr;
  CDBSTATUS status_ = 0;
};
