// On a field, only one #[tessera::varule(Name)] is understood.
use tessera::make_varule;

#[make_varule(TwoInOneULE)]
struct TwoInOne<'a> {
    #[tessera::varule(AULE, BULE)]
    a: Bar<'a>,
}

#[make_varule(TwoAttributesULE)]
struct TwoAttributes<'a> {
    #[tessera::varule(AULE)]
    #[tessera::varule(BULE)]
    a: Bar<'a>,
}

#[make_varule(DeriveOnFieldULE)]
struct DeriveOnField<'a> {
    id: u8,
    #[tessera::derive(Debug)]
    a: &'a str,
}

#[make_varule(BareVaruleULE)]
struct BareVarule<'a>(#[tessera::varule] Bar<'a>);

fn main() {}
