// The parser and token filter: precedence, statement forms, the filter's
// choices between readings of a word, and failures with their places.
#include <gtest/gtest.h>

#include <string>

#include "ql30cmp/parser.h"
#include "ql30cmp/tokens.h"
#include "ql30cmp/trace.h"

using namespace ql::cmp;

namespace {

// Folds a failed parse into the returned string, as "error 6 at 1" for id 6 at column 1, so a
// table test that expected a tree shows the failure in its mismatch message. Only the column is
// kept, as the expressions in the tables are single lines.
std::string exprTree(const std::string& text) {
  ParseResult r = parse(text, StartForm::Expression);
  if (!r.ok) return "error " + std::to_string(r.error.id) + " at " + std::to_string(r.error.at.col);
  return printTree(r.tree, r.tree.root);
}

// The tree of the first statement of a command.
std::string commandTree(const std::string& text) {
  ParseResult r = parse(text, StartForm::Command);
  if (!r.ok) return "error " + std::to_string(r.error.id) + " at " + std::to_string(r.error.at.col);
  // The root of a command is a block whose kids are its statements. Only the first is printed, so
  // a table entry that held a second statement would not have it checked.
  const Node& block = r.tree[r.tree.root];
  // An empty block has no kids[0] to print, so it gets a marker of its own.
  if (block.kids.empty()) return "(empty)";
  return printTree(r.tree, block.kids[0]);
}

// The tokens the parser read, as "token/value" for words of the text.
struct Read {
  int tok;
  // The meaning depends on tok: for a Property it is the number of the property, for a Constant
  // the number of the constant, for a Compare the token number of the operator.
  int value;
  // The exact slice of the source that the token covers, so a token joined from several words
  // holds them all, as in "is not in".
  std::string text;
};
// Runs a whole parse with token recording switched on, because the reading of a word depends on
// what the parser can accept at that point. The result's ok flag is not looked at, so a text that
// fails yields just the tokens recorded for it. Entry 0 is the start token of the form; the words
// of the text begin at index 1.
std::vector<Read> tokensOf(const std::string& text, StartForm form = StartForm::Command) {
  ParseResult r = parse(text, form, true);
  std::vector<Read> out;
  for (const Token& t : r.tokens) out.push_back(Read{t.tok, t.value, text.substr(t.at.pos, t.at.len)});
  return out;
}
// Matches the whole slice exactly, so "=" does not find ">=". The count nth starts at zero and
// goes down only on a match, since && skips the decrement otherwise: with nth 1 the first match is
// passed over and the second returned. The pointer refers into the caller's vector and must not be
// used after that vector is assigned again.
const Read* find(const std::vector<Read>& tokens, const std::string& word, int nth = 0) {
  for (const Read& t : tokens)
    if (t.text == word && nth-- == 0) return &t;
  // Reached when the word occurs fewer than nth + 1 times, which includes a word that was
  // swallowed into a longer joined token.
  return nullptr;
}

}  // namespace

// Printed trees put the operator first, so the nesting shows what binds tighter. From loosest to
// tightest the table fixes or, and, comparisons, the joins & and &&, plus and minus, the
// multiplying group, ^, then the bit operators, with unary signs tighter still. Thus "2 ^ 1 !| 2"
// groups 1 !| 2 first. Operators of one level group to the left, except ^, which groups to the
// right. An "as" type belongs to the comparison before it and is printed ahead of both operands.
TEST(Parser, PrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"a - b - c", "(- (- a b) c)"},
      {"a ^ b ^ c", "(^ a (^ b c))"},
      {"a / b div c mod d", "(mod (div (/ a b) c) d)"},
      {"a or b and c", "(or a (and b c))"},
      {"a and b or c", "(or (and a b) c)"},
      {"a and b = c", "(and a (= b c))"},
      {"a = b & c", "(= a (& b c))"},
      {"a && b & c", "(& (&& a b) c)"},
      {"a & b + c", "(& a (+ b c))"},
      {"a + b * c", "(+ a (* b c))"},
      {"a * b ^ c", "(* a (^ b c))"},
      {"2 ^ 1 !| 2", "(^ 2 (!| 1 2))"},
      {"a bitor b !^ c", "(!^ (!| a b) c)"},
      {"a !| b !& c", "(!| a (!& b c))"},
      {"a bitand b !<< c", "(!& a (!<< b c))"},
      {"a !>> b !<< c", "(!<< (!>> a b) c)"},
      {"not a = b", "(= (not a) b)"},
      {"- a ^ 2", "(^ (- a) 2)"},
      {"bitnot a !| b", "(!| (!~ a) b)"},
      {"argument 1 + 2", "(+ (argument 1) 2)"},
      {"(a + b) * c", "(* (+ a b) c)"},
      {"a < b <= c", "(<= (< a b) c)"},
      {"a is b", "(is a b)"},
      {"a is not b", "(is not a b)"},
      {"a is in b & c", "(is in a (& b c))"},
      {"x is not in y", "(is not in x y)"},
      {"a contains b and c", "(and (contains a b) c)"},
      {"a <> b as number", "(<> as number a b)"},
      {"a = b as name or c", "(or (= as name a b) c)"},
      {"\"a\" & 1 + 2", "(& \"a\" (+ 1 2))"},
      {"name of button 1 & \"x\"", "(& (prop name (of (Button 1))) \"x\")"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the source text is
  // streamed because the trees alone don't tell which row failed.
  for (const Case& c : cases) EXPECT_EQ(exprTree(c.text), c.tree) << c.text;
}

