//! Checks of fixed-size types: `make_ule` companions (structs and enums) and
//! `derive(ULE)` structs, alone and in `Tessera` / slices.

use std::fmt::Debug;
use std::hash::Hash;
use std::mem::size_of;
use std::slice::from_ref;

use tessera::ule::{AsULE, ULE};
use tessera::Tessera;

use crate::mutate::{judge, mutate_every_byte, mutate_some_bytes, Subject};
use crate::{all_chunks, hash_of, hash_of_bytes, Report};

/// The model of one fixed-size type: its size and which bytes are a value.
#[derive(Clone, Copy)]
pub struct Model {
    pub size: usize,
    pub valid: fn(&[u8]) -> bool,
}

impl Model {
    fn valid_seq(self, bytes: &[u8]) -> bool {
        all_chunks(bytes, self.size, self.valid)
    }
}

fn ule_bytes<T: AsULE>(values: &[T]) -> Vec<u8> {
    let ules: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
    T::ULE::as_byte_slice(&ules).to_vec()
}

/// A `make_ule` type: the companion's size and bytes match the model, values
/// round-trip alone and in a `Tessera`, and mutated bytes are refused or
/// decode to values that encode to the same bytes.
pub fn as_ule<T>(report: &mut Report, values: &[T], expected: fn(&T, &mut Vec<u8>), model: Model)
where
    T: AsULE + PartialEq + Debug + 'static,
{
    report.values += values.len();
    let size = size_of::<T::ULE>();
    report.check(size == model.size, || {
        format!("companion is {size} bytes, the model says {}", model.size)
    });
    let one = Subject {
        what: "companion",
        accept: &|b| T::ULE::validate_byte_slice(b).is_ok(),
        valid: &|b| model.valid_seq(b),
        reencode: &|b| {
            let decoded: Vec<T> = T::ULE::parse_byte_slice(b)
                .unwrap()
                .iter()
                .map(|u| T::from_unaligned(*u))
                .collect();
            ule_bytes(&decoded)
        },
    };
    let mut all = Vec::new();
    for v in values {
        let mut want = Vec::new();
        expected(v, &mut want);
        let u = v.to_unaligned();
        let bytes = T::ULE::as_byte_slice(from_ref(&u));
        report.check(bytes == want, || {
            format!("{v:?} encodes to {bytes:02x?}, the model says {want:02x?}")
        });
        report.check((model.valid)(&want), || {
            format!("the model refuses its own encoding of {v:?}")
        });
        let back = T::from_unaligned(u);
        report.check(back == *v, || format!("{v:?} converts back to {back:?}"));
        match T::ULE::parse_byte_slice(&want) {
            Ok(parsed) => {
                let back: Vec<T> = parsed.iter().map(|u| T::from_unaligned(*u)).collect();
                report.check(back == [*v], || {
                    format!("{want:02x?} parses to {back:?}, not {v:?}")
                });
            }
            Err(e) => report.fault(format!("the encoding {want:02x?} of {v:?} is refused: {e}")),
        }
        mutate_every_byte(report, &one, &want);
        all.extend_from_slice(&want);
    }

    let container: Tessera<T> = values.iter().copied().collect();
    report.check(container.as_bytes() == all, || {
        format!("Tessera of {values:?} is {:02x?}", container.as_bytes())
    });
    match Tessera::<T>::parse_byte_slice(&all) {
        Ok(parsed) => {
            let back = parsed.to_vec();
            report.check(back == values, || {
                format!("Tessera bytes parse to {back:?}, not {values:?}")
            });
            let got: Vec<Option<T>> = (0..=values.len()).map(|i| parsed.get(i)).collect();
            let want: Vec<Option<T>> = values.iter().map(|v| Some(*v)).chain([None]).collect();
            report.check(got == want, || format!("Tessera::get gives {got:?}"));
        }
        Err(e) => report.fault(format!("Tessera bytes of {values:?} are refused: {e}")),
    }
    let seq = Subject {
        what: "Tessera",
        accept: &|b| Tessera::<T>::parse_byte_slice(b).is_ok(),
        valid: &|b| model.valid_seq(b),
        reencode: &|b| {
            Tessera::<T>::parse_byte_slice(b)
                .unwrap()
                .iter()
                .collect::<Tessera<T>>()
                .as_bytes()
                .to_vec()
        },
    };
    mutate_some_bytes(report, &seq, &all);
}

/// The companion orders like the values it holds.
pub fn order<T>(report: &mut Report, values: &[T])
where
    T: AsULE + Ord + Debug,
    T::ULE: Ord,
{
    for a in values {
        for b in values {
            let (ua, ub) = (a.to_unaligned(), b.to_unaligned());
            let (got, want) = (ua.cmp(&ub), a.cmp(b));
            report.check(got == want && ua.partial_cmp(&ub) == Some(want), || {
                format!("companions of {a:?} and {b:?} compare {got:?}, the values {want:?}")
            });
        }
    }
}

