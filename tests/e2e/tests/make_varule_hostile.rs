//! `#[make_varule]` companions read from untrusted bytes: malformed input is
//! refused with an error, never a panic, and whatever is accepted is the one
//! encoding of the value it decodes to.

use std::borrow::Cow;

use tessera::ule::{encode_varule_to_box, EncodeAsVarULE, MultiFieldsULE, VarULE};
use tessera::{make_varule, Step, Tessera, TesseraError, TesseraFrom, VarTessera, VarTesseraSlice};

/// A 4-byte prefix and three fields in the tail.
#[make_varule(DocULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Doc<'a> {
    id: u32,
    title: Cow<'a, str>,
    pages: Tessera<'a, u16>,
    tags: VarTessera<'a, str>,
}

/// A 4-byte prefix (bool and char) and a string tail.
#[make_varule(NoteULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Note<'a> {
    done: bool,
    initial: char,
    text: &'a str,
}

/// No prefix: the companion is the two fields' header and data.
#[make_varule(PairULE)]
#[derive(Debug, PartialEq, Eq, PartialOrd, Ord)]
struct Pair<'a>(Cow<'a, str>, &'a [u8]);

fn encoding<U: VarULE + ?Sized, T: EncodeAsVarULE<U>>(value: &T) -> Vec<u8> {
    encode_varule_to_box::<T, U>(value).as_byte_slice().to_vec()
}

