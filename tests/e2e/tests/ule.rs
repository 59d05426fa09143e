//! `#[derive(ULE)]` end to end: the generated validation accepts exactly the
//! byte slices that hold whole, valid values and reads them back in place.

use tessera::ule::{CharULE, RawBytesULE, ULE};
use tessera::TesseraError;

/// 9 bytes: 2 + 3 + 1 + 1 + 2.
#[derive(ULE, Copy, Clone, PartialEq, Debug)]
#[repr(C, packed)]
struct Record {
    id: RawBytesULE<2>,
    letter: CharULE,
    flag: bool,
    tag: u8,
    pair: [bool; 2],
}

/// 8 bytes: 3 + 1 + 4.
#[derive(tessera::ule::ULE, Copy, Clone, PartialEq, Debug)]
#[repr(C, packed)]
struct Tuple(CharULE, bool, RawBytesULE<4>);

#[derive(ULE, Copy, Clone, PartialEq, Debug)]
#[repr(transparent)]
struct Letter(CharULE);

#[derive(ULE, Copy, Clone, PartialEq, Debug)]
#[repr(transparent)]
struct Flag {
    value: bool,
}

fn record(id: u16, letter: char, flag: bool, tag: u8, pair: [bool; 2]) -> Record {
    Record {
        id: RawBytesULE(id.to_le_bytes()),
        letter: CharULE::from_aligned(letter),
        flag,
        tag,
        pair,
    }
}

fn records() -> Vec<Record> {
    vec![
        record(0x1234, 'a', true, 7, [false, true]),
        record(0, '\u{10FFFF}', false, 255, [true, true]),
        record(u16::MAX, 'é', true, 0, [false, false]),
    ]
}

fn bytes_of<T: ULE>(values: &[T]) -> Vec<u8> {
    T::as_byte_slice(values).to_vec()
}

/// Overwrites bytes `at..` of element `index` of `size`-byte elements.
fn corrupt(bytes: &[u8], size: usize, index: usize, at: usize, with: &[u8]) -> Vec<u8> {
    let mut bytes = bytes.to_vec();
    let start = index * size + at;
    bytes[start..start + with.len()].copy_from_slice(with);
    bytes
}

const SURROGATE: [u8; 3] = [0x00, 0xD8, 0x00];
const TOO_BIG: [u8; 3] = [0x00, 0x00, 0x11];

#[test]
fn fields_are_laid_out_in_declaration_order() {
    let bytes = [0x34, 0x12, b'a', 0, 0, 1, 7, 0, 1];
    assert_eq!(Record::parse_byte_slice(&bytes), Ok(&[records()[0]][..]));
}

#[test]
fn valid_bytes_read_back_as_the_values_written() {
    let named = records();
    assert_eq!(Record::parse_byte_slice(&bytes_of(&named)), Ok(&named[..]));

    let tuples = [
        Tuple(CharULE::from_aligned('x'), false, RawBytesULE([1, 2, 3, 4])),
        Tuple(CharULE::from_aligned('🦀'), true, RawBytesULE([0xFF; 4])),
    ];
    assert_eq!(Tuple::parse_byte_slice(&bytes_of(&tuples)), Ok(&tuples[..]));

    let letters = [
        Letter(CharULE::from_aligned('q')),
        Letter(CharULE::from_aligned('\u{D7FF}')),
    ];
    assert_eq!(
        Letter::parse_byte_slice(&bytes_of(&letters)),
        Ok(&letters[..])
    );

    let flags = [Flag { value: true }, Flag { value: false }];
    assert_eq!(Flag::parse_byte_slice(&[1, 0]), Ok(&flags[..]));
}

#[test]
fn empty_slices_are_valid() {
    assert_eq!(Record::parse_byte_slice(&[]), Ok(&[][..]));
    assert_eq!(Tuple::parse_byte_slice(&[]), Ok(&[][..]));
    assert_eq!(Letter::parse_byte_slice(&[]), Ok(&[][..]));
    assert_eq!(Flag::parse_byte_slice(&[]), Ok(&[][..]));
}

