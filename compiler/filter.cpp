// The token filter between the scanner and the parser.
#include <string>

#include "ql30cmp/parser.h"
#include "ql30cmp/tokens.h"

namespace ql::cmp {

namespace {

// Turns each scanner word into the one token the parser can use at that point. next() takes a word
// from read(), which drains the pushed-back words before asking the scanner, and chooses among a
// word's readings by calling accepts_ for the candidate tokens. Because that answer depends on the
// parser's position, tokens must be pulled one at a time and not collected ahead. Two-word and
// three-word forms are settled by reading ahead and returning unused words through pushBack().
// Scan errors and internal inconsistencies leave as a thrown ParseFailure, never as a token.
[[noreturn]] void fail(int id, int status, const TextSpan& at) { throw ParseFailure{ParseError{id, status, at}}; }

// Needs a to begin at or before b; the span then covers both and the gap between them. With a at
// 10 and b at 18 of length 2, the length is 18 + 2 - 10 = 10.
TextSpan join(const TextSpan& a, const TextSpan& b) {
  TextSpan s = a;
  s.len = b.pos + b.len - a.pos;
  return s;
}

bool isKeyword(const ScanToken& t, int kw) { return t.cls == kScanKeyword && t.data == kw; }

// The token a reading gives without any choice by the parser.
int plainToken(BYTE cls) {
  switch (cls) {
    case kScanKeyName: return tok::Constant;
    case kScanKeywordValue: return tok::Literal;
    case kScanFunction: return tok::Function;
    case kScanProperty: return tok::Property;
    case kScanSysVar: return tok::SysVar;
    case kScanObjectType: return tok::ObjectType;
    case kScanDllType: return tok::DllType;
    case kScanValueType: return tok::ValueType;
    case kScanResourceType: return tok::ResourceType;
    // The -1 tells tryAlternate to skip a reading that has no token of its own.
    default: return -1;
  }
}

}  // namespace

TokenFilter::TokenFilter(std::string_view text, std::function<bool(int)> accepts)
    : scanner_(text), accepts_(std::move(accepts)) {}

// Queues a marker word, so the first next() yields the start token for the form before any text is
// scanned. The scanner itself is not rewound here.
void TokenFilter::start(StartForm form) {
  queued_ = 0;
  endAnswered_ = false;
  ScanToken s;
  s.cls = form == StartForm::Script ? kScanStartScript : form == StartForm::Command ? kScanStartCommand
                                                                                      : kScanStartExpression;
  pushBack(s);
}

ScanToken TokenFilter::read() {
  // Last in, first out: a caller that returns several words must push the later one first.
  if (queued_ > 0) return queue_[--queued_];
  ScanToken t;
  ScanError e;
  if (!scanner_.next(t, e)) fail(e.id, kParseScriptError, e.at);
  return t;
}

void TokenFilter::pushBack(const ScanToken& t) {
  // Checked before the write, so a fifth waiting word raises an internal error instead of running
  // past the four slots.
  if (queued_ == 4) fail(12, kParseInternal, t.at);
  queue_[queued_++] = t;
}

// A word that has a second reading takes it where only that one fits.
// A keyword is never read as a keyword value: where it does not fit it is
// a name.
bool TokenFilter::tryAlternate(const ScanToken& t, Token& out) {
  for (const ScanToken::Reading& r : t.alt) {
    // Readings are packed from the front, so the first empty one ends the search; among the rest,
    // the first that fits wins.
    if (r.cls == kScanNone) break;
    if (t.cls == kScanKeyword && r.cls == kScanKeywordValue) continue;
    int alt = r.cls == kScanKeyword ? r.data : plainToken(r.cls);
    if (alt < 0 || !accepts_(alt)) continue;
    out.tok = alt;
    // A key name's value is its number negated into a word: 13 becomes 65523. The kScanKeyName
    // case in next() applies the same rule, so both routes give equal values.
    out.value = r.cls == kScanKeyName ? static_cast<WORD>(-r.data) : r.data;
    return true;
  }
  // out.tok and out.value are still as the caller set them, so it can go on to its own fallback.
  return false;
}

// A property word that is also a resource type ("icon", "palette") names
// the type where a resource type fits and the next word makes it one:
// `resource` (import icon resource F), `id` (icon id 100) or a text (icon
// "Globe"), none of which can follow a property.
bool TokenFilter::resourceTypeAhead(const ScanToken& t, Token& out) {
  const ScanToken::Reading* type = nullptr;
  for (const ScanToken::Reading& r : t.alt)
    if (r.cls == kScanResourceType) type = &r;
  if (!type || !accepts_(tok::ResourceType)) return false;
  // The look-ahead happens only once both cheap tests pass, and the word goes back whatever the
  // outcome, since the parser needs it as its next token.
  const ScanToken n = read();
  const bool named = isKeyword(n, tok::Resource) || isKeyword(n, tok::Id) || n.cls == kScanString;
  pushBack(n);
  if (!named) return false;
  out.tok = tok::ResourceType;
  out.value = type->data;
  return true;
}

Token TokenFilter::next() {
  ScanToken t = read();
  Token out;
  out.at = t.at;
  out.value = t.data;
  out.number = t.number;
  switch (t.cls) {
    case kScanEnd:
      // Lets a last statement without a line break finish: the end is answered once as Line if the
      // parser takes Line but not End. The flag is set at the first end either way, so later ends
      // are plain End and the parser cannot loop on invented lines.
      if (!endAnswered_) {
        endAnswered_ = true;
        if (accepts_(tok::Line) && !accepts_(tok::End)) {
          out.tok = tok::Line;
          return out;
        }
      }
      out.tok = tok::End;
      return out;
    case kScanLine: out.tok = tok::Line; return out;
    case kScanNumber: out.tok = tok::Number; return out;
    case kScanString: out.tok = tok::String; return out;
    case kScanOperator:
      switch (t.data) {
        case tok::Equals:
          if (accepts_(tok::Equals)) {
            out.tok = tok::Equals;
          } else {
            // out.value still holds the operator number, which is how one Compare token serves all
            // the comparison operators.
            out.tok = tok::Compare;
          }
          return out;
        case tok::Greater: case tok::GreaterEq: case tok::Less: case tok::LessEq: case tok::NotEqual:
          out.tok = tok::Compare;
          return out;
        case tok::Comma: case tok::LParen: case tok::LBracket: case tok::BitAnd: case tok::BitNot:
        case tok::BitOr: case tok::ShiftLeft: case tok::ShiftRight: case tok::BitXor: case tok::Amp:
        case tok::AmpAmp: case tok::Slash: case tok::Caret: case tok::Minus: case tok::Plus: case tok::Star:
        case tok::RBracket: case tok::RParen:
          out.tok = t.data;
          return out;
        default:
          fail(12, kParseInternal, t.at);
      }
    case kScanStartScript: out.tok = tok::StartScript; return out;
    case kScanStartCommand: out.tok = tok::StartCommand; return out;
    case kScanStartExpression: out.tok = tok::StartExpression; return out;
    case kScanKeyword: {
      // These two words decide how the following word is read, so it is fetched now, before the
      // parser asks for it.
      if (t.data == tok::Forward || t.data == tok::Break) {
        ScanToken n = read();
        if (t.data == tok::Forward && isKeyword(n, tok::To)) {
          out.tok = tok::ForwardTo;
          out.at = join(t.at, n.at);
          return out;
        }
        // After break these words keep their keyword meaning; after forward only `to` does, and
        // that was handled above.
        static const int kAfterBreak[] = {tok::Conditions, tok::Do, tok::To, tok::While, tok::In, tok::Step};
        bool keep = false;
        if (t.data == tok::Break)
          for (int w : kAfterBreak) keep |= isKeyword(n, w);
        if (!keep && (n.cls == kScanKeyword || n.cls == kScanKeyName || n.cls == kScanFunction ||
                      n.cls == kScanObjectType || n.cls == kScanDllType)) {
          // Recast as a plain word, which fromContext() always answers with Name. The other
          // readings are cleared too, so nothing can turn the word back into a keyword or
          // function.
          n.cls = kScanContext;
          n.data = kPlainWord;
          for (auto& r : n.alt) r = ScanToken::Reading{};
        }
        pushBack(n);
        out.tok = t.data;
        return out;
      }
      // The order matters: the keyword itself, then the property reading of graphic, then a second
      // reading, and Name only when none of them fits.
      if (accepts_(t.data)) {
        out.tok = t.data;
        return out;
      }
      if (t.data == tok::Graphic && accepts_(tok::Property)) {
        out.tok = tok::Property;
        out.value = 0x41FA;
        return out;
      }
      if (tryAlternate(t, out)) return out;
      out.tok = tok::Name;
      return out;
    }
    case kScanKeywordValue:
      if (accepts_(tok::Literal)) {
        out.tok = tok::Literal;
        return out;
      }
      if (tryAlternate(t, out)) return out;
      out.tok = tok::Name;
      return out;
    case kScanKeyName:
      out.tok = tok::Constant;
      out.value = static_cast<WORD>(-static_cast<int>(t.data));
      return out;
    case kScanFunction: case kScanProperty: case kScanSysVar: case kScanObjectType: case kScanDllType:
    case kScanValueType: case kScanResourceType: {
      // Must come before the accepts_ test below, since a property may fit here as well and would
      // then hide the resource type.
      if (t.cls == kScanProperty && resourceTypeAhead(t, out)) return out;
      int plain = plainToken(t.cls);
      // The main reading wins where it fits. If no reading fits, it is still returned, leaving the
      // mismatch to the parser.
      if (!accepts_(plain) && tryAlternate(t, out)) return out;
      out.tok = plain;
      return out;
    }
    case kScanContext:
      return fromContext(t);
    default:
      fail(12, kParseInternal, t.at);
  }
}

// Resolves words whose meaning rests wholly on what the parser accepts. The lambdas fill the
// shared out and return a copy, so any change to out.at must come before they are called.
Token TokenFilter::fromContext(const ScanToken& t) {
  Token out;
  out.at = t.at;
  out.value = t.data;
  auto word = [&](int w) {
    out.tok = w;
    return out;
  };
  auto constant = [&](int v) {
    out.tok = tok::Constant;
    out.value = static_cast<WORD>(v);
    return out;
  };
  auto property = [&](int id) {
    out.tok = tok::Property;
    out.value = static_cast<WORD>(id);
    return out;
  };
  const int w = t.data;
  if (t.data == kPlainWord) return word(tok::Name);
  switch (w) {
    case tok::Black: return accepts_(w) ? word(w) : constant(11);
    case tok::Gray: return accepts_(w) ? word(w) : constant(18);
    case tok::White: return accepts_(w) ? word(w) : constant(10);
    case tok::Top: case tok::Bottom: case tok::Left: case tok::Right: case tok::Author: case tok::Pages:
    case tok::Reader: case tok::System: case tok::A:
      return accepts_(w) ? word(w) : word(tok::Name);
    // Where the plain word is not accepted, up to two more words are read to find the longest
    // operator. For `is not x`, x goes back and the span covers `is not`; for `is x`, x goes back
    // and the span stays on `is`.
    case tok::IsWord: {
      if (accepts_(w)) return word(w);
      ScanToken n = read();
      if (isKeyword(n, tok::In)) {
        out.at = join(t.at, n.at);
        return word(tok::IsIn);
      }
      if (isKeyword(n, tok::Not)) {
        ScanToken m = read();
        if (isKeyword(m, tok::In)) {
          out.at = join(t.at, m.at);
          return word(tok::IsNotIn);
        }
        pushBack(m);
        out.at = join(t.at, n.at);
        return word(tok::IsNot);
      }
      pushBack(n);
      return word(tok::Is);
    }
    case tok::NameWord: return accepts_(w) ? word(w) : property(0x401B);
    case tok::PositionWord: return accepts_(w) ? word(w) : property(0x4022);
    case tok::ScriptWord: return accepts_(w) ? word(w) : property(0x4023);
    case tok::Text: return accepts_(w) ? word(w) : property(0x404D);
    case tok::Of:
      // The object form is tried first, so it wins where both forms are accepted; plain Of is the
      // fallback without a test.
      if (accepts_(tok::OfObject)) return word(tok::OfObject);
      if (accepts_(tok::OfChunk)) return word(tok::OfChunk);
      return word(tok::Of);
    case tok::Or: return accepts_(tok::OrChoice) ? word(tok::OrChoice) : word(tok::Or);
    default: break;
  }
  // Named constants.
  static const struct {
    // Tokens do not run in step with values (565 gives 5, 562 gives 6), so the value is looked up,
    // not computed. Values 10, 11 and 18 are missing because White, Black and Gray are handled in
    // the switch.
    int token;
    int value;
  } kConstants[] = {{557, 0}, {558, 1}, {559, 2}, {560, 3}, {561, 4}, {565, 5}, {562, 6},
                    {563, 7}, {564, 8}, {566, 12}, {567, 13}, {569, 14}, {568, 15}, {570, 16},
                    {571, 17}, {572, 19}, {573, 20}, {574, 21}, {575, 22}};
  for (const auto& c : kConstants)
    if (c.token == w) return constant(c.value);
  return word(tok::Name);
}

}  // namespace ql::cmp
