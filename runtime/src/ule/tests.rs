use super::*;
use core::fmt::Debug;

type Check = fn(&[u8]) -> bool;

fn accepts<T: ULE>(bytes: &[u8]) -> bool {
    T::validate_byte_slice(bytes).is_ok()
}

#[test]
fn ule_validation_table() {
    // (type, bytes, accepted)
    let cases: &[(&str, Check, &[u8], bool)] = &[
        ("bool", accepts::<bool>, &[], true),
        ("bool", accepts::<bool>, &[0, 1, 1, 0], true),
        ("bool", accepts::<bool>, &[0, 2], false),
        ("bool", accepts::<bool>, &[0xff], false),
        ("u8", accepts::<u8>, &[0xff, 0x80], true),
        ("raw2", accepts::<RawBytesULE<2>>, &[1, 2, 3, 4], true),
        ("raw2", accepts::<RawBytesULE<2>>, &[1, 2, 3], false),
        ("raw0", accepts::<RawBytesULE<0>>, &[], true),
        ("raw0", accepts::<RawBytesULE<0>>, &[1], false),
        (
            "char",
            accepts::<CharULE>,
            &[0x41, 0, 0, 0xff, 0xff, 0x10],
            true,
        ),
        ("char", accepts::<CharULE>, &[0xff, 0xd7, 0], true),
        ("char", accepts::<CharULE>, &[0x00, 0xe0, 0], true),
        ("char", accepts::<CharULE>, &[0x00, 0xd8, 0], false),
        ("char", accepts::<CharULE>, &[0xff, 0xdf, 0], false),
        ("char", accepts::<CharULE>, &[0x00, 0x00, 0x11], false),
        ("char", accepts::<CharULE>, &[0xff, 0xff, 0xff], false),
        ("char", accepts::<CharULE>, &[0x41, 0], false),
        ("[bool;2]", accepts::<[bool; 2]>, &[1, 0, 0, 1], true),
        ("[bool;2]", accepts::<[bool; 2]>, &[1, 0, 0], false),
        ("[bool;2]", accepts::<[bool; 2]>, &[1, 0, 0, 7], false),
        (
            "[char;2]",
            accepts::<[CharULE; 2]>,
            &[0x41, 0, 0, 0x00, 0xd8, 0],
            false,
        ),
        ("[u8;0]", accepts::<[u8; 0]>, &[], true),
        ("[u8;0]", accepts::<[u8; 0]>, &[0], false),
    ];
    for (i, &(name, check, bytes, expected)) in cases.iter().enumerate() {
        assert_eq!(check(bytes), expected, "case {i}: {name} {bytes:?}");
    }
}

#[test]
fn ule_errors_and_in_place_parse() {
    assert_eq!(
        RawBytesULE::<4>::validate_byte_slice(&[0; 6]),
        Err(TesseraError::length::<RawBytesULE<4>>(6))
    );
    assert_eq!(
        bool::validate_byte_slice(&[3]),
        Err(TesseraError::parse::<bool>())
    );
    let bytes = [0x41, 0, 0, 0xe9, 0, 0];
    let chars = CharULE::parse_byte_slice(&bytes).unwrap();
    assert_eq!(chars.len(), 2);
    assert_eq!(chars[1].to_char(), 'é');
    assert_eq!(CharULE::as_byte_slice(chars).as_ptr(), bytes.as_ptr());
    // Zero-sized elements read nothing rather than dividing by zero.
    assert!(<[u8; 0]>::parse_byte_slice(&[]).unwrap().is_empty());
}

#[test]
fn char_ule_orders_by_scalar() {
    let mut chars = ['\u{10FFFF}', 'a', '\u{100}', '\0', 'é'].map(CharULE::from_aligned);
    chars.sort();
    let back: Vec<char> = chars.iter().map(|c| c.to_char()).collect();
    assert_eq!(back, ['\0', 'a', 'é', '\u{100}', '\u{10FFFF}']);
}

fn round_trip<T: AsULE + PartialEq + Debug>(values: &[T], expected_bytes: &[&[u8]]) {
    for (value, expected) in values.iter().zip(expected_bytes) {
        let ule = [value.to_unaligned()];
        let bytes = T::ULE::as_byte_slice(&ule);
        assert_eq!(bytes, *expected, "bytes of {value:?}");
        let parsed = T::ULE::parse_byte_slice(bytes).unwrap();
        assert_eq!(T::from_unaligned(parsed[0]), *value);
    }
}

