//! The bridge limit of tessera-derive: the same four macros, the same walk
//! over rustc's input and the same rebuilding of rustc tokens from the wire
//! format as adapters/rustc/lib.rs, but the answer for each item is looked up by
//! the item's name in a table of the core's answers embedded at build time.
//! A crate expanded with this one costs rustc's proc-macro bridge plus the
//! compilation of the very same generated code, without the C++ core.
//!
//! `TESSERA_BRIDGE_DECODE` (read when the macros run) picks how the output
//! is handed to rustc:
//! - `group` (default): as the adapter does, every tree built, one
//!   `TokenStream` per group, collected from a `Vec<TokenTree>`;
//! - `runs`: every maximal run of call-site trees parsed from text in one
//!   call, only the trees with user spans (and what text cannot express)
//!   built, so spans are kept; tried for the adapter and measured slower;
//! - `single`: every tree built and appended to its stream on its own
//!   (`extend` with one tree);
//! - `text`: the printed expansion parsed by rustc in one call (no spans);
//! - `empty`: nothing at all (the input walk alone; attribute macros then
//!   remove their item).

extern crate proc_macro;

mod runs;

use std::collections::HashMap;
use std::mem;
use std::sync::OnceLock;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

static TABLE: &[u8] = include_bytes!(concat!(env!("OUT_DIR"), "/table.bin"));

#[proc_macro_derive(ULE)]
pub fn ule_derive(input: TokenStream) -> TokenStream {
    expand(TokenStream::new(), input)
}

#[proc_macro_derive(VarULE)]
pub fn varule_derive(input: TokenStream) -> TokenStream {
    expand(TokenStream::new(), input)
}

#[proc_macro_attribute]
pub fn make_ule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(attr, item)
}

#[proc_macro_attribute]
pub fn make_varule(attr: TokenStream, item: TokenStream) -> TokenStream {
    expand(attr, item)
}

#[derive(Clone, Copy, PartialEq)]
enum Mode {
    Group,
    Runs,
    Single,
    Text,
    Empty,
}

fn mode() -> Mode {
    static MODE: OnceLock<Mode> = OnceLock::new();
    *MODE.get_or_init(|| match std::env::var("TESSERA_BRIDGE_DECODE").as_deref() {
        Ok("runs") => Mode::Runs,
        Ok("single") => Mode::Single,
        Ok("text") => Mode::Text,
        Ok("empty") => Mode::Empty,
        _ => Mode::Group,
    })
}

struct Entry {
    wire: &'static [u8],
    text: &'static str,
}

fn table() -> &'static HashMap<&'static str, Entry> {
    static MAP: OnceLock<HashMap<&'static str, Entry>> = OnceLock::new();
    MAP.get_or_init(|| {
        let mut pos = 0;
        let mut take = |n: usize| {
            let bytes = &TABLE[pos..pos + n];
            pos += n;
            bytes
        };
        assert_eq!(take(4), b"TBT1", "not an expansion table");
        let count = u32_at(take(4));
        let mut map = HashMap::new();
        for _ in 0..count {
            let name = std::str::from_utf8(take_len(&mut take)).expect("a name is UTF-8");
            let wire = take_len(&mut take);
            let text = std::str::from_utf8(take_len(&mut take)).expect("a text is UTF-8");
            map.insert(name, Entry { wire, text });
        }
        map
    })
}

