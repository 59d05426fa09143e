// Printing parsed nodes back to tokens. Printing a node that was just parsed
// yields tokens equal to the ones it was parsed from; printing an item after
// attributes were removed re-emits what remains.
#pragma once

#include "syntax/syntax.h"
#include "syntax/tokens.h"

namespace tessera {

void print(const Item& item, TokenBuf& out);
void print(const Attribute& attr, TokenBuf& out);
void print(const Field& field, TokenBuf& out);
void print(const Fields& fields, TokenBuf& out);  // the brace/paren group (nothing for unit)
void print(const Variant& variant, TokenBuf& out);

Tokens to_tokens(const Item& item);
Tokens to_tokens(const Field& field);

}  // namespace tessera
