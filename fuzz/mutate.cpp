/*
 * Turns a token stream into a tree of nodes, lets bytes from the fuzz input choose edits on that
 * tree, and flattens the result back into tokens. Working on trees keeps groups balanced whatever
 * an edit does, because closing tokens are not stored and are written anew when flattening. Before
 * each edit a fresh index of every tree and stream is built, since the index holds raw pointers
 * and positions that an insert or erase makes stale. The dictionaries supply new tokens for
 * inserts and replacements, and also serve callers that need a stray token outside an edit.
 */
#include "fuzz/mutate.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace tessera::fuzz {

namespace {

// Names the generators look at, keywords the parser refuses, and a few
// ordinary ones. A leading `r#` makes a raw identifier.
constexpr std::array<std::string_view, 64> kIdents{"Cow",
                                                   "Vec",
                                                   "Box",
                                                   "str",
                                                   "String",
                                                   "Tessera",
                                                   "VarTessera",
                                                   "tessera",
                                                   "derive",
                                                   "skip_derive",
                                                   "varule",
                                                   "repr",
                                                   "C",
                                                   "c",
                                                   "packed",
                                                   "transparent",
                                                   "align",
                                                   "u8",
                                                   "u16",
                                                   "u32",
                                                   "i64",
                                                   "u128",
                                                   "bool",
                                                   "char",
                                                   "usize",
                                                   "TesseraSlice",
                                                   "VarTesseraSlice",
                                                   "RawBytesULE",
                                                   "CharULE",
                                                   "ULE",
                                                   "VarULE",
                                                   "AsULE",
                                                   "Serialize",
                                                   "Deserialize",
                                                   "Debug",
                                                   "Hash",
                                                   "Ord",
                                                   "TesseraMapKV",
                                                   "make_ule",
                                                   "make_varule",
                                                   "doc",
                                                   "allow",
                                                   "struct",
                                                   "enum",
                                                   "union",
                                                   "pub",
                                                   "crate",
                                                   "where",
                                                   "Self",
                                                   "self",
                                                   "fn",
                                                   "dyn",
                                                   "impl",
                                                   "for",
                                                   "mut",
                                                   "const",
                                                   "_",
                                                   "a",
                                                   "T",
                                                   "N",
                                                   "Foo",
                                                   "FooULE",
                                                   "r#type",
                                                   "r#Foo"};

// Names without their apostrophe: dictionary_nodes puts that in front as a token of its own.
constexpr std::array<std::string_view, 5> kLifetimes{"a", "b", "static", "_", "de"};

constexpr std::string_view kPunct = "<>,;:=&'#!-+*?.@|/%^~$";

// Some values sit on either side of a width limit: 255 and 256 for eight bits, and the last two
// for 64 bits (2^64 - 1 and 2^64).
constexpr std::array<std::string_view, 20> kLiterals{"0",
                                                     "1",
                                                     "2",
                                                     "255",
                                                     "256",
                                                     "0x7f",
                                                     "0b1",
                                                     "0o7",
                                                     "1u8",
                                                     "2_u8",
                                                     "1.5",
                                                     "1e3",
                                                     "'c'",
                                                     "b'x'",
                                                     "\"s\"",
                                                     "r\"d\"",
                                                     "b\"xy\"",
                                                     "100000",
                                                     "18446744073709551615",
                                                     "18446744073709551616"};

// Trees above this size are not grown further.
constexpr std::size_t kMaxTrees = 1000;

// The tree form that edits work on: a token, and for a group (the token is
// its Open, which keeps the delimiter and span) the trees inside.
struct Node {
  // For a group only the delimiter and span are used later; its `match` goes stale as soon as the
  // contents are edited, and flatten does not read it.
  Token token;
  // Empty for a leaf but also for an empty group, so is_group looks at the token instead.
  std::vector<Node> children;

