//! Tests of the containers, the shared index format and the map.

use alloc::borrow::Cow;
use alloc::boxed::Box;
use alloc::string::String;
use alloc::vec;
use alloc::vec::Vec;

use crate::maps::TesseraMap;
use crate::ule::{encode_varule_to_box, AsULE, EncodeAsVarULE, MultiFieldsULE, VarULE};
use crate::{Tessera, TesseraError, TesseraFrom, TesseraSlice, VarTessera, VarTesseraSlice};

/// Builds an indexed encoding by hand: count, offsets, data.
fn indexed(count: u32, offsets: &[u32], data: &[u8]) -> Vec<u8> {
    let mut out = count.to_le_bytes().to_vec();
    for offset in offsets {
        out.extend_from_slice(&offset.to_le_bytes());
    }
    out.extend_from_slice(data);
    out
}

fn contains(buffer: &[u8], inner: &[u8]) -> bool {
    let range = buffer.as_ptr_range();
    range.start <= inner.as_ptr() && inner.as_ptr_range().end <= range.end
}

#[test]
fn tessera_round_trips_and_borrows() {
    let values = [0u32, 1, 256, u32::MAX];
    let sources: [Tessera<u32>; 3] = [
        values.iter().copied().collect(),
        Tessera::from(&values[..]),
        Tessera::from(values.to_vec()),
    ];
    for owned in &sources {
        assert_eq!(owned.to_vec(), values);
        let bytes = owned.as_bytes();
        assert_eq!(&bytes[8..12], &[0, 1, 0, 0]);
        let borrowed = Tessera::<u32>::parse_byte_slice(bytes).unwrap();
        assert!(!borrowed.is_owned());
        assert_eq!(borrowed.as_bytes().as_ptr(), bytes.as_ptr());
        assert_eq!(&borrowed, owned);
        assert_eq!(borrowed.get(3), Some(u32::MAX));
        assert_eq!(borrowed.get(4), None);
        assert_eq!(borrowed.iter().next_back(), Some(u32::MAX));
    }
    assert!(Tessera::<u32>::parse_byte_slice(&[0; 7]).is_err());

    let text: Tessera<char> = "añ\u{10FFFF}".chars().collect();
    let parsed = Tessera::<char>::parse_byte_slice(text.as_bytes()).unwrap();
    assert_eq!(parsed.iter().collect::<String>(), "añ\u{10FFFF}");
    assert!(Tessera::<char>::parse_byte_slice(&[0, 0xd8, 0]).is_err());

    let empty = Tessera::<char>::new();
    assert!(empty.is_empty() && empty.as_bytes().is_empty());
    assert_eq!(Tessera::<char>::parse_byte_slice(&[]).unwrap(), empty);
    assert_eq!(TesseraSlice::<u16>::new_empty().len(), 0);
}

#[test]
fn tessera_edits_copy_borrowed_data() {
    let source = Tessera::<u16>::from(&[10, 20, 30][..]);
    let bytes = source.as_bytes();
    let mut edited = Tessera::<u16>::parse_byte_slice(bytes).unwrap();
    edited.insert(0, 5);
    edited.push(40);
    assert_eq!(edited.replace(2, 21), 20);
    assert_eq!(edited.remove(1), 10);
    assert!(edited.is_owned());
    assert_eq!(edited.to_vec(), [5, 21, 30, 40]);
    assert_eq!(
        Tessera::<u16>::parse_byte_slice(bytes).unwrap().to_vec(),
        [10, 20, 30]
    );
}

#[test]
fn var_tessera_str_layout_and_round_trips() {
    let words = ["ab", "", "c"];
    let owned: VarTessera<str> = words.into_iter().collect();
    assert_eq!(owned.as_bytes(), indexed(3, &[0, 2, 2], b"abc"));

    let strings: Vec<String> = words.iter().map(|w| String::from(*w)).collect();
    let from_strings = VarTessera::<str>::from(&strings[..]);
    let from_boxes: VarTessera<str> = words.iter().map(|w| Box::<str>::from(*w)).collect();
    assert_eq!(from_strings, owned);
    assert_eq!(from_boxes, owned);

    let bytes = owned.as_bytes();
    let borrowed = VarTessera::<str>::parse_byte_slice(bytes).unwrap();
    assert_eq!(borrowed, owned);
    assert_eq!(borrowed.len(), 3);
    assert_eq!(borrowed.iter().collect::<Vec<_>>(), words);
    assert_eq!(borrowed.iter().rev().collect::<Vec<_>>(), ["c", "", "ab"]);
    assert_eq!(borrowed.get(3), None);
    for element in borrowed.iter() {
        assert!(contains(bytes, element.as_bytes()));
    }
    assert_eq!(
        borrowed.get(2).unwrap().as_ptr(),
        bytes[bytes.len() - 1..].as_ptr()
    );

    let empty = VarTessera::<str>::new();
    assert!(empty.as_bytes().is_empty());
    assert_eq!(VarTessera::<str>::from(&[] as &[&str]), empty);
    assert!(VarTessera::<str>::parse_byte_slice(&[]).unwrap().is_empty());
    let only_empty: VarTessera<str> = [""].into_iter().collect();
    assert_eq!(only_empty.as_bytes(), indexed(1, &[0], b""));
    assert_eq!(only_empty.get(0), Some(""));
}

