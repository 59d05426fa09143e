//! The containers' building, access and conversion methods on parsed and
//! owned values, `Option` and tuple fields, and where errors say they are.

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::fmt::Debug;

use tessera::maps::TesseraMap;
use tessera::ule::{AsULE, RawBytesULE, VarULE, ULE};
use tessera::{
    make_ule, make_varule, ErrorKind, Step, Tessera, TesseraFrom, TesseraSlice, VarTessera,
    VarTesseraSlice,
};

#[make_ule(LevelULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
#[repr(u8)]
enum Level {
    Low = 0,
    High = 1,
}

// A map value of the same tuple type as the fields below.
type Span = (u16, bool);

#[make_ule(ReadingULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Reading {
    id: u32,
    level: Option<Level>,
    span: (u16, bool),
}

#[make_varule(StationULE)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Station<'a> {
    elevation: Option<i16>,
    span: (u16, bool),
    name: Cow<'a, str>,
}

#[make_varule(DocULE)]
#[tessera::derive(Debug)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Doc<'a> {
    id: u32,
    title: Cow<'a, str>,
    tags: VarTessera<'a, str>,
}

fn bytes_of<T: AsULE>(value: T) -> Vec<u8> {
    value.to_unaligned().as_ule_bytes().to_vec()
}

/// Every value of `domain` round-trips, alone and in a `Tessera`; every
/// single-byte change of an encoding is refused unless it is the encoding
/// of another value of the domain, which it then decodes to.
fn check_domain<T: AsULE + PartialEq + Debug>(domain: &[T]) {
    let encodings: Vec<Vec<u8>> = domain.iter().map(|&v| bytes_of(v)).collect();
    let all: Tessera<T> = domain.iter().copied().collect();
    assert_eq!(all.to_vec(), domain);
    let parsed = Tessera::<T>::parse_byte_slice(all.as_bytes()).unwrap();
    assert_eq!(parsed.to_vec(), domain);
    for (value, encoding) in domain.iter().zip(&encodings) {
        let (ule, rest) = T::ULE::parse_prefix(encoding).unwrap();
        assert!(rest.is_empty());
        assert_eq!(T::from_unaligned(*ule), *value);
        for at in 0..encoding.len() {
            let mut mutated = encoding.clone();
            for byte in 0..=u8::MAX {
                mutated[at] = byte;
                let known = encodings.iter().position(|e| *e == mutated);
                match Tessera::<T>::parse_byte_slice(&mutated) {
                    Ok(read) => {
                        let index = known.unwrap_or_else(|| panic!("{mutated:?} accepted"));
                        assert_eq!(read.get(0), Some(domain[index]));
                    }
                    Err(_) => assert_eq!(known, None, "{mutated:?} refused"),
                }
            }
        }
    }
}

#[test]
fn option_and_tuple_companions_accept_exactly_their_values() {
    let bools = [false, true];
    let options: Vec<Option<bool>> = [None].into_iter().chain(bools.map(Some)).collect();
    check_domain(&options);
    check_domain(&[None, Some(Level::Low), Some(Level::High)]);
    let pairs: Vec<(bool, Option<bool>)> = bools
        .iter()
        .flat_map(|&a| options.iter().map(move |&b| (a, b)))
        .collect();
    check_domain(&pairs);
    let levels = [Level::Low, Level::High];
    let quads: Vec<(bool, Level, Option<bool>, bool)> = pairs
        .iter()
        .flat_map(|&(a, c)| {
            levels
                .iter()
                .flat_map(move |&l| bools.map(|d| (a, l, c, d)))
        })
        .collect();
    assert_eq!(quads.len(), 24);
    check_domain(&quads);
    let nested: Vec<Option<(bool, Level)>> = [None]
        .into_iter()
        .chain(
            bools
                .iter()
                .flat_map(|&a| [Level::Low, Level::High].map(|l| Some((a, l)))),
        )
        .collect();
    check_domain(&nested);
    // Exhaustively, for the two bytes of an Option<bool>: tag 0 or 1 only,
    // and None only with a zero payload.
    for pattern in 0..=u16::MAX {
        let bytes = pattern.to_le_bytes();
        let valid = matches!(bytes, [0, 0] | [1, 0] | [1, 1]);
        assert_eq!(
            Tessera::<Option<bool>>::parse_byte_slice(&bytes).is_ok(),
            valid
        );
    }
    assert_eq!(bytes_of(Some(0x0102u16)), [1, 2, 1]);
    assert_eq!(bytes_of(None::<u16>), [0, 0, 0]);
    assert_eq!(bytes_of((0x0102u16, true, -1i8)), [2, 1, 1, 0xFF]);
}

