//! `#[derive(VarULE)]` end to end: a sized prefix validated field by field,
//! then an unsized tail, read in place as one reference that covers exactly
//! the given bytes, and stored in a `VarTessera`.

use tessera::ule::{CharULE, RawBytesULE, VarULE};
use tessera::{TesseraError, VarTessera};

/// A 9-byte prefix (4 + 1 + 1 + 3) and a UTF-8 tail.
#[derive(VarULE)]
#[repr(C, packed)]
struct Entry {
    id: RawBytesULE<4>,
    level: u8,
    active: bool,
    initial: CharULE,
    name: str,
}

/// A 1-byte prefix and a tail of 2-byte values.
#[derive(VarULE)]
#[repr(C, packed)]
struct Series(u8, [RawBytesULE<2>]);

#[derive(VarULE)]
#[repr(transparent)]
struct Name(str);

/// The values of an `Entry`'s fields, for comparing.
type EntryFields<'a> = (u32, u8, bool, char, &'a str);

fn entry_fields(entry: &Entry) -> EntryFields<'_> {
    (
        u32::from_le_bytes(entry.id.0),
        entry.level,
        entry.active,
        entry.initial.to_char(),
        &entry.name,
    )
}

/// The encoding of an `Entry`, with the bool and char given as raw values so
/// that invalid ones can be written too.
fn entry_bytes(id: u32, level: u8, active: u8, initial: u32, name: &[u8]) -> Vec<u8> {
    let mut bytes = id.to_le_bytes().to_vec();
    bytes.extend([level, active]);
    bytes.extend(&initial.to_le_bytes()[..3]);
    bytes.extend(name);
    bytes
}

fn series_fields(series: &Series) -> (u8, Vec<u16>) {
    let values = series.1.iter().map(|v| u16::from_le_bytes(v.0)).collect();
    (series.0, values)
}

fn series_bytes(channel: u8, values: &[u16]) -> Vec<u8> {
    let mut bytes = vec![channel];
    for v in values {
        bytes.extend(v.to_le_bytes());
    }
    bytes
}

/// Checks that `value` is a view of exactly `bytes`: same address, same size.
fn assert_covers<T: VarULE + ?Sized>(value: &T, bytes: &[u8]) {
    assert_eq!(value.as_byte_slice().as_ptr(), bytes.as_ptr());
    assert_eq!(core::mem::size_of_val(value), bytes.len());
    assert_eq!(value.as_byte_slice(), bytes);
}

fn entry_cases() -> Vec<EntryFields<'static>> {
    vec![
        (0x0102_0304, 7, true, 'a', "tile"),
        (0, 0, false, '\u{10FFFF}', ""),
        (u32::MAX, 255, true, 'é', "grout ✓ 🦀"),
    ]
}

#[test]
fn the_size_constant_is_the_sized_prefix() {
    assert_eq!(__IMPL_VarULE_FOR_Entry_ULE_SIZE, 9);
    assert_eq!(__IMPL_VarULE_FOR_Series_ULE_SIZE, 1);
    assert_eq!(__IMPL_VarULE_FOR_Name_ULE_SIZE, 0);
}

#[test]
fn hand_built_bytes_read_back_as_their_fields_and_tail() {
    for (id, level, active, initial, name) in entry_cases() {
        let bytes = entry_bytes(id, level, active as u8, initial as u32, name.as_bytes());
        let entry = Entry::parse_byte_slice(&bytes).unwrap();
        assert_eq!(entry_fields(entry), (id, level, active, initial, name));
        assert_covers(entry, &bytes);
    }

    for values in [&[][..], &[1], &[0xABCD, 0, u16::MAX]] {
        let bytes = series_bytes(9, values);
        let series = Series::parse_byte_slice(&bytes).unwrap();
        assert_eq!(series_fields(series), (9, values.to_vec()));
        // The pointer metadata is the tail's element count, not its byte length.
        assert_eq!(series.1.len(), values.len());
        assert_covers(series, &bytes);
        // A boxed copy gets the same metadata from its own allocation.
        let boxed = series.to_boxed();
        assert_eq!(series_fields(&boxed), (9, values.to_vec()));
        assert_eq!(core::mem::size_of_val(&*boxed), bytes.len());
    }

    for text in ["", "name", "ünïcödé"] {
        let name = Name::parse_byte_slice(text.as_bytes()).unwrap();
        assert_eq!(&name.0, text);
        assert_covers(name, text.as_bytes());
    }
}

