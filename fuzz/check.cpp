#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "adapters/abi/wire.h"
#include "macros/lib.h"
#include "syntax/base.h"
#include "syntax/lexer.h"
#include "syntax/parse.h"
#include "syntax/print.h"

namespace tessera::fuzz {

namespace {

// `::core::compile_error! { "..." }` is this many token trees ...
constexpr std::uint32_t kErrorLength = 8;
// ... and this many flat tokens (the brace group is Open, literal, Close).
constexpr std::uint32_t kErrorTokens = 10;

bool is_joint_colon(const Token& t) { return t.is_punct(':') && t.spacing == Spacing::Joint; }

// Whether a rendered compile error starts at `s[at]`, a top-level tree.
bool is_compile_error_at(Tokens s, std::uint32_t at) {
  if (at > s.size() || s.size() - at < kErrorTokens) return false;
  const Token* t = s.begin() + at;
  if (!is_joint_colon(t[0]) || !t[1].is_punct(':') || !t[2].is_ident("core")) return false;
  if (!is_joint_colon(t[3]) || !t[4].is_punct(':') || !t[5].is_ident("compile_error")) return false;
  // The brace group holds exactly one token.
  if (!t[6].is_punct('!') || !t[7].is_open(Delimiter::Brace) || t[7].match != 2) return false;
  const Token& message = t[8];
  // A non-empty plain string literal.
  return message.is_literal() && message.text.size() > 2 && message.text.front() == '"' && message.text.back() == '"';
}

// Positions (token indices) of the top-level compile errors. Any other
// top-level `compile_error` identifier is a malformed rendering.
std::vector<std::uint32_t> top_level_errors(Tokens s, bool& malformed) {
  std::vector<std::uint32_t> at;
  malformed = false;
  for (std::uint32_t i = 0; i < s.size();) {
    if (is_compile_error_at(s, i)) {
      at.push_back(i);
      i += kErrorTokens;
    } else {
      if (s[i].is_ident("compile_error")) malformed = true;
      i = s.next(i);
    }
  }
  return at;
}

bool mentions_compile_error(Tokens s) {
  for (const Token& t : s)
    if (t.is_ident() && t.text == "compile_error") return true;
  return false;
}

void collect_spans(Tokens s, std::unordered_set<SpanId>& spans) {
  for (const Token& t : s) spans.insert(t.span);
}

// The index of the first token whose span no input token has; s.size() when none.
std::uint32_t foreign_span(Tokens s, const std::unordered_set<SpanId>& known) {
  for (std::uint32_t i = 0; i < s.size(); ++i)
    if (s[i].span != kCallSite && !known.contains(s[i].span)) return i;
  return s.size();
}

std::string describe(Macro macro, Tokens attr, Tokens item, Tokens answer) {
  std::string out = "macro: " + std::string(macro_name(macro));
  if (is_attribute(macro)) out += "\nattr: " + text(to_string(attr));
  out += "\nitem: " + text(to_string(item));
  out += "\nanswer: " + text(to_string(answer));
  return out;
}

// `::` at s[i]; a punctuation is a leaf, so s[i + 1] is the next tree.
bool is_path_separator_at(Tokens s, std::uint32_t i) {
  return i + 1 < s.size() && is_joint_colon(s[i]) && s[i + 1].is_punct(':');
}

// `stream` with the contents of invisible groups in their place, as the
// parser reads them.
void flatten_invisible(Tokens stream, TokenBuf& out) {
  for (std::uint32_t i = 0; i < stream.size(); i = stream.next(i)) {
    if (stream[i].is_open(Delimiter::None)) {
      flatten_invisible(stream.inner(i), out);
    } else {
      out.append(stream.tree(i));
    }
  }
}

// Whether an attribute's bracket contents name a helper attribute: a path
// of exactly two segments, `tessera` and one more, optionally after `::`.
// The indices below only pass leaves, so each is a tree's too.
bool is_helper_attribute(Tokens contents) {
  TokenBuf flat;
  flatten_invisible(contents, flat);
  const Tokens body = flat.view();
  std::uint32_t i = is_path_separator_at(body, 0) ? 2 : 0;
  if (i >= body.size() || !body[i].is_ident() || body[i].text != "tessera") return false;
  if (!is_path_separator_at(body, i + 1) || i + 3 >= body.size() || !body[i + 3].is_ident()) return false;
  return !is_path_separator_at(body, i + 4);
}

// `stream` without its `#[tessera::...]` attributes, looking inside groups
// `depth` levels deep.
void without_helper_attributes(Tokens stream, int depth, TokenBuf& out) {
  for (std::uint32_t i = 0; i < stream.size(); i = stream.next(i)) {
    const Token& t = stream[i];
    const std::uint32_t after = stream.next(i);
    if (t.is_punct('#') && after < stream.size() && stream[after].is_open(Delimiter::Bracket) &&
        is_helper_attribute(stream.inner(after))) {
      i = after;
    } else if (t.is_open() && depth > 0) {
      out.open(t.delimiter, t.span);
      without_helper_attributes(stream.inner(i), depth - 1, out);
      out.close();
    } else {
      out.append(stream.tree(i));
    }
  }
}

// Whether the first trees of `s` are those of `prefix`.
bool starts_with(Tokens s, Tokens prefix) {
  std::uint32_t end = 0;
  for (std::uint32_t n = prefix.trees(); n > 0; --n) {
    if (end >= s.size()) return false;
    end = s.next(end);
  }
  return tokens_equal(s.slice(0, end), prefix);
}

void check_item_prints_back(const Item& parsed, Tokens item) {
  const Tokens printed = to_tokens(parsed);
  if (!tokens_equal(printed, item))
    report_finding("a parsed item does not print back to its tokens",
                   "item: " + text(to_string(item)) + "\nprinted: " + text(to_string(printed)));
}

// A file that starts with `#!` not followed by `[` begins with a shebang
// line, which the lexer skips; printed tokens are relexed after a newline
// so that tokens starting with `#` `!` are read as tokens.
const LexError* relex(Str printed, Tokens& out) { return lex(cat({"\n", printed}), out); }

// While installed, an internal abort is a finding: internal_abort() calls
// report_abort() in place of a jump back, and the finding ends the run. The
// handler comes first, so the guard is found from the handler's address.
struct AbortIsFinding {
  AbortHandler handler{};
  const Macro* macro = nullptr;  // null while the inputs are parsed
  Tokens attr, item;
};

[[noreturn]] void report_abort(AbortHandler* self) {
  const auto* guard = reinterpret_cast<const AbortIsFinding*>(self);
  if (guard->macro == nullptr)
    report_finding("internal abort while parsing the inputs: " + text(self->message),
                   "attr: " + text(to_string(guard->attr)) + "\nitem: " + text(to_string(guard->item)));
  report_finding("internal abort: " + text(self->message), describe(*guard->macro, guard->attr, guard->item, {}));
}

Tokens call_entry(Macro macro, Tokens attr, Tokens item) {
  switch (macro) {
    case Macro::UleDerive:
      return entry::ule_derive(item);
    case Macro::VarUleDerive:
      return entry::varule_derive(item);
    case Macro::MakeUle:
      return entry::make_ule(attr, item);
    case Macro::MakeVarule:
      return entry::make_varule(attr, item);
  }
  unreachable_abort("unknown macro");
}

}  // namespace

std::string_view macro_name(Macro macro) {
  switch (macro) {
    case Macro::UleDerive:
      return "derive(ULE)";
    case Macro::VarUleDerive:
      return "derive(VarULE)";
    case Macro::MakeUle:
      return "make_ule";
    case Macro::MakeVarule:
      return "make_varule";
  }
  return "?";
}

bool is_attribute(Macro macro) { return macro == Macro::MakeUle || macro == Macro::MakeVarule; }

void report_finding(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "\n==== tessera fuzz finding: %.*s\n%.*s\n====\n", static_cast<int>(what.size()), what.data(),
               static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

bool round_trips(Tokens stream) {
  Tokens relexed;
  return relex(to_string(stream), relexed) == nullptr && tokens_equal(relexed, stream);
}

void check_round_trip(Tokens stream, std::string_view what) {
  const Str printed = to_string(stream);
  Tokens relexed;
  if (const LexError* error = relex(printed, relexed))
    report_finding(std::string(what) + ": printed text does not lex",
                   text(error->message) + " at byte " + std::to_string(error->offset) + "\ntext: " + text(printed));
  if (!tokens_equal(relexed, stream))
    report_finding(std::string(what) + ": printed text lexes to other tokens",
                   "text: " + text(printed) + "\nrelexed: " + text(to_string(relexed)));
}

bool identical(Tokens a, Tokens b) {
  if (a.size() != b.size()) return false;
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    const Token &x = a[i], &y = b[i];
    if (x.kind != y.kind || x.span != y.span) return false;
    switch (x.kind) {
      case TokenKind::Ident:
        if (x.text != y.text || x.raw != y.raw) return false;
        break;
      case TokenKind::Literal:
        if (x.text != y.text) return false;
        break;
      case TokenKind::Punct:
        if (x.ch != y.ch || x.spacing != y.spacing) return false;
        break;
      case TokenKind::Open:
      case TokenKind::Close:
        if (x.delimiter != y.delimiter || x.match != y.match) return false;
        break;
    }
  }
  return true;
}

Tokens run_macro(Macro macro, Tokens attr, Tokens item) {
  AbortIsFinding guard{{}, &macro, attr, item};
  guard.handler.jump = &report_abort;
  push_abort_handler(&guard.handler);
  const Tokens answer = call_entry(macro, attr, item);
  pop_abort_handler(&guard.handler);
  return answer;
}

Case::Case(Tokens attr, Tokens item)
    : attr_(attr),
      item_(item),
      item_round_trips_(round_trips(item)),
      attr_round_trips_(round_trips(attr)),
      item_parses_(false),
      attr_parses_(false),
      mentions_compile_error_(mentions_compile_error(item) || mentions_compile_error(attr)) {
  AbortIsFinding guard{{}, nullptr, attr, item};
  guard.handler.jump = &report_abort;
  push_abort_handler(&guard.handler);
  Ident name;
  attr_parses_ = parse_ident(attr, name) == nullptr;
  Item parsed;
  item_parses_ = parse_item(item, parsed) == nullptr;
  if (item_parses_ && item_round_trips_) check_item_prints_back(parsed, item);
  pop_abort_handler(&guard.handler);
  collect_spans(item, spans_);
  collect_spans(attr, spans_);
  const wire::Bytes attr_bytes = wire::encode(attr), item_bytes = wire::encode(item);
  attr_bytes_.assign(attr_bytes.ptr, attr_bytes.ptr + attr_bytes.len);
  item_bytes_.assign(item_bytes.ptr, item_bytes.ptr + item_bytes.len);
}

namespace {

bool same_bytes(wire::Bytes bytes, const std::vector<std::uint8_t>& snapshot) {
  return bytes.len == snapshot.size() && (bytes.len == 0 || std::memcmp(bytes.ptr, snapshot.data(), bytes.len) == 0);
}

}  // namespace

void Case::check_inputs_unchanged(Macro macro, Tokens answer) const {
  if (!same_bytes(wire::encode(item_), item_bytes_)) fail("the macro changed its input item", macro, answer);
  if (!same_bytes(wire::encode(attr_), attr_bytes_)) fail("the macro changed its input attribute", macro, answer);
}

void Case::fail(std::string_view what, Macro macro, Tokens answer) const {
  report_finding(what, describe(macro, attr_, item_, answer));
}

void Case::check_error_shape(Macro macro, Tokens answer) const {
  bool malformed = false;
  const std::vector<std::uint32_t> errors = top_level_errors(answer, malformed);
  if (malformed) fail("a compile_error that is not a rendered compile error", macro, answer);
  if (answer.empty()) fail("empty answer", macro, answer);

  const std::uint32_t trees = answer.trees();
  const bool alone = errors.size() == 1 && trees == kErrorLength;
  if (!item_parses_ && !alone) fail("an item that does not parse must give exactly one compile error", macro, answer);
  if (item_parses_ && is_attribute(macro) && !attr_parses_ && !alone)
    fail("a name that does not parse must give exactly one compile error", macro, answer);
  // make_varule's reason for a struct without a variable-length field may come with a hint.
  const bool with_hint = macro == Macro::MakeVarule && errors.size() == 2 && trees == 2 * kErrorLength;
  if (alone || with_hint) return;
  if (is_attribute(macro)) check_item_first(macro, answer);
  if (errors.empty()) return;
  switch (macro) {
    case Macro::UleDerive:
    case Macro::VarUleDerive:
      fail("a derive's error answer must be the error alone", macro, answer);
    case Macro::MakeUle:
      if (errors.size() > 1) fail("make_ule answered with more than one compile error", macro, answer);
      break;
    case Macro::MakeVarule:
      if (errors.size() > 2) fail("make_varule answered with more than two compile errors", macro, answer);
      break;
  }
  if (errors.front() == 0) fail("an error embedded among generated code stands before the item", macro, answer);
}

// An attribute macro that answers more than an error re-emits the item
// first, less its helper attributes (make_varule: also on its fields).
void Case::check_item_first(Macro macro, Tokens answer) const {
  TokenBuf item;
  without_helper_attributes(item_, macro == Macro::MakeVarule ? 1 : 0, item);
  if (!starts_with(answer, item.view()))
    fail("the answer does not start with the item, less its helper attributes", macro, answer);
}

void Case::check(Macro macro, Tokens answer) const {
  if (item_round_trips_ && (!is_attribute(macro) || attr_round_trips_)) check_round_trip(answer, macro_name(macro));

  const std::uint32_t foreign = foreign_span(answer, spans_);
  if (foreign != answer.size())
    fail("answer carries span " + std::to_string(answer[foreign].span) +
             " that no input token has: " + text(to_string(answer.tree(foreign))),
         macro, answer);

  // A user who writes compile_error! in their own item may see it again.
  if (!mentions_compile_error_) check_error_shape(macro, answer);
}

Tokens Case::expand(Macro macro) const {
  Tokens answer = run_macro(macro, attr_, item_);
  check_inputs_unchanged(macro, answer);
  check(macro, answer);
  return answer;
}

}  // namespace tessera::fuzz
