#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <unordered_set>

#include "host/abi/wire.h"
#include "host/diagnostics.h"
#include "host/lexer.h"
#include "host/parse.h"
#include "host/print.h"
#include "src/lib.h"

namespace tessera::fuzz {

namespace {

// `::core::compile_error! { "..." }` is this many token trees.
constexpr std::size_t kErrorLength = 8;

bool is_joint_colon(const TokenTree& t) { return t.is_punct(':') && t.spacing == Spacing::Joint; }

// Whether a rendered compile error starts at `stream[at]`.
bool is_compile_error_at(const TokenStream& s, std::size_t at) {
  if (at > s.size() || s.size() - at < kErrorLength) return false;
  const TokenTree* t = s.data() + at;
  if (!is_joint_colon(t[0]) || !t[1].is_punct(':') || !t[2].is_ident("core")) return false;
  if (!is_joint_colon(t[3]) || !t[4].is_punct(':') || !t[5].is_ident("compile_error")) return false;
  if (!t[6].is_punct('!') || !t[7].is_group(Delimiter::Brace) || t[7].stream.size() != 1) return false;
  const TokenTree& message = t[7].stream[0];
  // A non-empty plain string literal.
  return message.is_literal() && message.text.size() > 2 && message.text.front() == '"' && message.text.back() == '"';
}

// Positions of the top-level compile errors. Any other top-level
// `compile_error` identifier is a malformed rendering.
std::vector<std::size_t> top_level_errors(const TokenStream& s, bool& malformed) {
  std::vector<std::size_t> at;
  malformed = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_compile_error_at(s, i)) {
      at.push_back(i);
      i += kErrorLength - 1;
    } else if (s[i].is_ident("compile_error")) {
      malformed = true;
    }
  }
  return at;
}

bool mentions_compile_error(const TokenStream& s) {
  for (const TokenTree& t : s) {
    if (t.is_ident() && t.text == "compile_error") return true;
    if (t.is_group() && mentions_compile_error(t.stream)) return true;
  }
  return false;
}

void collect_spans(const TokenStream& s, std::unordered_set<SpanId>& spans) {
  for (const TokenTree& t : s) {
    spans.insert(t.span);
    if (t.is_group()) collect_spans(t.stream, spans);
  }
}

const TokenTree* foreign_span(const TokenStream& s, const std::unordered_set<SpanId>& known) {
  for (const TokenTree& t : s) {
    if (t.span != kCallSite && !known.contains(t.span)) return &t;
    if (t.is_group())
      if (const TokenTree* inner = foreign_span(t.stream, known)) return inner;
  }
  return nullptr;
}

std::string describe(Macro macro, const TokenStream& attr, const TokenStream& item, const TokenStream& answer) {
  std::string text = "macro: " + std::string(macro_name(macro));
  if (is_attribute(macro)) text += "\nattr: " + to_string(attr);
  text += "\nitem: " + to_string(item);
  text += "\nanswer: " + to_string(answer);
  return text;
}

bool is_path_separator_at(const TokenStream& s, std::size_t i) {
  return i + 1 < s.size() && is_joint_colon(s[i]) && s[i + 1].is_punct(':');
}

// `stream` with the contents of invisible groups in their place, as the
// parser reads them.
TokenStream flatten_invisible(const TokenStream& stream) {
  TokenStream out;
  for (const TokenTree& t : stream) {
    if (t.is_group(Delimiter::None)) {
      append(out, flatten_invisible(t.stream));
    } else {
      out.push_back(t);
    }
  }
  return out;
}

// Whether an attribute's bracket contents name a helper attribute: a path
// of exactly two segments, `tessera` and one more, optionally after `::`.
bool is_helper_attribute(const TokenStream& contents) {
  const TokenStream body = flatten_invisible(contents);
  std::size_t i = is_path_separator_at(body, 0) ? 2 : 0;
  if (i >= body.size() || !body[i].is_ident() || body[i].text != "tessera") return false;
  if (!is_path_separator_at(body, i + 1) || i + 3 >= body.size() || !body[i + 3].is_ident()) return false;
  return !is_path_separator_at(body, i + 4);
}

// `stream` without its `#[tessera::...]` attributes, looking inside groups
// `depth` levels deep.
TokenStream without_helper_attributes(const TokenStream& stream, int depth) {
  TokenStream out;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    const TokenTree& t = stream[i];
    if (t.is_punct('#') && i + 1 < stream.size() && stream[i + 1].is_group(Delimiter::Bracket) &&
        is_helper_attribute(stream[i + 1].stream)) {
      ++i;
    } else if (t.is_group() && depth > 0) {
      out.push_back(TokenTree::group(t.delimiter, without_helper_attributes(t.stream, depth - 1), t.span));
    } else {
      out.push_back(t);
    }
  }
  return out;
}

bool starts_with(const TokenStream& s, const TokenStream& prefix) {
  if (s.size() < prefix.size()) return false;
  return tokens_equal(TokenStream(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(prefix.size())), prefix);
}

