#include "macros/utils/cfg.h"

namespace tessera {
namespace {

// Whether `cfg` or `cfg_attr` occurs anywhere in the tree `token`. Any
// mention counts, nested or not, which refuses a little more than needed and
// never less. The tree is flat, so this is one scan over its tokens.
bool mentions_cfg(Tokens token) {
  for (const Token& t : token) {
    if (t.is_ident("cfg") || t.is_ident("cfg_attr")) return true;
  }
  return false;
}

// `cfg_attr(predicate, attr, ...)` can remove its member when one of the
// attributes after the predicate mentions cfg. Commas inside the predicate's
// own parentheses are inside a group, so the first top-level comma ends the
// predicate.
bool cfg_attr_can_remove(Tokens args) {
  bool after_predicate = false;
  for (std::uint32_t i = 0; i < args.size(); i = args.next(i)) {
    if (after_predicate && mentions_cfg(args.tree(i))) return true;
    if (args[i].is_punct(',')) after_predicate = true;
  }
  return false;
}

bool can_remove_member(const Attribute& attr) {
  if (attr.path.is_ident("cfg")) return true;
  return attr.path.is_ident("cfg_attr") && cfg_attr_can_remove(attr.args);
}

}  // namespace

const Error* find_member_cfg(const Vec<Attribute>& attrs, Str message) {
  for (const Attribute& attr : attrs) {
    if (can_remove_member(attr)) return error_at(message, attr.span);
  }
  return nullptr;
}

}  // namespace tessera
