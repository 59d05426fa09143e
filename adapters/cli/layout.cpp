#include "host/cli/layout.h"

#include <string_view>
#include <vector>

namespace tessera::cli {

namespace {

constexpr std::size_t kIndentWidth = 4;
// A block whose contents are wider than this on one line gets a line per entry.
constexpr std::size_t kInlineBlockWidth = 60;

// How a token sequence is laid out: a list of items (the file, a module body;
// a blank line after each item), the inside of a block broken over lines, or
// one line.
enum class Level { Items, Block, Inline };

// Roles of punctuation that decide spacing, worked out once per sequence.
struct Roles {
  std::vector<bool> generic_open, generic_close, prefix;
  std::vector<bool> in_generic;  // inside angle brackets, where `,` does not end a line
};

bool joint(const TokenTree& t) { return t.is_punct() && t.spacing == Spacing::Joint; }

// Keywords after which `(` or `[` is not a call or index.
bool is_spaced_keyword(const TokenTree& t) {
  static constexpr std::string_view kKeywords[] = {"as",    "break", "else",   "for",    "if",  "impl",
                                                   "in",    "let",   "match",  "move",   "mut", "return",
                                                   "where", "while", "unsafe", "static", "dyn", "const"};
  if (!t.is_ident() || t.raw) return false;
  for (std::string_view k : kKeywords)
    if (t.text == k) return true;
  return false;
}

// The second `:` of a `::`.
bool is_path_sep_end(const TokenStream& s, std::size_t i) {
  return i > 0 && s[i].is_punct(':') && s[i - 1].is_punct(':') && joint(s[i - 1]);
}

// `&`, `*`, `-` and `!` in prefix position: after nothing, an operator or a
// keyword rather than after an operand.
bool is_prefix_position(const TokenStream& s, std::size_t i) {
  if (i == 0) return true;
  const TokenTree& p = s[i - 1];
  if (p.is_ident()) return is_spaced_keyword(p);
  if (p.is_literal()) return false;
  if (p.is_group()) return p.is_group(Delimiter::Brace);
  return true;
}

bool is_attribute_end(const TokenStream& s, std::size_t i) {
  if (!s[i].is_group(Delimiter::Bracket) || i == 0) return false;
  if (s[i - 1].is_punct('#')) return true;
  return s[i - 1].is_punct('!') && i >= 2 && s[i - 2].is_punct('#');
}

// Whether the `<` at s[i] has a matching `>` before anything that ends a type
// (`;`, a block, `==`, `&&`, `||`): then it opens generic arguments, else it
// compares.
bool closes_later(const TokenStream& s, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    const TokenTree& t = s[k];
    const bool before_eq = joint(t) && k + 1 < s.size() && s[k + 1].is_punct('=');
    const bool doubled = joint(t) && k + 1 < s.size() && s[k + 1].is_punct(t.ch);
    if (t.is_punct(';') || t.is_group(Delimiter::Brace)) return false;
    if ((t.is_punct('&') || t.is_punct('|')) && doubled) return false;
    if (t.is_punct('=') && before_eq) return false;
    if (t.is_punct('<') && !before_eq) {
      ++depth;
    } else if (t.is_punct('>') && !before_eq) {
      const bool arrow = joint(s[k - 1]) && (s[k - 1].is_punct('-') || s[k - 1].is_punct('='));
      if (!arrow && --depth == 0) return true;
    }
  }
  return false;
}

Roles roles_of(const TokenStream& s) {
  const std::vector<bool> none(s.size());
  Roles r{none, none, none, none};
  int open = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    r.in_generic[i] = open > 0;
    if (!t.is_punct()) continue;
    const bool before_eq = joint(t) && i + 1 < s.size() && s[i + 1].is_punct('=');
    if (t.is_punct('<') && !before_eq) {
      const bool after_operand = i > 0 && (s[i - 1].is_literal() || s[i - 1].is_group(Delimiter::Parenthesis) ||
                                           (s[i - 1].is_group(Delimiter::Bracket) && !is_attribute_end(s, i - 1)));
      if (open > 0 || (!after_operand && closes_later(s, i))) {
        r.generic_open[i] = true;
        ++open;
      }
    } else if (t.is_punct('>') && open > 0 && !before_eq) {
      const bool arrow = i > 0 && joint(s[i - 1]) && (s[i - 1].is_punct('-') || s[i - 1].is_punct('='));
      if (!arrow) {
        r.generic_close[i] = true;
        --open;
      }
    } else if (t.is_punct(';')) {
      open = 0;
    } else if (t.is_punct('&') || t.is_punct('*') || t.is_punct('-')) {
      r.prefix[i] = is_prefix_position(s, i);
    } else if (t.is_punct('!')) {
      r.prefix[i] = is_prefix_position(s, i) && !(i > 0 && s[i - 1].is_ident());
    }
  }
  return r;
}

