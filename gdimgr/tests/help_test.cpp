/*
 * Exercises the help calls from the bottom up: the tree walk on bytes built by hand, the request
 * that turns a key path into a topic number and a WinHelp command, and the calls that keep a
 * current kind, context and dialog. Hand-built trees go straight to the walk or into a request
 * marked as loaded, while named requests read the library's own tree resource and are compared
 * with its text form. What reaches WinHelp is read back from a platform log. That log and the
 * current context outlive a single call, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "help_fixture.h"
#include "platform/gmem.h"
#include "ql30utl/libmain.h"
#include "ql30utl/strmgr.h"

namespace {

using helpt::HelpTest;
using ql::utl::help::TreeResult;

// A tree written node by node: offsets are patched as the test links them.
struct TreeBytes {
  // The buffer starts with the two-byte word that holds the root's offset. The first node
  // therefore lands at offset 2, and offset 0 is free to mean that there is no link.
  std::vector<BYTE> b = std::vector<BYTE>(2, 0);
  // Appends six bytes: the key, the next sibling's offset and the child's offset, the last two 0
  // until linked. The result is an offset and not a pointer, because a later append may move the
  // vector's storage. Key -1 is stored as 0xFFFF, the wildcard.
  size_t node(int key) {
    size_t at = b.size();
    b.resize(at + 6, 0);
    ql::store16(&b[at], static_cast<WORD>(key));
    return at;
  }
  // A leaf is four bytes of number without a key. Nothing in the bytes tells it from a node, so
  // the depth of the path has to decide how a child offset is read.
  size_t leaf(DWORD n) {
    size_t at = b.size();
    b.resize(at + 4, 0);
    ql::store32(&b[at], n);
    return at;
  }
  // Links are 16-bit offsets from the start of the buffer, so a tree built here must stay below 64
  // KB.
  void root(size_t r) { ql::store16(&b[0], static_cast<WORD>(r)); }
  void next(size_t a, size_t n) { ql::store16(&b[a + 2], static_cast<WORD>(n)); }
  void child(size_t a, size_t c) { ql::store16(&b[a + 4], static_cast<WORD>(c)); }
  // A chain of nodes, one per key, the last one's child a leaf; returns the first.
  size_t path(std::vector<int> keys, DWORD number) {
    // The key list must not be empty, as its first key is read before the loop. After a single top
    // node, path({2, 1, 5}, 105) puts its nodes at 8, 14 and 20 and the leaf at 26, which makes 30
    // bytes. The chain hangs free until the caller links the returned offset.
    size_t first = node(keys[0]), at = first;
    for (size_t i = 1; i < keys.size(); ++i) {
      size_t n = node(keys[i]);
      child(at, n);
      at = n;
    }
    child(at, leaf(number));
    return first;
  }
  DWORD look(std::vector<WORD> p, TreeResult want) const {
    // The start value is neither 0 nor a number used in the trees, so a 0 returned for a failed
    // walk proves that the walk wrote it.
    DWORD n = 0xDEAD;
    EXPECT_EQ(ql::utl::help::lookupTree(b.data(), b.size(), p.data(), static_cast<int>(p.size()), &n), want);
    return n;
  }
};

TEST_F(HelpTest, ContextTripleSetSavedAndRestored) {
  HELPCONTEXT c;
  CXTHELPGETCONTEXT(&c);
  EXPECT_EQ(c.wKind, 2);
  EXPECT_EQ(c.wContext, 0);
  EXPECT_EQ(c.wDialog, 0);

  // The value -3 keeps the part that is already set: from context 4 and dialog 9, setting (-3, 7)
  // gives 4 and 7. Other negative values are stored as words, so -1 becomes 0xFFFF. Each case
  // first restores the same start triple, so no case depends on the one before it.
  struct Case {
    SHORT context, dialog;
    WORD wantContext, wantDialog;
  } cases[] = {
      {-3, 7, 4, 7}, {5, -3, 5, 9}, {6, 8, 6, 8}, {-3, -3, 4, 9}, {0, 0, 0, 0}, {-1, -2, 0xFFFF, 0xFFFE},
  };
  for (const Case& k : cases) {
    HELPCONTEXT start = {2, 4, 9};
    EXPECT_EQ(CXTHELPRESTORECONTEXT(&start), 8752);
    CXTHELPSETCONTEXT(k.context, k.dialog);
    CXTHELPGETCONTEXT(&c);
    EXPECT_EQ(c.wKind, 2) << k.context << "," << k.dialog;
    EXPECT_EQ(c.wContext, k.wantContext) << k.context << "," << k.dialog;
    EXPECT_EQ(c.wDialog, k.wantDialog) << k.context << "," << k.dialog;
  }

  HELPCONTEXT saved;
  CXTHELPGETCONTEXT(&saved);
  // This call sets the context to 2 along with the given dialog number, which is why the triple is
  // saved first and put back afterwards.
  CXTHELPDIALOGDLL(699);
  CXTHELPGETCONTEXT(&c);
  EXPECT_EQ(c.wKind, 2);
  EXPECT_EQ(c.wContext, 2);
  EXPECT_EQ(c.wDialog, 699);
  EXPECT_EQ(CXTHELPRESTORECONTEXT(&saved), 8752);
  CXTHELPGETCONTEXT(&c);
  EXPECT_EQ(c.wContext, saved.wContext);
  EXPECT_EQ(c.wDialog, saved.wDialog);

  CXTHELPINIT();
  CXTHELPGETCONTEXT(&c);
  EXPECT_EQ(c.wContext, 0);
  EXPECT_EQ(c.wDialog, 0);
}

// One kind and one context lead to three sibling dialogs linked in the order 5, wildcard, 6. The
// sibling links set the search order, not the order in which the nodes were appended.
TEST_F(HelpTest, WalkTakesFirstMatchInSiblingOrderWithWildcards) {
  TreeBytes t;
  size_t top = t.node(0);
  t.root(top);
  size_t kind = t.node(2);
  t.child(top, kind);
  size_t ctx = t.node(1);
  t.child(kind, ctx);
  size_t d5 = t.path({5}, 105), any = t.path({-1}, 100), d6 = t.path({6}, 106);
  t.child(ctx, d5);
  t.next(d5, any);
  t.next(any, d6);

  struct Case {
    std::vector<WORD> path;
    DWORD want;
  } cases[] = {
      {{2, 1, 5}, 105},    // its own node comes before the wildcard
      {{2, 1, 7}, 100},    // no node of its own
      {{2, 1, 6}, 100},    // the wildcard earlier in the list hides the later node
      {{2, 1, 0xFFFF}, 100},  // a path word of -1 meets key 5 first and passes it
  };
  for (const Case& k : cases) EXPECT_EQ(t.look(k.path, TreeResult::kFound), k.want) << k.path[2];
  EXPECT_EQ(t.look({2, 3, 5}, TreeResult::kNoMatch), 0u);
  EXPECT_EQ(t.look({3, 1, 5}, TreeResult::kNoMatch), 0u);
}

// For (2, 1, 3) the wildcard kind comes first, but its one context is 9, so the walk must return
// to that level and try kind 2. There dialog 5 does not fit and the wildcard gives 200. A walk
// that stopped at the first matching kind would find nothing.
TEST_F(HelpTest, WalkBacktracksAndSkipsZeroLeaves) {
  TreeBytes t;
  size_t top = t.node(0);
  t.root(top);
  // kind * -> context 9 -> dialog * -> 900, then kind 2 -> context 1 -> (dialog 5 -> 0, dialog * -> 200)
  size_t anyKind = t.path({-1, 9, -1}, 900);
  size_t kind2 = t.node(2);
  size_t ctx1 = t.node(1);
  t.child(kind2, ctx1);
  size_t zero = t.path({5}, 0), any = t.path({-1}, 200);
  t.child(ctx1, zero);
  t.next(zero, any);
  t.child(top, anyKind);
  t.next(anyKind, kind2);

  EXPECT_EQ(t.look({2, 1, 3}, TreeResult::kFound), 200u);  // the wildcard kind leads nowhere for context 1
  EXPECT_EQ(t.look({2, 1, 5}, TreeResult::kFound), 200u);  // a zero leaf does not end the search
  EXPECT_EQ(t.look({7, 9, 4}, TreeResult::kFound), 900u);
  EXPECT_EQ(t.look({2, 9, 4}, TreeResult::kFound), 900u);
  EXPECT_EQ(t.look({7, 1, 4}, TreeResult::kNoMatch), 0u);

  // Any depth walks the same way.
  TreeBytes two;
  size_t r = two.node(0);
  two.root(r);
  size_t a = two.path({4, 8}, 48), b = two.path({4, -1}, 40);
  two.child(r, a);
  two.next(a, b);
  EXPECT_EQ(two.look({4, 8}, TreeResult::kFound), 48u);
  EXPECT_EQ(two.look({4, 2}, TreeResult::kFound), 40u);
}

TEST_F(HelpTest, BadTreesAnswerNothingAndReadNoFurther) {
  // Each damage function gets the finished tree with the top node at 2, the first chain node at 8
  // and a size of 30 bytes. A child offset of 28 then leaves two bytes for a six-byte node, and
  // dropping one byte leaves three for the leaf.
  auto make = [](auto&& damage) {
    TreeBytes t;
    size_t top = t.node(0);
    t.root(top);
    size_t p = t.path({2, 1, 5}, 105);
    t.child(top, p);
    damage(t, top, p);
    return t;
  };
  struct Case {
    const char* what;
    TreeBytes tree;
  } cases[] = {
      {"root past the end", make([](TreeBytes& t, size_t, size_t) { t.root(t.b.size()); })},
      {"root over the root word", make([](TreeBytes& t, size_t, size_t) { t.root(0); })},
      {"sibling loop", make([](TreeBytes& t, size_t, size_t p) { t.next(p, p); })},
      {"child past the end", make([](TreeBytes& t, size_t, size_t p) { t.child(p, t.b.size() - 2); })},
      {"leaf cut short", make([](TreeBytes& t, size_t, size_t) { t.b.resize(t.b.size() - 1); })},
  };
  for (Case& k : cases) {
    // The path (2, 9, 9) must not reach the number; (2, 1, 5) would on a sound tree.
    DWORD n = 0xDEAD;
    WORD p[3] = {2, 1, 5};
    // Key 2 would match the looping node at once and go down without following its sibling link.
    // Key 3 matches nothing, so the walk has to follow the loop and must end by a limit of its
    // own.
    if (std::string(k.what) == "sibling loop") p[0] = 3;  // walk the looping list to its end
    EXPECT_EQ(ql::utl::help::lookupTree(k.tree.b.data(), k.tree.b.size(), p, 3, &n), TreeResult::kBadTree) << k.what;
    EXPECT_EQ(n, 0u) << k.what;
  }
  TreeBytes sound = make([](TreeBytes&, size_t, size_t) {});
  DWORD n = 0;
  // The array really has nine words, so a depth of 9 is refused for its value and does not make
  // the test itself point past its data.
  WORD p[9] = {2, 1, 5};
  EXPECT_EQ(ql::utl::help::lookupTree(sound.b.data(), sound.b.size(), p, 0, &n), TreeResult::kBadTree);
  EXPECT_EQ(ql::utl::help::lookupTree(sound.b.data(), sound.b.size(), p, 9, &n), TreeResult::kBadTree);
  // One byte cannot hold even the word with the root's offset.
  EXPECT_EQ(ql::utl::help::lookupTree(sound.b.data(), 1, p, 3, &n), TreeResult::kBadTree);
  EXPECT_EQ(ql::utl::help::lookupTree(sound.b.data(), sound.b.size(), p, 3, &n), TreeResult::kFound);
  EXPECT_EQ(n, 105u);

  // The same tree through a request, loaded or not at all.
  HELPREQUEST r{};
  r.wTreeSource = HELPTREE_LOADED;
  r.lpTree = sound.b.data();
  r.cbTree = static_cast<DWORD>(sound.b.size());
  r.wDepth = 3;
  r.awPath[0] = 2, r.awPath[1] = 1, r.awPath[2] = 5;
  EXPECT_EQ(HELPINTERPRETCONTEXT(&r), 105u);
  // Twenty bytes end exactly where the third chain node begins, although the memory behind the
  // pointer is whole. The request must go by the stated size.
  r.cbTree = 20;  // the leaf lies past the bytes given
  EXPECT_EQ(HELPINTERPRETCONTEXT(&r), 0u);
  r.wTreeSource = 3;
  EXPECT_EQ(HELPINTERPRETCONTEXT(&r), 0u);
  EXPECT_EQ(HELPINTERPRETCONTEXT(nullptr), 0u);
}

// The request keeps the pointer to the resource name, so the caller's name structure must live as
// long as the request is used. The remaining fields, such as the rectangle and the key text, start
// as zero.
HELPREQUEST namedRequest(const HELPRESNAME* name, int kind, int context, int dialog) {
  HELPREQUEST r{};
  r.lpszHelpFile = "QL30.HLP";
  r.wTreeSource = HELPTREE_NAMED;
  r.lpResName = name;
  r.wDepth = 3;
  r.awPath[0] = static_cast<WORD>(kind);
  r.awPath[1] = static_cast<WORD>(context);
  r.awPath[2] = static_cast<WORD>(dialog);
  return r;
}

TEST_F(HelpTest, LibraryTreeHoldsEveryLeafOfItsTextForm) {
  std::vector<helpt::Leaf> leaves = helpt::shippedLeaves();
  EXPECT_EQ(leaves.size(), 107u);
  HELPRESNAME name = {ql::utl::libraryInstance(), MAKEINTRESOURCE(72), MAKEINTRESOURCE(262)};
  std::set<int> contexts;
  for (const helpt::Leaf& l : leaves) {
    ASSERT_EQ(l.keys.size(), 3u);
    contexts.insert(l.keys[1]);
    // A wildcard leaf has no dialog number of its own to ask for. It is covered by the loop over
    // the contexts below, which uses a dialog number meant to have no leaf.
    if (l.keys[2] == -1) continue;
    HELPREQUEST r = namedRequest(&name, l.keys[0], l.keys[1], l.keys[2]);
    EXPECT_EQ(HELPINTERPRETCONTEXT(&r), l.number) << l.keys[1] << " " << l.keys[2];
  }
  // A dialog without a leaf of its own gets its context's general topic.
  for (int c : contexts) {
    HELPREQUEST r = namedRequest(&name, 2, c, 64999);
    EXPECT_EQ(HELPINTERPRETCONTEXT(&r), helpt::shippedNumber(2, c, 64999)) << c;
    EXPECT_NE(HELPINTERPRETCONTEXT(&r), 0u) << c;
  }
  HELPREQUEST none = namedRequest(&name, 2, 77, 1);
  EXPECT_EQ(HELPINTERPRETCONTEXT(&none), 0u);
  HELPREQUEST otherKind = namedRequest(&name, 5, 1, 717);
  EXPECT_EQ(HELPINTERPRETCONTEXT(&otherKind), helpt::shippedNumber(5, 1, 717));
  // A tree that is not there.
  HELPRESNAME missing = {ql::utl::libraryInstance(), MAKEINTRESOURCE(73), MAKEINTRESOURCE(262)};
  HELPREQUEST r = namedRequest(&missing, 2, 1, 717);
  EXPECT_EQ(HELPINTERPRETCONTEXT(&r), 0u);
  EXPECT_FALSE(HELPSHOWHELP(0, 0, 0, &r, HELPREQ_CONTEXT));
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
}

TEST_F(HelpTest, RequestKindsChooseCommandAndData) {
  HELPRESNAME name = {ql::utl::libraryInstance(), MAKEINTRESOURCE(72), MAKEINTRESOURCE(262)};
  HELPREQUEST r = namedRequest(&name, 2, 1, 717);
  r.lpszKey = "put";
  std::string topic = std::to_string(helpt::shippedNumber(2, 1, 717));
  struct Case {
    SHORT kind;
    const char* want;  // the request line, or null when nothing is asked
  } cases[] = {
      {-1, "QL30.HLP HELP_QUIT 0"},
      {1, nullptr},  // HELP_CONTEXT with the topic, below
      {2, nullptr},  // HELP_CONTEXTPOPUP
      {3, "QL30.HLP HELP_INDEX 0"},
      {4, "QL30.HLP HELP_INDEX 0"},
      {8, "QL30.HLP HELP_HELPONHELP 0"},
      {9, nullptr},
      {10, nullptr},
      {11, "QL30.HLP HELP_KEY \"put\""},
      {5, ""}, {6, ""}, {7, ""}, {12, ""}, {0, ""}, {-2, ""}, {100, ""},
  };
  // A null entry stands for a command that carries the topic number, and its line is put together
  // here from the tree's text form. An empty entry means that the call must return FALSE and leave
  // the log empty.
  for (const Case& k : cases) {
    ql::platform::winhelp::clearLog();
    std::string want = k.want ? k.want : "";
    if (!k.want) {
      const char* cmd = k.kind == 1 ? "HELP_CONTEXT" : k.kind == 2 ? "HELP_CONTEXTPOPUP" : "HELP_SETINDEX";
      want = std::string("QL30.HLP ") + cmd + " " + topic;
    }
    BOOL ok = HELPSHOWHELP(0, 11, 22, &r, k.kind);
    if (want.empty()) {
      EXPECT_FALSE(ok) << k.kind;
      EXPECT_TRUE(ql::platform::winhelp::log().empty()) << k.kind;
    } else {
      EXPECT_TRUE(ok) << k.kind;
      EXPECT_EQ(helpt::requests(), std::vector<std::string>{want}) << k.kind;
    }
  }
  // No key text for a key request, no file name at all: nothing is asked.
  ql::platform::winhelp::clearLog();
  r.lpszKey = nullptr;
  EXPECT_FALSE(HELPSHOWHELP(0, 0, 0, &r, HELPREQ_KEY));
  // The key text is put back before the file name is taken away, so each refusal has a single
  // cause.
  r.lpszKey = "put";
  r.lpszHelpFile = nullptr;
  EXPECT_FALSE(HELPSHOWHELP(0, 0, 0, &r, HELPREQ_INDEX));
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
  // A refusal by WinHelp is a failure.
  r.lpszHelpFile = "QL30.HLP";
  helpt::refused() = HELP_INDEX;
  EXPECT_FALSE(HELPSHOWHELP(0, 0, 0, &r, HELPREQ_INDEX));
}

// The help window gets the larger strip on each axis. For (100,200)-(380,300) on 640 x 480 there
// are 100 pixels to the left and 260 to the right, 200 above and 180 below, which gives x 380, y
// 0, width 260 and height 200. If either size is too small, help is still asked for but no
// placement is sent.
TEST_F(HelpTest, HelpWindowPlacedInTheWiderAndTallerFreeStrip) {
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  ASSERT_EQ(desk.right - desk.left, 640);
  ASSERT_EQ(desk.bottom - desk.top, 480);
  HELPRESNAME name = {ql::utl::libraryInstance(), MAKEINTRESOURCE(72), MAKEINTRESOURCE(262)};
  HELPREQUEST r = namedRequest(&name, 2, 1, 717);
  struct Case {
    RECT asking;
    SHORT kind;
    const char* placement;  // the HELP_SETWINPOS line's data, or null for none
  } cases[] = {
      {{20, 10, 120, 100}, HELPREQ_CONTEXT, "120,100,520,380 max 0"},   // right and below
      {{500, 400, 620, 470}, HELPREQ_INDEX, "0,0,500,400 max 0"},       // left and above
      {{100, 200, 380, 300}, HELPREQ_HELPONHELP, "380,0,260,200 max 0"},  // right is wider, above taller
      {{200, 10, 390, 330}, HELPREQ_CONTEXT, nullptr},                  // 250 wide at most: not placed
      {{10, 10, 100, 330}, HELPREQ_CONTEXT, nullptr},                   // 150 high at most: not placed
      {{20, 10, 120, 100}, HELPREQ_POPUP, nullptr},                     // pop-ups are never placed
      {{20, 10, 120, 100}, HELPREQ_SETINDEX, nullptr},
  };
  for (const Case& k : cases) {
    ql::platform::winhelp::clearLog();
    r.lpRect = &k.asking;
    EXPECT_TRUE(HELPSHOWHELP(0, 0, 0, &r, k.kind)) << k.kind;
    std::vector<std::string> got = helpt::requests();
    ASSERT_EQ(got.size(), k.placement ? 2u : 1u) << k.asking.left;
    if (k.placement) {
      EXPECT_EQ(got[0], std::string("QL30.HLP HELP_SETWINPOS ") + k.placement);
      // Six 16-bit fields and the two-character member name make 14 bytes.
      EXPECT_EQ(ql::platform::winhelp::log()[0].winInfo.wStructSize, 14);
      EXPECT_EQ(ql::platform::winhelp::log()[0].winInfo.rgchMember[0], 0);
    }
  }
  // A refused placement fails the request before help is asked.
  ql::platform::winhelp::clearLog();
  // With the placement refused, a log of one entry shows that the help command itself was never
  // sent.
  helpt::refused() = HELP_SETWINPOS;
  r.lpRect = &cases[0].asking;
  EXPECT_FALSE(HELPSHOWHELP(0, 0, 0, &r, HELPREQ_CONTEXT));
  ASSERT_EQ(ql::platform::winhelp::log().size(), 1u);
  EXPECT_EQ(ql::platform::winhelp::log()[0].command, HELP_SETWINPOS);
}

TEST_F(HelpTest, ShowHelpUsesTheCurrentContextOrTheIndex) {
  EXPECT_TRUE(CXTHELPSHOWHELP(0));
  EXPECT_EQ(helpt::requests(), std::vector<std::string>{"QL30.HLP HELP_INDEX 0"});

  ql::platform::winhelp::clearLog();
  CXTHELPSETCONTEXT(1, 717);
  EXPECT_TRUE(CXTHELPSHOWHELP(0));
  EXPECT_EQ(helpt::requests(),
            std::vector<std::string>{"QL30.HLP HELP_CONTEXT " + std::to_string(helpt::shippedNumber(2, 1, 717))});

  // Context help for a moment: the triple comes back as it was.
  ql::platform::winhelp::clearLog();
  // The dialog number is used for this one request. The context set above, 1 and 717, must be
  // current again afterwards.
  EXPECT_EQ(CXTHELPSHOWCONTEXTHELP(0, 2, 699), 8752);
  EXPECT_EQ(helpt::requests(),
            std::vector<std::string>{"QL30.HLP HELP_CONTEXT " + std::to_string(helpt::shippedNumber(2, 2, 699))});
  HELPCONTEXT c;
  CXTHELPGETCONTEXT(&c);
  EXPECT_EQ(c.wContext, 1);
  EXPECT_EQ(c.wDialog, 717);

  // A context the tree does not know asks for nothing, but the call still ends well.
  ql::platform::winhelp::clearLog();
  CXTHELPSETCONTEXT(77, 1);
  EXPECT_TRUE(CXTHELPSHOWHELP(0));
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
}

TEST_F(HelpTest, ShowHelpFailsWithoutMemoryOrHelpFileName) {
  CXTHELPSETCONTEXT(1, 717);
  // A budget equal to the bytes already in use makes any further allocation fail. The old budget
  // is put back before the next checks, which need memory again.
  DWORD old = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes());
  EXPECT_FALSE(CXTHELPSHOWHELP(0));
  ql::platform::gmem::setBudget(old);
  EXPECT_TRUE(ql::platform::winhelp::log().empty());

  // This source has no string groups, so the help file's name cannot be loaded. It is a local
  // object and must be detached before the test ends. The last call then shows that neither
  // failure left a lasting effect.
  struct NoGroups : ql::utl::strmgr::GroupSource {
    std::unique_ptr<ql::utl::strmgr::GroupReader> open(WORD) override { return nullptr; }
  } none;
  ql::utl::strmgr::setSourceForTesting(&none);
  EXPECT_FALSE(CXTHELPSHOWHELP(0));
  ql::utl::strmgr::setSourceForTesting(nullptr);
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
  EXPECT_TRUE(CXTHELPSHOWHELP(0));
  EXPECT_EQ(ql::platform::winhelp::log().size(), 1u);
}

// A window that answers the global help message with wParam + 1000.
LRESULT answeringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message number is compared with 0 first, because an unregistered message would have number
  // 0 and then match WM_NULL.
  if (msg != 0 && msg == HELPGETGLOBALHELPMSGID()) {
    EXPECT_EQ(lParam, 0);
    return 1000 + wParam;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(HelpTest, WindowsAskTheirTopLevelWindowForHelp) {
  // The library's start registered the message under its name.
  UINT msg = HELPGETGLOBALHELPMSGID();
  // Registered messages are numbered from 0xC000 up, and the same name gives the same number
  // again. A second HELPINIT must therefore leave the number unchanged.
  EXPECT_GE(msg, 0xC000u);
  EXPECT_EQ(msg, RegisterWindowMessage("gwaysgjl_#u$o^l$r^e#s@i*b@"));
  EXPECT_EQ(CXTHELPGETGLOBALHELPMSG(), msg);
  EXPECT_TRUE(HELPINIT());
  EXPECT_EQ(HELPGETGLOBALHELPMSGID(), msg);
  EXPECT_TRUE(HELPDEALLOC());

  WNDCLASS wc{};
  wc.lpfnWndProc = answeringProc;
  wc.lpszClassName = "QlHelpAnswering";
  RegisterClass(&wc);
  // The leaf is two child levels below the top window, while the pop-up is tied to it by ownership
  // alone. Both must lead to the same top window, whose answer to 696 is 1696.
  HWND top = track(CreateWindow("QlHelpAnswering", "top", WS_OVERLAPPED, 0, 0, 200, 200, 0, 0, 0, nullptr));
  HWND mid = track(CreateWindow("QlHelpAnswering", "mid", WS_CHILD, 0, 0, 100, 100, top, 0, 0, nullptr));
  HWND leaf = track(CreateWindow("QlHelpAnswering", "leaf", WS_CHILD, 0, 0, 50, 50, mid, 0, 0, nullptr));
  HWND owned = track(CreateWindow("QlHelpAnswering", "owned", WS_POPUP, 0, 0, 50, 50, top, 0, 0, nullptr));
  ASSERT_TRUE(top && mid && leaf && owned);
  EXPECT_EQ(HELPGETTOPLEVELWINDOW(leaf), top);
  EXPECT_EQ(HELPGETTOPLEVELWINDOW(owned), top);
  EXPECT_EQ(HELPGETTOPLEVELWINDOW(top), top);
  EXPECT_EQ(HELPGETTOPLEVELWINDOW(0), 0);
  EXPECT_EQ(HELPSENDFORHELP(leaf, 696), 1696);
  EXPECT_EQ(HELPSENDFORHELP(0, 696), 0);
}

TEST_F(HelpTest, CommonDialogHookActsOnlyOnTheHelpCommands) {
  CXTHELPSETCONTEXT(1, 758);
  // The number 1038 also appears with other messages, so a hook that looked at wParam without
  // checking for WM_COMMAND would fail here.
  struct Case {
    UINT msg;
    WPARAM wParam;
    BOOL want;
  } cases[] = {
      {WM_COMMAND, 1038, 1}, {WM_COMMAND, 3, 1}, {WM_COMMAND, 1, 0}, {WM_COMMAND, 2, 0},
      {WM_COMMAND, 1039, 0}, {WM_KEYDOWN, 1038, 0}, {WM_INITDIALOG, 3, 0}, {WM_SYSCOMMAND, 1038, 0},
  };
  for (const Case& k : cases) {
    ql::platform::winhelp::clearLog();
    EXPECT_EQ(DEFHELPHOOK(0, k.msg, k.wParam, 0), k.want) << k.msg << " " << k.wParam;
    EXPECT_EQ(ql::platform::winhelp::log().size(), k.want ? 1u : 0u) << k.msg << " " << k.wParam;
    if (k.want) {
      EXPECT_EQ(ql::platform::winhelp::log()[0].data, helpt::shippedNumber(2, 1, 758));
    }
  }
}

}  // namespace
