//! Checks shared by the targets: what must hold for any container or value
//! the runtime accepted. Every failed check panics, which aborts the fuzzer
//! and saves the input.

use std::fmt::Debug;

use tessera::ule::{AsULE, VarULE, ULE};
use tessera::{Tessera, TesseraSlice, VarTessera};

/// `part` lies inside `whole`: it was read in place, not copied.
pub fn assert_within(whole: &[u8], part: &[u8]) {
    let outer = whole.as_ptr_range();
    let inner = part.as_ptr_range();
    assert!(
        part.is_empty() || (outer.start <= inner.start && inner.end <= outer.end),
        "a part of {} bytes at {:?} lies outside the input {:?}",
        part.len(),
        inner,
        outer
    );
}

/// The runtime and the reference agree on whether the bytes are valid.
pub fn assert_agrees(what: &str, runtime: bool, reference: bool, bytes: &[u8]) {
    assert_eq!(
        runtime,
        reference,
        "{what}: the runtime {} bytes that the documented format {}: {bytes:02x?}",
        if runtime { "accepted" } else { "refused" },
        if reference { "allows" } else { "refuses" },
    );
}

/// A value read in place: it covers exactly its bytes, which lie inside
/// `input`, validate on their own, and copy into an equal box.
pub fn check_var_value<T: VarULE + ?Sized>(input: &[u8], value: &T) {
    let bytes = value.as_byte_slice();
    assert_eq!(std::mem::size_of_val(value), bytes.len(), "size_of_val");
    assert_eq!(
        (value as *const T).cast::<u8>(),
        bytes.as_ptr(),
        "the value does not start at its bytes"
    );
    assert_within(input, bytes);
    assert!(
        T::validate_byte_slice(bytes).is_ok(),
        "a part does not validate alone"
    );
    let again = T::parse_byte_slice(bytes).expect("a part does not parse alone");
    assert!(std::ptr::eq(again, value), "parsing a part moved it");
    let boxed = value.to_boxed();
    assert_eq!(boxed.as_byte_slice(), bytes, "to_boxed changed the bytes");
    assert_eq!(
        std::mem::size_of_val(&*boxed),
        bytes.len(),
        "size_of_val of the box"
    );
}

/// A parsed `VarTessera` whose bytes are `input`: length, `get`, both ends
/// of `iter`, `to_vec`, `Debug`, rebuilding from boxes, and removing,
/// inserting and replacing element `hint % len`, which must give back the
/// same bytes.
pub fn check_var_container<T: VarULE + ?Sized + Debug>(
    input: &[u8],
    parsed: &VarTessera<T>,
    hint: usize,
) {
    assert_eq!(parsed.as_bytes(), input);
    assert!(!parsed.is_owned(), "parsing copied the bytes");
    let n = parsed.len();
    assert_eq!(parsed.is_empty(), n == 0);
    assert_eq!(
        n == 0,
        input.is_empty(),
        "a non-empty encoding of no elements"
    );
    let iter = parsed.iter();
    assert_eq!(iter.len(), n, "iter().len()");
    let forward: Vec<&T> = iter.collect();
    let backward: Vec<&T> = parsed.iter().rev().collect();
    assert_eq!(forward.len(), n, "iter() count");
    assert_eq!(backward.len(), n, "iter().rev() count");
    let mut end = 0usize;
    for (i, element) in forward.iter().enumerate() {
        let got = parsed.get(i).expect("get(i) below len");
        assert!(std::ptr::eq(got, *element), "get({i}) differs from iter");
        assert!(
            std::ptr::eq(backward[n - 1 - i], *element),
            "iter().rev() differs"
        );
        check_var_value(input, *element);
        // Elements follow each other and the last one ends the input.
        let bytes = element.as_byte_slice();
        let start = bytes.as_ptr() as usize - input.as_ptr() as usize;
        if i > 0 {
            assert_eq!(start, end, "element {i} does not follow element {}", i - 1);
        }
        end = start + bytes.len();
    }
    if n > 0 {
        assert_eq!(end, input.len(), "the last element does not end the input");
    }
    assert!(parsed.get(n).is_none(), "get(len)");
    assert!(parsed.get(usize::MAX).is_none(), "get(usize::MAX)");

    let boxes = parsed.to_vec();
    assert_eq!(boxes.len(), n);
    for (b, e) in boxes.iter().zip(&forward) {
        assert_eq!(
            b.as_byte_slice(),
            e.as_byte_slice(),
            "to_vec changed an element"
        );
    }
    let rebuilt = VarTessera::<T>::from(&boxes[..]);
    assert_eq!(rebuilt.as_bytes(), input, "rebuilt from its elements");
    let from_refs: VarTessera<T> = forward.iter().copied().collect();
    assert_eq!(from_refs.as_bytes(), input, "collected from its elements");
    assert!(rebuilt == *parsed);

    assert_eq!(format!("{parsed:?}"), format!("{forward:?}"), "Debug");

    if n > 0 {
        let i = hint % n;
        let mut owned = parsed.clone().into_owned();
        let removed = owned.remove(i);
        assert_eq!(removed.as_byte_slice(), forward[i].as_byte_slice());
        assert_eq!(owned.len(), n - 1, "len after remove");
        owned.insert(i, &*removed);
        assert_eq!(owned.as_bytes(), input, "remove then insert");
        let old = owned.replace(i, &*removed);
        assert_eq!(old.as_byte_slice(), removed.as_byte_slice());
        assert_eq!(owned.as_bytes(), input, "replace with itself");
        owned.push(&*removed);
        assert_eq!(owned.len(), n + 1, "len after push");
        let last = owned.remove(n);
        assert_eq!(last.as_byte_slice(), removed.as_byte_slice());
        assert_eq!(owned.as_bytes(), input, "push then remove");
    }
}

