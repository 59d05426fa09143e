//! `#[make_ule]` end to end: companion types hold user values as unaligned
//! bytes, round-trip through `Tessera` and `TesseraMap`, order and hash like
//! the values they hold, and refuse bytes that are no value.

use std::collections::hash_map::DefaultHasher;
use std::fmt::Debug;
use std::hash::{Hash, Hasher};

use tessera::maps::TesseraMap;
use tessera::ule::{AsULE, CharULE, ULE};
use tessera::{make_ule, Tessera, TesseraError, TesseraSlice};

/// Declared out of discriminant order: the companion must still order by
/// discriminant, as the enum's derived `Ord` does.
#[make_ule(ColorULE)]
#[tessera::derive(Hash)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Color {
    Blue = 2,
    Red = 0,
    Green = 0x1,
}

/// 18 bytes: 3 + 2 + 1 + 4 + 8.
#[make_ule(GlyphULE)]
#[tessera::derive(Hash, Debug)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Glyph {
    pub code: char,
    pub weight: i16,
    pub visible: bool,
    pub bounds: [u8; 4],
    serial: u64,
}

/// 23 bytes: 18 + 1 + 4.
#[make_ule(StyledULE)]
#[tessera::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Styled {
    glyph: Glyph,
    color: Color,
    size: u32,
}

#[make_ule(PairULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Pair(i8, [char; 2]);

/// One field: a transparent companion.
#[make_ule(IdULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
struct Id {
    value: u128,
}

/// Floats have no `Ord`: without skip_derive(Ord) the companion's ordering
/// implementations would not compile.
#[make_ule(WeightULE)]
#[tessera::skip_derive(Ord)]
#[derive(Copy, Clone, PartialEq, Debug)]
struct Weight {
    value: f32,
    scale: f64,
}

fn glyph(code: char, weight: i16, visible: bool, serial: u64) -> Glyph {
    let bounds = [code as u8, weight as u8, 0, 255];
    Glyph {
        code,
        weight,
        visible,
        bounds,
        serial,
    }
}

fn colors() -> [Color; 3] {
    [Color::Red, Color::Green, Color::Blue]
}

/// Chosen so that byte-wise comparison of the little-endian forms would
/// disagree with value order (negative numbers, multi-byte integers).
fn glyphs() -> Vec<Glyph> {
    vec![
        glyph('a', -1, true, 1),
        glyph('a', 1, true, 256),
        glyph('a', 1, false, 256),
        glyph('a', 256, false, 0),
        glyph('b', i16::MIN, true, u64::MAX),
        glyph('\u{FF}', 0, false, 255),
        glyph('\u{100}', 0, false, 0),
        glyph('🦀', i16::MAX, true, 1 << 32),
    ]
}

fn styled() -> Vec<Styled> {
    let mut out = Vec::new();
    for (i, glyph) in glyphs().into_iter().enumerate() {
        for color in colors() {
            let size = [0, 255, 256, u32::MAX][i % 4];
            out.push(Styled { glyph, color, size });
        }
    }
    out
}

fn pairs() -> Vec<Pair> {
    vec![
        Pair(-128, ['a', 'b']),
        Pair(-1, ['\u{10FFFF}', 'a']),
        Pair(0, ['b', 'a']),
        Pair(0, ['a', '\u{100}']),
        Pair(127, ['a', 'a']),
    ]
}

fn ids() -> Vec<Id> {
    [0, 1, 255, 256, u128::MAX - 1, 1 << 64]
        .map(|value| Id { value })
        .to_vec()
}

fn hash_of<T: Hash>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn hash_of_bytes(bytes: &[u8]) -> u64 {
    let mut hasher = DefaultHasher::new();
    hasher.write(bytes);
    hasher.finish()
}

