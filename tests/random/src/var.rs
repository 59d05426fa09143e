//! Checks of variable-size types: `make_varule` structs with their
//! companions and `derive(VarULE)` structs, alone and in `VarTessera`.

use std::fmt::Debug;
use std::hash::Hash;
use std::mem::size_of_val;

use serde::de::DeserializeOwned;
use serde::Serialize;
use tessera::ule::{encode_varule_to_box, EncodeAsVarULE, VarULE};
use tessera::VarTessera;

use crate::mutate::{mutate_every_byte, mutate_some_bytes, Subject};
use crate::{encode_index, hash_of, split_index, Report};

/// The model of one `make_varule` struct `T` with companion `U`.
pub struct Model<T, U: ?Sized> {
    /// The encoding the model expects for a value.
    pub expected: fn(&T, &mut Vec<u8>),
    /// Whether bytes are the encoding of some value.
    pub valid: fn(&[u8]) -> bool,
    /// Whether a companion decodes (every way it can) to the value.
    pub matches: fn(&U, &T) -> bool,
    /// Decodes a companion and encodes the result again.
    pub reencode: fn(&U) -> Vec<u8>,
}

fn encoding<T: EncodeAsVarULE<U>, U: VarULE + ?Sized>(value: &T) -> Vec<u8> {
    let boxed: Box<U> = encode_varule_to_box(value);
    U::as_byte_slice(&boxed).to_vec()
}

/// Whether bytes are a `VarTessera` whose every element is valid.
fn valid_seq(bytes: &[u8], valid: fn(&[u8]) -> bool) -> bool {
    split_index(bytes).is_some_and(|parts| parts.iter().all(|p| valid(p)))
}

/// Reads validated bytes as `U` and checks that the reference covers exactly
/// those bytes, where they are.
fn covers_exactly<U: VarULE + ?Sized>(report: &mut Report, u: &U, bytes: &[u8]) {
    let (len, start) = (size_of_val(u), u as *const U as *const u8);
    report.check(len == bytes.len() && start == bytes.as_ptr(), || {
        format!(
            "{} bytes at {:p} read as {len} bytes at {start:p}",
            bytes.len(),
            bytes.as_ptr()
        )
    });
    let again = U::as_byte_slice(u);
    report.check(again == bytes, || {
        format!("{bytes:02x?} read back as {again:02x?}")
    });
}

/// A `make_varule` struct: encodings match the model through both encoders
/// (value and reference), decode back, round-trip in a `VarTessera`, and
/// mutated bytes are refused or decode to values that encode the same.
pub fn var_struct<T, U>(report: &mut Report, values: &[T], model: &Model<T, U>)
where
    T: EncodeAsVarULE<U> + Debug,
    for<'x> &'x T: EncodeAsVarULE<U>,
    U: VarULE + ?Sized,
{
    report.values += values.len();
    let reencode = model.reencode;
    let one = Subject {
        what: "companion",
        accept: &|b| U::validate_byte_slice(b).is_ok(),
        valid: &|b| (model.valid)(b),
        reencode: &|b| reencode(U::parse_byte_slice(b).unwrap()),
    };
    let mut wanted = Vec::new();
    for v in values {
        let mut want = Vec::new();
        (model.expected)(v, &mut want);
        let bytes = encoding::<T, U>(v);
        report.check(bytes == want, || {
            format!("{v:?} encodes to {bytes:02x?}, the model says {want:02x?}")
        });
        let len = v.encode_var_ule_len();
        report.check(len == want.len(), || {
            format!("{v:?} claims {len} bytes, the model says {}", want.len())
        });
        let by_ref = encoding::<&T, U>(&v);
        report.check(by_ref == want, || {
            format!("&{v:?} encodes to {by_ref:02x?}")
        });
        report.check((model.valid)(&want), || {
            format!("the model refuses its own encoding of {v:?}")
        });
        match U::parse_byte_slice(&want) {
            Ok(u) => {
                covers_exactly(report, u, &want);
                report.check((model.matches)(u, v), || {
                    format!("{want:02x?} does not decode to {v:?}")
                });
            }
            Err(e) => report.fault(format!("the encoding {want:02x?} of {v:?} is refused: {e}")),
        }
        mutate_every_byte(report, &one, &want);
        wanted.push(want);
    }

    let container = VarTessera::<U>::from(values);
    let mut all = Vec::new();
    encode_index(&wanted, &mut all);
    report.check(container.as_bytes() == all, || {
        format!("VarTessera of {values:?} is {:02x?}", container.as_bytes())
    });
    match VarTessera::<U>::parse_byte_slice(&all) {
        Ok(parsed) => {
            report.check(parsed.len() == values.len(), || {
                format!("VarTessera holds {} values", parsed.len())
            });
            for (i, v) in values.iter().enumerate() {
                let ok = parsed.get(i).is_some_and(|u| (model.matches)(u, v));
                report.check(ok, || format!("VarTessera element {i} is not {v:?}"));
            }
            report.check(parsed.get(values.len()).is_none(), || {
                "VarTessera has an extra element".to_string()
            });
        }
        Err(e) => report.fault(format!("VarTessera bytes of {values:?} are refused: {e}")),
    }
    let seq = Subject {
        what: "VarTessera",
        accept: &|b| VarTessera::<U>::parse_byte_slice(b).is_ok(),
        valid: &|b| valid_seq(b, model.valid),
        reencode: &|b| {
            let parts: Vec<Vec<u8>> = VarTessera::<U>::parse_byte_slice(b)
                .unwrap()
                .iter()
                .map(reencode)
                .collect();
            let mut out = Vec::new();
            encode_index(&parts, &mut out);
            out
        },
    };
    mutate_some_bytes(report, &seq, &all);
}