#[test]
fn lengths_that_are_not_a_multiple_of_the_size_are_refused() {
    let bytes = bytes_of(&records());
    for len in [1, 8, 10, 17, 26] {
        assert_eq!(
            Record::validate_byte_slice(&bytes[..len]),
            Err(TesseraError::length::<Record>(len)),
            "{len}"
        );
    }
    for len in [3, 7, 9] {
        assert_eq!(
            Tuple::validate_byte_slice(&vec![0; len]),
            Err(TesseraError::length::<Tuple>(len)),
            "{len}"
        );
    }
    assert_eq!(
        Letter::validate_byte_slice(&[b'a', 0, 0, b'b']),
        Err(TesseraError::length::<Letter>(4))
    );
}

#[test]
fn an_invalid_field_in_any_element_is_refused_with_that_fields_error() {
    let good = bytes_of(&records());
    let char_error = Err(TesseraError::parse::<CharULE>());
    let bool_error = Err(TesseraError::parse::<bool>());
    for index in 0..3 {
        for bad_char in [SURROGATE, TOO_BIG] {
            let bytes = corrupt(&good, 9, index, 2, &bad_char);
            assert_eq!(
                Record::validate_byte_slice(&bytes),
                char_error,
                "letter of element {index}"
            );
        }
        let bytes = corrupt(&good, 9, index, 5, &[2]);
        assert_eq!(
            Record::validate_byte_slice(&bytes),
            bool_error,
            "flag of element {index}"
        );
        let bytes = corrupt(&good, 9, index, 8, &[0x80]);
        assert_eq!(
            Record::validate_byte_slice(&bytes),
            bool_error,
            "pair[1] of element {index}"
        );
    }

    let tuples = bytes_of(&[Tuple(CharULE::from_aligned('x'), false, RawBytesULE([0; 4])); 2]);
    assert_eq!(
        Tuple::validate_byte_slice(&corrupt(&tuples, 8, 1, 3, &[3])),
        bool_error
    );
    assert_eq!(
        Tuple::validate_byte_slice(&corrupt(&tuples, 8, 1, 0, &TOO_BIG)),
        char_error
    );
    assert_eq!(
        Letter::validate_byte_slice(&[b'a', 0, 0, 0x00, 0xDF, 0x00]),
        char_error
    );
    assert_eq!(Flag::validate_byte_slice(&[0, 1, 0xFF]), bool_error);
}

#[test]
fn the_first_invalid_field_decides_the_error() {
    let good = bytes_of(&records());
    // Within an element, fields are checked in declaration order.
    let both_bad = corrupt(&corrupt(&good, 9, 1, 2, &SURROGATE), 9, 1, 5, &[9]);
    assert_eq!(
        Record::validate_byte_slice(&both_bad),
        Err(TesseraError::parse::<CharULE>())
    );
    // Elements are checked in order.
    let two_bad = corrupt(&corrupt(&good, 9, 0, 5, &[9]), 9, 2, 2, &SURROGATE);
    assert_eq!(
        Record::validate_byte_slice(&two_bad),
        Err(TesseraError::parse::<bool>())
    );
}

/// rustc removes a field under a false `#[cfg]` before the derive sees the
/// struct, so the offsets are those of the fields that exist.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
struct Gated {
    tag: u8,
    #[cfg(any())]
    gone: RawBytesULE<4>,
    flag: bool,
}

#[test]
fn fields_removed_by_cfg_take_no_bytes() {
    assert_eq!(core::mem::size_of::<Gated>(), 2);
    let parsed = Gated::parse_byte_slice(&[7, 1, 8, 0]).unwrap();
    assert_eq!((parsed[0].tag, parsed[0].flag), (7, true));
    assert_eq!((parsed[1].tag, parsed[1].flag), (8, false));
    assert_eq!(
        Gated::validate_byte_slice(&[7, 2]),
        Err(TesseraError::parse::<bool>())
    );
}
