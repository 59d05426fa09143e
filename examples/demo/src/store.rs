//! The store file: a header and seven sections, each the bytes of one
//! tessera container, back to back.
//!
//! Reading a file validates every section once; after that every record is
//! read in place from the file's buffer, without copying or decoding the
//! rest.

use std::fmt;
use std::time::{Duration, Instant};

use tessera::maps::TesseraMap;
use tessera::ule::{RawBytesULE, ULE};
use tessera::{Tessera, TesseraError, VarTessera};

use crate::records::{DeviceULE, Header, Note, Reading, HEADER_SIZE};

pub const MAGIC: [u8; 4] = *b"TSRA";
pub const VERSION: u16 = 1;

/// Section names in file order.
pub const SECTIONS: [&str; 7] = [
    "readings",
    "devices",
    "notes",
    "names (keys)",
    "names (values)",
    "latest (keys)",
    "latest (values)",
];

/// The containers of a store, owned while it is built and borrowed from the
/// file's bytes once it is read back.
pub struct Store<'a> {
    /// Every reading, in time order.
    pub readings: Tessera<'a, Reading>,
    /// Every device, at the index of its id.
    pub devices: VarTessera<'a, DeviceULE>,
    pub notes: VarTessera<'a, Note>,
    /// Device name to device id.
    pub names: TesseraMap<'a, str, u32>,
    /// Device id to its latest reading.
    pub latest: TesseraMap<'a, u32, Reading>,
}

/// How long reading a store took to validate each kind of container.
pub struct Validation {
    pub readings: Duration,
    pub devices: Duration,
    pub notes: Duration,
    /// Both maps, keys and values, including the check that keys are sorted.
    pub maps: Duration,
}

/// Why a file is not a store.
#[derive(Debug)]
pub enum StoreError {
    TooShort(usize),
    BadMagic([u8; 4]),
    BadVersion(u16),
    /// The header's section lengths do not add up to the file's length.
    Length {
        described: u64,
        actual: usize,
    },
    /// A section's container refused its bytes.
    Section {
        section: &'static str,
        error: TesseraError,
    },
}

impl fmt::Display for StoreError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            StoreError::TooShort(len) => {
                write!(f, "{len} bytes cannot hold the {HEADER_SIZE}-byte header")
            }
            StoreError::BadMagic(magic) => write!(f, "not a store file (magic {magic:02x?})"),
            StoreError::BadVersion(v) => write!(f, "unsupported version {v}"),
            StoreError::Length { described, actual } => write!(
                f,
                "the header describes {described} bytes but the file has {actual}"
            ),
            StoreError::Section { section, error } => write!(f, "{section}: {error}"),
        }
    }
}

impl std::error::Error for StoreError {}

impl<'a> Store<'a> {
    /// The file's bytes: the header, then each container's bytes.
    pub fn to_bytes(&self) -> Vec<u8> {
        let (name_keys, name_values) = self.names.as_byte_slices();
        let (latest_keys, latest_values) = self.latest.as_byte_slices();
        let sections: [&[u8]; 7] = [
            self.readings.as_bytes(),
            self.devices.as_bytes(),
            self.notes.as_bytes(),
            name_keys,
            name_values,
            latest_keys,
            latest_values,
        ];
        let header = Header {
            magic: MAGIC,
            version: RawBytesULE(VERSION.to_le_bytes()),
            section_lengths: sections.map(|s| {
                let len = u32::try_from(s.len()).expect("a section fits in 4 GiB");
                RawBytesULE(len.to_le_bytes())
            }),
        };
        let mut bytes = Header::as_byte_slice(&[header]).to_vec();
        for section in sections {
            bytes.extend_from_slice(section);
        }
        bytes
    }

    /// Validates `bytes` as a store and borrows every container from them.
    pub fn read(bytes: &'a [u8]) -> Result<(Store<'a>, Validation), StoreError> {
        let header_bytes = bytes
            .get(..HEADER_SIZE)
            .ok_or(StoreError::TooShort(bytes.len()))?;
        // The derived validation accepts any header bytes (every field is
        // raw bytes); the reader checks what they mean.
        let header =
            Header::parse_byte_slice(header_bytes).map_err(|error| StoreError::Section {
                section: "header",
                error,
            })?[0];
        if header.magic != MAGIC {
            return Err(StoreError::BadMagic(header.magic));
        }
        let version = u16::from_le_bytes(header.version.0);
        if version != VERSION {
            return Err(StoreError::BadVersion(version));
        }
        let sections = split_sections(&bytes[HEADER_SIZE..], &header)?;
        let refused = |section: &'static str| move |error| StoreError::Section { section, error };

        let start = Instant::now();
        let readings = Tessera::parse_byte_slice(sections[0]).map_err(refused("readings"))?;
        let after_readings = Instant::now();
        let devices = VarTessera::parse_byte_slice(sections[1]).map_err(refused("devices"))?;
        let after_devices = Instant::now();
        let notes = VarTessera::parse_byte_slice(sections[2]).map_err(refused("notes"))?;
        let after_notes = Instant::now();
        let names = TesseraMap::parse_byte_slices(sections[3], sections[4])
            .map_err(refused("names map"))?;
        let latest = TesseraMap::parse_byte_slices(sections[5], sections[6])
            .map_err(refused("latest map"))?;
        let end = Instant::now();

        let store = Store {
            readings,
            devices,
            notes,
            names,
            latest,
        };
        let validation = Validation {
            readings: after_readings - start,
            devices: after_devices - after_readings,
            notes: after_notes - after_devices,
            maps: end - after_notes,
        };
        Ok((store, validation))
    }
}

/// Cuts the bytes after the header into the sections it describes.
fn split_sections<'a>(mut rest: &'a [u8], header: &Header) -> Result<[&'a [u8]; 7], StoreError> {
    let lengths = header
        .section_lengths
        .map(|len| u32::from_le_bytes(len.0) as usize);
    let described: u64 = lengths.iter().map(|&len| len as u64).sum();
    if described != rest.len() as u64 {
        return Err(StoreError::Length {
            described: described + HEADER_SIZE as u64,
            actual: rest.len() + HEADER_SIZE,
        });
    }
    Ok(lengths.map(|len| {
        let (section, tail) = rest.split_at(len);
        rest = tail;
        section
    }))
}