#[test]
fn var_tessera_bytes_and_nesting() {
    let rows: Vec<Vec<u8>> = vec![vec![1, 2, 3], vec![], vec![0xff]];
    let owned = VarTessera::<[u8]>::from(&rows[..]);
    let parsed = VarTessera::<[u8]>::parse_byte_slice(owned.as_bytes()).unwrap();
    let back: Vec<Vec<u8>> = parsed.iter().map(<[u8]>::to_vec).collect();
    assert_eq!(back, rows);
    assert_eq!(VarTessera::<[u8]>::new().len(), 0);

    let nested_src: Vec<Vec<&str>> = vec![vec!["x", "yz"], vec![], vec![""]];
    let nested = VarTessera::<VarTesseraSlice<str>>::from(&nested_src[..]);
    let parsed = VarTessera::<VarTesseraSlice<str>>::parse_byte_slice(nested.as_bytes()).unwrap();
    let back: Vec<Vec<&str>> = parsed.iter().map(|row| row.iter().collect()).collect();
    assert_eq!(back, nested_src);

    let numbers: Vec<Vec<u16>> = vec![vec![1, 0x0203], vec![]];
    let lists = VarTessera::<TesseraSlice<u16>>::from(&numbers[..]);
    assert_eq!(lists.as_bytes(), indexed(2, &[0, 4], &[1, 0, 3, 2]));
    let back: Vec<Vec<u16>> = lists.iter().map(TesseraSlice::to_vec).collect();
    assert_eq!(back, numbers);
    // An odd-length u16 list inside the index is refused.
    let bad = indexed(1, &[0], &[1, 0, 3]);
    assert!(VarTessera::<TesseraSlice<u16>>::parse_byte_slice(&bad).is_err());
}

