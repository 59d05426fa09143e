// The argument of #[make_ule] is exactly one identifier, the companion's
// name; a malformed one is the only error, and the item is not kept.
use tessera::make_ule;

#[make_ule]
struct NoParens(u8);

#[make_ule()]
struct EmptyParens(u8);

#[make_ule(FooULE, Bar)]
struct TwoNames(u8);

#[make_ule(FooULE,)]
struct TrailingComma(u8);

#[make_ule(struct)]
struct KeywordName(u8);

#[make_ule(FnULE)]
fn not_a_type() {}

fn main() {}
