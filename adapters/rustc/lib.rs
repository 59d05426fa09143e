//! Derive and attribute macros that give structs and enums unaligned,
//! little-endian byte forms for the `tessera` zero-copy containers.
//!
//! Use them through the `tessera` crate, which re-exports them and holds the
//! traits the generated code implements. The macro logic is a C++ core that
//! the build script compiles; this crate flattens rustc's tokens into a
//! compact buffer, calls the core over a C ABI and rebuilds rustc tokens
//! from its answer, with every token's span restored.

extern crate proc_macro;

use std::ffi::c_int;
use std::mem;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

/// Implements `tessera::ule::ULE` for a struct that already is its own byte
/// form.
///
/// The struct must be `#[repr(C, packed)]` or `#[repr(transparent)]`, have no
/// generic parameters and at least one field, and every field must itself be
/// a `ULE` type (`u8`, `i8`, `bool`, `RawBytesULE<N>`, `CharULE`, arrays of
/// them, other `ULE` structs). The generated `validate_byte_slice` checks that
/// the length is a multiple of the struct's size and then validates every
/// field of every element with the field type's own validation. The struct is
/// left as written.
///
/// Use it through `tessera`, which re-exports it as `tessera::ule::ULE`
/// beside the trait of the same name:
///
/// ```ignore
/// use tessera::ule::{RawBytesULE, ULE};
///
/// #[derive(ULE, Copy, Clone)]
/// #[repr(C, packed)]
/// pub struct Pixel {
///     pub x: RawBytesULE<2>,
///     pub lit: bool,
/// }
///
/// let pixels = Pixel::parse_byte_slice(&[1, 0, 1, 2, 0, 0]).unwrap();
/// assert_eq!(pixels.len(), 2);
/// assert!(Pixel::parse_byte_slice(&[1, 0, 2]).is_err()); // `lit` must be 0 or 1
/// assert!(Pixel::parse_byte_slice(&[1, 0]).is_err()); // not a whole Pixel
/// ```
///
/// Any other shape is a compile error at the item: "derive(ULE) must be
/// applied to a #[repr(C, packed)] or #[repr(transparent)] type", "... to a
/// struct without any generics", "... to a struct", "... to a non-empty
/// struct".
#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(Macro::Ule, TokenStream::new(), input)
}

/// Implements `tessera::ule::VarULE` for a struct whose last field is a
/// dynamically sized byte form (`str`, `[T]`, a `TesseraSlice`, ...).
///
/// The same shape rules as for `ULE` apply, with the messages naming
/// `derive(VarULE)`; every field but the last must be a `ULE` type. The
/// generated code validates the fixed-size fields in front, then the last
/// field, and reinterprets validated bytes as the struct without copying. It
/// also defines a constant `__IMPL_VarULE_FOR_<Name>_ULE_SIZE`, the size of
/// the fixed-size fields.
///
/// Use it through `tessera`, as `tessera::ule::VarULE`:
///
/// ```ignore
/// use tessera::ule::{RawBytesULE, VarULE};
///
/// #[derive(VarULE)]
/// #[repr(C, packed)]
/// pub struct Label {
///     pub id: RawBytesULE<2>,
///     pub text: str,
/// }
///
/// let label = Label::parse_byte_slice(b"\x07\x00exit").unwrap();
/// assert_eq!(u16::from_le_bytes(label.id.0), 7);
/// assert_eq!(&label.text, "exit");
/// assert!(Label::parse_byte_slice(b"\x07\x00\xFF").is_err()); // not UTF-8
/// ```
#[proc_macro_derive(VarULE)]
pub fn varule_derive(input: TokenStream) -> TokenStream {
    expand(Macro::VarUle, TokenStream::new(), input)
}