#[test]
fn var_tessera_edits_match_a_vec_model() {
    let mut model: Vec<String> = ["b", "dd"].iter().map(|s| String::from(*s)).collect();
    let source = VarTessera::<str>::from(&model[..]);
    let mut tessera = VarTessera::<str>::parse_byte_slice(source.as_bytes()).unwrap();
    enum Op {
        Insert(usize, &'static str),
        Push(&'static str),
        Replace(usize, &'static str),
        Remove(usize),
    }
    let ops = [
        Op::Insert(0, "a"),
        Op::Insert(3, "eee"),
        Op::Push(""),
        Op::Replace(2, "cc"),
        Op::Replace(4, "f"),
        Op::Remove(0),
        Op::Remove(3),
        Op::Remove(0),
        Op::Remove(0),
        Op::Remove(0),
        Op::Push("g"),
    ];
    for (i, op) in ops.iter().enumerate() {
        match *op {
            Op::Insert(at, s) => {
                tessera.insert(at, s);
                model.insert(at, s.into());
            }
            Op::Push(s) => {
                tessera.push(s);
                model.push(s.into());
            }
            Op::Replace(at, s) => {
                let old = tessera.replace(at, s);
                assert_eq!(*old, *core::mem::replace(&mut model[at], s.into()));
            }
            Op::Remove(at) => assert_eq!(*tessera.remove(at), *model.remove(at)),
        }
        // The edited bytes must be exactly the canonical encoding of the model.
        assert_eq!(tessera, VarTessera::<str>::from(&model[..]), "after op {i}");
    }
    assert_eq!(source.iter().collect::<Vec<_>>(), ["b", "dd"]);
}

/// Refused inputs shared by every user of the indexed layout.
fn hostile_headers() -> Vec<(&'static str, Vec<u8>)> {
    vec![
        ("one byte", vec![1]),
        ("truncated count", vec![1, 0, 0]),
        ("count without offsets", indexed(1, &[], b"")),
        (
            "truncated offsets",
            indexed(2, &[0], b"").into_iter().chain([0, 0]).collect(),
        ),
        ("zero count", indexed(0, &[], b"")),
        ("zero count with data", indexed(0, &[], b"a")),
        ("huge count", indexed(u32::MAX, &[0], b"abc")),
        ("count larger than offsets", indexed(3, &[0, 1], b"ab")),
        ("offset past end", indexed(2, &[0, 5], b"abc")),
        ("single offset past end", indexed(1, &[4], b"abc")),
        ("first offset not zero", indexed(1, &[1], b"ab")),
        ("decreasing offsets", indexed(3, &[0, 2, 1], b"abc")),
        ("max offset", indexed(2, &[0, u32::MAX], b"abc")),
    ]
}

#[test]
fn hostile_var_tessera_slices_are_refused() {
    let mut cases = hostile_headers();
    cases.push(("invalid utf-8", indexed(1, &[0], &[0xff])));
    cases.push(("split inside a char", indexed(2, &[0, 1], "é".as_bytes())));
    for (name, bytes) in &cases {
        assert!(
            VarTesseraSlice::<str>::parse_byte_slice(bytes).is_err(),
            "{name} accepted"
        );
        assert!(
            VarTessera::<str>::parse_byte_slice(bytes).is_err(),
            "{name}"
        );
    }
    // Header errors name the container; element errors name the element type
    // and the element.
    assert_eq!(
        VarTesseraSlice::<str>::validate_byte_slice(&indexed(0, &[], b"")),
        Err(TesseraError::parse::<VarTesseraSlice<str>>())
    );
    for (bytes, index) in [
        (indexed(1, &[0], &[0xff]), 0),
        (indexed(3, &[0, 1, 2], b"a\xffb"), 1),
        (indexed(3, &[0, 1, 2], b"ab\xff"), 2),
    ] {
        assert_eq!(
            VarTesseraSlice::<str>::validate_byte_slice(&bytes),
            Err(TesseraError::parse::<str>().in_element(index))
        );
    }
}

#[test]
fn hostile_multi_fields_are_refused() {
    for (name, bytes) in hostile_headers() {
        assert!(
            MultiFieldsULE::parse_byte_slice(&bytes).is_err(),
            "{name} accepted"
        );
    }
    // A well-formed header with a bad field: the header parses, the field
    // check fails, and indices past the count are errors.
    let bytes = indexed(2, &[0, 1], &[b'a', 0xff]);
    let multi = MultiFieldsULE::parse_byte_slice(&bytes).unwrap();
    assert_eq!(multi.len(), 2);
    // SAFETY: validate_field has no safety requirement.
    unsafe {
        assert!(multi.validate_field::<str>(0).is_ok());
        let err = multi.validate_field::<str>(1).unwrap_err();
        assert_eq!(err.path(), [crate::Step::Field(1)]);
        assert!(multi.validate_field::<[u8]>(1).is_ok());
        assert!(multi.validate_field::<[u8]>(2).is_err());
        assert!(multi.validate_field::<[u8]>(usize::MAX).is_err());
    }
    let empty = MultiFieldsULE::parse_byte_slice(&[]).unwrap();
    // SAFETY: as above.
    assert!(unsafe { empty.validate_field::<str>(0) }.is_err());
}

/// Encodes (str, [u8], TesseraSlice<u16>) fields the way generated code does.
fn encode_three(name: &str, raw: &[u8], data: &[u16]) -> Vec<u8> {
    let lengths = [
        EncodeAsVarULE::<str>::encode_var_ule_len(name),
        EncodeAsVarULE::<[u8]>::encode_var_ule_len(raw),
        EncodeAsVarULE::<TesseraSlice<u16>>::encode_var_ule_len(data),
    ];
    let mut out = vec![0xaa; MultiFieldsULE::compute_encoded_len_for(&lengths)];
    let multi = MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, &mut out);
    // SAFETY: each field is written with the length given above and read back
    // with the same type.
    unsafe {
        multi.set_field_at::<str, str>(0, name);
        multi.set_field_at::<[u8], [u8]>(1, raw);
        multi.set_field_at::<TesseraSlice<u16>, [u16]>(2, data);
    }
    out
}

/// Reads the three fields back, as generated validation and getters do.
fn decode_three(bytes: &[u8]) -> Result<(String, Vec<u8>, Vec<u16>), TesseraError> {
    let multi = MultiFieldsULE::parse_byte_slice(bytes)?;
    if multi.len() != 3 {
        return Err(TesseraError::parse::<MultiFieldsULE>());
    }
    // SAFETY: each field is read as the type it was validated as.
    unsafe {
        multi.validate_field::<str>(0)?;
        multi.validate_field::<[u8]>(1)?;
        multi.validate_field::<TesseraSlice<u16>>(2)?;
        Ok((
            multi.get_field::<str>(0).into(),
            multi.get_field::<[u8]>(1).to_vec(),
            multi.get_field::<TesseraSlice<u16>>(2).to_vec(),
        ))
    }
}

#[test]
fn multi_fields_round_trip() {
    let bytes = encode_three("tile", &[], &[1, 0x0302]);
    assert_eq!(bytes, indexed(3, &[0, 4, 4], b"tile\x01\x00\x02\x03"));
    let (name, raw, data) = decode_three(&bytes).unwrap();
    assert_eq!(
        (name.as_str(), raw.as_slice(), data.as_slice()),
        ("tile", &[][..], &[1, 0x0302][..])
    );
    let multi = MultiFieldsULE::parse_byte_slice(&bytes).unwrap();
    // SAFETY: field 0 was written as str.
    let field = unsafe { multi.get_field::<str>(0) };
    assert!(contains(&bytes, field.as_bytes()));
    assert_eq!(&*multi.to_boxed(), multi);
    assert_eq!(MultiFieldsULE::compute_encoded_len_for(&[]), 0);
}

#[test]
#[should_panic(expected = "encoded length differs")]
fn multi_fields_refuse_a_wrong_field_length() {
    let lengths = [2];
    let mut out = vec![0; MultiFieldsULE::compute_encoded_len_for(&lengths)];
    let multi = MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, &mut out);
    // SAFETY: the length mismatch is caught before anything is written.
    unsafe { multi.set_field_at::<str, str>(0, "abc") };
}

#[test]
fn boxes_and_conversions_borrow() {
    let words: VarTessera<str> = ["x", "yz"].into_iter().collect();
    let boxed: Box<VarTesseraSlice<str>> = encode_varule_to_box(&vec!["x", "yz"]);
    assert_eq!(&*boxed, &*words);
    assert_eq!(&*words.to_boxed(), &*words);
    let numbers: Box<TesseraSlice<u32>> = encode_varule_to_box(&vec![7u32, 8]);
    assert_eq!(numbers.to_vec(), [7, 8]);
    assert_eq!(numbers.to_boxed().as_bytes(), numbers.as_bytes());

    let s = "abc";
    let cow = <Cow<str> as TesseraFrom<str>>::tessera_from(s);
    assert!(matches!(cow, Cow::Borrowed(b) if b.as_ptr() == s.as_ptr()));
    assert_eq!(
        <&str as TesseraFrom<str>>::tessera_from(s).as_ptr(),
        s.as_ptr()
    );
    let raw = [1u8, 2];
    let cow = <Cow<[u8]> as TesseraFrom<[u8]>>::tessera_from(&raw);
    assert!(matches!(cow, Cow::Borrowed(b) if b.as_ptr() == raw.as_ptr()));
    assert_eq!(
        <&[u8] as TesseraFrom<[u8]>>::tessera_from(&raw).as_ptr(),
        raw.as_ptr()
    );
    let t = Tessera::<u32>::tessera_from(&*numbers);
    assert!(!t.is_owned());
    assert_eq!(t.as_bytes().as_ptr(), numbers.as_bytes().as_ptr());
    let v = VarTessera::<str>::tessera_from(&*words);
    assert!(!v.is_owned());
    assert_eq!(v.as_bytes().as_ptr(), words.as_bytes().as_ptr());
}

#[test]
fn map_with_primitive_keys_sorts_numerically() {
    let mut map: TesseraMap<u32, u16> = TesseraMap::new();
    for (k, v) in [(256u32, 1u16), (1, 2), (u32::MAX, 3), (0, 4), (65536, 5)] {
        assert!(map.insert(&k.to_unaligned(), &v.to_unaligned()).is_none());
    }
    assert_eq!(
        map.insert(&1u32.to_unaligned(), &20u16.to_unaligned()),
        Some(2)
    );
    let entries: Vec<(u32, u16)> = map
        .iter()
        .map(|(k, v)| (u32::from_unaligned(*k), u16::from_unaligned(*v)))
        .collect();
    assert_eq!(
        entries,
        [(0, 4), (1, 20), (256, 1), (65536, 5), (u32::MAX, 3)]
    );
    assert_eq!(
        map.get(&256u32.to_unaligned())
            .copied()
            .map(u16::from_unaligned),
        Some(1)
    );
    assert_eq!(map.get(&2u32.to_unaligned()), None);
    assert_eq!(map.remove(&0u32.to_unaligned()), Some(4));
    assert_eq!(map.remove(&0u32.to_unaligned()), None);
    assert_eq!(map.len(), 4);

    let mut signed: TesseraMap<i8, bool> = TesseraMap::new();
    for k in [3i8, -128, 0, -1] {
        signed.insert(&k, &(k < 0));
    }
    let keys: Vec<i8> = signed.iter().map(|(k, _)| *k).collect();
    assert_eq!(keys, [-128, -1, 0, 3]);
}

#[test]
fn map_with_str_keys_round_trips_through_bytes() {
    let mut map: TesseraMap<str, str> = TesseraMap::default();
    for (k, v) in [
        ("tile", "square"),
        ("grout", ""),
        ("", "none"),
        ("tilde", "~"),
    ] {
        map.insert(k, v);
    }
    assert_eq!(map.insert("grout", "fill").as_deref(), Some(""));
    let keys: Vec<&str> = map.iter().map(|(k, _)| k).collect();
    assert_eq!(keys, ["", "grout", "tilde", "tile"]);
    assert_eq!(map.get("tile"), Some("square"));
    assert_eq!(map.get("til"), None);
    assert_eq!(map.values().get(1), Some("fill"));

    let (key_bytes, value_bytes) = map.as_byte_slices();
    let mut borrowed = TesseraMap::<str, str>::parse_byte_slices(key_bytes, value_bytes).unwrap();
    assert_eq!(borrowed.get("grout"), Some("fill"));
    assert!(contains(
        value_bytes,
        borrowed.get("tile").unwrap().as_bytes()
    ));
    borrowed.insert("a", "b");
    assert_eq!(borrowed.len(), 5);
    assert_eq!(map.len(), 4);

    // Unsorted or duplicate keys, and mismatched lengths, are refused.
    let unsorted: VarTessera<str> = ["b", "a"].into_iter().collect();
    let duplicate: VarTessera<str> = ["a", "a"].into_iter().collect();
    let two: VarTessera<str> = ["1", "2"].into_iter().collect();
    for keys in [&unsorted, &duplicate] {
        assert!(
            TesseraMap::<str, str>::parse_byte_slices(keys.as_bytes(), two.as_bytes()).is_err()
        );
    }
    assert!(TesseraMap::<str, str>::parse_byte_slices(two.as_bytes(), &[]).is_err());
    assert!(TesseraMap::<str, [u8]>::parse_byte_slices(&[], &[])
        .unwrap()
        .is_empty());
}

/// Checks that every truncation and single-byte change of `valid` is either
/// refused or re-encodes, from its decoded form, to exactly the same bytes.
/// Zero-sized, with a 2-byte unaligned form: a slice of it can have more
/// elements than its encoding could have bytes.
#[derive(Copy, Clone, Debug, PartialEq)]
struct Nothing;

impl AsULE for Nothing {
    type ULE = crate::ule::RawBytesULE<2>;
    fn to_unaligned(self) -> Self::ULE {
        crate::ule::RawBytesULE([0, 0])
    }
    fn from_unaligned(_: Self::ULE) -> Self {
        Nothing
    }
}

fn panic_message(f: impl FnOnce()) -> String {
    let payload = std::panic::catch_unwind(std::panic::AssertUnwindSafe(f)).unwrap_err();
    match payload.downcast::<&str>() {
        Ok(text) => String::from(*text),
        Err(payload) => *payload.downcast::<String>().expect("a text panic"),
    }
}

#[test]
fn encoded_lengths_that_overflow_panic() {
    for len in [usize::MAX / 2 + 1, usize::MAX] {
        // SAFETY: `Nothing` is zero-sized, so a dangling, aligned pointer is
        // valid for any number of them and they occupy no memory.
        let many: &[Nothing] =
            unsafe { core::slice::from_raw_parts(core::ptr::NonNull::dangling().as_ptr(), len) };
        let message = panic_message(|| {
            EncodeAsVarULE::<TesseraSlice<Nothing>>::encode_var_ule_len(many);
        });
        assert_eq!(message, "encoded length overflows usize");
        let message = panic_message(|| {
            encode_varule_to_box::<_, TesseraSlice<Nothing>>(many);
        });
        assert_eq!(message, "encoded length overflows usize");
    }
    // Below the limit the length is exact.
    let few = [Nothing; 3];
    assert_eq!(
        EncodeAsVarULE::<TesseraSlice<Nothing>>::encode_var_ule_len(&few[..]),
        6
    );
    let boxed = encode_varule_to_box::<_, TesseraSlice<Nothing>>(&few[..]);
    assert_eq!(boxed.to_vec(), few);
}

/// A value type whose conversion back panics on one stored byte.
#[derive(Copy, Clone, Debug, PartialEq)]
struct Picky(u8);

impl AsULE for Picky {
    type ULE = u8;
    fn to_unaligned(self) -> u8 {
        self.0
    }
    fn from_unaligned(byte: u8) -> Self {
        assert!(byte != 0xFF, "no Picky is 0xFF");
        Picky(byte)
    }
}

impl<'a> crate::maps::TesseraMapKV<'a> for Picky {
    type Container = Tessera<'a, Picky>;
    type Slice = TesseraSlice<Picky>;
    type GetType = u8;
    type OwnedType = Picky;
}

#[test]
fn a_map_update_that_panics_changes_nothing() {
    let keys: Tessera<u32> = [1, 2, 3].into_iter().collect();
    let values = Tessera::<Picky>::from_ule_vec(vec![10, 0xFF, 30]);
    let mut map = TesseraMap::<u32, Picky>::try_from_parts(keys, values).unwrap();
    let before = map.clone();
    // Removing key 2 decodes its value, which panics after the keys could
    // already have lost their entry.
    let message = panic_message(|| {
        map.remove(&2u32.to_unaligned());
    });
    assert_eq!(message, "no Picky is 0xFF");
    assert_eq!(map.as_byte_slices(), before.as_byte_slices());
    assert_eq!(map.get(&3u32.to_unaligned()), Some(&30));
    // The other updates still work and keep keys and values in step.
    assert_eq!(map.remove(&1u32.to_unaligned()), Some(Picky(10)));
    assert_eq!(map.insert(&0u32.to_unaligned(), &5), None);
    let entries: Vec<(u32, u8)> = map
        .iter()
        .map(|(k, v)| (u32::from_unaligned(*k), *v))
        .collect();
    assert_eq!(entries, [(0, 5), (2, 0xFF), (3, 30)]);
}

fn assert_canonical(valid: &[u8], reencode: impl Fn(&[u8]) -> Option<Vec<u8>>) {
    assert_eq!(reencode(valid).as_deref(), Some(valid), "valid input");
    for end in 0..valid.len() {
        if let Some(bytes) = reencode(&valid[..end]) {
            assert_eq!(bytes, &valid[..end], "truncated to {end}");
        }
    }
    let mut mutated = valid.to_vec();
    for at in 0..valid.len() {
        for byte in 0..=255u8 {
            mutated[at] = byte;
            if let Some(bytes) = reencode(&mutated) {
                assert_eq!(bytes, mutated, "byte {at} set to {byte:#x}");
            }
        }
        mutated[at] = valid[at];
    }
}

#[test]
fn mutations_are_refused_or_canonical() {
    let words: VarTessera<str> = ["ab", "", "é"].into_iter().collect();
    assert_canonical(words.as_bytes(), |b| {
        let parsed = VarTessera::<str>::parse_byte_slice(b).ok()?;
        let owned: Vec<String> = parsed.iter().map(String::from).collect();
        Some(VarTessera::<str>::from(&owned[..]).into_bytes())
    });

    let nested = VarTessera::<VarTesseraSlice<str>>::from(&[vec!["x", ""], vec![]][..]);
    assert_canonical(nested.as_bytes(), |b| {
        let parsed = VarTessera::<VarTesseraSlice<str>>::parse_byte_slice(b).ok()?;
        let owned: Vec<Vec<String>> = parsed
            .iter()
            .map(|row| row.iter().map(String::from).collect())
            .collect();
        Some(VarTessera::<VarTesseraSlice<str>>::from(&owned[..]).into_bytes())
    });

    let chars: Tessera<char> = "a\u{10FFFF}".chars().collect();
    assert_canonical(chars.as_bytes(), |b| {
        let parsed = Tessera::<char>::parse_byte_slice(b).ok()?;
        Some(Tessera::<char>::from(parsed.to_vec()).as_bytes().to_vec())
    });

    let flags: Tessera<bool> = [true, false].into_iter().collect();
    assert_canonical(flags.as_bytes(), |b| {
        let parsed = Tessera::<bool>::parse_byte_slice(b).ok()?;
        Some(Tessera::<bool>::from(parsed.to_vec()).as_bytes().to_vec())
    });

    assert_canonical(&encode_three("hi", &[9], &[7]), |b| {
        let (name, raw, data) = decode_three(b).ok()?;
        Some(encode_three(&name, &raw, &data))
    });
}

/// Hand-written copies of the code `#[make_ule]` and `#[make_varule]` emit,
/// checking that the runtime's traits and bounds accept it.
mod generated_shapes {
    use super::*;
    use crate::maps::TesseraMapKV;
    use crate::ule::{CharULE, RawBytesULE, ULE};
    use core::cmp::Ordering;

    #[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
    struct Tile {
        id: u16,
        glyph: char,
    }

    #[repr(C, packed)]
    #[derive(Copy, Clone, PartialEq, Eq)]
    struct TileULE {
        id: RawBytesULE<2>,
        glyph: CharULE,
    }

    // SAFETY: packed fields of alignment 1, no padding; every chunk is
    // validated field by field.
    unsafe impl ULE for TileULE {
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
            if bytes.len() % 5 != 0 {
                return Err(TesseraError::length::<Self>(bytes.len()));
            }
            for chunk in bytes.chunks_exact(5) {
                RawBytesULE::<2>::validate_byte_slice(&chunk[..2])?;
                CharULE::validate_byte_slice(&chunk[2..])?;
            }
            Ok(())
        }
    }

    impl AsULE for Tile {
        type ULE = TileULE;
        fn to_unaligned(self) -> TileULE {
            TileULE {
                id: self.id.to_unaligned(),
                glyph: self.glyph.to_unaligned(),
            }
        }
        fn from_unaligned(u: TileULE) -> Self {
            Tile {
                id: u16::from_unaligned(u.id),
                glyph: char::from_unaligned(u.glyph),
            }
        }
    }

    impl PartialOrd for TileULE {
        fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
            Some(self.cmp(other))
        }
    }

    impl Ord for TileULE {
        fn cmp(&self, other: &Self) -> Ordering {
            Tile::from_unaligned(*self).cmp(&Tile::from_unaligned(*other))
        }
    }

    impl<'a> TesseraMapKV<'a> for Tile {
        type Container = Tessera<'a, Tile>;
        type Slice = TesseraSlice<Tile>;
        type GetType = TileULE;
        type OwnedType = Tile;
    }

    #[derive(PartialEq, Eq, PartialOrd, Ord, Debug)]
    struct Entry<'a> {
        rank: u32,
        name: Cow<'a, str>,
        tags: VarTessera<'a, str>,
        data: Tessera<'a, u16>,
    }

    #[repr(C, packed)]
    struct EntryULE {
        rank: RawBytesULE<4>,
        unsized_fields: MultiFieldsULE,
    }

    impl EntryULE {
        fn name(&self) -> &str {
            // SAFETY: field 0 was validated as str.
            unsafe { self.unsized_fields.get_field::<str>(0) }
        }
        fn tags(&self) -> &VarTesseraSlice<str> {
            // SAFETY: field 1 was validated as VarTesseraSlice<str>.
            unsafe { self.unsized_fields.get_field::<VarTesseraSlice<str>>(1) }
        }
        fn data(&self) -> &TesseraSlice<u16> {
            // SAFETY: field 2 was validated as TesseraSlice<u16>.
            unsafe { self.unsized_fields.get_field::<TesseraSlice<u16>>(2) }
        }
    }

    // SAFETY: packed, alignment 1; the fixed prefix and the tail are
    // validated, and the pointer is rebuilt with the tail's metadata.
    unsafe impl VarULE for EntryULE {
        fn validate_byte_slice(bytes: &[u8]) -> Result<(), TesseraError> {
            if bytes.len() < 4 {
                return Err(TesseraError::length::<Self>(bytes.len()));
            }
            RawBytesULE::<4>::validate_byte_slice(&bytes[..4])?;
            let last_field_bytes = &bytes[4..];
            let multi = MultiFieldsULE::parse_byte_slice(last_field_bytes)?;
            if multi.len() != 3 {
                return Err(TesseraError::parse::<Self>());
            }
            // SAFETY: validation only.
            unsafe {
                multi.validate_field::<str>(0)?;
                multi.validate_field::<VarTesseraSlice<str>>(1)?;
                multi.validate_field::<TesseraSlice<u16>>(2)?;
            }
            Ok(())
        }
        fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
            // The tail starts after the 4-byte prefix; its metadata is the
            // struct's. Raw pointer arithmetic only, so nothing is read.
            let tail_len = bytes.len().saturating_sub(4);
            let tail =
                core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(4), tail_len);
            let metadata = (MultiFieldsULE::cast_byte_ptr(tail) as *mut [u8]).len();
            core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
        }
    }

    // SAFETY: writes the prefix and a MultiFieldsULE of the three fields.
    unsafe impl EncodeAsVarULE<EntryULE> for Entry<'_> {
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            let mut out = vec![0; self.encode_var_ule_len()];
            self.encode_var_ule_write(&mut out);
            cb(&[&out])
        }
        fn encode_var_ule_len(&self) -> usize {
            4 + MultiFieldsULE::compute_encoded_len_for(&self.lengths())
        }
        fn encode_var_ule_write(&self, dst: &mut [u8]) {
            dst[..4].copy_from_slice(&self.rank.to_le_bytes());
            let lengths = self.lengths();
            let multi =
                MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, &mut dst[4..]);
            // SAFETY: lengths computed from the same values.
            unsafe {
                multi.set_field_at::<str, str>(0usize, &*self.name);
                multi.set_field_at::<VarTesseraSlice<str>, VarTesseraSlice<str>>(1, &*self.tags);
                multi.set_field_at::<TesseraSlice<u16>, TesseraSlice<u16>>(2, &*self.data);
            }
        }
    }

    // Generated code also encodes through references; this must not clash
    // with the runtime's own `&T` impl.
    // SAFETY: forwards to the impl above.
    unsafe impl EncodeAsVarULE<EntryULE> for &'_ Entry<'_> {
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            (**self).encode_var_ule_as_slices(cb)
        }
        fn encode_var_ule_len(&self) -> usize {
            (**self).encode_var_ule_len()
        }
        fn encode_var_ule_write(&self, dst: &mut [u8]) {
            (**self).encode_var_ule_write(dst)
        }
    }

    impl Entry<'_> {
        fn lengths(&self) -> [usize; 3] {
            [
                <str as EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name),
                <VarTesseraSlice<str> as EncodeAsVarULE<VarTesseraSlice<str>>>::encode_var_ule_len(
                    &*self.tags,
                ),
                <TesseraSlice<u16> as EncodeAsVarULE<TesseraSlice<u16>>>::encode_var_ule_len(
                    &*self.data,
                ),
            ]
        }
    }

    impl<'a> TesseraFrom<'a, EntryULE> for Entry<'a> {
        fn tessera_from(other: &'a EntryULE) -> Self {
            Entry {
                rank: u32::from_unaligned(other.rank),
                name: <Cow<'a, str> as TesseraFrom<'a, str>>::tessera_from(other.name()),
                tags: <VarTessera<'a, str> as TesseraFrom<'a, VarTesseraSlice<str>>>::tessera_from(
                    other.tags(),
                ),
                data: <Tessera<'a, u16> as TesseraFrom<'a, TesseraSlice<u16>>>::tessera_from(
                    other.data(),
                ),
            }
        }
    }

    impl PartialEq for EntryULE {
        fn eq(&self, other: &Self) -> bool {
            self.as_byte_slice() == other.as_byte_slice()
        }
    }
    impl Eq for EntryULE {}
    impl PartialOrd for EntryULE {
        fn partial_cmp(&self, other: &Self) -> Option<Ordering> {
            Some(self.cmp(other))
        }
    }
    impl Ord for EntryULE {
        fn cmp(&self, other: &Self) -> Ordering {
            Entry::tessera_from(self).cmp(&Entry::tessera_from(other))
        }
    }

    impl<'a> TesseraMapKV<'a> for EntryULE {
        type Container = VarTessera<'a, EntryULE>;
        type Slice = VarTesseraSlice<EntryULE>;
        type GetType = EntryULE;
        type OwnedType = crate::__tessera_internal_reexport::boxed::Box<EntryULE>;
    }

    fn entry(rank: u32, name: &'static str) -> Entry<'static> {
        Entry {
            rank,
            name: Cow::Borrowed(name),
            tags: [name, "t"].into_iter().collect(),
            data: [rank as u16, 7].into_iter().collect(),
        }
    }

    #[test]
    fn companions_work_in_containers_and_maps() {
        let original = entry(0x01020304, "mosaic");
        let boxed: Box<EntryULE> = encode_varule_to_box(&original);
        assert!(*encode_varule_to_box::<_, EntryULE>(&&original) == *boxed);
        assert_eq!(
            core::mem::size_of_val(&*boxed),
            original.encode_var_ule_len()
        );
        let bytes = boxed.as_byte_slice();
        assert_eq!(&bytes[..4], &[4, 3, 2, 1]);
        let parsed = EntryULE::parse_byte_slice(bytes).unwrap();
        let back = Entry::tessera_from(parsed);
        assert_eq!(back, original);
        assert!(matches!(back.name, Cow::Borrowed(n) if contains(bytes, n.as_bytes())));
        assert!(contains(bytes, back.data.as_bytes()));
        assert!(*parsed.to_boxed() == *boxed);
        assert_canonical(bytes, |b| {
            let entry = Entry::tessera_from(EntryULE::parse_byte_slice(b).ok()?);
            Some(
                encode_varule_to_box::<_, EntryULE>(&entry)
                    .as_byte_slice()
                    .to_vec(),
            )
        });

        let entries: VarTessera<EntryULE> = [entry(2, "b"), entry(1, "a")].into_iter().collect();
        let parsed = VarTessera::<EntryULE>::parse_byte_slice(entries.as_bytes()).unwrap();
        assert_eq!(Entry::tessera_from(parsed.get(1).unwrap()), entry(1, "a"));

        let mut map: TesseraMap<Tile, EntryULE> = TesseraMap::new();
        let tiles = [
            Tile {
                id: 300,
                glyph: 'b',
            },
            Tile { id: 2, glyph: 'z' },
            Tile {
                id: 300,
                glyph: 'a',
            },
        ];
        for (i, tile) in tiles.iter().enumerate() {
            map.insert(
                &tile.to_unaligned(),
                &*encode_varule_to_box(&entry(i as u32, "x")),
            );
        }
        let keys: Vec<Tile> = map.iter().map(|(k, _)| Tile::from_unaligned(*k)).collect();
        assert_eq!(keys, [tiles[1], tiles[2], tiles[0]]);
        let found = map.get(&tiles[2].to_unaligned()).unwrap();
        assert_eq!(Entry::tessera_from(found).rank, 2);

        let mut by_entry: TesseraMap<EntryULE, Tile> = TesseraMap::new();
        for (i, tile) in tiles.iter().enumerate() {
            by_entry.insert(
                &*encode_varule_to_box(&entry(9 - i as u32, "k")),
                &tile.to_unaligned(),
            );
        }
        let ranks: Vec<u32> = by_entry
            .iter()
            .map(|(k, _)| Entry::tessera_from(k).rank)
            .collect();
        assert_eq!(ranks, [7, 8, 9]);
    }
}