void check_item_prints_back(const Item& parsed, const TokenStream& item) {
  const TokenStream printed = to_tokens(parsed);
  if (!tokens_equal(printed, item))
    report_finding("a parsed item does not print back to its tokens",
                   "item: " + to_string(item) + "\nprinted: " + to_string(printed));
}

// A file that starts with `#!` not followed by `[` begins with a shebang
// line, which the lexer skips; printed streams are relexed after a newline
// so that a stream starting with `#` `!` is read as tokens.
LexResult relex(const std::string& text) { return lex("\n" + text); }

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

bool round_trips(const TokenStream& stream) {
  const LexResult relexed = relex(to_string(stream));
  return relexed.ok() && tokens_equal(relexed.tokens, stream);
}

void check_round_trip(const TokenStream& stream, std::string_view what) {
  const std::string text = to_string(stream);
  const LexResult relexed = relex(text);
  if (!relexed.ok())
    report_finding(std::string(what) + ": printed text does not lex",
                   relexed.error->message + " at byte " + std::to_string(relexed.error->offset) + "\ntext: " + text);
  if (!tokens_equal(relexed.tokens, stream))
    report_finding(std::string(what) + ": printed text lexes to other tokens",
                   "text: " + text + "\nrelexed: " + to_string(relexed.tokens));
}

bool identical(const TokenStream& a, const TokenStream& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TokenTree &x = a[i], &y = b[i];
    if (x.kind != y.kind || x.span != y.span || x.text != y.text || x.raw != y.raw || x.ch != y.ch ||
        x.spacing != y.spacing || x.delimiter != y.delimiter || !identical(x.stream, y.stream))
      return false;
  }
  return true;
}

TokenStream run_macro(Macro macro, const TokenStream& attr, const TokenStream& item) {
  try {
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
  } catch (const InternalError& e) {
    report_finding("internal abort: " + std::string(e.what()), describe(macro, attr, item, {}));
  } catch (const std::exception& e) {
    report_finding("exception: " + std::string(e.what()), describe(macro, attr, item, {}));
  } catch (...) {
    report_finding("unknown exception", describe(macro, attr, item, {}));
  }
  unreachable_abort("unknown macro");
}

Case::Case(const TokenStream& attr, const TokenStream& item)
    : attr_(attr),
      item_(item),
      item_round_trips_(round_trips(item)),
      attr_round_trips_(round_trips(attr)),
      item_parses_(false),
      attr_parses_(parse_ident(attr).ok()),
      mentions_compile_error_(mentions_compile_error(item) || mentions_compile_error(attr)) {
  Result<Item> parsed = parse_item(item);
  item_parses_ = parsed.ok();
  if (item_parses_ && item_round_trips_) check_item_prints_back(*parsed, item);
  collect_spans(item, spans_);
  collect_spans(attr, spans_);
  attr_bytes_ = wire::encode(attr);
  item_bytes_ = wire::encode(item);
}

void Case::check_inputs_unchanged(Macro macro, const TokenStream& answer) const {
  if (wire::encode(item_) != item_bytes_) fail("the macro changed its input item", macro, answer);
  if (wire::encode(attr_) != attr_bytes_) fail("the macro changed its input attribute", macro, answer);
}

void Case::fail(std::string_view what, Macro macro, const TokenStream& answer) const {
  report_finding(what, describe(macro, attr_, item_, answer));
}

void Case::check_error_shape(Macro macro, const TokenStream& answer) const {
  bool malformed = false;
  const std::vector<std::size_t> errors = top_level_errors(answer, malformed);
  if (malformed) fail("a compile_error that is not a rendered compile error", macro, answer);
  if (answer.empty()) fail("empty answer", macro, answer);

  const bool alone = errors.size() == 1 && answer.size() == kErrorLength;
  if (!item_parses_ && !alone) fail("an item that does not parse must give exactly one compile error", macro, answer);
  if (item_parses_ && is_attribute(macro) && !attr_parses_ && !alone)
    fail("a name that does not parse must give exactly one compile error", macro, answer);
  // make_varule's reason for a struct without a variable-length field may come with a hint.
  const bool with_hint = macro == Macro::MakeVarule && errors.size() == 2 && answer.size() == 2 * kErrorLength;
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
void Case::check_item_first(Macro macro, const TokenStream& answer) const {
  const TokenStream item = without_helper_attributes(item_, macro == Macro::MakeVarule ? 1 : 0);
  if (!starts_with(answer, item))
    fail("the answer does not start with the item, less its helper attributes", macro, answer);
}

void Case::check(Macro macro, const TokenStream& answer) const {
  if (item_round_trips_ && (!is_attribute(macro) || attr_round_trips_)) check_round_trip(answer, macro_name(macro));

  if (const TokenTree* t = foreign_span(answer, spans_))
    fail("answer carries span " + std::to_string(t->span) + " that no input token has: " + to_string(*t), macro,
         answer);

  // A user who writes compile_error! in their own item may see it again.
  if (!mentions_compile_error_) check_error_shape(macro, answer);
}

TokenStream Case::expand(Macro macro) const {
  TokenStream answer = run_macro(macro, attr_, item_);
  check_inputs_unchanged(macro, answer);
  check(macro, answer);
  return answer;
}

}  // namespace tessera::fuzz
