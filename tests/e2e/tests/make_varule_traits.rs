//! The implementations `#[make_varule]` adds to a companion type: ordering
//! by the user's values, byte-based equality and hashing, `Debug` and serde
//! through the user's type, and use as `TesseraMap` keys and values.

use std::borrow::Cow;
use std::collections::hash_map::DefaultHasher;
use std::hash::{Hash, Hasher};

use serde::{Deserialize, Serialize};
use tessera::maps::{TesseraMap, TesseraMapKV};
use tessera::ule::{encode_varule_to_box, AsULE, VarULE};
use tessera::{make_varule, Tessera, TesseraFrom, VarTessera, VarTesseraSlice};

#[make_varule(RecordULE)]
#[tessera::derive(Debug, Hash, Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash, Serialize, Deserialize)]
struct Record<'a> {
    rank: i32,
    name: Cow<'a, str>,
    #[serde(borrow)]
    scores: Tessera<'a, u16>,
}

#[make_varule(TagULE)]
#[tessera::derive(Debug, Serialize, Deserialize)]
#[derive(Clone, Copy, Debug, PartialEq, Eq, PartialOrd, Ord, Serialize, Deserialize)]
struct Tag<'a> {
    weight: i16,
    tag: &'a str,
}

/// Owns its text, so there is no generated conversion; the one written here
/// is what the generated ordering goes through.
#[make_varule(LabelULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Label {
    rank: u8,
    text: String,
}

impl<'a> TesseraFrom<'a, LabelULE> for Label {
    fn tessera_from(other: &'a LabelULE) -> Self {
        let text = other.text.to_owned();
        Label {
            rank: other.rank,
            text,
        }
    }
}

/// One sized and one unsized field: encodings that end where the next one
/// could start.
#[make_varule(KeyULE)]
#[tessera::derive(Hash)]
#[tessera::skip_derive(Ord)]
struct Key<'a> {
    id: u8,
    text: &'a str,
}

/// Floats have no `Ord`: the companion must not get one.
#[make_varule(MeasureULE)]
#[tessera::skip_derive(Ord)]
#[tessera::derive(Debug)]
#[derive(Debug, PartialEq)]
struct Measure<'a> {
    value: f32,
    unit: Cow<'a, str>,
}

/// Without `Ord` and without the map glue, which is written here by hand and
/// would conflict with a generated one.
#[make_varule(LooseULE)]
#[tessera::skip_derive(Ord, TesseraMapKV)]
struct Loose<'a> {
    value: f64,
    text: &'a str,
}

impl<'a> TesseraMapKV<'a> for LooseULE {
    type Container = VarTessera<'a, LooseULE>;
    type Slice = VarTesseraSlice<LooseULE>;
    type GetType = LooseULE;
    type OwnedType = Box<LooseULE>;
}

fn record(rank: i32, name: &str, scores: &[u16]) -> Record<'static> {
    let name = Cow::Owned(name.to_owned());
    let scores = Tessera::from(scores);
    Record { rank, name, scores }
}

/// Chosen so that comparing the encodings byte by byte would disagree with
/// the values' order: negative and multi-byte numbers, and names whose
/// lengths change the field offsets stored before them. Holds duplicates.
fn records() -> Vec<Record<'static>> {
    vec![
        record(1, "b", &[]),
        record(-1, "b", &[]),
        record(256, "a", &[]),
        record(1, "ab", &[]),
        record(1, "ab", &[2]),
        record(1, "ab", &[256, 0]),
        record(1, "ab", &[1, 1]),
        record(i32::MIN, "", &[u16::MAX]),
        record(1, "b", &[]),
    ]
}

fn tags() -> Vec<Tag<'static>> {
    let pairs = [
        (0, "b"),
        (-1, "b"),
        (256, "a"),
        (1, "a"),
        (1, "ab"),
        (1, ""),
        (-256, "z"),
    ];
    pairs.map(|(weight, tag)| Tag { weight, tag }).to_vec()
}

fn labels() -> Vec<Label> {
    let pairs = [(2, "a"), (1, "b"), (1, "ab"), (1, "")];
    let label = |(rank, text): (u8, &str)| Label {
        rank,
        text: text.to_owned(),
    };
    pairs.into_iter().map(label).collect()
}

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

/// The hash of the byte slice, its length included.
fn hash_of_bytes(bytes: &[u8]) -> u64 {
    hash_of(bytes)
}