#[test]
fn map_updates_match_a_btree_map_model() {
    use alloc::collections::BTreeMap;
    use alloc::string::ToString;
    // Keys in a scrambled order make most inserts land between existing
    // keys, so entries go pending, get merged, and are removed and replaced
    // in both places; every state is compared with a BTreeMap.
    let mut model: BTreeMap<String, u32> = BTreeMap::new();
    let mut map: TesseraMap<str, u32> = TesseraMap::new();
    let mut by_number: TesseraMap<u32, str> = TesseraMap::new();
    let mut state = 7u32;
    for step in 0..3000u32 {
        state = state.wrapping_mul(1_103_515_245).wrapping_add(12_345);
        let key = (state >> 8) % 700;
        let text = key.to_string();
        if state % 5 == 0 {
            assert_eq!(map.remove(&text), model.remove(&text), "step {step}");
            by_number.remove(&key.to_unaligned());
        } else {
            let old = map.insert(&text, &step.to_unaligned());
            assert_eq!(old, model.insert(text.clone(), step), "step {step}");
            by_number.insert(&key.to_unaligned(), &text);
        }
        assert_eq!(map.len(), model.len());
        if step % 97 == 0 {
            let expected: Vec<(&str, u32)> = model.iter().map(|(k, v)| (&**k, *v)).collect();
            let entries: Vec<(&str, u32)> = map.iter().map(|(k, v)| (k, v.get())).collect();
            assert_eq!(entries, expected, "step {step}");
            let mut backwards: Vec<(&str, u32)> =
                map.iter().rev().map(|(k, v)| (k, v.get())).collect();
            backwards.reverse();
            assert_eq!(backwards, expected);
            // From both ends at once.
            let mut both = map.iter();
            let (mut front, mut back) = (Vec::new(), Vec::new());
            while let Some((k, _)) = both.next() {
                front.push(k);
                if let Some((k, _)) = both.next_back() {
                    back.push(k);
                }
            }
            front.extend(back.into_iter().rev());
            assert_eq!(front, model.keys().map(|k| &**k).collect::<Vec<_>>());
            for key in model.keys().take(20) {
                assert_eq!(
                    map.get(key).map(|v| v.get::<u32>()),
                    model.get(key).copied()
                );
            }
            assert!(!map.contains_key("x"));
            let collected: TesseraMap<str, u32> = model.iter().map(|(k, v)| (&**k, *v)).collect();
            assert_eq!(map, collected);
            assert_eq!(map.as_byte_slices(), collected.as_byte_slices());
            assert_eq!(map.clone().as_byte_slices(), collected.as_byte_slices());
            let numbers: Vec<u32> = by_number.keys().iter().collect();
            let mut expected_numbers: Vec<u32> = model.keys().map(|k| k.parse().unwrap()).collect();
            expected_numbers.sort_unstable();
            assert_eq!(numbers, expected_numbers);
        }
    }
}

