//! `#[make_varule]` end to end, one struct per kind of unsized field and
//! structs with several of them: values are encoded into a `VarTessera`,
//! parsed back from its bytes, and the borrowing kinds are read back as the
//! user's type without copying their variable-length data.

use std::borrow::Cow;

use tessera::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, VarULE};
use tessera::{make_ule, make_varule, Tessera, TesseraFrom, VarTessera};

#[make_varule(CowStrULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct CowStr<'a> {
    pub id: u32,
    pub text: Cow<'a, str>,
}

#[make_varule(CowBytesULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct CowBytes<'a>(u8, Cow<'a, [u8]>);

/// The only field is unsized: a transparent companion.
#[make_varule(NumbersULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Numbers<'a> {
    numbers: Tessera<'a, u32>,
}

#[make_varule(NamesULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Names<'a> {
    initial: char,
    names: VarTessera<'a, str>,
}

/// Stored inside `Outer` through its own companion.
#[make_varule(BarULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Bar<'a> {
    pub code: i16,
    pub label: Cow<'a, str>,
}

#[make_varule(OuterULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Outer<'a> {
    flag: bool,
    #[tessera::varule(BarULE)]
    bar: Bar<'a>,
}

#[make_varule(RefStrULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct RefStr<'a>(&'a str);

#[make_varule(RefBytesULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct RefBytes<'a> {
    weight: u64,
    bytes: &'a [u8],
}

/// Two unsized fields and no sized one: the tail is the whole companion.
#[make_varule(PairULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Pair<'a>(Cow<'a, str>, Cow<'a, [u8]>);

#[make_varule(EntryULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub data: Tessera<'a, u16>,
}

#[make_varule(RowULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Row<'a>(i32, Cow<'a, str>, &'a [u8], VarTessera<'a, str>);

#[make_ule(ShadeULE)]
#[repr(u8)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
enum Shade {
    Light = 0,
    Dark = 1,
}

#[make_ule(PointULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Point {
    x: i32,
    y: i32,
}

/// Sized fields of `make_ule` types, raw field names, and a lifetime other
/// than the `'a` that the getters declare for themselves.
#[make_varule(MarkedULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Marked<'x> {
    shade: Shade,
    r#type: Cow<'x, str>,
    point: Point,
    r#match: VarTessera<'x, [u8]>,
}

/// Unsized fields between sized ones: the companion stores the sized fields
/// first, in declaration order, then the three unsized ones.
#[make_varule(MixedULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Mixed<'a> {
    a: u8,
    name: &'a str,
    b: i64,
    tags: VarTessera<'a, str>,
    c: char,
    data: Cow<'a, [u8]>,
}

// The owning kinds have no borrowing conversion, so the ordering (which
// goes through it) is skipped.

#[make_varule(GrowableStrULE)]
#[tessera::skip_derive(Ord)]
struct GrowableStr {
    id: u16,
    text: String,
}

#[make_varule(GrowableBytesULE)]
#[tessera::skip_derive(Ord)]
struct GrowableBytes(Vec<u8>);

#[make_varule(BoxedStrULE)]
#[tessera::skip_derive(Ord)]
struct BoxedStr {
    flag: bool,
    text: Box<str>,
}

#[make_varule(OwnedManyULE)]
#[tessera::skip_derive(Ord)]
struct OwnedMany(u16, String, Vec<u8>, Box<[u8]>);

/// Asserts that `part` lies within `outer`'s bytes.
fn assert_within(outer: &[u8], part: &[u8]) {
    let range = outer.as_ptr_range();
    let part_range = part.as_ptr_range();
    assert!(
        range.start <= part_range.start && part_range.end <= range.end,
        "{part:?} was copied out of the container"
    );
}

/// The canonical encoding of `value` as `U`, which the slices form of the
/// encoding must give too.
fn encoding<U: VarULE + ?Sized, T: EncodeAsVarULE<U>>(value: &T) -> Vec<u8> {
    let bytes = encode_varule_to_box::<T, U>(value).as_byte_slice().to_vec();
    let from_slices = EncodeAsVarULE::<U>::encode_var_ule_as_slices(value, |s| s.concat());
    assert_eq!(from_slices, bytes, "encode_var_ule_as_slices");
    bytes
}

