// #[tessera::...] helper attributes under #[make_ule] are checked before
// anything is generated; an error is the whole output, the item included.
use tessera::make_ule;

#[make_ule(PathOnlyULE)]
#[tessera::derive]
struct PathOnly(u8);

#[make_ule(NameValueULE)]
#[tessera::derive = "Debug"]
struct NameValue(u8);

#[make_ule(NestedULE)]
#[tessera::derive(Debug(x))]
struct Nested(u8);

#[make_ule(SkipLiteralULE)]
#[tessera::skip_derive(Ord, 1)]
struct SkipLiteral(u8);

#[make_ule(ItemVarULE)]
#[tessera::varule(Other)]
struct ItemVarule(u8);

// A helper attribute of an unknown kind is reported before unknown names.
#[make_ule(LeftoverULE)]
#[tessera::derive(Clone)]
#[tessera::serde(rename = "x")]
struct Leftover(u8);

#[make_ule(UnknownDeriveULE)]
#[tessera::derive(Debug, Clone)]
struct UnknownDerive(u8);

#[make_ule(UnknownSkipULE)]
#[tessera::skip_derive(Ord, Hash)]
struct UnknownSkip(u8);

#[make_ule(SerializeULE)]
#[tessera::derive(Serialize)]
struct WithSerialize(u8);

#[make_ule(DeserializeULE)]
#[tessera::derive(Debug, Deserialize)]
#[repr(u8)]
enum WithDeserialize {
    A = 0,
}

fn main() {}