// Whether a space goes between s[i - 1] and s[i]. The first rules keep the
// tokens apart exactly as they were lexed; the rest are for reading.
bool space_between(const TokenStream& s, std::size_t i, const Roles& r) {
  const TokenTree& p = s[i - 1];
  const TokenTree& n = s[i];
  if (joint(p)) return false;
  if (p.is_punct() && n.is_punct()) return true;
  const bool p_word = p.is_ident() || p.is_literal();
  if (p_word && (n.is_ident() || n.is_literal())) return true;
  if (p.is_literal() && n.is_punct('.')) {
    // `1.` would lex as a float unless a name or another `.` follows
    // (`self.1.get()`, `0..n`); a literal that ends in `.` always stands apart.
    const bool after = i + 1 < s.size() && (s[i + 1].is_ident() || s[i + 1].is_punct('.'));
    return !after || p.text.back() == '.';
  }

  const bool p_generic_close = r.generic_close[i - 1];
  const bool p_macro_bang = p.is_punct('!') && !r.prefix[i - 1];
  if (n.is_group(Delimiter::Parenthesis) || n.is_group(Delimiter::Bracket)) {
    const bool lifetime = i >= 2 && s[i - 2].is_punct('\'');
    if (p.is_ident()) return lifetime || is_spaced_keyword(p);
    return !(p_generic_close || r.generic_open[i - 1] || p_macro_bang || p.is_punct('#') || r.prefix[i - 1] ||
             is_path_sep_end(s, i - 1) || p.is_group(Delimiter::Parenthesis) || p.is_group(Delimiter::Bracket));
  }
  if (n.is_group(Delimiter::Brace)) return !is_path_sep_end(s, i - 1);  // `use a::{b, c}`
  if (n.is_punct(',') || n.is_punct(';') || n.is_punct('.') || n.is_punct('?')) return false;
  if (p.is_punct('.')) return false;
  if (n.is_punct(':')) {
    if (!joint(n)) return false;  // `name: Type`
    // `::` after a path segment or a closing generic stays attached.
    return !((p.is_ident() && !is_spaced_keyword(p)) || p_generic_close || p.is_group());
  }
  if (is_path_sep_end(s, i - 1)) return false;
  if (n.is_punct('!') && !joint(n) && !r.prefix[i]) return false;  // macro invocation
  if (p_macro_bang || p.is_punct('#') || r.prefix[i - 1]) return false;
  if (r.generic_open[i]) return !(p.is_ident() || p.is_literal());
  if (r.generic_open[i - 1] || r.generic_close[i]) return false;
  return true;
}

bool is_item_keyword(const TokenTree& t) {
  static constexpr std::string_view kKeywords[] = {"struct", "enum", "union", "impl", "trait", "mod", "fn"};
  if (!t.is_ident() || t.raw) return false;
  for (std::string_view k : kKeywords)
    if (t.text == k) return true;
  return false;
}

// After a block, the line goes on when the statement does.
bool continues_statement(const TokenTree& next) {
  return next.is_punct(',') || next.is_punct(';') || next.is_punct('.') || next.is_punct('?') || next.is_punct('>') ||
         next.is_ident("else");
}

class Writer {
 public:
  explicit Writer(bool breaks) : breaks_(breaks) {}

  void sequence(const TokenStream& s, Level level);
  std::string take() {
    if (!out_.empty() && out_.back() != '\n' && breaks_) out_ += '\n';
    return std::move(out_);
  }

 private:
  void token(const TokenTree& t, bool space_before, bool break_block = false, bool module = false);
  void group(const TokenTree& g, bool space_before, bool break_block, bool module);
  void put(std::string_view text, bool space_before);
  void newline();
  void blank_line();
  bool should_break(const TokenTree& brace) const;