// Chunks and objects print their containers differently: "word 2 of x" gives (word 2 x) with the
// container as a plain kid, while "field x of page 3" wraps it as (of (page 3)). A known property
// before "of" prints as prop, and a name that is no known property, such as owner, prints as
// userprop. Each bracket pair after a name makes its own args group, so grid[1, 2][3] has two.
TEST(Parser, Expressions) {
  struct Case {
    const char* text;
    const char* tree;
  } cases[] = {
      {"word 2 of x", "(word 2 x)"},
      {"word i of x", "(word i x)"},
      {"first item of the text of field 1", "(first item (prop text (of (Field 1))))"},
      {"characters 2 to 4 of x", "(chars 2 4 x)"},
      {"last page", "(last page)"},
      // Ordinals before object words: the object of that number (last: 0).
      {"second button of page 2", "(Button second (of (page 2)))"},
      {"last field", "(Field last)"},
      {"next page of this book", "(next page (of this book))"},
      {"page id 3 of book \"b\"", "(page id 3 (of (book \"b\")))"},
      {"field x of page 3", "(Field x (of (page 3)))"},
      {"bounds of button id 7", "(prop bounds (of (Button id 7)))"},
      {"my name", "(my prop name)"},
      {"my total(1, 2)", "(my (call total (args 1 2)))"},
      {"tally(3) of page 1", "(call tally (args 3) (of (page 1)))"},
      {"owner of button 1", "(userprop owner (of (Button 1)))"},
      {"grid[1, 2][3]", "(index grid (args 1 2) (args 3))"},
      {"sqrt(4) + abs(x)", "(+ (fn sqrt (args 4)) (fn abs (args x)))"},
      {"sysversion", "sysversion"},
      {"pi * 2", "(* constant pi 2)"},
      {"keyF1", "constant keyF1"},
      {"black", "constant black"},
      {"raised", "literal raised"},
      {"this page", "this page"},
      {"self & target", "(& self target)"},
      {"menustate(\"Edit\" in menu \"Top\" at reader, 2)",
       "(menustate \"Edit\" (in \"Top\") (at reader) 2)"},
      {"setmenuname(\"a\", \"b\")", "(setmenuname \"a\" \"b\")"},
      {"dimensions(grid)", "(dimensions grid)"},
      {"resourcecount(bitmap, 1)", "(resourcecount bitmap 1)"},
      {"bitmap \"logo\" of book 1", "(bitmap \"logo\" (of (book 1)))"},
      {"cursor of button 1", "(cursor of (Button 1))"},
      {"textfrompoint(1, 2) of field 1", "(textfrompoint (args 1 2) (of (Field 1)))"},
      {"it", "it"},
  };
  for (const Case& c : cases) EXPECT_EQ(exprTree(c.text), c.tree) << c.text;
}