/// `#[make_ule(FooULE)]`: generates a fixed-size byte-form companion `FooULE`
/// for a struct, or for a dataless `#[repr(u8)]` enum whose explicit integer
/// discriminants fill `0..=max`.
///
/// The item must have no generic parameters; a struct must be `Copy`, have at
/// least one field, and every field must implement `tessera::ule::AsULE`.
/// Besides the companion and its `ULE` implementation the macro writes the
/// `AsULE` conversion between the two types, the companion's `PartialOrd` and
/// `Ord` (comparing decoded values, so the item must be `Ord`) and
/// `TesseraMapKV` for the item; enums also get
/// `pub(crate) fn new_from_u8(u8) -> Option<Self>`. Helper attributes on the
/// item adjust this: `#[tessera::skip_derive(Ord, TesseraMapKV)]` leaves
/// those out, `#[tessera::derive(Debug, Hash)]` adds `Debug` (of the decoded
/// value) and `Hash` to the companion. The item is kept, without the
/// `#[tessera::...]` helper attributes.
///
/// Use it through `tessera`, as `tessera::make_ule`:
///
/// ```ignore
/// use tessera::{make_ule, Tessera};
///
/// #[make_ule(DateULE)]
/// #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// pub struct Date {
///     pub year: u16,
///     pub month: u8,
///     pub day: u8,
/// }
///
/// #[make_ule(LevelULE)]
/// #[repr(u8)]
/// #[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// pub enum Level {
///     Low = 0,
///     High = 1,
/// }
///
/// let dates: Tessera<Date> = [Date { year: 1815, month: 12, day: 10 }].into_iter().collect();
/// assert_eq!(dates.as_bytes(), [0x17, 0x07, 12, 10]);
/// assert!(Tessera::<Level>::parse_byte_slice(&[0, 1, 2]).is_err()); // 2 is no Level
/// ```
#[proc_macro_attribute]
pub fn make_ule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeUle, attr, item)
}

/// `#[make_varule(FooULE)]`: generates a dynamically sized byte-form
/// companion `FooULE` for a struct with variable-length fields
/// (`Cow<'a, str>`, `Cow<'a, [T]>`, `&'a str`, `&'a [T]`, `Tessera<'a, T>`,
/// `VarTessera<'a, T>`, `String`, `Vec<T>`, `Box<str>`, `Box<[T]>`, or any
/// path type whose field carries `#[tessera::varule(BarULE)]`).
///
/// The struct may have one lifetime parameter (without bounds) and no type
/// or const parameters; its other fields must implement
/// `tessera::ule::AsULE`. The macro writes the companion (the fixed-size
/// fields first, then the variable-length ones; with two or more of those, a
/// getter for each) and its `VarULE` implementation, the
/// `tessera::ule::EncodeAsVarULE` encoding of the struct (and of a reference
/// to it) into the companion, the borrowing conversion `TesseraFrom` back,
/// `PartialEq`/`Eq` over the bytes, and unless skipped `PartialOrd`/`Ord`
/// (comparing decoded values) and `TesseraMapKV` for the companion.
/// `#[tessera::skip_derive(Ord, TesseraMapKV)]` leaves those out;
/// `#[tessera::derive(Debug, Hash, Serialize, Deserialize)]` adds `Debug` and
/// `Hash` to the companion, `Serialize` to it and `Deserialize` to
/// `Box<FooULE>` (those two need `tessera`'s `serde` feature). The item is
/// kept, without the `#[tessera::...]` helper attributes.
///
/// Use it through `tessera`, as `tessera::make_varule`:
///
/// ```ignore
/// use std::borrow::Cow;
/// use tessera::{make_varule, TesseraFrom, VarTessera};
///
/// #[make_varule(PersonULE)]
/// #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
/// pub struct Person<'a> {
///     pub id: u32,
///     pub name: Cow<'a, str>,
/// }
///
/// let people = [Person { id: 1, name: "Ada".into() }];
/// let encoded: VarTessera<PersonULE> = people.iter().collect();
/// let parsed = VarTessera::<PersonULE>::parse_byte_slice(encoded.as_bytes()).unwrap();
/// let ada = Person::tessera_from(parsed.get(0).unwrap());
/// assert!(matches!(ada.name, Cow::Borrowed("Ada"))); // borrowed, not copied
/// ```
#[proc_macro_attribute]
pub fn make_varule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(Macro::MakeVarUle, attr, item)
}

/// The core's registry order.
#[derive(Clone, Copy)]
enum Macro {
    Ule = 0,
    VarUle = 1,
    MakeUle = 2,
    MakeVarUle = 3,
}