/// Values survive both conversions, alone and through a `Tessera` built from
/// them and one parsed from its bytes.
fn assert_round_trips<T: AsULE + PartialEq + Debug>(values: &[T]) {
    for &value in values {
        assert_eq!(T::from_unaligned(value.to_unaligned()), value);
    }
    let owned: Tessera<T> = values.iter().copied().collect();
    assert_eq!(owned.iter().collect::<Vec<_>>(), values);
    let parsed = Tessera::<T>::parse_byte_slice(owned.as_bytes()).unwrap();
    assert_eq!(parsed.iter().collect::<Vec<_>>(), values);
    assert_eq!(parsed.get(values.len() - 1), values.last().copied());
}

/// The companion orders every pair of values as the user type does.
fn assert_same_order<T>(values: &[T])
where
    T: AsULE + Ord + Debug,
    T::ULE: Ord,
{
    for a in values {
        for b in values {
            let (ua, ub) = (a.to_unaligned(), b.to_unaligned());
            assert_eq!(ua.cmp(&ub), a.cmp(b), "{a:?} vs {b:?}");
            assert_eq!(ua.partial_cmp(&ub), Some(a.cmp(b)), "{a:?} vs {b:?}");
        }
    }
}

/// Equal companions hash equally, different ones (here) differently.
fn assert_hash_follows_eq<T>(values: &[T])
where
    T: AsULE + Debug,
    T::ULE: Hash + Eq,
{
    for a in values {
        for b in values {
            let (ua, ub) = (a.to_unaligned(), b.to_unaligned());
            let same_hash = hash_of(&ua) == hash_of(&ub);
            assert_eq!(same_hash, ua == ub, "{a:?} vs {b:?}");
        }
    }
}

#[test]
fn struct_fields_are_laid_out_in_order_as_little_endian_bytes() {
    let value = Styled {
        glyph: glyph('é', -2, true, 0x0102_0304_0506_0708),
        color: Color::Blue,
        size: 0xA0B0_C0D0,
    };
    #[rustfmt::skip]
    let bytes = [
        0xE9, 0x00, 0x00, // code
        0xFE, 0xFF, // weight
        1, // visible
        0xE9, 0xFE, 0, 255, // bounds
        8, 7, 6, 5, 4, 3, 2, 1, // serial
        2, // color
        0xD0, 0xC0, 0xB0, 0xA0, // size
    ];
    assert_eq!(std::mem::size_of::<StyledULE>(), bytes.len());
    assert_eq!(StyledULE::as_byte_slice(&[value.to_unaligned()]), bytes);
    let parsed = Tessera::<Styled>::parse_byte_slice(&bytes).unwrap();
    assert_eq!(parsed.get(0), Some(value));

    assert_eq!(std::mem::size_of::<PairULE>(), 7);
    assert_eq!(std::mem::size_of::<IdULE>(), 16);
}

#[test]
fn values_round_trip_through_tessera() {
    assert_round_trips(&colors());
    assert_round_trips(&glyphs());
    assert_round_trips(&styled());
    assert_round_trips(&pairs());
    assert_round_trips(&ids());
    let weights = [1.5, -0.0, f32::MAX].map(|value| Weight {
        value,
        scale: 1e300,
    });
    assert_round_trips(&weights);
}