  bool is_group() const { return token.is_open(); }
};
using Nodes = std::vector<Node>;

// `next` steps over a whole tree, so a Close never becomes a node. For `a ( b , c ) d`, seven flat
// tokens, the loop visits indices 0, 1 and 6, and the recursion gives the group three children.
Nodes to_nodes(Tokens tokens) {
  Nodes out;
  for (std::uint32_t i = 0; i < tokens.size(); i = tokens.next(i)) {
    out.push_back(Node{tokens[i], {}});
    if (tokens[i].is_open()) out.back().children = to_nodes(tokens.inner(i));
  }
  return out;
}

// The inverse of to_nodes. Each group gets its Close from `out.close()`, so a changed delimiter or
// edited contents still come out as a matched pair.
void flatten(const Nodes& nodes, TokenBuf& out) {
  for (const Node& n : nodes) {
    if (n.is_group()) {
      out.open(n.token.delimiter, n.token.span);
      flatten(n.children, out);
      out.close();
    } else {
      out.push(n.token);
    }
  }
}

Node group_node(Delimiter delimiter, Nodes children) {
  Token open;
  open.kind = TokenKind::Open;
  open.delimiter = delimiter;
  return Node{open, std::move(children)};
}

Node leaf(const Token& token) { return Node{token, {}}; }

// A tree's place: its parent stream and its index there.
struct Slot {
  // Points at the vector that holds the tree, not at the tree, so it survives an erase in that
  // same vector; the index may then name a different tree or the end.
  Nodes* parent;
  std::size_t index;
  Node& tree() const { return (*parent)[index]; }
};

// Lists trees in source order, a group before its contents. `a (b)` gives the slots a, group, b
// and two streams. Empty groups add a stream too, so inserts can fill them. The order decides
// which tree an input byte selects, so changing it changes what saved inputs do.
void collect(Nodes& stream, std::vector<Slot>& slots, std::vector<Nodes*>& streams) {
  streams.push_back(&stream);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    slots.push_back({&stream, i});
    if (stream[i].is_group()) collect(stream[i].children, slots, streams);
  }
}

// An index into `root` as it stood at construction. It owns no nodes, so `root` must outlive it,
// and picks made after a structural edit need a new Tree.
struct Tree {
  std::vector<Slot> slots;
  std::vector<Nodes*> streams;

  explicit Tree(Nodes& root) { collect(root, slots, streams); }

  // Null when every tree has been deleted, so callers must check before using the slot.
  const Slot* pick(ByteReader& in) const { return slots.empty() ? nullptr : &slots[in.below(slots.size())]; }
  // Falls back to any tree when no identifier is left, so the result may be a group or null.
  const Slot* pick_ident(ByteReader& in) const {
    std::vector<const Slot*> idents;
    for (const Slot& s : slots)
      if (s.tree().token.is_ident()) idents.push_back(&s);
    return idents.empty() ? pick(in) : idents[in.below(idents.size())];
  }
  // A place to insert at: a stream and a position in [0, size].
  std::pair<Nodes*, std::size_t> insertion_point(ByteReader& in) const {
    // `streams` has at least the root, even when there are no trees, so this needs no empty check.
    // An empty stream offers the single position 0.
    Nodes* stream = streams[in.below(streams.size())];
    return {stream, in.below(stream->size() + 1)};
  }
};

void insert_at(std::pair<Nodes*, std::size_t> at, Nodes trees) {
  auto& [stream, pos] = at;
  stream->insert(stream->begin() + static_cast<std::ptrdiff_t>(pos), std::make_move_iterator(trees.begin()),
                 std::make_move_iterator(trees.end()));
}

// Yields 0 to 3, so a byte of 6 gives 2. The cast checks nothing, so this must stay in step with
// the enumerators of Delimiter.
Delimiter delimiter_from(std::uint8_t b) { return static_cast<Delimiter>(b % 4); }

Node dictionary_ident(ByteReader& in) {
  std::string_view text = kIdents[in.below(kIdents.size())];
  const bool raw = text.starts_with("r#");
  // Rawness is a flag beside the text, not part of it: `r#type` becomes the text `type` with `raw`
  // set.
  if (raw) text.remove_prefix(2);
  // The dictionaries are static, so the token may point into them.
  return leaf(ident_token(Str(text.data(), text.size()), kCallSite, raw));
}

