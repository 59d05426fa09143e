#include "adapters/cli/layout.h"

#include <string_view>
#include <vector>

#include "adapters/cli/trees.h"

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

bool joint(const Token& t) { return t.is_punct() && t.spacing == Spacing::Joint; }

// Keywords after which `(` or `[` is not a call or index.
bool is_spaced_keyword(const Token& t) {
  static constexpr Str kKeywords[] = {"as",   "break", "else",   "for",   "if",    "impl",   "in",     "let", "match",
                                      "move", "mut",   "return", "where", "while", "unsafe", "static", "dyn", "const"};
  if (!t.is_ident() || t.raw) return false;
  for (Str k : kKeywords)
    if (t.text == k) return true;
  return false;
}

// The second `:` of a `::`.
bool is_path_sep_end(const Trees& s, std::size_t i) {
  return i > 0 && s[i].is_punct(':') && s[i - 1].is_punct(':') && joint(s[i - 1]);
}

// `&`, `*`, `-` and `!` in prefix position: after nothing, an operator or a
// keyword rather than after an operand.
bool is_prefix_position(const Trees& s, std::size_t i) {
  if (i == 0) return true;
  const Token& p = s[i - 1];
  if (p.is_ident()) return is_spaced_keyword(p);
  if (p.is_literal()) return false;
  if (p.is_open()) return p.is_open(Delimiter::Brace);
  return true;
}

bool is_attribute_end(const Trees& s, std::size_t i) {
  if (!s[i].is_open(Delimiter::Bracket) || i == 0) return false;
  if (s[i - 1].is_punct('#')) return true;
  return s[i - 1].is_punct('!') && i >= 2 && s[i - 2].is_punct('#');
}