/// Binary search over elements sorted or not: a hit is an equal element;
/// in a strictly increasing sequence every element is found where it is.
pub fn check_search<T: Ord + ?Sized>(items: &[&T], search: impl Fn(&T) -> Result<usize, usize>) {
    let sorted = items.windows(2).all(|w| w[0] < w[1]);
    for (i, item) in items.iter().enumerate() {
        match search(item) {
            Ok(j) => assert!(items[j] == *item, "binary search hit an unequal element"),
            Err(j) => assert!(
                !sorted && j <= items.len(),
                "binary search missed element {i}"
            ),
        }
        if sorted {
            assert_eq!(search(item), Ok(i), "binary search in a sorted sequence");
        }
    }
}

/// The bytes of the unaligned form of `value`.
pub fn ule_bytes<T: AsULE>(value: T) -> Vec<u8> {
    T::ULE::as_byte_slice(&[value.to_unaligned()]).to_vec()
}

/// A parsed `Tessera` whose bytes are `input`: decoded elements (compared by
/// their encodings, so float NaNs count as themselves) through `get`,
/// `iter`, `first`, `last`, `to_vec`, `Debug`, rebuilt with `collect`, and
/// removing, inserting and replacing element `hint % len`.
pub fn check_fixed_container<T: AsULE + Debug>(input: &[u8], parsed: &Tessera<T>, hint: usize) {
    let size = std::mem::size_of::<T::ULE>();
    assert_eq!(parsed.as_bytes(), input);
    assert!(!parsed.is_owned(), "parsing copied the bytes");
    assert_eq!(parsed.len() * size, input.len(), "len");
    assert_eq!(parsed.is_empty(), input.is_empty());
    let values = parsed.to_vec();
    let n = values.len();
    assert_eq!(n, parsed.len());
    let encoded: Vec<Vec<u8>> = values.iter().map(|&v| ule_bytes(v)).collect();
    for (i, bytes) in encoded.iter().enumerate() {
        assert_eq!(
            bytes[..],
            input[i * size..(i + 1) * size],
            "element {i} re-encoded"
        );
        let got = parsed.get(i).map(ule_bytes);
        assert_eq!(got.as_ref(), Some(bytes), "get({i})");
    }
    assert!(parsed.get(n).is_none());
    assert_eq!(parsed.first().map(ule_bytes), encoded.first().cloned());
    assert_eq!(parsed.last().map(ule_bytes), encoded.last().cloned());
    let backward: Vec<Vec<u8>> = parsed.iter().rev().map(ule_bytes).collect();
    assert!(backward.iter().rev().eq(encoded.iter()), "iter().rev()");
    assert_eq!(parsed.iter().len(), n);

    let again: Tessera<T> = values.iter().copied().collect();
    assert_eq!(again.as_bytes(), input, "collected from the decoded values");
    let from_vec = Tessera::<T>::from(values.clone());
    assert_eq!(from_vec.as_bytes(), input, "from the decoded Vec");
    assert_eq!(format!("{parsed:?}"), format!("{values:?}"), "Debug");

    let slice =
        TesseraSlice::<T>::parse_byte_slice(input).expect("slice refused what Tessera took");
    assert_eq!(slice.as_bytes(), input);
    let ules = T::ULE::parse_byte_slice(input).expect("ULE refused what Tessera took");
    assert_eq!(ules.len(), n);
    assert_eq!(T::ULE::as_byte_slice(ules), input);

    if n > 0 {
        let i = hint % n;
        let mut owned = parsed.clone();
        let removed = owned.remove(i);
        assert_eq!(ule_bytes(removed), encoded[i]);
        assert!(owned.is_owned());
        owned.insert(i, removed);
        assert_eq!(owned.as_bytes(), input, "remove then insert");
        let old = owned.replace(i, removed);
        assert_eq!(ule_bytes(old), encoded[i]);
        owned.push(removed);
        assert_eq!(ule_bytes(owned.remove(n)), encoded[i], "push then remove");
        assert_eq!(owned.as_bytes(), input, "push then remove");
    }
}