#[test]
fn values_round_trip_through_tessera_map_as_keys_and_values() {
    let mut map: TesseraMap<Glyph, Styled> = TesseraMap::new();
    let entries: Vec<(Glyph, Styled)> = styled().into_iter().rev().map(|s| (s.glyph, s)).collect();
    for (key, value) in &entries {
        map.insert(&key.to_unaligned(), &value.to_unaligned());
    }
    // Later inserts of a key replace earlier ones: entries ran in reverse,
    // so the first colour of each glyph is the one kept.
    let mut expected: Vec<(Glyph, Styled)> = styled()
        .into_iter()
        .step_by(3)
        .map(|s| (s.glyph, s))
        .collect();
    expected.sort();
    let read = |map: &TesseraMap<Glyph, Styled>| -> Vec<(Glyph, Styled)> {
        map.iter()
            .map(|(k, v)| (Glyph::from_unaligned(*k), Styled::from_unaligned(*v)))
            .collect()
    };
    assert_eq!(read(&map), expected);
    let (key, value) = expected[3];
    assert_eq!(
        map.get(&key.to_unaligned()).copied(),
        Some(value.to_unaligned())
    );
    assert_eq!(map.get(&glyph('z', 0, true, 0).to_unaligned()), None);

    // Reading the map back from its bytes validates both containers.
    let (keys, values) = map.as_byte_slices();
    let parsed = TesseraMap::<Glyph, Styled>::parse_byte_slices(keys, values).unwrap();
    assert_eq!(read(&parsed), expected);
    let mut bad_values = values.to_vec();
    bad_values[18] = 3; // the colour of the first value
    assert_eq!(
        TesseraMap::<Glyph, Styled>::parse_byte_slices(keys, &bad_values).err(),
        Some(TesseraError::parse::<ColorULE>().in_element(0))
    );

    let mut by_color: TesseraMap<Color, Weight> = TesseraMap::new();
    for (i, color) in colors().into_iter().rev().enumerate() {
        let weight = Weight {
            value: i as f32,
            scale: -1.0,
        };
        by_color.insert(&color.to_unaligned(), &weight.to_unaligned());
    }
    let read: Vec<(Color, f32)> = by_color
        .iter()
        .map(|(k, v)| (Color::from_unaligned(*k), Weight::from_unaligned(*v).value))
        .collect();
    assert_eq!(
        read,
        [(Color::Red, 2.0), (Color::Green, 1.0), (Color::Blue, 0.0)]
    );
}

#[test]
fn companions_order_like_the_values_they_hold() {
    assert_same_order(&colors());
    assert_same_order(&glyphs());
    assert_same_order(&styled());
    assert_same_order(&pairs());
    assert_same_order(&ids());
}

#[test]
fn requested_hash_is_over_the_companion_bytes() {
    assert_hash_follows_eq(&glyphs());
    assert_hash_follows_eq(&styled());
    assert_hash_follows_eq(&colors());
    for value in styled() {
        let ule = value.to_unaligned();
        assert_eq!(
            hash_of(&ule),
            hash_of_bytes(StyledULE::as_byte_slice(&[ule]))
        );
    }
}

#[test]
fn requested_debug_prints_the_user_value() {
    for value in styled() {
        assert_eq!(format!("{:?}", value.to_unaligned()), format!("{value:?}"));
        let glyph = value.glyph;
        assert_eq!(
            format!("{:#?}", glyph.to_unaligned()),
            format!("{glyph:#?}")
        );
    }
}

#[test]
fn invalid_struct_bytes_are_refused() {
    let good = Tessera::<Styled>::from(&styled()[..2]).as_bytes().to_vec();
    let with = |at: usize, bytes: &[u8]| {
        let mut out = good.clone();
        out[at..at + bytes.len()].copy_from_slice(bytes);
        Tessera::<Styled>::parse_byte_slice(&out).err()
    };
    let bad_char = TesseraError::parse::<CharULE>();
    let bad_bool = TesseraError::parse::<bool>();
    let bad_color = TesseraError::parse::<ColorULE>();
    // The error names the element that holds the bad byte.
    let cases = [
        ("surrogate code", 23, &[0x00, 0xDC, 0x00][..], bad_char, 1),
        ("code above U+10FFFF", 0, &[0, 0, 0x11], bad_char, 0),
        ("visible 2", 23 + 5, &[2], bad_bool, 1),
        ("color 3", 18, &[3], bad_color, 0),
        ("color 255", 23 + 18, &[255], bad_color, 1),
    ];
    for (what, at, bytes, error, element) in cases {
        assert_eq!(with(at, bytes), Some(error.in_element(element)), "{what}");
    }
    for len in [1, 22, 24, 45] {
        assert_eq!(
            Tessera::<Styled>::parse_byte_slice(&good[..len]).err(),
            Some(TesseraError::length::<TesseraSlice<Styled>>(len)),
            "{len}"
        );
    }
    let pair = [0, b'a', 0, 0, 0x00, 0xD8, 0x00];
    assert_eq!(
        Tessera::<Pair>::parse_byte_slice(&pair).err(),
        Some(TesseraError::parse::<CharULE>().in_element(0))
    );
}