#[test]
fn as_ule_round_trips_little_endian() {
    round_trip(&[0u8, 0xff], &[&[0], &[0xff]]);
    round_trip(&[i8::MIN, -1, i8::MAX], &[&[0x80], &[0xff], &[0x7f]]);
    round_trip(&[false, true], &[&[0], &[1]]);
    round_trip(&[0x0102u16, u16::MAX], &[&[2, 1], &[0xff, 0xff]]);
    round_trip(&[i16::MIN, -2], &[&[0, 0x80], &[0xfe, 0xff]]);
    round_trip(&[0x01020304u32, u32::MAX], &[&[4, 3, 2, 1], &[0xff; 4]]);
    round_trip(
        &[i32::MIN, i32::MAX],
        &[&[0, 0, 0, 0x80], &[0xff, 0xff, 0xff, 0x7f]],
    );
    round_trip(
        &[0x0102030405060708u64, u64::MAX],
        &[&[8, 7, 6, 5, 4, 3, 2, 1], &[0xff; 8]],
    );
    round_trip(&[i64::MIN, -1], &[&[0, 0, 0, 0, 0, 0, 0, 0x80], &[0xff; 8]]);
    let mut u128_bytes = [0u8; 16];
    u128_bytes[0] = 1;
    u128_bytes[15] = 0xf0;
    round_trip(
        &[0xf0 << 120 | 1u128, u128::MAX],
        &[&u128_bytes, &[0xff; 16]],
    );
    let mut i128_min = [0u8; 16];
    i128_min[15] = 0x80;
    round_trip(&[i128::MIN, -1i128], &[&i128_min, &[0xff; 16]]);
    round_trip(
        &[1.0f32, f32::NEG_INFINITY, f32::MIN_POSITIVE],
        &[&[0, 0, 0x80, 0x3f], &[0, 0, 0x80, 0xff], &[0, 0, 0x80, 0]],
    );
    round_trip(
        &[-2.0f64, f64::MAX],
        &[
            &[0, 0, 0, 0, 0, 0, 0, 0xc0],
            &[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xef, 0x7f],
        ],
    );
    round_trip(
        &['A', '\u{10FFFF}', '\u{E000}'],
        &[&[0x41, 0, 0], &[0xff, 0xff, 0x10], &[0, 0xe0, 0]],
    );
    round_trip(&[[0x0102u16, 3]], &[&[2, 1, 3, 0]]);
}

#[test]
fn float_bits_survive_including_nan_payloads() {
    for bits in [0x7fc0_0001u32, 0xffff_ffff, 0x8000_0000] {
        let value = f32::from_bits(bits);
        assert_eq!(f32::from_unaligned(value.to_unaligned()).to_bits(), bits);
    }
    let nan = f64::from_bits(0x7ff8_0000_dead_beef);
    assert_eq!(
        f64::from_unaligned(nan.to_unaligned()).to_bits(),
        0x7ff8_0000_dead_beef
    );
}

#[test]
fn var_ule_primitives() {
    assert_eq!(str::parse_byte_slice(b"tile").unwrap(), "tile");
    assert_eq!(
        str::parse_byte_slice(&[0x61, 0xc3]),
        Err(TesseraError::parse::<str>())
    );
    assert!(<[bool]>::parse_byte_slice(&[1, 2]).is_err());
    let raw = [1u8, 0, 2, 0];
    let parsed = <[RawBytesULE<2>]>::parse_byte_slice(&raw).unwrap();
    assert_eq!(parsed.len(), 2);
    assert_eq!(parsed.as_byte_slice().as_ptr(), raw.as_ptr());
    assert!(<[RawBytesULE<2>]>::parse_byte_slice(&raw[..3]).is_err());
}

#[test]
fn boxing_copies_exact_bytes() {
    let from_string: Box<str> = encode_varule_to_box(&String::from("grout"));
    let from_ref: Box<str> = encode_varule_to_box(&"grout");
    let from_box: Box<str> = encode_varule_to_box(&from_string);
    let from_cow: Box<str> = encode_varule_to_box(&Cow::Borrowed("grout"));
    for b in [&from_string, &from_ref, &from_box, &from_cow] {
        assert_eq!(&**b, "grout");
    }
    let bytes: Box<[u8]> = encode_varule_to_box(&vec![1u8, 2, 3]);
    assert_eq!(&*bytes, &[1, 2, 3]);
    let empty: Box<[u8]> = encode_varule_to_box(&Vec::<u8>::new());
    assert!(empty.is_empty());

    let original = "mosaic";
    let boxed = original.to_boxed();
    assert_eq!(&*boxed, original);
    assert_ne!(boxed.as_ptr(), original.as_ptr());
    let chars = [CharULE::from_aligned('x'), CharULE::from_aligned('y')];
    assert_eq!(&*chars[..].to_boxed(), &chars[..]);
}

#[test]
fn default_encode_methods_follow_the_slices() {
    // A type that only provides the slices; length and write are the defaults.
    struct Pieces;
    // SAFETY: the pieces concatenate to valid UTF-8.
    unsafe impl EncodeAsVarULE<str> for Pieces {
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            cb(&[b"ab", b"", "é".as_bytes()])
        }
    }
    assert_eq!(EncodeAsVarULE::<str>::encode_var_ule_len(&Pieces), 4);
    let boxed: Box<str> = encode_varule_to_box(&Pieces);
    assert_eq!(&*boxed, "abé");
}