fn readings() -> Vec<Reading> {
    vec![
        Reading {
            id: 7,
            level: None,
            span: (300, true),
        },
        Reading {
            id: 3,
            level: Some(Level::High),
            span: (0, false),
        },
        Reading {
            id: 9,
            level: Some(Level::Low),
            span: (u16::MAX, true),
        },
    ]
}

#[test]
fn option_and_tuple_fields_work_in_companions_containers_and_maps() {
    let values = readings();
    let stored: Tessera<Reading> = values.iter().copied().collect();
    // id 4 bytes, Option<Level> 2, (u16, bool) 3.
    assert_eq!(stored.as_bytes().len(), 3 * 9);
    let parsed = Tessera::<Reading>::parse_byte_slice(stored.as_bytes()).unwrap();
    assert_eq!(parsed.to_vec(), values);
    let mut bad = stored.as_bytes().to_vec();
    bad[9 + 4] = 2; // the tag of the second reading's level
    let err = Tessera::<Reading>::parse_byte_slice(&bad).unwrap_err();
    assert_eq!(err.path(), [Step::Element(1)]);

    let by_id: TesseraMap<u32, Reading> = values.iter().map(|r| (r.id, *r)).collect();
    assert_eq!(
        by_id.get_by_value(&3).copied().map(Reading::from_unaligned),
        Some(values[1])
    );
    let by_level: TesseraMap<Option<Level>, Span> =
        values.iter().map(|r| (r.level, r.span)).collect();
    let keys: Vec<Option<Level>> = by_level.keys().iter().collect();
    assert_eq!(keys, [None, Some(Level::Low), Some(Level::High)]);
    assert_eq!(
        by_level
            .get_by_value(&Some(Level::High))
            .copied()
            .map(Span::from_unaligned),
        Some((0, false))
    );

    let stations = [
        Station {
            elevation: Some(-12),
            span: (1, true),
            name: "Dead Sea".into(),
        },
        Station {
            elevation: None,
            span: (2, false),
            name: "".into(),
        },
    ];
    let encoded: VarTessera<StationULE> = stations.iter().collect();
    let parsed = VarTessera::<StationULE>::parse_byte_slice(encoded.as_bytes()).unwrap();
    let back: Vec<Station> = parsed.iter().map(Station::tessera_from).collect();
    assert_eq!(back, stations);
    assert_eq!(i16::from_unaligned(parsed[0].elevation.get().unwrap()), -12);
    assert_eq!(parsed[1].elevation.get(), None);
    let mut bad = encoded.as_bytes().to_vec();
    let second = encoded.as_bytes().len() - VarULE::as_byte_slice(&parsed[1]).len();
    bad[second + 1] = 1; // a payload byte of the second station's None
    assert!(VarTessera::<StationULE>::parse_byte_slice(&bad).is_err());
}

/// The element lists every access test runs over, the empty one included.
fn word_lists() -> Vec<Vec<&'static str>> {
    vec![vec![], vec!["a"], vec!["", "bc", "d", "bc"]]
}

#[test]
fn var_tessera_access_on_parsed_and_owned_vectors() {
    for words in word_lists() {
        let owned: VarTessera<str> = words.iter().copied().collect();
        let mut pushed = VarTessera::<str>::with_capacity(words.len());
        for w in &words {
            pushed.push(*w);
        }
        let bytes = owned.as_bytes().to_vec();
        let parsed = VarTessera::<str>::parse_byte_slice(&bytes).unwrap();
        let slice = VarTesseraSlice::<str>::parse_byte_slice(&bytes).unwrap();
        assert_eq!(pushed, owned, "{words:?}");
        for v in [&owned, &pushed, &parsed] {
            assert_eq!(v.len(), words.len());
            assert_eq!(v.first(), words.first().copied());
            assert_eq!(v.last(), words.last().copied());
            for (i, w) in words.iter().enumerate() {
                assert_eq!(&v[i], *w);
                assert!(v.contains(w));
            }
            assert!(!v.contains("zz"));
            assert_eq!(v.get(words.len()), None);
            assert_eq!(v.as_bytes(), bytes);
        }
        assert_eq!(slice.first(), words.first().copied());
        assert_eq!(slice.last(), words.last().copied());
        assert!(words.iter().all(|w| slice.contains(w)));
        assert_eq!(slice.iter().collect::<Vec<_>>(), words);

        // Owned and borrowed forms convert into each other without changes.
        let copy: VarTessera<'static, str> = slice.to_owned();
        let boxed: Box<VarTesseraSlice<str>> = slice.into();
        let from_box = VarTessera::from(boxed);
        let from_vec = VarTessera::<str>::parse_byte_vec(bytes.clone()).unwrap();
        let boxed_again: Box<VarTesseraSlice<str>> = pushed.clone().into();
        for v in [&copy, &from_box, &from_vec] {
            assert!(v.is_owned());
            assert_eq!(*v, owned);
        }
        assert_eq!(boxed_again.as_bytes(), bytes);
        assert_eq!(pushed.clone().into_bytes(), bytes);
    }
    let none = VarTessera::<str>::new();
    let caught = std::panic::catch_unwind(|| none[0].len());
    assert!(caught.is_err(), "indexing past the end panics");
}