/// Collects what a value feeds its hasher, so hash inputs compare exactly.
#[derive(Default)]
struct HashInput(Vec<u8>);

impl Hasher for HashInput {
    fn write(&mut self, bytes: &[u8]) {
        self.0.extend_from_slice(bytes);
    }
    fn finish(&self) -> u64 {
        0
    }
}

fn hash_input<T: Hash>(value: &T) -> Vec<u8> {
    let mut input = HashInput::default();
    value.hash(&mut input);
    input.0
}

/// For every pair of values, the companions compare as the values do.
fn assert_ordered_like<U, T>(values: &[T])
where
    U: VarULE + Ord + ?Sized,
    T: Ord + std::fmt::Debug + tessera::ule::EncodeAsVarULE<U>,
{
    let ules: Vec<Box<U>> = values.iter().map(encode_varule_to_box).collect();
    for (a, ua) in values.iter().zip(&ules) {
        for (b, ub) in values.iter().zip(&ules) {
            assert_eq!(ua.cmp(ub), a.cmp(b), "{a:?} against {b:?}");
            assert_eq!(ua.partial_cmp(ub), Some(a.cmp(b)));
        }
    }
}

#[test]
fn companions_order_like_the_values_they_hold() {
    assert_ordered_like::<RecordULE, _>(&records());
    assert_ordered_like::<TagULE, _>(&tags());
    assert_ordered_like::<LabelULE, _>(&labels());

    // Sorting the elements of a container gives the values' sorted order.
    let container = VarTessera::<RecordULE>::from(&records()[..]);
    let mut elements: Vec<&RecordULE> = container.iter().collect();
    elements.sort();
    let mut expected = records();
    expected.sort();
    let sorted: Vec<Record> = elements.into_iter().map(Record::tessera_from).collect();
    assert_eq!(sorted, expected);
}

#[test]
fn hashing_keeps_neighbouring_companions_apart() {
    let key = |id, text| encode_varule_to_box::<_, KeyULE>(&Key { id, text });
    // Both pairs are the bytes 1 'a' 'b' 2 back to back.
    let first = (key(1, "ab"), key(2, ""));
    let second = (key(1, "a"), key(b'b', "\x02"));
    assert_eq!(
        [first.0.as_byte_slice(), first.1.as_byte_slice()].concat(),
        [second.0.as_byte_slice(), second.1.as_byte_slice()].concat()
    );
    assert_ne!(hash_input(&first), hash_input(&second));
}

#[test]
fn equality_and_hashing_follow_the_bytes() {
    let records = records();
    let ules: Vec<Box<RecordULE>> = records.iter().map(encode_varule_to_box).collect();
    for (a, ua) in records.iter().zip(&ules) {
        assert_eq!(hash_of(&**ua), hash_of_bytes(ua.as_byte_slice()));
        for (b, ub) in records.iter().zip(&ules) {
            assert_eq!(ua == ub, a == b, "{a:?} against {b:?}");
        }
    }
    // The same value built from borrowed parts has the same bytes and hash.
    let borrowed = Record {
        rank: 1,
        name: Cow::Borrowed("b"),
        scores: Tessera::new(),
    };
    let ub = encode_varule_to_box::<_, RecordULE>(&borrowed);
    assert!(ub == ules[0] && hash_of(&*ub) == hash_of(&*ules[0]));
    assert!(ules[0] != ules[1] && hash_of(&*ules[0]) != hash_of(&*ules[1]));

    // Where the user's equality is not by bytes, the companion's still is.
    let measure = |value| Measure {
        value,
        unit: Cow::Borrowed("m"),
    };
    let ule = |value| encode_varule_to_box::<_, MeasureULE>(&measure(value));
    assert!(measure(f32::NAN) != measure(f32::NAN) && ule(f32::NAN) == ule(f32::NAN));
    assert!(measure(0.0) == measure(-0.0) && ule(0.0) != ule(-0.0));
}

#[test]
fn debug_prints_the_value() {
    for value in records() {
        let ule = encode_varule_to_box::<_, RecordULE>(&value);
        assert_eq!(format!("{ule:?}"), format!("{value:?}"));
        assert_eq!(format!("{ule:#?}"), format!("{value:#?}"));
    }
    let value = Measure {
        value: -0.5,
        unit: Cow::Borrowed("m/s"),
    };
    let ule = encode_varule_to_box::<_, MeasureULE>(&value);
    assert_eq!(
        format!("{ule:?}"),
        r#"Measure { value: -0.5, unit: "m/s" }"#
    );
}