Node dictionary_literal(ByteReader& in) {
  const std::string_view text = kLiterals[in.below(kLiterals.size())];
  return leaf(literal_token(Str(text.data(), text.size())));
}

// Spacing is drawn without regard to what will follow, so a Joint mark can end up before a token
// that is not punctuation.
Node dictionary_punct(ByteReader& in) {
  const char ch = kPunct[in.below(kPunct.size())];
  return leaf(punct_token(ch, in.next() & 1 ? Spacing::Joint : Spacing::Alone));
}

// Identifiers take two of the six choices. The lifetime case is the one that yields two nodes,
// which is why the result is a list. The default case yields an empty group that later edits may
// fill.
Nodes dictionary_nodes(ByteReader& in) {
  Nodes out;
  switch (in.next() % 6) {
    case 0:
    case 1:
      out.push_back(dictionary_ident(in));
      break;
    case 2: {
      // Joint ties the apostrophe to the identifier after it, which is how a lifetime is spelled
      // in tokens.
      out.push_back(leaf(punct_token('\'', Spacing::Joint)));
      const std::string_view name = kLifetimes[in.below(kLifetimes.size())];
      out.push_back(leaf(ident_token(Str(name.data(), name.size()))));
      break;
    }
    case 3:
      out.push_back(dictionary_punct(in));
      break;
    case 4:
      out.push_back(dictionary_literal(in));
      break;
    default:
      out.push_back(group_node(delimiter_from(in.next()), {}));
      break;
  }
  return out;
}

void edit_delete(Tree& t, ByteReader& in) {
  if (const Slot* s = t.pick(in)) s->parent->erase(s->parent->begin() + static_cast<std::ptrdiff_t>(s->index));
}

void edit_insert(Tree& t, ByteReader& in) { insert_at(t.insertion_point(in), dictionary_nodes(in)); }

// Both trees come from one stream, so a group can't be swapped into its own contents. Drawing the
// same index twice leaves the stream as it was.
void edit_swap_siblings(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr) return;
  const std::size_t other = in.below(s->parent->size());
  std::swap((*s->parent)[s->index], (*s->parent)[other]);
}

void edit_duplicate(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr) return;
  // A deep copy, spans included, so duplicated tokens share their spans with the originals.
  Node copy = s->tree();
  s->parent->insert(s->parent->begin() + static_cast<std::ptrdiff_t>(s->index) + 1, std::move(copy));
}

void edit_replace_ident(Tree& t, ByteReader& in) {
  if (const Slot* s = t.pick_ident(in)) {
    // The dictionary token carries the call-site span, so the old one is saved and put back. If
    // the pick fell back to a group, its contents go and the new identifier takes the span of its
    // Open.
    const SpanId span = s->tree().token.span;
    s->tree() = dictionary_ident(in);
    s->tree().token.span = span;
  }
}

void edit_unwrap_group(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr || !s->tree().is_group()) return;
  // The contents must be moved out before the erase destroys the group. Its old index is then
  // where they belong: `a (b c) d` erases index 1, leaving `a d`, and inserting at 1 gives `a b c
  // d`. For a last group the index equals the size, which insert_at accepts.
  Nodes inner = std::move(s->tree().children);
  s->parent->erase(s->parent->begin() + static_cast<std::ptrdiff_t>(s->index));
  insert_at({s->parent, s->index}, std::move(inner));
}

void edit_wrap_range(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr) return;
  Nodes& parent = *s->parent;
  const auto first = parent.begin() + static_cast<std::ptrdiff_t>(s->index);
  // At least one tree and at most the rest of the stream: with five siblings and index 2,
  // `below(3)` gives 0 to 2, so one to three trees are wrapped.
  const auto last = first + static_cast<std::ptrdiff_t>(1 + in.below(parent.size() - s->index));
  Nodes inner(std::make_move_iterator(first), std::make_move_iterator(last));
  // The erase drops the emptied nodes and invalidates `first` and `last`; the iterator it returns
  // marks where the new group goes.
  const auto at = parent.erase(first, last);
  parent.insert(at, group_node(delimiter_from(in.next()), std::move(inner)));
}