#[test]
fn invalid_bytes_are_refused_with_the_failing_parts_error() {
    let entry = |active, initial, name: &[u8]| entry_bytes(1, 2, active, initial, name);
    const X: u32 = 'x' as u32;
    for len in 0..9 {
        let bytes = entry(1, X, b"");
        let error = Entry::validate_byte_slice(&bytes[..len]);
        assert_eq!(error, Err(TesseraError::parse::<Entry>()), "{len}");
    }
    let bad_bool = TesseraError::parse::<bool>();
    let bad_char = TesseraError::parse::<CharULE>();
    let bad_str = TesseraError::parse::<str>();
    let cases = [
        ("bool 2", entry(2, X, b"ok"), bad_bool),
        ("bool 255", entry(255, X, b""), bad_bool),
        ("surrogate", entry(1, 0xD800, b"ok"), bad_char),
        ("above U+10FFFF", entry(0, 0x11_0000, b""), bad_char),
        ("invalid UTF-8", entry(1, X, b"ok\xFF"), bad_str),
        // The prefix is checked before the tail.
        ("bool and UTF-8", entry(3, X, b"\xC3"), bad_bool),
    ];
    for (what, bytes, error) in cases {
        assert_eq!(Entry::parse_byte_slice(&bytes).err(), Some(error), "{what}");
    }

    assert_eq!(
        Series::validate_byte_slice(&[]),
        Err(TesseraError::parse::<Series>())
    );
    assert_eq!(
        Series::validate_byte_slice(&[4, 1, 2, 3]),
        Err(TesseraError::length::<RawBytesULE<2>>(3))
    );
    assert_eq!(
        Name::validate_byte_slice(b"\xED\xA0\x80"),
        Err(TesseraError::parse::<str>())
    );
}

#[test]
fn values_are_stored_in_a_var_tessera_and_read_back() {
    let encoded: Vec<Vec<u8>> = entry_cases()
        .into_iter()
        .map(|(id, level, active, initial, name)| {
            entry_bytes(id, level, active as u8, initial as u32, name.as_bytes())
        })
        .collect();
    let boxed: Vec<Box<Entry>> = encoded
        .iter()
        .map(|bytes| Entry::parse_byte_slice(bytes).unwrap().to_boxed())
        .collect();
    let refs: Vec<&Entry> = boxed.iter().map(|b| &**b).collect();
    let entries = VarTessera::<Entry>::from(&refs[..]);
    assert_eq!(entries.len(), 3);
    let read: Vec<EntryFields> = entries.iter().map(entry_fields).collect();
    assert_eq!(read, entry_cases());
    assert_eq!(entries.get(2).map(entry_fields), Some(entry_cases()[2]));
    assert!(entries.get(3).is_none());

    // Parsing the container's bytes validates every element with the derived code.
    let reparsed = VarTessera::<Entry>::parse_byte_slice(entries.as_bytes()).unwrap();
    assert_eq!(reparsed.iter().map(entry_fields).collect::<Vec<_>>(), read);
    let mut corrupt = entries.as_bytes().to_vec();
    let last_active = corrupt.len() - encoded[2].len() + 5;
    corrupt[last_active] = 2;
    assert_eq!(
        VarTessera::<Entry>::parse_byte_slice(&corrupt).err(),
        Some(TesseraError::parse::<bool>().in_element(2))
    );

    let series_data = [series_bytes(1, &[10, 20]), series_bytes(2, &[])];
    let series: VarTessera<Series> = series_data
        .iter()
        .map(|bytes| Series::parse_byte_slice(bytes).unwrap())
        .collect();
    let read: Vec<_> = series.iter().map(series_fields).collect();
    assert_eq!(read, [(1, vec![10, 20]), (2, vec![])]);
    // Removing hands the element back in a box of its own.
    let mut series = series;
    let removed = series.remove(0);
    assert_eq!(series_fields(&removed), (1, vec![10, 20]));
    assert_eq!(
        series.iter().map(series_fields).collect::<Vec<_>>(),
        [(2, vec![])]
    );

    let first = Name::parse_byte_slice(b"first").unwrap().to_boxed();
    let second = Name::parse_byte_slice(b"").unwrap().to_boxed();
    let names = VarTessera::<Name>::from(&[&*first, &*second][..]);
    let read: Vec<&str> = names.iter().map(|n| &n.0).collect();
    assert_eq!(read, ["first", ""]);
}