#[test]
fn serde_round_trips_through_the_value() {
    for value in records() {
        let ule = encode_varule_to_box::<_, RecordULE>(&value);
        let json = serde_json::to_string(&*ule).unwrap();
        assert_eq!(json, serde_json::to_string(&value).unwrap());
        let back: Box<RecordULE> = serde_json::from_str(&json).unwrap();
        assert_eq!(back, ule);
    }
    let json = r#"{"weight":-2,"tag":"t"}"#;
    let back: Box<TagULE> = serde_json::from_str(json).unwrap();
    assert_eq!(
        Tag::tessera_from(&*back),
        Tag {
            weight: -2,
            tag: "t"
        }
    );
    assert_eq!(serde_json::to_string(&*back).unwrap(), json);

    // Inside a container, each element goes through the same implementations.
    let container = VarTessera::<TagULE>::from(&tags()[..]);
    let json = serde_json::to_string(&container).unwrap();
    assert_eq!(json, serde_json::to_string(&tags()).unwrap());
    let back: VarTessera<TagULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, container);

    for bad in [
        r#"{"weight":70000,"tag":"t"}"#,
        r#"{"weight":1}"#,
        "[1,2]",
        "\"x\"",
    ] {
        assert!(serde_json::from_str::<Box<TagULE>>(bad).is_err(), "{bad}");
    }
}

#[test]
fn companions_serve_as_map_keys_and_values() {
    let mut map: TesseraMap<RecordULE, TagULE> = TesseraMap::new();
    let tags = tags();
    for (key, value) in records().iter().zip(tags.iter().cycle()) {
        let key = encode_varule_to_box::<_, RecordULE>(key);
        map.insert(&key, &encode_varule_to_box::<_, TagULE>(value));
    }
    // `records()` holds one duplicate: its second value replaced the first.
    assert_eq!(map.len(), records().len() - 1);
    let first = encode_varule_to_box::<_, RecordULE>(&records()[0]);
    assert_eq!(map.get(&first).map(Tag::tessera_from), Some(tags[1]));
    let mut expected = records();
    expected.sort();
    expected.dedup();
    let keys: Vec<Record> = map.iter().map(|(k, _)| Record::tessera_from(k)).collect();
    assert_eq!(keys, expected);

    let (key_bytes, value_bytes) = map.as_byte_slices();
    let parsed =
        TesseraMap::<RecordULE, TagULE>::parse_byte_slices(key_bytes, value_bytes).unwrap();
    let probe = encode_varule_to_box::<_, RecordULE>(&record(256, "a", &[]));
    let found = parsed.get(&probe).map(Tag::tessera_from);
    assert_eq!(found, Some(tags[2]));
    let missing = encode_varule_to_box::<_, RecordULE>(&record(256, "a", &[0]));
    assert!(parsed.get(&missing).is_none());

    // Keys out of order are refused when a map is made of containers. These
    // two are in byte order, but not in the values' order.
    let keys = [record(1, "b", &[]), record(-1, "b", &[])];
    let keys = VarTessera::<RecordULE>::from(&keys[..]);
    let values = VarTessera::<TagULE>::from(&tags[..2]);
    assert!(TesseraMap::<RecordULE, TagULE>::try_from_parts(keys, values).is_err());
}

#[test]
fn skipped_implementations_leave_room_for_types_without_them() {
    let mut measures: TesseraMap<str, MeasureULE> = TesseraMap::new();
    for (name, value) in [("speed", 1.5f32), ("drag", f32::NAN)] {
        let unit = Cow::Borrowed("m/s");
        measures.insert(name, &encode_varule_to_box(&Measure { value, unit }));
    }
    let speed = Measure::tessera_from(measures.get("speed").unwrap());
    assert_eq!(
        speed,
        Measure {
            value: 1.5,
            unit: Cow::Borrowed("m/s")
        }
    );
    assert!(f32::from_unaligned(measures.get("drag").unwrap().value).is_nan());

    let mut loose: TesseraMap<u8, LooseULE> = TesseraMap::new();
    loose.insert(
        &7u8.to_unaligned(),
        &encode_varule_to_box(&Loose {
            value: -0.0,
            text: "z",
        }),
    );
    let read = Loose::tessera_from(loose.get(&7u8.to_unaligned()).unwrap());
    assert_eq!(
        (read.value.to_bits(), read.text),
        ((-0.0f64).to_bits(), "z")
    );
}