fn take_len(take: &mut impl FnMut(usize) -> &'static [u8]) -> &'static [u8] {
    let len = u32_at(take(4)) as usize;
    take(len)
}

fn u32_at(b: &[u8]) -> u32 {
    u32::from_le_bytes([b[0], b[1], b[2], b[3]])
}

fn expand(attr: TokenStream, item: TokenStream) -> TokenStream {
    // The same walk over the input as the adapter, which the core needs.
    let mut encoder = Encoder::default();
    let attr = encoder.encode(attr);
    let item = encoder.encode(item);
    std::hint::black_box((&attr, &item));
    let name = encoder
        .name
        .unwrap_or_else(|| panic!("tessera-bridge: no struct or enum name in the input"));
    let entry = table()
        .get(name.as_str())
        .unwrap_or_else(|| panic!("tessera-bridge: `{}` is not in the expansion table", name));
    match mode() {
        Mode::Text => entry.text.parse().expect("the printed expansion lexes"),
        Mode::Empty => TokenStream::new(),
        Mode::Runs => {
            let mut trees = runs::TreeReader::new(entry.wire, encoder.spans.len()).decode();
            runs::mark(&mut trees);
            runs::emit(&trees, &encoder.spans)
        }
        m => Decoder {
            bytes: entry.wire,
            pos: 0,
            spans: &encoder.spans,
            single: m == Mode::Single,
        }
        .decode(),
    }
}

// ---- from here on as in adapters/rustc/lib.rs, up to the `runs` mode below ----

const TAG_END: u8 = 0;
const TAG_IDENT: u8 = 1;
const TAG_PUNCT: u8 = 2;
const TAG_LITERAL: u8 = 3;
const TAG_GROUP_OPEN: u8 = 4;
const TAG_GROUP_CLOSE: u8 = 5;

#[derive(Default)]
struct Encoder {
    spans: Vec<Span>,
    depth: usize,
    after_keyword: bool,
    name: Option<String>,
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
                    self.note_name(&text);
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
                    self.depth += 1;
                    self.encode_into(out, group.stream());
                    self.depth -= 1;
                    out.push(TAG_GROUP_CLOSE);
                }
            }
        }
    }

    /// The item's name is the identifier after the top-level `struct` or `enum`.
    fn note_name(&mut self, text: &str) {
        if self.depth != 0 || self.name.is_some() {
            return;
        }
        if self.after_keyword {
            self.name = Some(text.to_string());
        }
        self.after_keyword = text == "struct" || text == "enum";
    }

    fn put_span(&mut self, out: &mut Vec<u8>, span: Span) {
        self.spans.push(span);
        let id = u32::try_from(self.spans.len()).unwrap_or(0);
        out.extend_from_slice(&id.to_le_bytes());
    }
}

fn put_text(out: &mut Vec<u8>, text: &str) {
    let len = u32::try_from(text.len()).expect("token text longer than 4 GiB");
    out.extend_from_slice(&len.to_le_bytes());
    out.extend_from_slice(text.as_bytes());
}

struct Decoder<'a> {
    bytes: &'a [u8],
    pos: usize,
    spans: &'a [Span],
    single: bool,
}

/// Trees of one stream, gathered in a vector or appended one at a time.
enum Trees {
    Gathered(Vec<TokenTree>),
    Appended(TokenStream),
}

impl Trees {
    fn new(single: bool) -> Self {
        if single {
            Trees::Appended(TokenStream::new())
        } else {
            Trees::Gathered(Vec::new())
        }
    }

    fn push(&mut self, tree: TokenTree) {
        match self {
            Trees::Gathered(v) => v.push(tree),
            Trees::Appended(s) => s.extend(std::iter::once(tree)),
        }
    }

    fn into_stream(self) -> TokenStream {
        match self {
            Trees::Gathered(v) => v.into_iter().collect(),
            Trees::Appended(s) => s,
        }
    }
}

impl<'a> Decoder<'a> {
    fn decode(mut self) -> TokenStream {
        let mut open: Vec<(Delimiter, Span, Trees)> = Vec::new();
        let mut current = Trees::new(self.single);
        loop {
            match self.u8() {
                TAG_END => break,
                TAG_IDENT => {
                    let span = self.span();
                    let raw = self.u8() == 1;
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
                    let mut literal: Literal =
                        text.parse().expect("a literal from the table parses");
                    literal.set_span(span);
                    current.push(TokenTree::Literal(literal));
                }
                TAG_GROUP_OPEN => {
                    let delimiter = match self.u8() {
                        0 => Delimiter::Parenthesis,
                        1 => Delimiter::Brace,
                        2 => Delimiter::Bracket,
                        _ => Delimiter::None,
                    };
                    let span = self.span();
                    let parent = mem::replace(&mut current, Trees::new(self.single));
                    open.push((delimiter, span, parent));
                }
                TAG_GROUP_CLOSE => {
                    let (delimiter, span, parent) =
                        open.pop().expect("balanced groups in the table");
                    let inner = mem::replace(&mut current, parent);
                    let mut group = Group::new(delimiter, inner.into_stream());
                    group.set_span(span);
                    current.push(TokenTree::Group(group));
                }
                tag => panic!("tessera-bridge: bad tag {} in the table", tag),
            }
        }
        current.into_stream()
    }

    fn take(&mut self, n: usize) -> &'a [u8] {
        let bytes: &'a [u8] = self.bytes;
        let taken = &bytes[self.pos..self.pos + n];
        self.pos += n;
        taken
    }

    fn u8(&mut self) -> u8 {
        self.take(1)[0]
    }

    fn text(&mut self) -> &'a str {
        let len = u32_at(self.take(4)) as usize;
        std::str::from_utf8(self.take(len)).expect("token text is UTF-8")
    }

    fn span(&mut self) -> Span {
        let id = u32_at(self.take(4)) as usize;
        id.checked_sub(1)
            .and_then(|i| self.spans.get(i))
            .copied()
            .unwrap_or_else(Span::call_site)
    }
}
