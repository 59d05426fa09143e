/*
 * Builds the token form of a compile error, so that a failure can be handed on as ordinary tokens
 * for rustc to report.
 */
#include "host/diagnostics.h"

#include "host/quote.h"

namespace tessera {

TokenStream to_compile_error(const Error& error) {
  const SpanId first = error.span.first;
  const SpanId last = error.span.last;
  TokenStream body;
  body.push_back(TokenTree::literal(string_literal(error.message), last));
  TokenStream out;
  out.reserve(7);
  // Joint on the first colon and Alone on the second make the pair read as one `::`, here and
  // again after `core`.
  out.push_back(TokenTree::punct(':', Spacing::Joint, first));
  out.push_back(TokenTree::punct(':', Spacing::Alone, first));
  out.push_back(TokenTree::ident("core", first));
  out.push_back(TokenTree::punct(':', Spacing::Joint, first));
  out.push_back(TokenTree::punct(':', Spacing::Alone, first));
  out.push_back(TokenTree::ident("compile_error", first));
  out.push_back(TokenTree::punct('!', Spacing::Alone, first));
  out.push_back(TokenTree::group(Delimiter::Brace, std::move(body), last));
  return out;
}

}  // namespace tessera