// The same comma pair becomes a different node according to the statement: "put 1, 2 after x"
// holds (list 1 2), whereas "move to 1, 1" holds (point 1 1). A leading word that starts no known
// statement makes a message, so "doit" alone gives a message with empty args. Optional clauses
// appear as kids only when written, which is why "pop" prints just (pop).
TEST(Parser, StatementForms) {
  struct Case {
    const char* text;
    const char* tree;  // the tree of the first statement, or its beginning when it ends in "..."
  } cases[] = {
      {"activate button 1", "(activate (Button 1))"},
      {"activate menuitem \"Cut\" in menu \"Edit\" at author", "(activate menuitem \"Cut\" (menu \"Edit\") (at author))"},
      {"add menu \"Extra\" alias \"x\" position 2 at reader with helptext \"h\"",
       "(add menu \"Extra\" (alias \"x\") (position 2) (at reader) (with \"h\"))"},
      {"add menuitem \"Go\" to menu \"Extra\" in menu \"Top\"", "(add menuitem \"Go\" (menu \"Extra\") (in \"Top\"))"},
      {"align 1", "(align 1)"},
      {"ask \"Name?\" with \"you\"", "(ask \"Name?\" (with \"you\"))"},
      {"ask password \"p\"", "(ask password \"p\")"},
      {"beep 3", "(beep 3)"},
      {"break", "(break)"},
      {"break to system", "(break to system)"},
      {"break while", "(break while)"},
      {"break step i", "(break step i)"},
      {"break outer", "(break outer)"},
      {"clear x", "(clear x)"},
      {"clear target", "(clear target)"},
      {"clear self", "(clear self)"},
      {"clear button 2", "(clear (Button 2))"},
      {"closefile \"a.txt\"", "(closefile \"a.txt\")"},
      {"closeremote application \"A\" topic \"T\"", "(closeremote (application \"A\") (topic \"T\"))"},
      {"continue do", "(continue do)"},
      {"continue step", "(continue step)"},
      {"copy resource \"a\" to book \"b\"", "(copy resource \"a\" (to (book \"b\")))"},
      {"createfile \"x\"", "(createfile \"x\")"},
      {"decrement n by 2", "(decrement n (by 2))"},
      {"disable menuitem \"Cut\" in menu \"Edit\"", "(disable menuitem \"Cut\" (menu \"Edit\"))"},
      {"enable menu \"Edit\" at both", "(enable menu \"Edit\" (at both))"},
      {"check menuitem 2", "(check menuitem 2)"},
      {"remove menu \"Edit\"", "(remove menu \"Edit\")"},
      {"remove separator 2 in menu \"Edit\"", "(remove separator 2 (menu \"Edit\"))"},
      {"remove resource \"r\"", "(remove resource \"r\")"},
      {"remove pageimage", "(remove pageimage)"},
      {"drag button 1 within page 1 silently", "(drag (Button 1) (within (page 1)) silently)"},
      {"draw a rectangle tool from 1, 2 to 3, 4 to 5, 6 with shift and ctrl",
       "(draw Rectangle tool (from (point 1 2)) (to (point 3 4)) (to (point 5 6)) (with shift ctrl))"},
      {"draw with line at 10, 10", "(draw Line (at (point 10 10)))"},
      {"edit script of button 1", "(edit script (Button 1))"},
      {"execute \"beep 1\"", "(execute \"beep 1\")"},
      {"executeremote \"x\" application \"A\"", "(executeremote \"x\" (application \"A\"))"},
      {"export x as \"f\" using \"t\"", "(export x (as \"f\") (using \"t\"))"},
      {"export resource \"r\" as \"f\"", "(export resource \"r\" (as \"f\"))"},
      {"extend select button 1, button 2", "(extend select (list (Button 1) (Button 2)))"},
      {"fill grid with 0 in [2] [item] order", "(fill grid (with 0) (in 2 item))"},
      {"flip all pages", "(flip all pages)"},
      {"flip 3 pages", "(flip 3 pages)"},
      {"format date d as \"x\" from \"y\"", "(format date d (as \"x\") (from \"y\"))"},
      {"forward", "(forward)"},
      {"forward to system", "(forward to system)"},
      {"forward print 1", "(forward (forward print (args 1)))"},
      {"fxdissolve fast to black", "(fxdissolve fast (to black))"},
      {"fxdissolve to x", "(fxdissolve (to x))"},
      {"fxwipe left slow to white", "(fxwipe left slow (to white))"},
      {"fxzoom normal at 1, 2", "(fxzoom normal (at (point 1 2)))"},
      {"transition \"iris\" at 1, 2 to black", "(transition \"iris\" (at (point 1 2)) (to constant black))"},
      {"get 1, 2", "(get (list 1 2))"},
      {"go to page 3 with password \"p\"", "(go to (page 3) (with \"p\"))"},
      {"go next page", "(go (next page))"},
      {"hide menubar", "(hide menubar)"},
      {"hide button 1", "(hide (Button 1))"},
      {"import \"a\" as \"b\" using \"c\"", "(import \"a\" (as \"b\") (using \"c\"))"},
      {"import pages 1 to 3 of \"b\" without background", "(import pages 1 (to 3) (of \"b\") (without))"},
      {"import bitmap resource \"f\" as \"n\"", "(import bitmap resource \"f\" (as \"n\"))"},
      {"importgraphic \"p.bmp\"", "(importgraphic \"p.bmp\")"},
      {"increment n", "(increment n)"},
      {"insert graphic x before text of field 1", "(insert graphic x (before (prop text (of (Field 1)))))"},
      {"local a, b[3]", "(local (param a) (param b (dims 3)))"},
      {"local real variables x", "(local real (param x))"},
      {"system dynamic list[,]", "(system (param dynamic list (dims _ _)))"},
      {"magnify 2 at 5, 5", "(magnify 2 (at (point 5 5)))"},
      {"move button 1 by 10, 0", "(move (Button 1) (by (point 10 0)))"},
      {"move to 1, 1", "(move (to (point 1 1)))"},
      {"new page", "(new (page))"},
      {"open \"b\"", "(open \"b\")"},
      {"close \"b\"", "(close \"b\")"},
      {"openfile \"f\"", "(openfile \"f\")"},
      {"pause 30 ticks", "(pause 30 ticks)"},
      {"pop x into y", "(pop x (into y))"},
      {"pop", "(pop)"},
      {"print all pages", "(print all pages)"},
      {"print eject", "(print eject)"},
      {"print 2 pages", "(print 2 pages)"},
      {"push 1, 2 onto s", "(push (list 1 2) (onto s))"},
      {"put 1, 2 after x", "(put (list 1 2) (after x))"},
      {"put x", "(put x)"},
      {"readfile \"f\" for 10", "(readfile \"f\" (for 10))"},
      {"store backgroundimage", "(store backgroundimage)"},
      {"replace resource \"a\" with \"b\"", "(replace resource \"a\" (with \"b\"))"},
      {"request \"Sure?\" with \"Yes\" or \"No\" or \"Maybe\"",
       "(request \"Sure?\" (with \"Yes\") (or \"No\") (or \"Maybe\"))"},
      {"request a or b", "(request (or a b))"},
      {"reset x", "(reset x)"},
      {"respondremote 1, 2", "(respondremote (list 1 2))"},
      {"restore menubar at reader", "(restore menubar (at reader))"},
      {"restore system", "(restore system)"},
      {"return x + 1", "(return (+ x 1))"},
      {"run \"app\" minimized", "(run \"app\" minimized)"},
      {"save as exe \"a\", \"b\"", "(save as exe \"a\" \"b\")"},
      {"save changes to \"b\"", "(save changes \"b\")"},
      {"search again", "(search again)"},
      {"search page records for \"x\" by case as word locateonly",
       "(search page records (for \"x\") (by) (as) locateonly)"},
      {"search in field 1, field 2 for \"x\"", "(search (in (list (Field 1) (Field 2))) (for \"x\"))"},
      {"search excluding background for \"x\"", "(search (excluding) (for \"x\"))"},
      {"seed 7", "(seed 7)"},
      {"seekfile \"f\" for 10 from 0", "(seekfile \"f\" (for 10) (from 0))"},
      {"select button 1", "(select (Button 1))"},
      {"select all button", "(select all Button)"},
      {"select all from 0, 0 to 10, 10", "(select all (from (point 0 0)) (to (point 10 10)))"},
      {"send refresh 1, 2 to page 2 in x", "(send (message refresh (args 1 2)) (to (page 2)) (in x))"},
      {"send (\"ref\" & \"resh\") to system 3", "(send (message (& \"ref\" \"resh\") (args)) (to system) 3)"},
      {"sendnotifyafter moved to button 1", "(sendnotifyafter (message moved (args)) (to (Button 1)))"},
      {"set x to 1, 2", "(set x (to (list 1 2)))"},
      {"set name of button 1 to \"b\"", "(set (prop name (of (Button 1))) (to \"b\"))"},
      {"setremote \"i\" to 3 topic \"t\"", "(setremote \"i\" (to 3) (topic \"t\"))"},
      {"show field 1 as modal at 1, 2", "(show (Field 1) (as modal) (at (point 1 2)))"},
      {"show scrollbar", "(show scrollbar)"},
      {"sort by descending text x, y", "(sort (by (key descending text x) (key y)))"},
      {"sort pages 1 to 9 by number n", "(sort pages 1 (to 9) (by (key number n)))"},
      {"untranslatewindowmessage 5 for x", "(untranslatewindowmessage 5 (for x))"},
      {"untranslateallwindowmessages", "(untranslateallwindowmessages)"},
      {"unlinkdll \"lib\"", "(unlinkdll \"lib\")"},
      {"unlinkdll functions \"f\" from \"lib\"", "(unlinkdll function \"f\" (from \"lib\"))"},
      {"unselect button 1", "(unselect (Button 1))"},
      {"writefile x to \"f\"", "(writefile x (to \"f\"))"},
      {"x = 1", "(= x 1)"},
      {"item 2 of x = 3", "(= (item 2 x) 3)"},
      {"grid[1] = 2", "(= (index grid (args 1)) 2)"},
      {"total of page 1 = 4", "(= (userprop total (of (page 1))) 4)"},
      {"doit 1, \"two\"", "(message doit (args 1 \"two\"))"},
      {"doit", "(message doit (args))"},
      {"(\"do\" & \"it\") 1", "(message (& \"do\" \"it\") (args 1))"},
      {"if a then\n beep 1\nelse\n beep 2\nend if", "(if a (block\n  (beep 1)) (block\n  (beep 2)))"},
      {"if a\n beep 1\nend", "(if a (block\n  (beep 1)))"},
      {"while a\nend while", "(while a (block))"},
      {"do\n beep 1\nuntil a", "(do (block\n  (beep 1)) a)"},
      {"step i from 1 to 3\nend step", "(step i 1 3 (block))"},
      {"conditions\n when a\n  beep 1\n when b\n else\n  beep 2\nend conditions",
       "(conditions\n  (when a (block\n    (beep 1)))\n  (when b (block))\n  (else (block\n    (beep 2))))"},
      {"start spooler\n print 1\nend spooler", "(spooler (block\n  (print 1)))"},
      {"in page 2\n beep 1\nend in", "(in (page 2) (block\n  (beep 1)))"},
      {"in context of button 1\nend", "(in context (Button 1) (block))"},
      {"linkdll \"user\"\n int MessageBeep(word)\n pointer GetIt Other = \"x\" ()\nend linkdll",
       "(linkdll\n  \"user\"\n  (dllfunction int MessageBeep (params word))\n  (dllfunction pointer GetIt Other \"x\" (params)))"},
      {"translatewindowmessage for x\n before 5 send hit to page 1\n on 6 get val of x return long\nend",
       "(translatewindowmessage\n  (for x)\n  (before send hit 5 (to (page 1)))\n  (on get val 6 (of x) long))"},
  };
  // The complete tree is compared, including the line breaks and indentation that printTree puts
  // around nested blocks, so a change to its layout shows up here as well as a change to the
  // grammar.
  for (const Case& c : cases) EXPECT_EQ(commandTree(c.text), c.tree) << c.text;
}