#[test]
fn var_tessera_edits_keep_the_canonical_bytes() {
    // Each edit on a vector being built must leave exactly the bytes that
    // encoding the model afresh gives.
    let mut model: Vec<String> = vec![];
    let mut v = VarTessera::<str>::new();
    v.reserve(4);
    v.reserve_bytes(16);
    let check = |v: &VarTessera<str>, model: &[String]| {
        assert_eq!(v.as_bytes(), VarTessera::<str>::from(model).as_bytes());
        assert_eq!(v.iter().collect::<Vec<_>>(), model);
    };
    for (i, word) in ["x", "", "yy", "zzz"].into_iter().enumerate() {
        v.push(word);
        model.push(word.into());
        check(&v, &model);
        v.insert(i / 2, &format!("i{i}"));
        model.insert(i / 2, format!("i{i}"));
        check(&v, &model);
    }
    assert_eq!(&*v.replace(1, "longer than before"), model[1].as_str());
    model[1] = "longer than before".into();
    check(&v, &model);
    v.extend(["e1", "e2"]);
    model.extend(["e1".into(), "e2".into()]);
    check(&v, &model);
    while !model.is_empty() {
        let at = model.len() / 2;
        assert_eq!(&*v.remove(at), model.remove(at).as_str());
        check(&v, &model);
    }
    assert!(v.as_bytes().is_empty());
}

#[test]
fn tessera_conversions_on_parsed_and_owned_vectors() {
    for values in [vec![], vec![1u32], vec![0, u32::MAX, 7]] {
        let owned: Tessera<u32> = values.iter().copied().collect();
        let bytes = owned.as_bytes().to_vec();
        let slice = TesseraSlice::<u32>::parse_byte_slice(&bytes).unwrap();
        let copy: Tessera<'static, u32> = slice.to_owned();
        let boxed: Box<TesseraSlice<u32>> = slice.into();
        let from_vec = Tessera::<u32>::parse_byte_vec(bytes.clone()).unwrap();
        assert_eq!(boxed.to_vec(), values);
        let from_box = Tessera::from(boxed);
        let boxed_again: Box<TesseraSlice<u32>> = owned.clone().into();
        for t in [&copy, &from_box, &from_vec] {
            assert!(t.is_owned());
            assert_eq!(*t, owned);
        }
        assert_eq!(boxed_again.as_bytes(), bytes);
        for v in &values {
            assert!(slice.contains(v));
        }
        assert!(!slice.contains(&2));
    }
    assert!(Tessera::<u32>::parse_byte_vec(vec![0; 5]).is_err());
    assert!(Tessera::<char>::parse_byte_vec(vec![0, 0xD8, 0]).is_err());
}

#[test]
fn raw_bytes_and_single_records() {
    let raw: RawBytesULE<4> = 0xFFFF_FFFEu32.into();
    assert_eq!(u32::from(raw), 0xFFFF_FFFE);
    assert_eq!(raw.get::<i32>(), -2);
    assert_eq!(f64::from(RawBytesULE::from(1.5f64)), 1.5);
    let reading = readings()[1];
    let ule = reading.to_unaligned();
    let mut file = ule.as_ule_bytes().to_vec();
    file.extend_from_slice(b"rest");
    let (read, rest) = ReadingULE::parse_prefix(&file).unwrap();
    assert_eq!(Reading::from_unaligned(*read), reading);
    assert_eq!(u32::from(read.id), 3);
    assert_eq!(rest, b"rest");
    for len in 0..ule.as_ule_bytes().len() {
        assert!(ReadingULE::parse_prefix(&file[..len]).is_err(), "{len}");
    }
}