fn boxes<T: EncodeAsVarULE<U>, U: VarULE + ?Sized>(values: &[T]) -> Vec<Box<U>> {
    values.iter().map(|v| encode_varule_to_box(v)).collect()
}

/// The companion orders like the values it holds.
pub fn order<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Ord + Debug,
    U: VarULE + Ord + ?Sized,
{
    let boxed = boxes::<T, U>(values);
    for (a, ua) in values.iter().zip(&boxed) {
        for (b, ub) in values.iter().zip(&boxed) {
            let (got, want) = ((**ua).cmp(ub), a.cmp(b));
            report.check(got == want && (**ua).partial_cmp(ub) == Some(want), || {
                format!("companions of {a:?} and {b:?} compare {got:?}, the values {want:?}")
            });
        }
    }
}

/// Companions are equal exactly when the values are.
pub fn equality<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Eq + Debug,
    U: VarULE + PartialEq + ?Sized,
{
    let boxed = boxes::<T, U>(values);
    for (a, ua) in values.iter().zip(&boxed) {
        for (b, ub) in values.iter().zip(&boxed) {
            let got = **ua == **ub;
            report.check(got == (a == b), || {
                format!("companions of {a:?} and {b:?}: equal is {got}")
            });
        }
    }
}

/// The companion formats as the value it holds.
pub fn debug<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Debug,
    U: VarULE + Debug + ?Sized,
{
    for (v, u) in values.iter().zip(boxes::<T, U>(values)) {
        let (got, want) = (format!("{:?}", &*u), format!("{v:?}"));
        report.check(got == want, || {
            format!("companion of {want} formats as {got}")
        });
    }
}

/// The companion hashes its bytes as a slice, length first.
pub fn hash<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Debug,
    U: VarULE + Hash + ?Sized,
{
    for (v, u) in values.iter().zip(boxes::<T, U>(values)) {
        // The byte slice with its length, so neighbouring companions in a
        // hashed tuple or sequence cannot run into each other.
        let ok = hash_of(&*u) == hash_of(U::as_byte_slice(&u));
        report.check(ok, || {
            format!("companion of {v:?} does not hash as its bytes")
        });
    }
}

/// The companion serializes as the value it holds.
pub fn serialize<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Serialize + Debug,
    U: VarULE + Serialize + ?Sized,
{
    for (v, u) in values.iter().zip(boxes::<T, U>(values)) {
        let got = serde_json::to_string(&*u).map_err(|e| e.to_string());
        let want = serde_json::to_string(v).map_err(|e| e.to_string());
        report.check(got == want, || {
            format!("companion of {v:?} serializes as {got:?}, the value as {want:?}")
        });
    }
}