TEST(Parser, Handlers) {
  // One script covers the five handler kinds together with leading blank lines and a comment,
  // typed, fixed, dynamic and by-reference parameters, and both ways of closing: "end" with the
  // handler's name and "end" alone.
  const char* script =
      "\n\n-- two handlers\n"
      "to handle buttonClick x, int y by reference, fixed g[2, 3], dynamic d[,]\n"
      "  beep 1\n"
      "end buttonClick\n"
      "to get name\n  return \"n\"\nend name\n"
      "to set total v to int w\nend\n"
      "notifybefore moved a\nend moved\n"
      "notifyafter moved\nend";  // no line break after the last line
  ParseResult r = parse(script, StartForm::Script);
  // A failed parse stops the test here, as the tree it leaves would only produce a confusing
  // mismatch below; the streamed id, line and column say where the script broke.
  ASSERT_TRUE(r.ok) << r.error.id << " line " << r.error.at.line << " col " << r.error.at.col;
  // In a set handler the parameter after "to" is the assigned value, so "int w" stands outside the
  // params list that holds v. An empty dimension, as in d[,], prints as an underscore for each
  // missing size, giving two for one comma.
  EXPECT_EQ(printTree(r.tree, r.tree.root),
            "(script\n"
            "  (handler handle buttonClick\n"
            "    (params (param x) (param int y byref) (param fixed g (dims 2 3)) (param dynamic d (dims _ _)))\n"
            "    (block\n      (beep 1)))\n"
            "  (handler get name\n    (params)\n    (block\n      (return \"n\")))\n"
            "  (handler set total\n    (params (param v))\n    (param int w)\n    (block))\n"
            "  (handler notifybefore moved\n    (params (param a))\n    (block))\n"
            "  (handler notifyafter moved\n    (params)\n    (block)))");

  // A second name after the handler's name: a name that a parameter
  // follows; a lone name is the first parameter.
  struct Head {
    const char* text;
    // The printed parameter list only. In "go there x, y" the word "there" is followed by another
    // name and so is left out, while in "go x, y" the comma after x makes x itself the first
    // parameter.
    const char* params;
  } heads[] = {
      {"to handle go there x, y\nend", "(params (param x) (param y))"},
      {"to handle go there int x\nend", "(params (param int x))"},
      {"to handle go there fixed g[2]\nend", "(params (param fixed g (dims 2)))"},
      {"to handle go x\nend", "(params (param x))"},
      {"to handle go x, y\nend", "(params (param x) (param y))"},
      {"to handle go x[3]\nend", "(params (param x (dims 3)))"},
      {"to handle go x by reference\nend", "(params (param x byref))"},
      {"to set total other v to w\nend", "(params (param v))"},
  };
  for (const Head& h : heads) {
    ParseResult hr = parse(h.text, StartForm::Script);
    // An ASSERT inside the loop leaves the whole test, so heads after a failing one are not tried;
    // the next line indexes into the tree and needs a successful parse.
    ASSERT_TRUE(hr.ok) << h.text << ": " << hr.error.id << " col " << hr.error.at.col;
    // Tree kids are indexes rather than nodes, hence the double lookup: the root script's first
    // kid gives the handler, and the handler's own first kid is its params node.
    const Node& handler = hr.tree[hr.tree[hr.tree.root].kids[0]];
    EXPECT_EQ(printTree(hr.tree, handler.kids[0]), h.params) << h.text;
  }

  // A script without handlers is valid, whether it holds only blank lines and a comment or no
  // characters whatever; the result is a script node with no kids.
  ParseResult empty = parse("\n\n  \n-- nothing\n", StartForm::Script);
  ASSERT_TRUE(empty.ok);
  EXPECT_TRUE(empty.tree[empty.tree.root].kids.empty());
  EXPECT_TRUE(parse("", StartForm::Script).ok);
}