#[test]
fn maps_are_built_sorted_and_compared_by_content() {
    let pairs = [("tile", 3u32), ("grout", 7), ("tile", 4), ("", 0)];
    let map: TesseraMap<str, u32> = pairs.into_iter().collect();
    assert_eq!(format!("{map:?}"), r#"{"": 0, "grout": 7, "tile": 4}"#);
    let sorted = BTreeMap::from([("", 0u32), ("grout", 7), ("tile", 4)]);
    assert_eq!(TesseraMap::from(sorted.clone()), map);
    let strings: BTreeMap<String, u32> = sorted.iter().map(|(k, v)| (k.to_string(), *v)).collect();
    assert_eq!(TesseraMap::<str, u32>::from(strings), map);
    let from_sorted = TesseraMap::<str, u32>::try_from_sorted(sorted.clone()).unwrap();
    assert_eq!(from_sorted, map);
    let (keys, values) = map.as_byte_slices();
    let parsed = TesseraMap::<str, u32>::parse_byte_slices(keys, values).unwrap();
    assert_eq!(parsed, map);
    assert_eq!(parsed.get("tile").map(|v| v.get::<u32>()), Some(4));
    let owned = TesseraMap::<str, u32>::parse_byte_vecs(keys.to_vec(), values.to_vec()).unwrap();
    assert_eq!(owned, map);

    let mut inserted = TesseraMap::<str, u32>::new();
    for (k, v) in pairs {
        inserted.insert(k, &v.to_unaligned());
    }
    assert_eq!(inserted, map);
    let mut extended: TesseraMap<str, u32> = [("grout", 1)].into_iter().collect();
    extended.extend([("tile", 4), ("", 0), ("grout", 7)]);
    assert_eq!(extended, map);
    assert_ne!(extended, TesseraMap::new());
    let empty: TesseraMap<str, u32> = std::iter::empty::<(&str, u32)>().collect();
    assert!(empty.is_empty() && empty == TesseraMap::new());
    assert_eq!(format!("{empty:?}"), "{}");

    // Keys out of order get their own errors, naming the key.
    let cases = [
        (
            vec![("b", 1), ("a", 2)],
            ErrorKind::UnsortedKeys { index: 1 },
        ),
        (
            vec![("a", 1), ("b", 2), ("b", 3)],
            ErrorKind::DuplicateKey { index: 2 },
        ),
    ];
    for (entries, kind) in cases {
        let err = TesseraMap::<str, u32>::try_from_sorted(entries.clone()).unwrap_err();
        assert_eq!(err.kind(), kind);
        let keys: VarTessera<str> = entries.iter().map(|e| e.0).collect();
        let values: Tessera<u32> = entries.iter().map(|e| e.1).collect();
        let (k, v) = (keys.as_bytes(), values.as_bytes());
        assert_eq!(
            TesseraMap::<str, u32>::parse_byte_slices(k, v)
                .unwrap_err()
                .kind(),
            kind
        );
    }
    let err = TesseraMap::<str, u32>::parse_byte_slices(keys, &values[4..]).unwrap_err();
    assert_eq!(err.kind(), ErrorKind::LengthMismatch { keys: 3, values: 2 });

    // Array and tuple keys, compared decoded.
    let grid: TesseraMap<[u16; 2], str> = [([1, 256], "b"), ([1, 2], "a"), ([0, 9], "o")]
        .into_iter()
        .collect();
    assert_eq!(
        format!("{grid:?}"),
        r#"{[0, 9]: "o", [1, 2]: "a", [1, 256]: "b"}"#
    );
    assert_eq!(grid.get_by_value(&[1, 256]), Some("b"));
    assert_eq!(grid.get_by_value(&[1, 3]), None);
    let pairs: TesseraMap<(u8, i8), bool> =
        [((1, -1), true), ((1, -2), false)].into_iter().collect();
    assert!(pairs.contains_key_by_value(&(1, -2)));
    assert_eq!(pairs.keys().first(), Some((1, -2)));
}

#[test]
fn errors_of_a_corrupted_nested_file_name_the_element() {
    let docs: Vec<Doc> = (0..500u32)
        .map(|id| Doc {
            id,
            title: format!("doc {id}").into(),
            tags: ["x", "yz"].into_iter().collect(),
        })
        .collect();
    let file: VarTessera<DocULE> = docs.iter().collect();
    let parsed = VarTessera::<DocULE>::parse_byte_slice(file.as_bytes()).unwrap();
    // Where the doc's title and its last tag byte are within the file.
    let offset = |p: *const u8| p as usize - file.as_bytes().as_ptr() as usize;
    let title = offset(parsed[321].title().as_ptr());
    let last_tag = offset(parsed[321].tags().as_bytes().as_ptr_range().end) - 1;
    let cases = [
        (title, vec![Step::Element(321), Step::Field(0)], "str"),
        (
            last_tag,
            vec![Step::Element(321), Step::Field(1), Step::Element(1)],
            "str",
        ),
    ];
    for (at, path, ty) in cases {
        let mut bytes = file.as_bytes().to_vec();
        bytes[at] = 0xFF;
        let err = VarTessera::<DocULE>::parse_byte_slice(&bytes).unwrap_err();
        assert_eq!(err.path(), path);
        assert_eq!(err.kind(), ErrorKind::ParseError { ty });
        assert!(err.to_string().contains("element 321"), "{err}");
    }
    let mut bytes = file.as_bytes().to_vec();
    bytes[4] = 1; // the first offset
    let err = VarTessera::<DocULE>::parse_byte_slice(&bytes).unwrap_err();
    assert_eq!(
        err.to_string(),
        "Could not parse bytes to type VarTesseraSlice<DocULE>"
    );
}