/// Companions are equal exactly when the values are (one encoding per value).
pub fn equality<T>(report: &mut Report, values: &[T])
where
    T: AsULE + Eq + Debug,
    T::ULE: PartialEq,
{
    for a in values {
        for b in values {
            let got = a.to_unaligned() == b.to_unaligned();
            report.check(got == (a == b), || {
                format!("companions of {a:?} and {b:?}: equal is {got}")
            });
        }
    }
}

/// The companion formats as the value it holds.
pub fn debug<T>(report: &mut Report, values: &[T])
where
    T: AsULE + Debug,
    T::ULE: Debug,
{
    for v in values {
        let (got, want) = (format!("{:?}", v.to_unaligned()), format!("{v:?}"));
        report.check(got == want, || {
            format!("companion of {want} formats as {got}")
        });
    }
}

/// The companion hashes its bytes.
pub fn hash<T>(report: &mut Report, values: &[T])
where
    T: AsULE + Debug,
    T::ULE: Hash,
{
    for v in values {
        let u = v.to_unaligned();
        let ok = hash_of(&u) == hash_of_bytes(T::ULE::as_byte_slice(from_ref(&u)));
        report.check(ok, || {
            format!("companion of {v:?} does not hash as its bytes")
        });
    }
}

/// A `make_ule` enum: every byte is accepted exactly when it is a
/// discriminant, `new_from_u8` agrees, and each variant is its discriminant.
/// `variants` is in discriminant order.
pub fn enum_bytes<E>(report: &mut Report, variants: &[E], new_from_u8: fn(u8) -> Option<E>)
where
    E: AsULE + PartialEq + Debug + 'static,
{
    let subject = Subject {
        what: "enum byte",
        accept: &|b| E::ULE::validate_byte_slice(b).is_ok(),
        valid: &|b| b.len() == 1 && usize::from(b[0]) < variants.len(),
        reencode: &|b| ule_bytes(&[E::from_unaligned(E::ULE::parse_byte_slice(b).unwrap()[0])]),
    };
    for b in 0..=255u8 {
        judge(report, &subject, &[b], || format!("byte {b}"));
        let (got, want) = (new_from_u8(b), variants.get(usize::from(b)).copied());
        report.check(got == want, || {
            format!("new_from_u8({b}) is {got:?}, not {want:?}")
        });
    }
    for (i, v) in variants.iter().enumerate() {
        let bytes = ule_bytes(from_ref(v));
        report.check(bytes == [i as u8], || {
            format!("{v:?} encodes to {bytes:02x?}, not [{i}]")
        });
    }
}

/// A `derive(ULE)` struct: its bytes match the model, alone and as a slice,
/// and mutated bytes are refused unless the model calls them valid.
pub fn packed<P>(report: &mut Report, values: &[P], expected: fn(&P, &mut Vec<u8>), model: Model)
where
    P: ULE + PartialEq,
{
    report.values += values.len();
    let size = size_of::<P>();
    report.check(size == model.size, || {
        format!("struct is {size} bytes, the model says {}", model.size)
    });
    let subject = Subject {
        what: "struct",
        accept: &|b| P::validate_byte_slice(b).is_ok(),
        valid: &|b| model.valid_seq(b),
        reencode: &|b| P::as_byte_slice(P::parse_byte_slice(b).unwrap()).to_vec(),
    };
    let mut all = Vec::new();
    for v in values {
        let mut want = Vec::new();
        expected(v, &mut want);
        let bytes = P::as_byte_slice(from_ref(v));
        report.check(bytes == want, || {
            format!("value bytes {bytes:02x?}, the model says {want:02x?}")
        });
        report.check((model.valid)(&want), || {
            format!("the model refuses its own encoding {want:02x?}")
        });
        match P::parse_byte_slice(&want) {
            Ok(parsed) => report.check(parsed == [*v], || {
                format!("{want:02x?} parses to another value")
            }),
            Err(e) => report.fault(format!("valid bytes {want:02x?} are refused: {e}")),
        }
        mutate_every_byte(report, &subject, &want);
        all.extend_from_slice(&want);
    }
    match P::parse_byte_slice(&all) {
        Ok(parsed) => report.check(parsed == values, || {
            "the slice of all values parses to others".to_string()
        }),
        Err(e) => report.fault(format!("the slice of all values is refused: {e}")),
    }
    mutate_some_bytes(
        report,
        &Subject {
            what: "slice",
            ..subject
        },
        &all,
    );
}