TEST(TokenFilter, ContextWordsAndNames) {
  // "name" is a property in an expression, the handler's own word in a head.
  auto t = tokensOf("get name of button 1");
  // Guards the dereferences that follow, since find gives null when no token has exactly this
  // text.
  ASSERT_NE(find(t, "name"), nullptr);
  EXPECT_EQ(find(t, "name")->tok, tok::Property);
  EXPECT_EQ(find(t, "name")->value, 0x401B);
  // The word "of" has three readings, picked by what stands before it: OfObject after a property
  // or object, OfChunk after a chunk such as "word 2", and plain Of after the script word of an
  // edit statement.
  EXPECT_EQ(find(t, "of")->tok, tok::OfObject);
  t = tokensOf("to get name\nend name\n", StartForm::Script);
  // This is the occurrence in the handler's head, as find returns the first match and "end name"
  // comes later.
  EXPECT_EQ(find(t, "name")->tok, tok::NameWord);

  t = tokensOf("put word 2 of x into y");
  EXPECT_EQ(find(t, "of")->tok, tok::OfChunk);
  t = tokensOf("edit script of button 1");
  EXPECT_EQ(find(t, "script")->tok, tok::ScriptWord);
  EXPECT_EQ(find(t, "of")->tok, tok::Of);
  t = tokensOf("put script of button 1 into x");
  EXPECT_EQ(find(t, "script")->tok, tok::Property);
  EXPECT_EQ(find(t, "script")->value, 0x4023);

  // "is not in" is one token over the three words.
  t = tokensOf("x is not in y", StartForm::Expression);
  // Five tokens are the start token, x, the joined operator, y and the end token. Had the three
  // words stayed apart there would be seven. The size is asserted because the lines below index
  // the vector directly.
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[2].tok, tok::IsNotIn);
  EXPECT_EQ(t[2].text, "is not in");
  t = tokensOf("x is not y", StartForm::Expression);
  // Here the filter must look past "not" to see whether "in" follows. It finds y instead, so the
  // operator stops at two words and y still arrives as a token of its own.
  EXPECT_EQ(t[2].tok, tok::IsNot);
  EXPECT_EQ(t[2].text, "is not");

  // "=" assigns at the start of a statement and compares inside an expression.
  t = tokensOf("x = 1");
  EXPECT_EQ(find(t, "=")->tok, tok::Equals);
  t = tokensOf("put x = 1 into y");
  EXPECT_EQ(find(t, "=")->tok, tok::Compare);
  // All comparison operators share the Compare token, and the value tells them apart by carrying
  // the operator's own token number.
  EXPECT_EQ(find(t, "=")->value, tok::Equals);
  t = tokensOf("put x >= 1 into y");
  EXPECT_EQ(find(t, ">=")->tok, tok::Compare);
  EXPECT_EQ(find(t, ">=")->value, tok::GreaterEq);

  // Colours are words after "to" in a transition, constants elsewhere.
  t = tokensOf("fxdissolve to black");
  EXPECT_EQ(find(t, "black")->tok, tok::Black);
  t = tokensOf("put black into x");
  EXPECT_EQ(find(t, "black")->tok, tok::Constant);
  EXPECT_EQ(find(t, "black")->value, 11);
  t = tokensOf("put gray & white into x");
  EXPECT_EQ(find(t, "gray")->value, 18);
  EXPECT_EQ(find(t, "white")->value, 10);
  t = tokensOf("put pi + tab + keyF1 into x");
  EXPECT_EQ(find(t, "pi")->value, 2);
  EXPECT_EQ(find(t, "tab")->value, 8);
  EXPECT_EQ(find(t, "keyF1")->tok, tok::Constant);
  // The cast compares the low 16 bits as a signed number, so the check holds whether the value is
  // kept as -112 or as its unsigned 16-bit form, 65424.
  EXPECT_EQ(static_cast<int16_t>(find(t, "keyF1")->value), -112);

  // "or" between the answers of "request", the operator elsewhere.
  t = tokensOf("request \"q\" with \"a\" or \"b\"");
  EXPECT_EQ(find(t, "or")->tok, tok::OrChoice);
  t = tokensOf("request a or b");
  EXPECT_EQ(find(t, "or")->tok, tok::Or);
  t = tokensOf("request \"q\" with (a or b)");
  // The parentheses start a full expression inside the answer, so "or" is the operator again
  // although it stands in a request's "with" part.
  EXPECT_EQ(find(t, "or")->tok, tok::Or);

  // "top" is a word after fxwipe, a name elsewhere; "position" a word in add menu.
  t = tokensOf("fxwipe top");
  EXPECT_EQ(find(t, "top")->tok, tok::Top);
  t = tokensOf("put top into x");
  EXPECT_EQ(find(t, "top")->tok, tok::Name);
  t = tokensOf("add menu \"m\" position 2");
  EXPECT_EQ(find(t, "position")->tok, tok::PositionWord);
  t = tokensOf("put position of button 1 into x");
  EXPECT_EQ(find(t, "position")->value, 0x4022);

  // Keywords that do not fit are names.
  t = tokensOf("if a\n put else into x\nelse\nend");
  EXPECT_EQ(find(t, "else")->tok, tok::Name);
  // The argument 1 asks for the second "else". The first stands where an expression is needed and
  // becomes a name; the second begins a line inside the open "if" and closes its first branch.
  EXPECT_EQ(find(t, "else", 1)->tok, tok::Else);
  t = tokensOf("put 1 into order");
  EXPECT_EQ(find(t, "order")->tok, tok::Name);
  t = tokensOf("put order + 1 into x");
  EXPECT_EQ(find(t, "order")->tok, tok::Name);

  // "forward to" is one token; a keyword after "forward" is a message name.
  t = tokensOf("forward to system");
  // Index 1 is the first token of the text, after the start token. It is looked up by position
  // here because the joined token's text is the whole "forward to".
  EXPECT_EQ(t[1].tok, tok::ForwardTo);
  EXPECT_EQ(t[1].text, "forward to");
  t = tokensOf("forward print");
  EXPECT_EQ(find(t, "print")->tok, tok::Name);
  t = tokensOf("break while");
  EXPECT_EQ(find(t, "while")->tok, tok::While);

  // A word of two tables takes the reading that fits.
  t = tokensOf("linkdll \"k\"\n int f(word, string)\nend");
  // The same spelling sits in more than one word table: inside a linkdll block "int" is a DllType,
  // while after "local" it is a ValueType. Only the parser's current state separates the two.
  EXPECT_EQ(find(t, "int")->tok, tok::DllType);
  EXPECT_EQ(find(t, "word")->tok, tok::DllType);
  EXPECT_EQ(find(t, "string")->tok, tok::DllType);
  t = tokensOf("local int x");
  EXPECT_EQ(find(t, "int")->tok, tok::ValueType);
  t = tokensOf("put graphic of button 1 into x");
  EXPECT_EQ(find(t, "graphic")->tok, tok::Property);
  EXPECT_EQ(find(t, "graphic")->value, 0x41FA);
  t = tokensOf("insert graphic x into y");
  EXPECT_EQ(find(t, "graphic")->tok, tok::Graphic);
  // "icon" and "palette" are properties, and resource types where the next
  // word makes them one.
  for (const char* text : {"import icon resource \"c:\\a.ico\"", "put icon id 100 into x", "put palette \"Sea\" into x"}) {
    t = tokensOf(text);
    // Each text holds just one of the two words, so the lookup falls back to "palette" when "icon"
    // is absent. The quoted path with .ico can't match, since its token text is the entire string
    // with its quotes.
    const Read* w = find(t, "icon") ? find(t, "icon") : find(t, "palette");
    ASSERT_NE(w, nullptr) << text;
    EXPECT_EQ(w->tok, tok::ResourceType) << text;
  }
  EXPECT_EQ(commandTree("put resourcecount(palette, this book) into x"),
            "(put (resourcecount palette this book) (into x))")
      << "alone in a resource function, the type";
  t = tokensOf("put icon of button 1 into x");
  EXPECT_EQ(find(t, "icon")->tok, tok::Property);
  EXPECT_EQ(find(t, "icon")->value, 0x4014);

  // The last line's statement ends at the end of the text.
  t = tokensOf("beep 1");
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t.back().tok, tok::End);
  ParseResult r = parse("to handle a\n beep 1\nend a", StartForm::Script, true);
  ASSERT_TRUE(r.ok);
  ASSERT_GE(r.tokens.size(), 2u);
  // The script stops right after "end a" with no line break, yet a Line token is recorded before
  // End. The handler's last line needs a line end, and the filter supplies it at the end of the
  // text.
  EXPECT_EQ(r.tokens[r.tokens.size() - 2].tok, tok::Line);
  EXPECT_EQ(r.tokens.back().tok, tok::End);
}