/// Encodes `$values` into a `VarTessera<$ule>`, parses its bytes back and
/// checks that each element converts back to the value it was made from
/// and to the bytes `EncodeAsVarULE` writes for it alone, and that the
/// byte slices `$borrowed` gives for a decoded value lie inside the
/// container.
macro_rules! assert_borrowed_round_trip {
    ($ty:ident, $ule:ty, $values:expr, |$v:ident| $borrowed:expr) => {{
        let values: Vec<$ty> = $values;
        let container = VarTessera::<$ule>::from(&values[..]);
        let bytes = container.as_bytes();
        let parsed = VarTessera::<$ule>::parse_byte_slice(bytes).unwrap();
        assert_eq!(parsed.len(), values.len());
        for (element, value) in parsed.iter().zip(&values) {
            let $v: $ty = $ty::tessera_from(element);
            assert_eq!(&$v, value);
            assert_eq!(element.as_byte_slice(), encoding::<$ule, _>(value));
            let borrowed: Vec<&[u8]> = $borrowed;
            for part in borrowed {
                assert_within(bytes, part);
            }
        }
    }};
}

fn texts() -> [&'static str; 4] {
    ["", "tile", "grout ✓ 🦀", "a\0b"]
}

fn blobs() -> [&'static [u8]; 3] {
    [b"", b"\x00\xFF\x80", b"not utf-8 \xC3"]
}

fn bar(code: i16, label: &str) -> Bar<'_> {
    let label = Cow::Borrowed(label);
    Bar { code, label }
}

fn entry(id: u32, name: &str, data: &[u16]) -> Entry<'static> {
    let name = Cow::Owned(name.to_owned());
    let data = Tessera::from(data);
    Entry { id, name, data }
}

fn string_list(items: &[&str]) -> VarTessera<'static, str> {
    VarTessera::from(items)
}

#[test]
fn single_borrowing_fields_round_trip_without_copying() {
    let cow_strs = texts().into_iter().enumerate().map(|(i, text)| {
        let text = Cow::Owned(text.to_string());
        CowStr {
            id: 0x0101 * i as u32,
            text,
        }
    });
    assert_borrowed_round_trip!(CowStr, CowStrULE, cow_strs.collect(), |v| vec![v
        .text
        .as_bytes()]);

    let cow_bytes = blobs()
        .into_iter()
        .map(|b| CowBytes(b.len() as u8, Cow::Owned(b.to_vec())));
    assert_borrowed_round_trip!(CowBytes, CowBytesULE, cow_bytes.collect(), |v| vec![&v.1]);

    let lists: [&[u32]; 3] = [&[], &[7], &[0, u32::MAX, 0x0102_0304]];
    let numbers = lists.iter().map(|l| Numbers {
        numbers: Tessera::from(*l),
    });
    assert_borrowed_round_trip!(Numbers, NumbersULE, numbers.collect(), |v| vec![v
        .numbers
        .as_bytes()]);

    let lists: [&[&str]; 3] = [&[], &["one"], &["", "two", "three ✓"]];
    let names = lists.iter().map(|l| Names {
        initial: 'é',
        names: string_list(l),
    });
    assert_borrowed_round_trip!(Names, NamesULE, names.collect(), |v| vec![v
        .names
        .as_bytes()]);

    let outers = texts().map(|text| Outer {
        flag: text.is_empty(),
        bar: bar(-3, text),
    });
    assert_borrowed_round_trip!(Outer, OuterULE, outers.to_vec(), |v| vec![v
        .bar
        .label
        .as_bytes()]);

    assert_borrowed_round_trip!(RefStr, RefStrULE, texts().map(RefStr).to_vec(), |v| vec![v
        .0
        .as_bytes()]);

    let refs = blobs().map(|bytes| RefBytes {
        weight: bytes.len() as u64 * 1000,
        bytes,
    });
    assert_borrowed_round_trip!(RefBytes, RefBytesULE, refs.to_vec(), |v| vec![v.bytes]);
}