#[test]
fn enum_bytes_at_or_above_the_bound_are_refused() {
    for byte in 0..=u8::MAX {
        let expected = colors().into_iter().find(|c| *c as u8 == byte);
        assert_eq!(Color::new_from_u8(byte), expected, "{byte}");
        let bytes = [0, byte, 1];
        let parsed = Tessera::<Color>::parse_byte_slice(&bytes);
        match expected {
            Some(color) => assert_eq!(parsed.unwrap().get(1), Some(color)),
            None => assert_eq!(
                parsed.err(),
                Some(TesseraError::parse::<ColorULE>().in_element(1))
            ),
        }
    }
}

/// Code in the module that defines an enum can build its companion, but
/// only from a variant (a byte is refused at compile time, see the ui
/// tests), so whatever it builds converts back to that variant.
#[test]
fn a_companion_built_in_the_defining_module_holds_a_variant() {
    for level in [Level::Low, Level::High] {
        let built = LevelULE(level);
        assert_eq!(Level::from_unaligned(built), level);
        assert_eq!(
            Tessera::<Level>::from_ule_vec(vec![built]).get(0),
            Some(level)
        );
        assert_eq!(LevelULE::as_byte_slice(&[built]), [level as u8]);
        assert_eq!(format!("{built:?}"), format!("{level:?}"));
    }
    assert!(LevelULE(Level::Low) < LevelULE(Level::High));
}

/// With `Debug` on the companion.
#[make_ule(LevelULE)]
#[allow(dead_code)] // only ever read from bytes
#[tessera::derive(Debug)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Level {
    Low = 0,
    High = 1,
}

/// A `#[cfg_attr]` that cannot remove its variant is accepted: every
/// variant still exists.
#[make_ule(TaggedULE)]
#[repr(u8)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
enum Tagged {
    #[cfg_attr(any(), allow(dead_code))]
    First = 0,
    #[cfg_attr(all(), doc = "the second")]
    Second = 1,
}

#[test]
fn a_cfg_attr_that_keeps_every_variant_is_accepted() {
    let parsed = Tessera::<Tagged>::parse_byte_slice(&[1, 0]).unwrap();
    assert_eq!(parsed.to_vec(), [Tagged::Second, Tagged::First]);
    assert!(Tessera::<Tagged>::parse_byte_slice(&[2]).is_err());
}

macro_rules! byte_enum {
    ($($variant:ident = $value:literal,)*) => {
        /// Every byte value is a variant.
        #[make_ule(ByteULE)]
        #[allow(dead_code)] // most variants are only ever read from bytes
        #[repr(u8)]
        #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
        enum Byte { $($variant = $value,)* }
    };
}

