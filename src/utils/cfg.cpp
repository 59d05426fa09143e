#include "src/utils/cfg.h"

#include <string>

namespace tessera {
namespace {

// Whether `cfg` or `cfg_attr` occurs anywhere in `token`. Any mention
// counts, nested or not, which refuses a little more than needed and never
// less. Group nesting is bounded by the token decoders.
bool mentions_cfg(const TokenTree& token) {
  if (token.is_ident("cfg") || token.is_ident("cfg_attr")) return true;
  if (!token.is_group()) return false;
  for (const TokenTree& inner : token.stream) {
    if (mentions_cfg(inner)) return true;
  }
  return false;
}

// `cfg_attr(predicate, attr, ...)` can remove its member when one of the
// attributes after the predicate mentions cfg. Commas inside the predicate's
// own parentheses are inside a group token, so the first top-level comma
// ends the predicate.
bool cfg_attr_can_remove(const TokenStream& args) {
  bool after_predicate = false;
  for (const TokenTree& token : args) {
    if (after_predicate && mentions_cfg(token)) return true;
    if (token.is_punct(',')) after_predicate = true;
  }
  return false;
}

bool can_remove_member(const Attribute& attr) {
  if (attr.path.is_ident("cfg")) return true;
  return attr.path.is_ident("cfg_attr") && cfg_attr_can_remove(attr.args);
}

}  // namespace

std::optional<Error> find_member_cfg(const std::vector<Attribute>& attrs, std::string_view message) {
  for (const Attribute& attr : attrs) {
    if (can_remove_member(attr)) return Error{std::string(message), attr.span};
  }
  return std::nullopt;
}

}  // namespace tessera