void edit_change_punct(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr || !s->tree().token.is_punct()) return;
  Token& token = s->tree().token;
  // An odd byte flips the spacing, an even one draws a new character, possibly the same one. The
  // span stays either way.
  if (in.next() & 1) {
    token.spacing = token.spacing == Spacing::Joint ? Spacing::Alone : Spacing::Joint;
  } else {
    token.ch = kPunct[in.below(kPunct.size())];
  }
}

void edit_change_delimiter(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s != nullptr && s->tree().is_group()) s->tree().token.delimiter = delimiter_from(in.next());
}

void edit_move(Nodes& root, Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  if (s == nullptr) return;
  Node moved = std::move(s->tree());
  s->parent->erase(s->parent->begin() + static_cast<std::ptrdiff_t>(s->index));
  // Indexed again after the erase because the old slots are stale. The moved tree is no longer
  // under `root`, so it can't be inserted inside itself.
  Tree after(root);
  Nodes one;
  one.push_back(std::move(moved));
  insert_at(after.insertion_point(in), std::move(one));
}

void edit_replace_literal(Tree& t, ByteReader& in) {
  const Slot* s = t.pick(in);
  // Any leaf qualifies, so identifiers and punctuation can turn into literals too.
  if (s == nullptr || s->tree().is_group()) return;
  const SpanId span = s->tree().token.span;
  s->tree() = dictionary_literal(in);
  s->tree().token.span = span;
}

void edit_graft(Tree& t, const Nodes& donor, ByteReader& in) {
  // Tree needs a mutable stream while the donor must stay intact for later grafts, hence the copy.
  // The grafted tree keeps its donor spans.
  Nodes donor_copy = donor;
  Tree from(donor_copy);
  const Slot* s = from.pick(in);
  if (s == nullptr) return;
  Nodes one;
  one.push_back(s->tree());
  insert_at(t.insertion_point(in), std::move(one));
}

}  // namespace

Tokens dictionary_token(ByteReader& in) {
  TokenBuf out;
  flatten(dictionary_nodes(in), out);
  return out.view();
}

// Reads one selector byte per edit, then whatever that edit draws, until the input or the edit
// limit runs out. The edits touch only node copies, so the tokens behind the incoming view, which
// may be a shared seed, are not written; `tokens` is pointed at a new buffer at the end.
void apply_edits(Tokens& tokens, Tokens donor_tokens, ByteReader& in) {
  Nodes stream = to_nodes(tokens);
  const Nodes donor = to_nodes(donor_tokens);
  for (std::size_t n = 0; n < kMaxEdits && !in.done(); ++n) {
    Tree t(stream);
    // Tested before the edit, so one edit can overshoot: at 999 trees, duplicating a group that
    // holds nearly all of them almost doubles the count. From then on insert, duplicate and graft
    // use up their selector byte and do nothing, while wrapping can still add one group at a time.
    const bool may_grow = t.slots.size() < kMaxTrees;
    // Identifier replacement has two of the 13 values, so it gets double weight; a byte of 30
    // gives 4 and lands there. Adding a case changes the modulus and with it the meaning of saved
    // inputs.
    switch (in.next() % 13) {
      case 0:
        edit_delete(t, in);
        break;
      case 1:
        if (may_grow) edit_insert(t, in);
        break;
      case 2:
        edit_swap_siblings(t, in);
        break;
      case 3:
        if (may_grow) edit_duplicate(t, in);
        break;
      case 4:
      case 5:
        edit_replace_ident(t, in);
        break;
      case 6:
        edit_unwrap_group(t, in);
        break;
      case 7:
        edit_wrap_range(t, in);
        break;
      case 8:
        edit_change_punct(t, in);
        break;
      case 9:
        edit_change_delimiter(t, in);
        break;
      case 10:
        edit_move(stream, t, in);
        break;
      case 11:
        edit_replace_literal(t, in);
        break;
      default:
        if (may_grow) edit_graft(t, donor, in);
        break;
    }
  }
  TokenBuf out;
  flatten(stream, out);
  tokens = out.view();
}

}  // namespace tessera::fuzz