#[test]
fn several_unsized_fields_round_trip_without_copying() {
    let pairs = texts()
        .into_iter()
        .zip(blobs().into_iter().cycle())
        .map(|(text, blob)| Pair(Cow::Owned(text.to_string()), Cow::Owned(blob.to_vec())));
    assert_borrowed_round_trip!(Pair, PairULE, pairs.collect(), |v| vec![
        v.0.as_bytes(),
        &v.1
    ]);

    let entries = vec![
        entry(1, "first", &[1, 2, 3]),
        entry(u32::MAX, "", &[]),
        entry(0, "ünïcödé", &[u16::MAX]),
    ];
    assert_borrowed_round_trip!(Entry, EntryULE, entries, |v| vec![
        v.name.as_bytes(),
        v.data.as_bytes()
    ]);

    let rows = vec![
        Row(
            -1,
            Cow::Borrowed("row"),
            b"\x01\x02",
            string_list(&["a", "b"]),
        ),
        Row(i32::MIN, Cow::Borrowed(""), b"", string_list(&[])),
        Row(7, Cow::Borrowed("✓"), b"\xFF", string_list(&[""])),
    ];
    assert_borrowed_round_trip!(Row, RowULE, rows, |v| vec![
        v.1.as_bytes(),
        v.2,
        v.3.as_bytes()
    ]);

    let mixed = vec![
        Mixed {
            a: 1,
            name: "mixed",
            b: -2,
            tags: string_list(&["x", "yz"]),
            c: '🦀',
            data: Cow::Borrowed(b"\x00\x01"),
        },
        Mixed {
            a: 0,
            name: "",
            b: i64::MAX,
            tags: string_list(&[]),
            c: '\0',
            data: Cow::Borrowed(b""),
        },
    ];
    assert_borrowed_round_trip!(Mixed, MixedULE, mixed, |v| vec![
        v.name.as_bytes(),
        v.tags.as_bytes(),
        &v.data
    ]);

    let marked = [(Shade::Light, "", -1), (Shade::Dark, "type", i32::MAX)].map(|(shade, t, x)| {
        let r#match = VarTessera::from(&[t.as_bytes(), b"\xFF"][..]);
        let point = Point { x, y: -x };
        Marked {
            shade,
            r#type: Cow::Borrowed(t),
            point,
            r#match,
        }
    });
    assert_borrowed_round_trip!(Marked, MarkedULE, marked.to_vec(), |v| vec![
        v.r#type.as_bytes(),
        v.r#match.as_bytes()
    ]);
}

