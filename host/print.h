// Printing parsed nodes back to tokens. Printing a node that was just parsed
// yields tokens equal to the ones it was parsed from; printing an item after
// attributes were removed re-emits what remains.
#pragma once

#include "host/syntax.h"
#include "host/tokens.h"

namespace tessera {

void print(const Item& item, TokenStream& out);
void print(const Attribute& attr, TokenStream& out);
void print(const Field& field, TokenStream& out);
void print(const Fields& fields, TokenStream& out);  // the brace/paren group (nothing for unit)
void print(const Variant& variant, TokenStream& out);

TokenStream to_tokens(const Item& item);
TokenStream to_tokens(const Field& field);

}  // namespace tessera