#[rustfmt::skip]
byte_enum! {
    V00 = 0x00, V01 = 0x01, V02 = 0x02, V03 = 0x03, V04 = 0x04, V05 = 0x05, V06 = 0x06, V07 = 0x07,
    V08 = 0x08, V09 = 0x09, V0a = 0x0A, V0b = 0x0B, V0c = 0x0C, V0d = 0x0D, V0e = 0x0E, V0f = 0x0F,
    V10 = 0x10, V11 = 0x11, V12 = 0x12, V13 = 0x13, V14 = 0x14, V15 = 0x15, V16 = 0x16, V17 = 0x17,
    V18 = 0x18, V19 = 0x19, V1a = 0x1A, V1b = 0x1B, V1c = 0x1C, V1d = 0x1D, V1e = 0x1E, V1f = 0x1F,
    V20 = 0x20, V21 = 0x21, V22 = 0x22, V23 = 0x23, V24 = 0x24, V25 = 0x25, V26 = 0x26, V27 = 0x27,
    V28 = 0x28, V29 = 0x29, V2a = 0x2A, V2b = 0x2B, V2c = 0x2C, V2d = 0x2D, V2e = 0x2E, V2f = 0x2F,
    V30 = 0x30, V31 = 0x31, V32 = 0x32, V33 = 0x33, V34 = 0x34, V35 = 0x35, V36 = 0x36, V37 = 0x37,
    V38 = 0x38, V39 = 0x39, V3a = 0x3A, V3b = 0x3B, V3c = 0x3C, V3d = 0x3D, V3e = 0x3E, V3f = 0x3F,
    V40 = 0x40, V41 = 0x41, V42 = 0x42, V43 = 0x43, V44 = 0x44, V45 = 0x45, V46 = 0x46, V47 = 0x47,
    V48 = 0x48, V49 = 0x49, V4a = 0x4A, V4b = 0x4B, V4c = 0x4C, V4d = 0x4D, V4e = 0x4E, V4f = 0x4F,
    V50 = 0x50, V51 = 0x51, V52 = 0x52, V53 = 0x53, V54 = 0x54, V55 = 0x55, V56 = 0x56, V57 = 0x57,
    V58 = 0x58, V59 = 0x59, V5a = 0x5A, V5b = 0x5B, V5c = 0x5C, V5d = 0x5D, V5e = 0x5E, V5f = 0x5F,
    V60 = 0x60, V61 = 0x61, V62 = 0x62, V63 = 0x63, V64 = 0x64, V65 = 0x65, V66 = 0x66, V67 = 0x67,
    V68 = 0x68, V69 = 0x69, V6a = 0x6A, V6b = 0x6B, V6c = 0x6C, V6d = 0x6D, V6e = 0x6E, V6f = 0x6F,
    V70 = 0x70, V71 = 0x71, V72 = 0x72, V73 = 0x73, V74 = 0x74, V75 = 0x75, V76 = 0x76, V77 = 0x77,
    V78 = 0x78, V79 = 0x79, V7a = 0x7A, V7b = 0x7B, V7c = 0x7C, V7d = 0x7D, V7e = 0x7E, V7f = 0x7F,
    V80 = 0x80, V81 = 0x81, V82 = 0x82, V83 = 0x83, V84 = 0x84, V85 = 0x85, V86 = 0x86, V87 = 0x87,
    V88 = 0x88, V89 = 0x89, V8a = 0x8A, V8b = 0x8B, V8c = 0x8C, V8d = 0x8D, V8e = 0x8E, V8f = 0x8F,
    V90 = 0x90, V91 = 0x91, V92 = 0x92, V93 = 0x93, V94 = 0x94, V95 = 0x95, V96 = 0x96, V97 = 0x97,
    V98 = 0x98, V99 = 0x99, V9a = 0x9A, V9b = 0x9B, V9c = 0x9C, V9d = 0x9D, V9e = 0x9E, V9f = 0x9F,
    Va0 = 0xA0, Va1 = 0xA1, Va2 = 0xA2, Va3 = 0xA3, Va4 = 0xA4, Va5 = 0xA5, Va6 = 0xA6, Va7 = 0xA7,
    Va8 = 0xA8, Va9 = 0xA9, Vaa = 0xAA, Vab = 0xAB, Vac = 0xAC, Vad = 0xAD, Vae = 0xAE, Vaf = 0xAF,
    Vb0 = 0xB0, Vb1 = 0xB1, Vb2 = 0xB2, Vb3 = 0xB3, Vb4 = 0xB4, Vb5 = 0xB5, Vb6 = 0xB6, Vb7 = 0xB7,
    Vb8 = 0xB8, Vb9 = 0xB9, Vba = 0xBA, Vbb = 0xBB, Vbc = 0xBC, Vbd = 0xBD, Vbe = 0xBE, Vbf = 0xBF,
    Vc0 = 0xC0, Vc1 = 0xC1, Vc2 = 0xC2, Vc3 = 0xC3, Vc4 = 0xC4, Vc5 = 0xC5, Vc6 = 0xC6, Vc7 = 0xC7,
    Vc8 = 0xC8, Vc9 = 0xC9, Vca = 0xCA, Vcb = 0xCB, Vcc = 0xCC, Vcd = 0xCD, Vce = 0xCE, Vcf = 0xCF,
    Vd0 = 0xD0, Vd1 = 0xD1, Vd2 = 0xD2, Vd3 = 0xD3, Vd4 = 0xD4, Vd5 = 0xD5, Vd6 = 0xD6, Vd7 = 0xD7,
    Vd8 = 0xD8, Vd9 = 0xD9, Vda = 0xDA, Vdb = 0xDB, Vdc = 0xDC, Vdd = 0xDD, Vde = 0xDE, Vdf = 0xDF,
    Ve0 = 0xE0, Ve1 = 0xE1, Ve2 = 0xE2, Ve3 = 0xE3, Ve4 = 0xE4, Ve5 = 0xE5, Ve6 = 0xE6, Ve7 = 0xE7,
    Ve8 = 0xE8, Ve9 = 0xE9, Vea = 0xEA, Veb = 0xEB, Vec = 0xEC, Ved = 0xED, Vee = 0xEE, Vef = 0xEF,
    Vf0 = 0xF0, Vf1 = 0xF1, Vf2 = 0xF2, Vf3 = 0xF3, Vf4 = 0xF4, Vf5 = 0xF5, Vf6 = 0xF6, Vf7 = 0xF7,
    Vf8 = 0xF8, Vf9 = 0xF9, Vfa = 0xFA, Vfb = 0xFB, Vfc = 0xFC, Vfd = 0xFD, Vfe = 0xFE, Vff = 0xFF,
}