TEST(Parser, ErrorsWithPositions) {
  struct Case {
    const char* text;
    StartForm form;
    int id;
    int status;
    // Line and column count from 1, and len is the number of characters at fault. A len of 0 marks
    // the end of the text: "a +" has three characters, so its error is at column 4. When a whole
    // expression is refused as a target the span covers all of it, as for "1 + 2 = 3", which
    // reports column 1 and length 5.
    uint32_t line, col, len;
  } cases[] = {
      {"to handle a\n  put 1 into\nend a\n", StartForm::Script, 1, 1, 2, 13, 1},
      {"put \"abc into x", StartForm::Command, 9, 1, 1, 5, 11},
      {"put 1 @ 2", StartForm::Command, 1, 1, 1, 7, 1},
      {"put 12abc into x", StartForm::Command, 1, 1, 1, 5, 5},
      {"put 1 into 2", StartForm::Command, 6, 1, 1, 12, 1},
      {"1 + 2 = 3", StartForm::Command, 6, 1, 1, 1, 5},
      {"clear 3 + x", StartForm::Command, 6, 1, 1, 7, 5},
      {"to handle a\nend b\n", StartForm::Script, 1, 1, 2, 5, 1},
      {"to handle a\n beep 1\n", StartForm::Script, 1, 1, 3, 1, 0},
      {"if x then\n beep 1\nend while", StartForm::Command, 1, 1, 3, 5, 5},
      {"beep 1\nto handle a", StartForm::Script, 1, 1, 1, 1, 4},
      {"a +", StartForm::Expression, 1, 1, 1, 4, 0},
      {"(a", StartForm::Expression, 1, 1, 1, 3, 0},
      {"page 1 of", StartForm::Expression, 1, 1, 1, 10, 0},
      {"select all from 0, 0", StartForm::Command, 1, 1, 1, 21, 0},  // a corner alone selects nothing
      {"select all to 9, 9", StartForm::Command, 1, 1, 1, 12, 2},
      {"unlinkdll function \"f\"", StartForm::Command, 1, 1, 1, 23, 0},  // no library named
  };
  // Id, status and the three parts of the place are checked separately, so one row can report
  // several differences at once.
  for (const Case& c : cases) {
    ParseResult r = parse(c.text, c.form);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.error.id, c.id) << c.text;
    EXPECT_EQ(r.error.status, c.status) << c.text;
    EXPECT_EQ(r.error.at.line, c.line) << c.text;
    EXPECT_EQ(r.error.at.col, c.col) << c.text;
    EXPECT_EQ(r.error.at.len, c.len) << c.text;
  }
  // Messages are French text in a single-byte encoding, with accented letters written as hex
  // escapes. An escape runs on through every hex digit after it; these two end properly because
  // the next letters, n and t, are not hex digits.
  EXPECT_EQ(compileMessage(1), "Erreur de syntaxe.");
  EXPECT_EQ(compileMessage(9), "Cha\xeene incompl\xe8te.");
  // An id without a message gives this fixed text instead of an empty string.
  EXPECT_EQ(compileMessage(99), "Could not load compiler error string!");
}

