// make_varule helper attributes: every optional implementation switched on,
// every default one skipped, and a field stored as a custom VarULE type.
use std::borrow::Cow;

#[make_varule(RecordULE)]
#[tessera::derive(Serialize, Deserialize, Debug, Hash)]
#[derive(Clone, Debug, Hash, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Record<'a> {
    pub key: u16,
    #[serde(borrow)]
    pub value: Cow<'a, str>,
}

#[make_varule(TagULE)]
#[tessera::skip_derive(Ord, TesseraMapKV)]
struct Tag<'a> {
    #[tessera::varule(NameULE)]
    name: Name<'a>,
}