#[test]
fn a_vector_whose_encoder_panics_is_unchanged() {
    /// Claims one byte more than it writes, so the default write panics.
    struct Liar;
    // SAFETY: the write below panics rather than leave the claimed length
    // unwritten, so no bytes from it are ever stored.
    unsafe impl EncodeAsVarULE<str> for Liar {
        fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
            cb(&[b"ab"])
        }
        fn encode_var_ule_len(&self) -> usize {
            3
        }
    }
    let mut words: VarTessera<str> = ["x"].into_iter().collect();
    words.push("y");
    let before = words.as_bytes().to_vec();
    for edit in [0, 1, 2] {
        let message = panic_message(|| match edit {
            0 => words.push(&Liar),
            1 => words.insert(0, &Liar),
            _ => drop(words.replace(1, &Liar)),
        });
        assert!(!message.is_empty());
        assert_eq!(words.as_bytes(), before, "edit {edit}");
        assert_eq!(words.iter().collect::<Vec<_>>(), ["x", "y"]);
    }
}

#[test]
fn containers_being_built_stay_send_and_sync() {
    // The cells that keep joined bytes and merged maps must not cost the
    // containers their auto traits.
    fn shared<T: Send + Sync>(_: &T) {}
    let mut words = VarTessera::<str>::new();
    words.push("a");
    shared(&words);
    let mut map: TesseraMap<str, u32> = TesseraMap::new();
    map.insert("b", &1u32.to_unaligned());
    shared(&map);
    shared(&Tessera::<Option<(u8, char)>>::new());
}
