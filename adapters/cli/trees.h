// The top-level trees of a token slice, numbered one by one: the tool's
// token-level scans step through a level tree by tree, where a tree is one
// token or a whole group (seen through its Open token).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "syntax/tokens.h"

namespace tessera::cli {

class Trees {
 public:
  Trees() = default;
  explicit Trees(Tokens tokens) : tokens_(tokens) {
    for (std::uint32_t i = 0; i < tokens.len; i = tokens.next(i)) starts_.push_back(i);
  }

  std::size_t size() const { return starts_.size(); }
  bool empty() const { return starts_.empty(); }
  // Tree `i`'s first token: the token itself, or the group's Open.
  const Token& operator[](std::size_t i) const { return tokens_[starts_[i]]; }
  const Token& back() const { return (*this)[size() - 1]; }
  // Tree `i`, all of its tokens.
  Tokens tree(std::size_t i) const { return tokens_.tree(starts_[i]); }
  // The contents of group `i`.
  Tokens inner(std::size_t i) const { return tokens_.inner(starts_[i]); }
  // Trees [from, to).
  Tokens slice(std::size_t from, std::size_t to) const { return tokens_.slice(offset(from), offset(to)); }
  // The index in the slice of tree `i`'s first token; size() gives the end.
  std::uint32_t offset(std::size_t i) const { return i < starts_.size() ? starts_[i] : tokens_.len; }
  Tokens tokens() const { return tokens_; }

 private:
  Tokens tokens_;
  std::vector<std::uint32_t> starts_;
};

}  // namespace tessera::cli
