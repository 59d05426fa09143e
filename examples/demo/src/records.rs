//! The record types of the demo, one for each of the four macros.
//!
//! `Kind` (in `small.rs`), `Reading` and `Device` are ordinary Rust types;
//! `#[make_ule]` and `#[make_varule]` write their byte forms (`KindULE`,
//! `ReadingULE`, `DeviceULE`) and the conversions. `Header` and `Note` are
//! written by hand directly in their byte form, and the derives only add the
//! validation.

use std::borrow::Cow;

use tessera::ule::{RawBytesULE, VarULE, ULE};
use tessera::{make_ule, make_varule, VarTessera};

#[path = "../small.rs"]
mod small;
pub use small::Kind;

/// One measurement: a fixed-size record, stored in a `Tessera<Reading>`.
///
/// `ReadingULE` is the same four fields as unaligned little-endian bytes,
/// 17 bytes with no padding; `#[tessera::derive(Debug)]` gives it a `Debug`
/// that prints the decoded `Reading`.
#[make_ule(ReadingULE)]
#[tessera::derive(Debug)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading {
    pub device: u32,
    pub kind: Kind,
    /// Seconds since the start of the log.
    pub time: u64,
    /// Milli-units of whatever the device measures.
    pub value: i32,
}

/// A device with variable-length data, stored in a `VarTessera<DeviceULE>`.
///
/// `DeviceULE` is unsized: the fixed fields as bytes, then the three
/// variable-length fields. Converting a `&DeviceULE` back into a `Device`
/// (`TesseraFrom`) copies the fixed fields and borrows the name, the tags
/// and the payload from the bytes.
#[make_varule(DeviceULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Device<'a> {
    pub id: u32,
    pub kind: Kind,
    pub name: Cow<'a, str>,
    pub tags: VarTessera<'a, str>,
    /// Calibration bytes, opaque to the store.
    pub payload: Cow<'a, [u8]>,
}

/// The store file's header, declared directly in its byte form.
///
/// `#[derive(ULE)]` only checks that every field is valid; the magic and
/// the version are the reader's business.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Header {
    pub magic: [u8; 4],
    pub version: RawBytesULE<2>,
    /// The byte length of each section, in file order.
    pub section_lengths: [RawBytesULE<4>; 7],
}

/// A log line about a device, declared directly in its byte form: a fixed
/// prefix and a `str` tail. `#[derive(VarULE)]` validates the prefix field
/// by field (`resolved` must be 0 or 1) and the tail as UTF-8.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Note {
    pub device: RawBytesULE<4>,
    pub resolved: bool,
    pub text: str,
}

impl Note {
    /// Encodes a note. The bytes are exactly the fields in order, so this is
    /// all the encoder a hand-written byte form needs.
    pub fn encode(device: u32, resolved: bool, text: &str) -> Box<Note> {
        let mut bytes = Vec::with_capacity(5 + text.len());
        bytes.extend_from_slice(&device.to_le_bytes());
        bytes.push(u8::from(resolved));
        bytes.extend_from_slice(text.as_bytes());
        Note::parse_byte_slice(&bytes)
            .expect("an encoded note is valid")
            .to_boxed()
    }

    /// The device the note is about.
    pub fn device(&self) -> u32 {
        u32::from_le_bytes(self.device.0)
    }
}

/// `Header` as the file stores it, 34 bytes: the derive checks each field,
/// and the size works out because the struct is packed.
pub const HEADER_SIZE: usize = std::mem::size_of::<Header>();