TEST(Parser, Limits) {
  // Nesting deeper than the parser's stack is an overflow, not a crash.
  std::string deep = std::string(200, '(') + "1" + std::string(200, ')');
  ParseResult r = parse(deep, StartForm::Expression);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.id, 10);
  EXPECT_EQ(r.error.status, kParseInternal);
  std::string shallow = std::string(100, '(') + "1" + std::string(100, ')');
  EXPECT_TRUE(parse(shallow, StartForm::Expression).ok);

  std::string power = "a";
  // Because ^ groups to the right, no power can be completed before the last operand is read, and
  // 300 pending operators overflow the stack without a single parenthesis.
  for (int i = 0; i < 300; ++i) power += " ^ a";
  EXPECT_EQ(parse(power, StartForm::Expression).error.id, 10);

  std::string ifs;
  // Open blocks use the same stack as expressions, so 200 nested ifs fail with the same id,
  // although each line is trivial and every "if" has its "end".
  for (int i = 0; i < 200; ++i) ifs += "if a\n";
  for (int i = 0; i < 200; ++i) ifs += "end\n";
  EXPECT_EQ(parse(ifs, StartForm::Command).error.id, 10);

  // A long chain of a left-associative operator needs no depth.
  std::string sum = "1";
  for (int i = 0; i < 5000; ++i) sum += " + 1";
  r = parse(sum, StartForm::Expression);
  ASSERT_TRUE(r.ok);
  // Each addition wraps the tree so far in "(+ " and " 1)", three characters on either side. 5000
  // of them add 30000 to the single "1" at the core, which makes 30001, so the size proves that no
  // term was lost.
  EXPECT_EQ(printTree(r.tree, r.tree.root).size(), 5000u * 6 + 1);

  // The text is one character over the limit and consists of blanks, which would otherwise be a
  // valid empty script, so its length is the only reason to refuse it.
  std::string big(kMaxText + 1, ' ');
  r = parse(big, StartForm::Script);
  EXPECT_EQ(r.error.id, 8);
  EXPECT_EQ(r.error.status, kParseLimit);

  // Text ends at a zero byte.
  EXPECT_TRUE(parse(std::string("beep 1\0garbage @@", 17), StartForm::Command).ok);
}

