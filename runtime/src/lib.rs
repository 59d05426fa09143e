//! Zero-copy containers whose elements are stored as unaligned
//! little-endian bytes.
//!
//! A [`Tessera`] or [`VarTessera`] can borrow a byte buffer (read from a
//! file, embedded in the binary, received over the wire) after a single
//! validation pass, and then hand out elements without copying them.
//! Both can also own their bytes and be built from ordinary values.
//!
//! The [`ule`] module holds the traits that describe unaligned forms
//! ([`ule::ULE`], [`ule::AsULE`], [`ule::VarULE`], [`ule::EncodeAsVarULE`]);
//! the `tessera-derive` macros (re-exported here with the `derive` feature)
//! generate them for user types. [`maps`] has a small sorted map built on the
//! containers.
//!
//! # Example
//!
//! A record type whose values are stored in a [`VarTessera`], read back from
//! the bytes with one validation pass, and converted back into the record
//! without copying its name (the macros need the `derive` feature):
//!
#![cfg_attr(feature = "derive", doc = "```")]
#![cfg_attr(not(feature = "derive"), doc = "```ignore")]
//! use std::borrow::Cow;
//! use tessera::{make_ule, make_varule, Tessera, TesseraFrom, VarTessera};
//!
//! #[make_ule(DateULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! pub struct Date {
//!     pub year: u16,
//!     pub month: u8,
//!     pub day: u8,
//! }
//!
//! #[make_varule(PersonULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! pub struct Person<'a> {
//!     pub id: u32,
//!     pub born: Date,
//!     pub name: Cow<'a, str>,
//! }
//!
//! let dates: Tessera<Date> = [Date { year: 1815, month: 12, day: 10 }].into_iter().collect();
//! assert_eq!(dates.as_bytes(), [0x17, 0x07, 12, 10]);
//!
//! let people = [Person { id: 1, born: dates.get(0).unwrap(), name: "Ada".into() }];
//! let encoded: VarTessera<PersonULE> = people.iter().collect();
//!
//! let parsed = VarTessera::<PersonULE>::parse_byte_slice(encoded.as_bytes()).unwrap();
//! let ada = Person::tessera_from(parsed.get(0).unwrap());
//! assert_eq!(ada, people[0]);
//! assert!(matches!(ada.name, Cow::Borrowed(_)));
//!
//! let mut corrupt = encoded.as_bytes().to_vec();
//! *corrupt.last_mut().unwrap() = 0xFF; // no longer UTF-8
//! assert!(VarTessera::<PersonULE>::parse_byte_slice(&corrupt).is_err());
//! ```
//!
//! # Reading a companion's fields
//!
//! A companion stores each sized field in its unaligned form: a `u32` field
//! of `Person` is a [`RawBytesULE<4>`](ule::RawBytesULE) in `PersonULE`, a
//! `Date` field a `DateULE`. Read one field in place without decoding the
//! rest: `u32::from(p.id)` or `p.id.get::<u32>()` for integers and floats,
//! `char::from` for a [`CharULE`](ule::CharULE), `.get()` for an
//! [`OptionULE`](ule::OptionULE), [`AsULE::from_unaligned`](ule::AsULE) for
//! any of them (`Date::from_unaligned(p.born)`). The variable-size fields
//! are read in place too, through the field (`&p.name`, one unsized field)
//! or the getter of that name (`p.name()`, two or more). To decode the whole
//! record, `Person::tessera_from(p)`.
//!
#![cfg_attr(feature = "derive", doc = "```")]
#![cfg_attr(not(feature = "derive"), doc = "```ignore")]
//! use std::borrow::Cow;
//! use tessera::ule::AsULE;
//! use tessera::{make_ule, make_varule, VarTessera};
//!
//! #[make_ule(DateULE)]
//! #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! pub struct Date {
//!     pub year: u16,
//!     pub month: u8,
//!     pub day: u8,
//! }
//!
//! #[make_varule(PersonULE)]
//! #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
//! pub struct Person<'a> {
//!     pub id: u32,
//!     pub born: Date,
//!     pub died: Option<Date>,
//!     pub name: Cow<'a, str>,
//! }
//!
//! let ada = Person {
//!     id: 1,
//!     born: Date { year: 1815, month: 12, day: 10 },
//!     died: Some(Date { year: 1852, month: 11, day: 27 }),
//!     name: "Ada".into(),
//! };
//! let people: VarTessera<PersonULE> = [&ada].into_iter().collect();
//! let p: &PersonULE = &people[0];
//! assert_eq!(u32::from(p.id), 1);
//! assert_eq!(p.born.year.get::<u16>(), 1815);
//! assert_eq!(p.born.month, 12); // u8 is its own unaligned form
//! assert_eq!(p.died.get().map(Date::from_unaligned).map(|d| d.year), Some(1852));
//! assert_eq!(&p.name, "Ada");
//! ```
//!
//! # Features
//!
//! * `derive` (default): re-exports the macros of `tessera-derive`,
//!   [`make_ule`] and [`make_varule`] here and the derives `ULE` and `VarULE`
//!   in [`ule`], beside the traits of the same names.
//! * `serde`: `Serialize` and `Deserialize` for the containers (a sequence of
//!   elements in human-readable formats, the container's bytes in binary
//!   ones) and for [`maps::TesseraMap`] (a map of the decoded entries, or the
//!   pair of its containers' bytes), and what `#[tessera::derive(Serialize, Deserialize)]` on a
//!   `#[make_varule]` type needs.
//!
//! # Byte formats
//!
//! All integers are little-endian. Every value has exactly one valid
//! encoding: bytes that validate decode to a value that encodes back to the
//! very same bytes.
//!
//! * **Fixed-size values** ([`ule::ULE`]) have alignment 1 and no padding.
//!   `u8`, `i8`: one byte. `bool`: one byte, 0 or 1. Wider integers and
//!   floats: their little-endian bytes ([`ule::RawBytesULE`]; floats by their
//!   IEEE bits). `char`: 3 bytes holding the scalar value, surrogates and
//!   values above U+10FFFF refused ([`ule::CharULE`]). `[T; N]`: the `N`
//!   elements back to back. `Option<T>`: a tag byte, 0 or 1, then `T`'s
//!   bytes, all zero for `None` ([`ule::OptionULE`]). Tuples of up to six:
//!   the fields back to back ([`ule::Tuple2ULE`], ...).
//! * **[`TesseraSlice<T>`]**: the unaligned elements back to back, no header.
//!   The byte length must be a multiple of the element size.
//! * **`str`** is UTF-8, **`[T]`** for `T: ULE` is the elements back to back.
//! * **[`VarTesseraSlice<T>`]**:
//!
//!   ```text
//!   count: u32 | offsets: count × u32 | data
//!   ```
//!
//!   `offsets[i]` is where element `i` starts, counted from the start of
//!   `data`; element `i` ends where element `i + 1` starts and the last one
//!   at the end of the bytes. The first offset must be 0, offsets must not
//!   decrease and none may point past the end, and each element must be a
//!   valid `T`. The empty sequence is encoded as *no bytes*; a header with
//!   count 0 is refused. For example `["ab", "", "c"]` as
//!   `VarTesseraSlice<str>` is
//!
//!   ```text
//!   03 00 00 00 | 00 00 00 00  02 00 00 00  02 00 00 00 | 61 62 63
//!   ```
//! * **[`ule::MultiFieldsULE`]** (the variable-size fields of a generated
//!   companion type) uses the same layout with one entry per field; the
//!   field types are known only to the code that reads them.
//!
//! # Safety of untrusted input
//!
//! Validation and parsing never panic and never read out of bounds: any
//! input is either accepted as a valid value or refused with a
//! [`TesseraError`], which names the element (and field) at fault; finding
//! it costs nothing while the input is valid.
//!
// Without the feature the macros are not re-exported; link to their crate.
#![cfg_attr(
    not(feature = "derive"),
    doc = "[`make_ule`]: https://docs.rs/tessera-derive/latest/tessera_derive/attr.make_ule.html",
    doc = "[`make_varule`]: https://docs.rs/tessera-derive/latest/tessera_derive/attr.make_varule.html"
)]
#![no_std]
#![warn(missing_docs)]
#![deny(unsafe_op_in_unsafe_fn)]

extern crate alloc;
#[cfg(test)]
extern crate std;

// Lets generated code, which names `tessera::…`, be used inside this crate.
extern crate self as tessera;

mod error;
mod fixed;
mod from;
pub mod maps;
mod once;
#[cfg(feature = "serde")]
mod serde_impls;
pub mod ule;
mod var;
mod varfmt;

pub use error::{ErrorKind, Step, TesseraError};
pub use fixed::{Tessera, TesseraIter, TesseraSlice};
pub use from::TesseraFrom;
pub use var::{VarTessera, VarTesseraIter, VarTesseraSlice};

#[cfg(feature = "derive")]
pub use tessera_derive::{make_ule, make_varule};

/// Items used by generated code. Not part of the public API.
#[doc(hidden)]
pub mod __tessera_internal_reexport {
    pub use crate::TesseraFrom;
    pub use alloc::boxed;
    #[cfg(feature = "serde")]
    pub use serde;
}

/// Functions used by generated code. Not part of the public API.
#[doc(hidden)]
#[path = "derive_support.rs"]
pub mod __derive;

#[cfg(test)]
mod tests;