#[test]
fn companion_fields_and_getters_read_the_values() {
    let value = entry(0xABCD, "name", &[5, 6]);
    let ule = encode_varule_to_box::<_, EntryULE>(&value);
    assert_eq!(u32::from_unaligned(ule.id), 0xABCD);
    assert_eq!(ule.name(), "name");
    assert_eq!(ule.data().to_vec(), [5, 6]);

    let value = Row(-9, Cow::Borrowed("r"), b"\x07", string_list(&["s", "t"]));
    let ule = encode_varule_to_box::<_, RowULE>(&value);
    assert_eq!(i32::from_unaligned(ule.0), -9);
    assert_eq!(ule.field_1(), "r");
    assert_eq!(ule.field_2(), b"\x07");
    assert_eq!(ule.field_3().iter().collect::<Vec<_>>(), ["s", "t"]);

    let value = Outer {
        flag: true,
        bar: bar(-300, "label"),
    };
    let ule = encode_varule_to_box::<_, OuterULE>(&value);
    assert!(bool::from_unaligned(ule.flag));
    assert_eq!(i16::from_unaligned(ule.bar.code), -300);
    assert_eq!(&ule.bar.label, "label");

    let r#match = VarTessera::from(&[b"m".as_slice()][..]);
    let point = Point { x: 3, y: -4 };
    let value = Marked {
        shade: Shade::Dark,
        r#type: Cow::Borrowed("t"),
        point,
        r#match,
    };
    let ule = encode_varule_to_box::<_, MarkedULE>(&value);
    assert_eq!(
        (
            Shade::from_unaligned(ule.shade),
            Point::from_unaligned(ule.point)
        ),
        (Shade::Dark, point)
    );
    assert_eq!((ule.r#type(), ule.r#match().get(0)), ("t", Some(&b"m"[..])));
}

#[test]
fn sized_fields_come_first_then_the_fields_header_and_data() {
    let value = Mixed {
        a: 0xA1,
        name: "nm",
        b: 0x0102_0304_0506_0708,
        tags: string_list(&["t"]),
        c: 'é',
        data: Cow::Borrowed(b"\xDD"),
    };
    let tags = string_list(&["t"]).as_bytes().to_vec();
    let mut expected = vec![0xA1];
    expected.extend(0x0102_0304_0506_0708i64.to_le_bytes());
    expected.extend(&('é' as u32).to_le_bytes()[..3]);
    // Three fields: their count, start offsets within the data, the data.
    for word in [3, 0, 2, 2 + tags.len() as u32] {
        expected.extend(word.to_le_bytes());
    }
    expected.extend(b"nm");
    expected.extend(&tags);
    expected.push(0xDD);
    assert_eq!(encoding::<MixedULE, _>(&value), expected);

    let ule = MixedULE::parse_byte_slice(&expected).unwrap();
    assert_eq!(
        (ule.a, i64::from_unaligned(ule.b)),
        (0xA1, 0x0102_0304_0506_0708)
    );
    assert_eq!(
        (char::from_unaligned(ule.c), ule.name(), ule.data()),
        ('é', "nm", &b"\xDD"[..])
    );
}

/// Encodes `values` into a `VarTessera<U>` and returns the elements of a
/// copy parsed from its bytes.
fn stored<U: VarULE + ?Sized, T: EncodeAsVarULE<U>>(values: &[T]) -> Vec<Box<U>> {
    let bytes = VarTessera::<U>::from(values).as_bytes().to_vec();
    let parsed = VarTessera::<U>::parse_byte_slice(&bytes).unwrap();
    parsed.iter().map(|element| element.to_boxed()).collect()
}

#[test]
fn owning_fields_are_stored_and_read_through_the_companion() {
    let values: Vec<GrowableStr> = texts()
        .into_iter()
        .enumerate()
        .map(|(i, text)| GrowableStr {
            id: 300 * i as u16,
            text: text.to_string(),
        })
        .collect();
    let read = stored::<GrowableStrULE, _>(&values);
    let read: Vec<(u16, &str)> = read
        .iter()
        .map(|u| (u16::from_unaligned(u.id), &u.text))
        .collect();
    let expected: Vec<(u16, &str)> = values.iter().map(|v| (v.id, &*v.text)).collect();
    assert_eq!(read, expected);

    let values: Vec<GrowableBytes> = blobs()
        .into_iter()
        .map(|b| GrowableBytes(b.to_vec()))
        .collect();
    let read = stored::<GrowableBytesULE, _>(&values);
    assert_eq!(read.iter().map(|u| &u.0).collect::<Vec<&[u8]>>(), blobs());

    let values: Vec<BoxedStr> = texts()
        .into_iter()
        .map(|t| BoxedStr {
            flag: t.len() > 3,
            text: t.into(),
        })
        .collect();
    let read = stored::<BoxedStrULE, _>(&values);
    let read: Vec<(bool, &str)> = read
        .iter()
        .map(|u| (bool::from_unaligned(u.flag), &u.text))
        .collect();
    let expected: Vec<(bool, &str)> = values.iter().map(|v| (v.flag, &*v.text)).collect();
    assert_eq!(read, expected);

    let values: Vec<OwnedMany> = texts()
        .into_iter()
        .zip(blobs().into_iter().cycle())
        .map(|(t, b)| {
            OwnedMany(
                t.len() as u16,
                t.to_string(),
                b.to_vec(),
                b.iter().rev().copied().collect(),
            )
        })
        .collect();
    let read = stored::<OwnedManyULE, _>(&values);
    let read: Vec<_> = read
        .iter()
        .map(|u| {
            (
                u16::from_unaligned(u.0),
                u.field_1(),
                u.field_2(),
                u.field_3(),
            )
        })
        .collect();
    let expected: Vec<_> = values.iter().map(|v| (v.0, &*v.1, &*v.2, &*v.3)).collect();
    assert_eq!(read, expected);
}