  bool breaks_;
  std::string out_;
  std::size_t indent_ = 0;
  bool line_start_ = true;
};

void Writer::put(std::string_view text, bool space_before) {
  if (line_start_) {
    out_.append(indent_ * kIndentWidth, ' ');
    line_start_ = false;
  } else if (space_before) {
    out_ += ' ';
  }
  out_ += text;
}

void Writer::newline() {
  if (!breaks_) return;
  if (!line_start_) out_ += '\n';
  line_start_ = true;
}

void Writer::blank_line() {
  if (!breaks_) return;
  newline();
  if (out_.size() >= 2 && out_[out_.size() - 2] != '\n') out_ += '\n';
}

void Writer::token(const TokenTree& t, bool space_before, bool break_block, bool module) {
  switch (t.kind) {
    case TokenTree::Kind::Ident:
      put(t.raw ? "r#" + t.text : t.text.str(), space_before);
      break;
    case TokenTree::Kind::Literal:
      put(t.text, space_before);
      break;
    case TokenTree::Kind::Punct:
      put(std::string_view(&t.ch, 1), space_before);
      break;
    case TokenTree::Kind::Group:
      group(t, space_before, break_block, module);
      break;
  }
}

bool Writer::should_break(const TokenTree& brace) const {
  if (!breaks_ || brace.stream.empty()) return false;
  for (std::size_t i = 0; i < brace.stream.size(); ++i) {
    const TokenTree& t = brace.stream[i];
    if (t.is_punct(';') || t.is_group(Delimiter::Brace) || is_attribute_end(brace.stream, i)) return true;
  }
  Writer flat(false);
  flat.sequence(brace.stream, Level::Inline);
  return flat.take().size() > kInlineBlockWidth;
}

void Writer::group(const TokenTree& g, bool space_before, bool break_block, bool module) {
  switch (g.delimiter) {
    case Delimiter::Parenthesis:
    case Delimiter::Bracket: {
      const bool paren = g.delimiter == Delimiter::Parenthesis;
      put(paren ? "(" : "[", space_before);
      sequence(g.stream, Level::Inline);
      put(paren ? ")" : "]", false);
      break;
    }
    case Delimiter::Brace: {
      if (g.stream.empty()) {
        put("{}", space_before);
      } else if (breaks_ && (break_block || should_break(g))) {
        put("{", space_before);
        ++indent_;
        newline();
        sequence(g.stream, module ? Level::Items : Level::Block);
        while (out_.size() >= 2 && out_.ends_with("\n\n")) out_.pop_back();
        --indent_;
        newline();
        put("}", false);
      } else {
        // A use tree `a::{b, c}` hugs its braces; a block `{ x }` does not.
        const bool hug = !space_before && !line_start_;
        put(hug ? "{" : "{ ", space_before);
        sequence(g.stream, Level::Inline);
        put("}", !hug);
      }
      break;
    }
    case Delimiter::None:
      // Invisible delimiters have no text; their tokens stand apart.
      put("", true);
      sequence(g.stream, Level::Inline);
      put("", true);
      break;
  }
}

void Writer::sequence(const TokenStream& s, Level level) {
  const Roles roles = roles_of(s);
  // Since an item keyword: the item's body gets a line per entry, and a
  // module's body is a list of items.
  const TokenTree* item_keyword = nullptr;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TokenTree& t = s[i];
    if (level != Level::Inline && is_item_keyword(t)) item_keyword = &t;
    const bool body = item_keyword != nullptr && t.is_group(Delimiter::Brace);
    token(t, i > 0 && space_between(s, i, roles), body, body && item_keyword->is_ident("mod"));
    if (t.is_punct(';') || t.is_group(Delimiter::Brace)) item_keyword = nullptr;
    if (level == Level::Inline || joint(t)) continue;
    const bool last = i + 1 == s.size();
    if (t.is_punct(';') || (t.is_group(Delimiter::Brace) && (last || !continues_statement(s[i + 1])))) {
      level == Level::Items ? blank_line() : newline();
    } else if (is_attribute_end(s, i) || (level == Level::Block && t.is_punct(',') && !roles.in_generic[i])) {
      newline();
    }
  }
}

}  // namespace

std::string layout(const TokenStream& tokens) {
  Writer writer(true);
  writer.sequence(tokens, Level::Items);
  std::string text = writer.take();
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  return text;
}

}  // namespace tessera::cli
