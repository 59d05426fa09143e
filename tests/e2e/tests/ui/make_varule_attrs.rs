// Helper attributes on a make_varule struct: lists of known identifiers only.
use tessera::make_varule;

#[make_varule(BareDeriveULE)]
#[tessera::derive]
struct BareDerive<'a>(&'a str);

#[make_varule(ValueDeriveULE)]
#[tessera::derive = "Debug"]
struct ValueDerive<'a>(&'a str);

#[make_varule(NestedDeriveULE)]
#[tessera::derive(Debug(x))]
struct NestedDerive<'a>(&'a str);

#[make_varule(BareSkipULE)]
#[tessera::skip_derive]
struct BareSkip<'a>(&'a str);

#[make_varule(UnknownDeriveULE)]
#[tessera::derive(Debug, Clone)]
struct UnknownDerive<'a>(&'a str);

#[make_varule(UnknownSkipULE)]
#[tessera::skip_derive(Ord, Hash)]
struct UnknownSkip<'a>(&'a str);

#[make_varule(VaruleOnItemULE)]
#[doc = "kept"]
#[tessera::varule(OtherULE)]
struct VaruleOnItem<'a>(&'a str);

// A malformed list is reported before an unknown helper attribute.
#[make_varule(PrecedenceULE)]
#[tessera::unknown]
#[tessera::derive(Debug = 1)]
struct Precedence<'a>(&'a str);

fn main() {}