/// A boxed companion deserializes from the value's JSON into its encoding.
pub fn deserialize<T, U>(report: &mut Report, values: &[T])
where
    T: EncodeAsVarULE<U> + Serialize + Debug,
    U: VarULE + ?Sized,
    Box<U>: DeserializeOwned,
{
    for v in values {
        let json = match serde_json::to_string(v) {
            Ok(json) => json,
            Err(e) => return report.fault(format!("{v:?} does not serialize: {e}")),
        };
        match serde_json::from_str::<Box<U>>(&json) {
            Ok(u) => {
                let (got, want) = (U::as_byte_slice(&u).to_vec(), encoding::<T, U>(v));
                report.check(got == want, || {
                    format!("{json} deserializes to {got:02x?}, not {want:02x?}")
                });
            }
            Err(e) => report.fault(format!("{json} does not deserialize: {e}")),
        }
    }
}

/// A `derive(VarULE)` struct, given valid encodings built by the model:
/// they parse, read back in place, box, round-trip in a `VarTessera`, and
/// mutated bytes are refused unless the model calls them valid.
/// `fields_match` compares the fields read from a value with the bytes.
pub fn packed<V>(
    report: &mut Report,
    encodings: &[Vec<u8>],
    valid: fn(&[u8]) -> bool,
    fields_match: fn(&V, &[u8]) -> bool,
) where
    V: VarULE + ?Sized,
{
    report.values += encodings.len();
    let subject = Subject {
        what: "struct",
        accept: &|b| V::validate_byte_slice(b).is_ok(),
        valid: &|b| valid(b),
        reencode: &|b| V::as_byte_slice(V::parse_byte_slice(b).unwrap()).to_vec(),
    };
    let mut boxed: Vec<Box<V>> = Vec::new();
    for bytes in encodings {
        report.check(valid(bytes), || {
            format!("the model refuses its own encoding {bytes:02x?}")
        });
        match V::parse_byte_slice(bytes) {
            Ok(v) => {
                covers_exactly(report, v, bytes);
                report.check(fields_match(v, bytes), || {
                    format!("fields read from {bytes:02x?} differ from the bytes")
                });
                let copy = v.to_boxed();
                covers_exactly(report, &*copy, V::as_byte_slice(&copy));
                report.check(V::as_byte_slice(&copy) == &bytes[..], || {
                    "to_boxed changed the bytes".to_string()
                });
                boxed.push(copy);
            }
            Err(e) => report.fault(format!("valid bytes {bytes:02x?} are refused: {e}")),
        }
        mutate_every_byte(report, &subject, bytes);
    }

    let container = VarTessera::<V>::from(&boxed[..]);
    let mut all = Vec::new();
    encode_index(encodings, &mut all);
    report.check(container.as_bytes() == all, || {
        format!(
            "VarTessera bytes {:02x?}, want {all:02x?}",
            container.as_bytes()
        )
    });
    match VarTessera::<V>::parse_byte_slice(&all) {
        Ok(parsed) => {
            let back: Vec<&[u8]> = parsed.iter().map(|v| V::as_byte_slice(v)).collect();
            let want: Vec<&[u8]> = encodings.iter().map(|e| &e[..]).collect();
            report.check(back == want, || {
                format!("VarTessera elements are {back:02x?}")
            });
        }
        Err(e) => report.fault(format!("VarTessera bytes {all:02x?} are refused: {e}")),
    }
    let seq = Subject {
        what: "VarTessera",
        accept: &|b| VarTessera::<V>::parse_byte_slice(b).is_ok(),
        valid: &|b| valid_seq(b, valid),
        reencode: &|b| {
            let parts: Vec<Vec<u8>> = VarTessera::<V>::parse_byte_slice(b)
                .unwrap()
                .iter()
                .map(|v| V::as_byte_slice(v).to_vec())
                .collect();
            let mut out = Vec::new();
            encode_index(&parts, &mut out);
            out
        },
    };
    mutate_some_bytes(report, &seq, &all);
}