fn doc(id: u32, title: &'static str, pages: &[u16], tags: &[&str]) -> Doc<'static> {
    let (title, pages, tags) = (
        Cow::Borrowed(title),
        Tessera::from(pages),
        VarTessera::from(tags),
    );
    Doc {
        id,
        title,
        pages,
        tags,
    }
}

/// Parses `bytes` as a `U`. Accepted bytes must decode to a value whose
/// encoding, made by `encode`, is the very same bytes.
fn accepted<U: VarULE + ?Sized>(bytes: &[u8], encode: impl Fn(&U) -> Vec<u8>) -> bool {
    match U::parse_byte_slice(bytes) {
        Ok(ule) => {
            assert_eq!(ule.as_byte_slice(), bytes);
            assert_eq!(encode(ule), bytes, "accepted but not canonical");
            true
        }
        Err(_) => false,
    }
}

fn doc_again(ule: &DocULE) -> Vec<u8> {
    encoding::<DocULE, _>(&Doc::tessera_from(ule))
}

fn note_again(ule: &NoteULE) -> Vec<u8> {
    encoding::<NoteULE, _>(&Note::tessera_from(ule))
}

fn pair_again(ule: &PairULE) -> Vec<u8> {
    encoding::<PairULE, _>(&Pair::tessera_from(ule))
}

fn docs_again(container: &VarTesseraSlice<DocULE>) -> Vec<u8> {
    let docs: Vec<Doc> = container.iter().map(Doc::tessera_from).collect();
    VarTessera::<DocULE>::from(&docs[..]).as_bytes().to_vec()
}

/// Parses bytes as one companion type, checking what it accepts.
type Check = fn(&[u8]) -> bool;

/// The encodings that the truncation and mutation tests start from, each
/// with the check for variants of it.
fn samples() -> Vec<(Vec<u8>, Check)> {
    let doc_bytes = |d: &Doc| encoding::<DocULE, _>(d);
    let note = |done, initial, text| {
        encoding::<NoteULE, _>(&Note {
            done,
            initial,
            text,
        })
    };
    let pair = |a: &'static str, b| encoding::<PairULE, _>(&Pair(Cow::Borrowed(a), b));
    let docs = [
        doc(7, "ab", &[1, 0x0203], &["x", "é"]),
        doc(u32::MAX, "", &[], &[]),
    ];
    vec![
        (doc_bytes(&docs[0]), |b| accepted(b, doc_again)),
        (doc_bytes(&docs[1]), |b| accepted(b, doc_again)),
        (note(true, 'é', "ok ✓"), |b| accepted(b, note_again)),
        (pair("ü", b"\x00\xFF"), |b| accepted(b, pair_again)),
        (
            VarTessera::<DocULE>::from(&docs[..]).as_bytes().to_vec(),
            |b| accepted(b, docs_again),
        ),
    ]
}

#[test]
fn every_truncation_is_refused_or_canonical() {
    for (bytes, check) in samples() {
        assert!(check(&bytes));
        for len in 0..bytes.len() {
            check(&bytes[..len]);
        }
    }
    // Shorter than the sized prefix: refused as the companion itself.
    let bytes = encoding::<NoteULE, _>(&Note {
        done: false,
        initial: 'a',
        text: "",
    });
    for len in 0..4 {
        assert_eq!(
            NoteULE::parse_byte_slice(&bytes[..len]).err(),
            Some(TesseraError::parse::<NoteULE>())
        );
    }
    assert!(NoteULE::parse_byte_slice(&bytes).is_ok());
}

#[test]
fn every_single_byte_mutation_is_refused_or_canonical() {
    for (bytes, check) in samples() {
        let mut accepted = 0;
        for at in 0..bytes.len() {
            for value in 0..=255u8 {
                let mut mutated = bytes.clone();
                mutated[at] = value;
                accepted += check(&mutated) as usize;
            }
        }
        // Every byte of the sized prefix and of the string data can change
        // validly, so some variants must have been read.
        assert!(accepted > bytes.len(), "{accepted} of {bytes:?}");
    }
}

/// A multi-field tail with the given header words followed by `data`.
fn fields(words: &[u32], data: &[u8]) -> Vec<u8> {
    let mut bytes: Vec<u8> = words.iter().flat_map(|w| w.to_le_bytes()).collect();
    bytes.extend(data);
    bytes
}

/// A `DocULE` with id 1 and the given tail.
fn doc_with(tail: Vec<u8>) -> Vec<u8> {
    let mut bytes = 1u32.to_le_bytes().to_vec();
    bytes.extend(tail);
    bytes
}

#[test]
fn malformed_tails_are_refused_with_their_error() {
    let tags = VarTessera::<str>::from(&["t"][..]).as_bytes().to_vec();
    let data = [b"ab\x00\x01".as_slice(), &tags].concat();
    let tags_end = data.len() as u32;
    // The well-formed original, for reference.
    let valid = doc_with(fields(&[3, 0, 2, 4], &data));
    let doc = Doc::tessera_from(DocULE::parse_byte_slice(&valid).unwrap());
    assert_eq!(doc, self::doc(1, "ab", &[0x0100], &["t"]));

    let doc_error = TesseraError::parse::<DocULE>();
    let fields_error = TesseraError::parse::<MultiFieldsULE>();
    let cases: Vec<(&str, Vec<u8>, TesseraError)> = vec![
        ("no tail", doc_with(vec![]), doc_error),
        (
            "two stored fields",
            doc_with(fields(&[2, 0, 2], &data)),
            doc_error,
        ),
        (
            "four stored fields",
            doc_with(fields(&[4, 0, 2, 4, tags_end], &data)),
            doc_error,
        ),
        ("count zero", doc_with(fields(&[0], &data)), fields_error),
        (
            "count past the end",
            doc_with(fields(&[u32::MAX, 0], &data)),
            fields_error,
        ),
        (
            "header cut short",
            doc_with(fields(&[3, 0, 2], &[])),
            fields_error,
        ),
        (
            "offset past the end",
            doc_with(fields(&[3, 0, 2, tags_end + 1], &data)),
            fields_error,
        ),
        (
            "offset far past the end",
            doc_with(fields(&[3, 0, u32::MAX, 4], &data)),
            fields_error,
        ),
        (
            "decreasing offsets",
            doc_with(fields(&[3, 0, 4, 2], &data)),
            fields_error,
        ),
        (
            "first offset not 0",
            doc_with(fields(&[3, 1, 2, 4], &data)),
            fields_error,
        ),
        (
            "invalid UTF-8 in the first field",
            doc_with(fields(
                &[3, 0, 2, 4],
                &[b"a\xC3\x00\x01".as_slice(), &tags].concat(),
            )),
            TesseraError::parse::<str>().within(Step::Field(0)),
        ),
        (
            "odd length of the u16 field",
            doc_with(fields(
                &[3, 0, 2, 5],
                &[b"ab\x00\x01\x02".as_slice(), &tags].concat(),
            )),
            TesseraError::length::<tessera::TesseraSlice<u16>>(3).within(Step::Field(1)),
        ),
        (
            "invalid UTF-8 inside the nested strings",
            doc_with(fields(
                &[3, 0, 2, 4],
                &[b"ab\x00\x01".as_slice(), &tags[..8], b"\xFF"].concat(),
            )),
            TesseraError::parse::<str>()
                .in_element(0)
                .within(Step::Field(2)),
        ),
        (
            "nested strings with a count-0 header",
            doc_with(fields(
                &[3, 0, 2, 4],
                &[b"ab\x00\x01".as_slice(), &[0; 4]].concat(),
            )),
            TesseraError::parse::<VarTesseraSlice<str>>().within(Step::Field(2)),
        ),
    ];
    for (what, bytes, error) in cases {
        assert_eq!(DocULE::validate_byte_slice(&bytes), Err(error), "{what}");
        assert!(
            VarTessera::<DocULE>::parse_byte_slice(&[fields(&[1, 0], &[]), bytes].concat())
                .is_err(),
            "{what}"
        );
    }
}

#[test]
fn invalid_prefix_and_single_tails_are_refused() {
    let note = |done: u8, initial: u32, text: &[u8]| {
        let mut bytes = vec![done];
        bytes.extend(&initial.to_le_bytes()[..3]);
        bytes.extend(text);
        bytes
    };
    let valid = note(1, 'x' as u32, b"text");
    let read = Note::tessera_from(NoteULE::parse_byte_slice(&valid).unwrap());
    assert_eq!(
        read,
        Note {
            done: true,
            initial: 'x',
            text: "text"
        }
    );

    let cases = [
        (
            "bool 2",
            note(2, 'x' as u32, b""),
            TesseraError::parse::<bool>(),
        ),
        (
            "surrogate",
            note(0, 0xDFFF, b""),
            TesseraError::parse::<tessera::ule::CharULE>(),
        ),
        (
            "above U+10FFFF",
            note(0, 0x11_0000, b""),
            TesseraError::parse::<tessera::ule::CharULE>(),
        ),
        (
            "invalid UTF-8",
            note(1, 'x' as u32, b"\xF0\x9F\xA6"),
            TesseraError::parse::<str>(),
        ),
        (
            "overlong UTF-8",
            note(1, 'x' as u32, b"\xC0\xAF"),
            TesseraError::parse::<str>(),
        ),
    ];
    for (what, bytes, error) in cases {
        assert_eq!(NoteULE::validate_byte_slice(&bytes), Err(error), "{what}");
    }

    // Without a prefix, the whole companion is the fields' header and data.
    assert_eq!(
        PairULE::validate_byte_slice(&fields(&[2, 0, 2], b"\xC3\xBC\xFF")),
        Ok(())
    );
    assert_eq!(
        PairULE::validate_byte_slice(&fields(&[2, 0, 1], b"\xC3\xBC\xFF")),
        Err(TesseraError::parse::<str>().within(Step::Field(0)))
    );
    assert_eq!(
        PairULE::validate_byte_slice(&[]),
        Err(TesseraError::parse::<PairULE>())
    );
}