// Whether the `<` at s[i] has a matching `>` before anything that ends a type
// (`;`, a block, `==`, `&&`, `||`): then it opens generic arguments, else it
// compares.
bool closes_later(const Trees& s, std::size_t i) {
  int depth = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    const Token& t = s[k];
    const bool before_eq = joint(t) && k + 1 < s.size() && s[k + 1].is_punct('=');
    const bool doubled = joint(t) && k + 1 < s.size() && s[k + 1].is_punct(t.ch);
    if (t.is_punct(';') || t.is_open(Delimiter::Brace)) return false;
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

Roles roles_of(const Trees& s) {
  const std::vector<bool> none(s.size());
  Roles r{none, none, none, none};
  int open = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    r.in_generic[i] = open > 0;
    if (!t.is_punct()) continue;
    const bool before_eq = joint(t) && i + 1 < s.size() && s[i + 1].is_punct('=');
    if (t.is_punct('<') && !before_eq) {
      const bool after_operand = i > 0 && (s[i - 1].is_literal() || s[i - 1].is_open(Delimiter::Parenthesis) ||
                                           (s[i - 1].is_open(Delimiter::Bracket) && !is_attribute_end(s, i - 1)));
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
bool space_between(const Trees& s, std::size_t i, const Roles& r) {
  const Token& p = s[i - 1];
  const Token& n = s[i];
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
  if (n.is_open(Delimiter::Parenthesis) || n.is_open(Delimiter::Bracket)) {
    const bool lifetime = i >= 2 && s[i - 2].is_punct('\'');
    if (p.is_ident()) return lifetime || is_spaced_keyword(p);
    return !(p_generic_close || r.generic_open[i - 1] || p_macro_bang || p.is_punct('#') || r.prefix[i - 1] ||
             is_path_sep_end(s, i - 1) || p.is_open(Delimiter::Parenthesis) || p.is_open(Delimiter::Bracket));
  }
  if (n.is_open(Delimiter::Brace)) return !is_path_sep_end(s, i - 1);  // `use a::{b, c}`
  if (n.is_punct(',') || n.is_punct(';') || n.is_punct('.') || n.is_punct('?')) return false;
  if (p.is_punct('.')) return false;
  if (n.is_punct(':')) {
    if (!joint(n)) return false;  // `name: Type`
    // `::` after a path segment or a closing generic stays attached.
    return !((p.is_ident() && !is_spaced_keyword(p)) || p_generic_close || p.is_open());
  }
  if (is_path_sep_end(s, i - 1)) return false;
  if (n.is_punct('!') && !joint(n) && !r.prefix[i]) return false;  // macro invocation
  if (p_macro_bang || p.is_punct('#') || r.prefix[i - 1]) return false;
  if (r.generic_open[i]) return !(p.is_ident() || p.is_literal());
  if (r.generic_open[i - 1] || r.generic_close[i]) return false;
  return true;
}

bool is_item_keyword(const Token& t) {
  static constexpr Str kKeywords[] = {"struct", "enum", "union", "impl", "trait", "mod", "fn"};
  if (!t.is_ident() || t.raw) return false;
  for (Str k : kKeywords)
    if (t.text == k) return true;
  return false;
}

// After a block, the line goes on when the statement does.
bool continues_statement(const Token& next) {
  return next.is_punct(',') || next.is_punct(';') || next.is_punct('.') || next.is_punct('?') || next.is_punct('>') ||
         next.is_ident("else");
}

class Writer {
 public:
  explicit Writer(bool breaks) : breaks_(breaks) {}

  void sequence(Tokens tokens, Level level);
  std::string take() {
    if (!out_.empty() && out_.back() != '\n' && breaks_) out_ += '\n';
    return std::move(out_);
  }

 private:
  void token(const Trees& s, std::size_t i, bool space_before, bool break_block = false, bool module = false);
  void group(const Token& open, Tokens inner, bool space_before, bool break_block, bool module);
  void put(std::string_view text, bool space_before);
  void newline();
  void blank_line();
  bool should_break(Tokens brace) const;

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

void Writer::token(const Trees& s, std::size_t i, bool space_before, bool break_block, bool module) {
  const Token& t = s[i];
  switch (t.kind) {
    case TokenKind::Ident: {
      const std::string text(t.text.ptr, t.text.len);
      put(t.raw ? "r#" + text : text, space_before);
      break;
    }
    case TokenKind::Literal:
      put(std::string_view(t.text.ptr, t.text.len), space_before);
      break;
    case TokenKind::Punct:
      put(std::string_view(&t.ch, 1), space_before);
      break;
    case TokenKind::Open:
      group(t, s.inner(i), space_before, break_block, module);
      break;
    case TokenKind::Close:
      break;  // a tree starts with its Open
  }
}

bool Writer::should_break(Tokens brace) const {
  if (!breaks_ || brace.empty()) return false;
  const Trees s(brace);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    if (t.is_punct(';') || t.is_open(Delimiter::Brace) || is_attribute_end(s, i)) return true;
  }
  Writer flat(false);
  flat.sequence(brace, Level::Inline);
  return flat.take().size() > kInlineBlockWidth;
}

void Writer::group(const Token& open, Tokens inner, bool space_before, bool break_block, bool module) {
  switch (open.delimiter) {
    case Delimiter::Parenthesis:
    case Delimiter::Bracket: {
      const bool paren = open.delimiter == Delimiter::Parenthesis;
      put(paren ? "(" : "[", space_before);
      sequence(inner, Level::Inline);
      put(paren ? ")" : "]", false);
      break;
    }
    case Delimiter::Brace: {
      if (inner.empty()) {
        put("{}", space_before);
      } else if (breaks_ && (break_block || should_break(inner))) {
        put("{", space_before);
        ++indent_;
        newline();
        sequence(inner, module ? Level::Items : Level::Block);
        while (out_.size() >= 2 && out_.ends_with("\n\n")) out_.pop_back();
        --indent_;
        newline();
        put("}", false);
      } else {
        // A use tree `a::{b, c}` hugs its braces; a block `{ x }` does not.
        const bool hug = !space_before && !line_start_;
        put(hug ? "{" : "{ ", space_before);
        sequence(inner, Level::Inline);
        put("}", !hug);
      }
      break;
    }
    case Delimiter::None:
      // Invisible delimiters have no text; their tokens stand apart.
      put("", true);
      sequence(inner, Level::Inline);
      put("", true);
      break;
  }
}

void Writer::sequence(Tokens tokens, Level level) {
  const Trees s(tokens);
  const Roles roles = roles_of(s);
  // Since an item keyword: the item's body gets a line per entry, and a
  // module's body is a list of items.
  const Token* item_keyword = nullptr;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const Token& t = s[i];
    if (level != Level::Inline && is_item_keyword(t)) item_keyword = &t;
    const bool body = item_keyword != nullptr && t.is_open(Delimiter::Brace);
    token(s, i, i > 0 && space_between(s, i, roles), body, body && item_keyword->is_ident("mod"));
    if (t.is_punct(';') || t.is_open(Delimiter::Brace)) item_keyword = nullptr;
    if (level == Level::Inline || joint(t)) continue;
    const bool last = i + 1 == s.size();
    if (t.is_punct(';') || (t.is_open(Delimiter::Brace) && (last || !continues_statement(s[i + 1])))) {
      level == Level::Items ? blank_line() : newline();
    } else if (is_attribute_end(s, i) || (level == Level::Block && t.is_punct(',') && !roles.in_generic[i])) {
      newline();
    }
  }
}

}  // namespace

std::string layout(Tokens tokens) {
  Writer writer(true);
  writer.sequence(tokens, Level::Items);
  std::string text = writer.take();
  while (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n') text.pop_back();
  return text;
}

}  // namespace tessera::cli