#[test]
fn an_enum_with_all_256_values_accepts_every_byte() {
    let every_byte: Vec<u8> = (0..=u8::MAX).collect();
    let parsed = Tessera::<Byte>::parse_byte_slice(&every_byte).unwrap();
    let values: Vec<Byte> = parsed.iter().collect();
    assert_eq!(values.len(), 256);
    for (byte, value) in every_byte.iter().zip(&values) {
        assert_eq!(*value as u8, *byte);
        assert_eq!(Byte::new_from_u8(*byte), Some(*value));
        assert_eq!(ByteULE::as_byte_slice(&[value.to_unaligned()]), [*byte]);
    }
    assert_eq!((Byte::V00, Byte::Vff), (values[0], values[255]));
    assert_same_order(&values);
}

/// A user's own type named `String` that has a byte form: the macros cannot
/// tell it from the standard one by its name, and store it like any other
/// field type (a field type without a byte form is an error, not left out).
mod own_string {
    use tessera::make_ule;

    #[make_ule(StringULE)]
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    pub struct String {
        pub len: u16,
    }

    #[make_ule(NoteULE)]
    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    pub struct Note {
        pub text: String,
        pub id: u8,
    }
}

#[test]
fn a_user_type_named_string_is_stored_like_any_companion() {
    use own_string::{Note, NoteULE, String as OwnString};
    let note = Note {
        text: OwnString { len: 0x0102 },
        id: 7,
    };
    let ule: NoteULE = note.to_unaligned();
    // The companion's field has the field type's own companion type.
    let text: <OwnString as AsULE>::ULE = ule.text;
    assert_eq!(OwnString::from_unaligned(text), note.text);
    assert_eq!(NoteULE::as_byte_slice(&[ule]), [0x02, 0x01, 7]);
    assert_round_trips(&[
        note,
        Note {
            text: OwnString { len: 0 },
            id: 0xFF,
        },
    ]);
}
