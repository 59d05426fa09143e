//! Field names that coincide with names in the generated code.
use std::borrow::Cow;

use tessera::{make_varule, TesseraFrom, VarTessera};

// With several unsized fields the companion gets a getter per field; one
// named `cmp` must not stand in for `Ord::cmp` in the generated ordering.
#[make_varule(CmpULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Cmp<'a> {
    pub cmp: Cow<'a, str>,
    pub other: Cow<'a, str>,
}

#[test]
fn a_field_named_cmp_keeps_the_companion_ordered_like_the_user_type() {
    let values = [
        Cmp {
            cmp: "b".into(),
            other: "a".into(),
        },
        Cmp {
            cmp: "a".into(),
            other: "z".into(),
        },
        Cmp {
            cmp: "a".into(),
            other: "b".into(),
        },
    ];
    let stored: VarTessera<CmpULE> = values.iter().collect();
    for (i, a) in values.iter().enumerate() {
        for (j, b) in values.iter().enumerate() {
            let (x, y) = (stored.get(i).unwrap(), stored.get(j).unwrap());
            assert_eq!(Ord::cmp(x, y), a.cmp(b), "{a:?} vs {b:?}");
            assert_eq!(x.partial_cmp(y), a.partial_cmp(b));
        }
        assert_eq!(&Cmp::tessera_from(stored.get(i).unwrap()), a);
        assert_eq!(stored.get(i).unwrap().cmp(), a.cmp.as_ref());
    }
}