fn expand(mac: Macro, attr: TokenStream, item: TokenStream) -> TokenStream {
    let mut encoder = Encoder::default();
    let attr = encoder.encode(attr);
    let item = encoder.encode(item);
    let answer = call_core(mac, &attr, &item);
    match answer.status {
        STATUS_OK => Decoder::new(answer.bytes(), &encoder.spans).decode(),
        _ => {
            let message = String::from_utf8_lossy(answer.bytes());
            if message.is_empty() {
                panic!(
                    "tessera-derive: the C++ core failed with status {} and no message",
                    answer.status
                );
            }
            panic!("{}", message);
        }
    }
}

// ---- the C ABI (adapters/abi/abi.h) ----

const STATUS_OK: c_int = 0;

extern "C" {
    fn tessera_expand(
        macro_index: u32,
        attr: *const u8,
        attr_len: usize,
        item: *const u8,
        item_len: usize,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> c_int;
    fn tessera_free(ptr: *mut u8, len: usize);
}

/// A buffer allocated by the core, released by it when dropped.
struct CoreAnswer {
    status: c_int,
    ptr: *mut u8,
    len: usize,
}

impl CoreAnswer {
    fn bytes(&self) -> &[u8] {
        if self.ptr.is_null() {
            &[]
        } else {
            // SAFETY: the core hands over `len` initialised bytes at `ptr`,
            // valid until they are returned through `tessera_free`.
            unsafe { std::slice::from_raw_parts(self.ptr, self.len) }
        }
    }
}

impl Drop for CoreAnswer {
    fn drop(&mut self) {
        // SAFETY: `ptr` and `len` came from `tessera_expand` and are freed once.
        unsafe { tessera_free(self.ptr, self.len) }
    }
}

fn call_core(mac: Macro, attr: &[u8], item: &[u8]) -> CoreAnswer {
    let mut answer = CoreAnswer {
        status: 0,
        ptr: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: both inputs are valid for their lengths during the call; the
    // core writes the answer buffer's pointer and length, nothing else.
    answer.status = unsafe {
        tessera_expand(
            mac as u32,
            attr.as_ptr(),
            attr.len(),
            item.as_ptr(),
            item.len(),
            &mut answer.ptr,
            &mut answer.len,
        )
    };
    answer
}

// ---- wire format (adapters/abi/wire.h) ----

const TAG_END: u8 = 0;
const TAG_IDENT: u8 = 1;
const TAG_PUNCT: u8 = 2;
const TAG_LITERAL: u8 = 3;
const TAG_GROUP_OPEN: u8 = 4;
const TAG_GROUP_CLOSE: u8 = 5;

/// Flattens token streams into the wire format and records every token's
/// span; a span's id is its index in `spans` plus one (0 is the call site).
#[derive(Default)]
struct Encoder {
    spans: Vec<Span>,
}

impl Encoder {
    fn encode(&mut self, stream: TokenStream) -> Vec<u8> {
        let mut out = Vec::new();
        self.encode_into(&mut out, stream);
        out.push(TAG_END);
        out
    }

    fn encode_into(&mut self, out: &mut Vec<u8>, stream: TokenStream) {
        for tree in stream {
            match tree {
                TokenTree::Ident(ident) => {
                    out.push(TAG_IDENT);
                    self.put_span(out, ident.span());
                    let text = ident.to_string();
                    let (raw, text) = match text.strip_prefix("r#") {
                        Some(rest) => (1, rest),
                        None => (0, text.as_str()),
                    };
                    out.push(raw);
                    put_text(out, text);
                }
                TokenTree::Punct(punct) => {
                    out.push(TAG_PUNCT);
                    self.put_span(out, punct.span());
                    out.push(punct.as_char() as u8);
                    out.push(u8::from(punct.spacing() == Spacing::Joint));
                }
                TokenTree::Literal(literal) => {
                    out.push(TAG_LITERAL);
                    self.put_span(out, literal.span());
                    put_text(out, &literal.to_string());
                }
                TokenTree::Group(group) => {
                    out.push(TAG_GROUP_OPEN);
                    out.push(match group.delimiter() {
                        Delimiter::Parenthesis => 0,
                        Delimiter::Brace => 1,
                        Delimiter::Bracket => 2,
                        Delimiter::None => 3,
                    });
                    self.put_span(out, group.span());
                    self.encode_into(out, group.stream());
                    out.push(TAG_GROUP_CLOSE);
                }
            }
        }
    }

    fn put_span(&mut self, out: &mut Vec<u8>, span: Span) {
        self.spans.push(span);
        // Beyond u32::MAX tokens the span falls back to the call site.
        let id = u32::try_from(self.spans.len()).unwrap_or(0);
        out.extend_from_slice(&id.to_le_bytes());
    }
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    let len = u32::try_from(text.len()).expect("token text longer than 4 GiB");
    out.extend_from_slice(&len.to_le_bytes());
    out.extend_from_slice(text.as_bytes());
}

/// Rebuilds rustc tokens from the core's answer. The core's encoder is
/// trusted, but a malformed answer still ends in a clear panic, not in
/// wrong tokens.
struct Decoder<'a> {
    bytes: &'a [u8],
    pos: usize,
    spans: &'a [Span],
}

impl<'a> Decoder<'a> {
    fn new(bytes: &'a [u8], spans: &'a [Span]) -> Self {
        Decoder {
            bytes,
            pos: 0,
            spans,
        }
    }

    fn decode(mut self) -> TokenStream {
        // Enclosing groups: delimiter, span and the parent's trees so far.
        let mut open: Vec<(Delimiter, Span, Vec<TokenTree>)> = Vec::new();
        let mut current: Vec<TokenTree> = Vec::new();
        loop {
            match self.u8() {
                TAG_END => break,
                TAG_IDENT => {
                    let span = self.span();
                    let raw = match self.u8() {
                        0 => false,
                        1 => true,
                        _ => self.malformed(),
                    };
                    let text = self.text();
                    let ident = if raw {
                        Ident::new_raw(text, span)
                    } else {
                        Ident::new(text, span)
                    };
                    current.push(TokenTree::Ident(ident));
                }
                TAG_PUNCT => {
                    let span = self.span();
                    let ch = char::from(self.u8());
                    let spacing = if self.u8() == 1 {
                        Spacing::Joint
                    } else {
                        Spacing::Alone
                    };
                    let mut punct = Punct::new(ch, spacing);
                    punct.set_span(span);
                    current.push(TokenTree::Punct(punct));
                }
                TAG_LITERAL => {
                    let span = self.span();
                    let text = self.text();
                    let mut literal: Literal = text.parse().unwrap_or_else(|_| {
                        panic!(
                            "tessera-derive: the core produced an invalid literal `{}`",
                            text
                        )
                    });
                    literal.set_span(span);
                    current.push(TokenTree::Literal(literal));
                }
                TAG_GROUP_OPEN => {
                    let delimiter = match self.u8() {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        3 => Delimiter::None,
                        _ => self.malformed(),
                    };
                    let span = self.span();
                    open.push((delimiter, span, mem::take(&mut current)));
                }
                TAG_GROUP_CLOSE => {
                    let (delimiter, span, parent) = open.pop().unwrap_or_else(|| self.malformed());
                    let inner = mem::replace(&mut current, parent);
                    let mut group = Group::new(delimiter, inner.into_iter().collect());
                    group.set_span(span);
                    current.push(TokenTree::Group(group));
                }
                _ => self.malformed(),
            }
        }
        if !open.is_empty() || self.pos != self.bytes.len() {
            self.malformed();
        }
        current.into_iter().collect()
    }

    fn malformed(&self) -> ! {
        panic!(
            "tessera-derive: malformed answer from the C++ core at byte {}",
            self.pos
        )
    }

    fn take(&mut self, n: usize) -> &'a [u8] {
        let bytes: &'a [u8] = self.bytes;
        match bytes.get(self.pos..self.pos.saturating_add(n)) {
            Some(taken) => {
                self.pos += n;
                taken
            }
            None => self.malformed(),
        }
    }

    fn u8(&mut self) -> u8 {
        self.take(1)[0]
    }

    fn u32(&mut self) -> u32 {
        let b = self.take(4);
        u32::from_le_bytes([b[0], b[1], b[2], b[3]])
    }

    fn text(&mut self) -> &'a str {
        let len = self.u32() as usize;
        let bytes = self.take(len);
        std::str::from_utf8(bytes).unwrap_or_else(|_| self.malformed())
    }

    /// Ids map back to the recorded spans; 0 and unknown ids are the call site.
    fn span(&mut self) -> Span {
        let id = self.u32() as usize;
        id.checked_sub(1)
            .and_then(|i| self.spans.get(i))
            .copied()
            .unwrap_or_else(Span::call_site)
    }
}