TEST(TokenFilter, OnItsOwn) {
  // The end of text is answered once with a line end when only that fits.
  bool wantLine = true;
  // The callback plays the parser's part: the filter asks it whether a token number would fit at
  // this point. This one accepts nothing but a line end, so at the end of the text Line fits and
  // End does not. After that one Line the filter answers End on every further call made here, even
  // though the callback still asks for a line.
  TokenFilter f("beep", [&](int t) { return t == tok::Line && wantLine; });
  f.start(StartForm::Command);
  EXPECT_EQ(f.next().tok, tok::StartCommand);
  EXPECT_EQ(f.next().tok, tok::Name);  // "beep" is not accepted: a name
  EXPECT_EQ(f.next().tok, tok::Line);
  EXPECT_EQ(f.next().tok, tok::End);
  EXPECT_EQ(f.next().tok, tok::End);

  // When both a line end and the end of text fit, End wins and no extra Line is made, so an empty
  // script yields just its start token and End.
  TokenFilter g("", [](int t) { return t == tok::Line || t == tok::End; });
  g.start(StartForm::Script);
  EXPECT_EQ(g.next().tok, tok::StartScript);
  EXPECT_EQ(g.next().tok, tok::End);

  // Words joined by "is" and the token after them given back.
  TokenFilter h("a is not b is in c is d", [](int) { return false; });
  h.start(StartForm::Expression);
  std::vector<int> got;
  for (Token t = h.next(); t.tok != tok::End; t = h.next()) got.push_back(t.tok);
  EXPECT_EQ(got, (std::vector<int>{tok::StartExpression, tok::Name, tok::IsNot, tok::Name, tok::IsIn, tok::Name,
                                   tok::Is, tok::Name}));

  // A character outside the language ends with its place.
  TokenFilter bad("x\n  `", [](int) { return false; });
  bad.start(StartForm::Command);
  // These three calls take the start token, x and the line break, leaving the backquote on the
  // second line, after two blanks, for the call inside the try block.
  bad.next();
  bad.next();
  bad.next();
  try {
    bad.next();
    // Reached only if the call above returns normally; without it a missing exception would let
    // the test pass unnoticed.
    FAIL() << "no failure";
  } catch (const ParseFailure& e) {
    EXPECT_EQ(e.error.id, 1);
    EXPECT_EQ(e.error.at.line, 2u);
    EXPECT_EQ(e.error.at.col, 3u);
  }
}

TEST(Trace, LinesAreWrittenOnlyForTheCategoriesAsked) {
  // Runs one parse and one direct trace call under the given settings and returns what they wrote
  // to stderr. Capture has to begin before the parse and end before the settings are put back.
  // Mask and verbose flag are global, so they are cleared at the end to keep later tests in the
  // same process quiet.
  auto traced = [](WORD mask, bool verbose) {
    ql::cmp::setTraceMask(mask);
    ql::cmp::setTraceVerbose(verbose);
    ql::cmp::resetTraceOutput();
    testing::internal::CaptureStderr();
    parse("beep 1", StartForm::Command);
    ql::cmp::trace(1, "own %d", 7);
    std::string out = testing::internal::GetCapturedStderr();
    ql::cmp::setTraceMask(0);
    ql::cmp::setTraceVerbose(false);
    return out;
  };
  // The verbose switch alone writes nothing: with an empty mask no category is asked for.
  EXPECT_EQ(traced(0, true), "");
  EXPECT_EQ(traced(1, false), "own 7\r\n");  // DebugAUX unset: 3, lines end with CR LF
  // The parser's lines need the verbose switch too.
  EXPECT_EQ(traced(ql::cmp::kTraceParser, false), "");
  std::string parser = traced(ql::cmp::kTraceParser, true);
  // Token numbers appear in decimal, so the expected line is built from the constant and stays
  // right if the tokens are renumbered. The parser's output is streamed on failure since a search
  // result alone says little.
  EXPECT_NE(parser.find("Read char " + std::to_string(ql::cmp::tok::Beep) + "\r\n"), std::string::npos) << parser;
  EXPECT_NE(parser.find("yyexpect("), std::string::npos);
  EXPECT_NE(parser.find(" -> TRUE\r\n"), std::string::npos);
  // Verbose mode does not widen the mask: the line of category 1 stays out even while the parser's
  // lines are written.
  EXPECT_EQ(parser.find("own"), std::string::npos);
}
