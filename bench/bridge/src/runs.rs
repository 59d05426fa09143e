//! The `runs` mode. Text gives every token the call-site span, and most of the core's tokens
//! have that span, so each maximal run of call-site trees that text
//! expresses exactly is parsed in one call; the other trees (user spans,
//! invisible groups, rare forms) are built one by one, and a group that
//! holds any of them is built around its contents' own runs. Measured
//! against `group` it costs more: about 115 of an item's 1045 tokens carry
//! user spans and cut its answer into some 88 runs, and the fixed cost of
//! each `parse` and of joining the pieces outweighs what lexing saves over
//! building; in a dev-profile build the walk over the trees adds more.

use std::mem;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

use crate::{TAG_END, TAG_GROUP_CLOSE, TAG_GROUP_OPEN, TAG_IDENT, TAG_LITERAL, TAG_PUNCT};

/// Reads the core's answer into trees. The core's encoder is trusted, but a
/// malformed answer still ends in a clear panic, not in wrong tokens.
pub(crate) struct TreeReader<'a> {
    bytes: &'a [u8],
    pos: usize,
    span_count: usize,
}

impl<'a> TreeReader<'a> {
    pub(crate) fn new(bytes: &'a [u8], span_count: usize) -> Self {
        TreeReader {
            bytes,
            pos: 0,
            span_count,
        }
    }

    pub(crate) fn decode(mut self) -> Vec<Tree<'a>> {
        // Enclosing groups: delimiter, span and the parent's trees so far.
        let mut open: Vec<(Delimiter, Option<usize>, Vec<Tree<'a>>)> = Vec::new();
        let mut current: Vec<Tree<'a>> = Vec::new();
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
                    current.push(Tree::new(span, Kind::Ident { raw, text }));
                }
                TAG_PUNCT => {
                    let span = self.span();
                    let ch = char::from(self.u8());
                    let joint = self.u8() == 1;
                    current.push(Tree::new(span, Kind::Punct { ch, joint }));
                }
                TAG_LITERAL => {
                    let span = self.span();
                    let text = self.text();
                    current.push(Tree::new(span, Kind::Literal(text)));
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
                    current.push(Tree::new(span, Kind::Group(delimiter, inner)));
                }
                _ => self.malformed(),
            }
        }
        if !open.is_empty() || self.pos != self.bytes.len() {
            self.malformed();
        }
        current
    }

    fn malformed(&self) -> ! {
        panic!(
            "tessera-bridge: malformed answer from the C++ core at byte {}",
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

    /// A span id as an index into the recorded spans; 0 and unknown ids are
    /// the call site (`None`).
    fn span(&mut self) -> Option<usize> {
        let id = self.u32() as usize;
        id.checked_sub(1).filter(|&i| i < self.span_count)
    }
}

/// One tree of the answer; its text stays in the core's buffer.
pub(crate) struct Tree<'a> {
    /// Index into the recorded spans; `None` is the call site.
    span: Option<usize>,
    kind: Kind<'a>,
    /// Part of a text run (decided by `mark`).
    in_text: bool,
}

enum Kind<'a> {
    Ident { raw: bool, text: &'a str },
    Punct { ch: char, joint: bool },
    Literal(&'a str),
    Group(Delimiter, Vec<Tree<'a>>),
}

impl<'a> Tree<'a> {
    fn new(span: Option<usize>, kind: Kind<'a>) -> Self {
        Tree {
            span,
            kind,
            in_text: false,
        }
    }

    fn is_punct(&self) -> bool {
        matches!(self.kind, Kind::Punct { .. })
    }

    fn is_joint(&self) -> bool {
        matches!(self.kind, Kind::Punct { joint: true, .. })
    }

    fn is_quote(&self) -> bool {
        matches!(self.kind, Kind::Punct { ch: '\'', .. })
    }
}

/// Decides which trees go into text runs, at every depth, and returns
/// whether all of `trees` do.
pub(crate) fn mark(trees: &mut [Tree]) -> bool {
    for tree in trees.iter_mut() {
        let expressible = match &mut tree.kind {
            Kind::Ident { raw, text } => is_plain_ident(text, *raw),
            // Those `Punct` accepts; building any other reports it.
            Kind::Punct { ch, .. } => "=<>!~+-*/%^&|@.,;:#$?'".contains(*ch),
            Kind::Literal(text) => is_single_literal(text),
            Kind::Group(delimiter, inner) => {
                let all_inner = mark(inner);
                all_inner && delimiters(*delimiter).is_some()
            }
        };
        tree.in_text = tree.span.is_none() && expressible;
    }
    for i in 0..trees.len() {
        if misreads(&trees[i], trees.get(i + 1)) {
            trees[i].in_text = false;
        }
    }
    // A run's text cannot end in a joint punct: one followed by a built
    // tree is built too, so that it stays joint.
    for i in (1..trees.len()).rev() {
        if !trees[i].in_text && trees[i - 1].is_joint() {
            trees[i - 1].in_text = false;
        }
    }
    // A lifetime's quote and name are text together or built together.
    for i in 1..trees.len() {
        if !trees[i - 1].in_text && trees[i - 1].is_quote() {
            trees[i].in_text = false;
        }
    }
    trees.iter().all(|tree| tree.in_text)
}

/// Whether text would lex `tree` and its successor as something else: a
/// quote that does not start a lifetime, or `/` joint with `/` or `*`,
/// which would open a comment.
fn misreads(tree: &Tree, next: Option<&Tree>) -> bool {
    let Kind::Punct { ch, joint } = tree.kind else {
        return false;
    };
    let next = next.map(|tree| &tree.kind);
    match ch {
        '\'' => !(joint && matches!(next, Some(Kind::Ident { raw: false, .. }))),
        '/' => joint && matches!(next, Some(Kind::Punct { ch: '/' | '*', .. })),
        _ => false,
    }
}

/// ASCII identifiers; other ones are left to rustc's rules by building
/// them. `r#self` and its like are no identifiers at all: building them
/// reports it.
fn is_plain_ident(text: &str, raw: bool) -> bool {
    let mut bytes = text.bytes();
    let starts_well = bytes
        .next()
        .is_some_and(|b| b.is_ascii_alphabetic() || b == b'_');
    starts_well
        && bytes.all(|b| b.is_ascii_alphanumeric() || b == b'_')
        && !(raw && matches!(text, "self" | "super" | "crate" | "Self" | "_"))
}

/// Whether a literal's text lexes as exactly this one literal between
/// spaces: a number, possibly negative, or a quoted string, character, byte
/// or C string, raw or not, with an optional suffix. Anything else (a float
/// with a signed exponent, say) is built, which is always exact.
fn is_single_literal(text: &str) -> bool {
    let number = text.strip_prefix('-').unwrap_or(text);
    if number.starts_with(|c: char| c.is_ascii_digit()) {
        return is_number(number);
    }
    let Some(quote) = text.find(['"', '\'', '#']) else {
        return false;
    };
    let (prefix, body) = text.split_at(quote);
    let suffix = match (prefix, body.as_bytes()[0]) {
        ("" | "b", b'"' | b'\'') | ("c", b'"') => quoted_rest(body),
        ("r" | "br" | "cr", b'"' | b'#') => raw_rest(body),
        _ => None,
    };
    suffix.is_some_and(|rest| rest.is_empty() || is_plain_ident(rest, false))
}

/// Digits, letters and `_` (any base, any suffix), with at most one `.`,
/// between decimal digits: `1.5f32`, but not `1.foo`, `0x1.5` or `1..2`.
fn is_number(text: &str) -> bool {
    let word = |part: &str| part.bytes().all(|b| b.is_ascii_alphanumeric() || b == b'_');
    match text.split_once('.') {
        None => word(text),
        Some((whole, fraction)) => {
            whole.bytes().all(|b| b.is_ascii_digit() || b == b'_')
                && fraction.starts_with(|c: char| c.is_ascii_digit())
                && word(fraction)
        }
    }
}

/// What follows the closing quote of `"…"` (with escapes) or of a
/// one-character `'…'`, or `None` if it does not close.
fn quoted_rest(body: &str) -> Option<&str> {
    let mut chars = body.chars();
    let quote = chars.next()?;
    if quote == '\'' && !chars.as_str().starts_with('\\') {
        // `'ab'` would lex as a lifetime and a quote.
        chars.next().filter(|&c| c != '\'')?;
        return chars.as_str().strip_prefix('\'');
    }
    while let Some(c) = chars.next() {
        if c == '\\' {
            chars.next()?;
        } else if c == quote {
            return Some(chars.as_str());
        }
    }
    None
}

/// What follows the closing `"#…` of a raw literal's `#…"`, or `None`.
fn raw_rest(body: &str) -> Option<&str> {
    let hashes = &body[..body.len() - body.trim_start_matches('#').len()];
    let content = body[hashes.len()..].strip_prefix('"')?;
    let (end, _) = content
        .match_indices('"')
        .find(|&(i, _)| content[i + 1..].starts_with(hashes))?;
    Some(&content[end + 1 + hashes.len()..])
}

fn delimiters(delimiter: Delimiter) -> Option<(char, char)> {
    match delimiter {
        Delimiter::Parenthesis => Some(('(', ')')),
        Delimiter::Brace => Some(('{', '}')),
        Delimiter::Bracket => Some(('[', ']')),
        Delimiter::None => None,
    }
}

/// The source text of a run. It starts with a space, so that a run
/// beginning with `#!` is not taken for a shebang line, and every tree is
/// followed by one, except a joint punct before another punct and a
/// lifetime's quote. (A punct joint with a lifetime, as in `&'a`, comes
/// back `Alone`, the spacing rustc gives that text in source files too;
/// nothing glues to a lifetime, so it reads the same.)
fn run_text(run: &[Tree]) -> String {
    let mut text = String::from(" ");
    write_text(run, &mut text);
    text
}

fn write_text(trees: &[Tree], out: &mut String) {
    for (i, tree) in trees.iter().enumerate() {
        match &tree.kind {
            Kind::Ident { raw, text } => {
                if *raw {
                    out.push_str("r#");
                }
                out.push_str(text);
            }
            Kind::Punct { ch, .. } => out.push(*ch),
            Kind::Literal(text) => out.push_str(text),
            Kind::Group(delimiter, inner) => {
                // `mark` keeps invisible groups out of text.
                if let Some((open, close)) = delimiters(*delimiter) {
                    out.push(open);
                    write_text(inner, out);
                    out.push(close);
                }
            }
        }
        let before_punct = trees.get(i + 1).is_some_and(Tree::is_punct);
        let glued = tree.is_quote() || (tree.is_joint() && before_punct);
        if !glued {
            out.push(' ');
        }
    }
}

/// Hands `trees` to rustc: every text run in one `parse`, the other trees
/// built, the pieces joined into one stream.
pub(crate) fn emit(trees: &[Tree], spans: &[Span]) -> TokenStream {
    trees
        .chunk_by(|a, b| a.in_text == b.in_text)
        .map(|chunk| {
            if chunk[0].in_text {
                parse_run(chunk, spans)
            } else {
                chunk.iter().map(|tree| build(tree, spans)).collect()
            }
        })
        .collect()
}

/// A run of call-site trees in one `parse`; should rustc refuse the text,
/// the run is built tree by tree instead.
fn parse_run(run: &[Tree], spans: &[Span]) -> TokenStream {
    run_text(run)
        .parse()
        .unwrap_or_else(|_| run.iter().map(|tree| build(tree, spans)).collect())
}

/// One tree as a rustc token, with the span its id points to.
fn build(tree: &Tree, spans: &[Span]) -> TokenTree {
    let span = tree
        .span
        .and_then(|i| spans.get(i))
        .copied()
        .unwrap_or_else(Span::call_site);
    match &tree.kind {
        Kind::Ident { raw: true, text } => Ident::new_raw(text, span).into(),
        Kind::Ident { raw: false, text } => Ident::new(text, span).into(),
        Kind::Punct { ch, joint } => {
            let spacing = if *joint {
                Spacing::Joint
            } else {
                Spacing::Alone
            };
            let mut punct = Punct::new(*ch, spacing);
            punct.set_span(span);
            punct.into()
        }
        Kind::Literal(text) => {
            let mut literal: Literal = text.parse().unwrap_or_else(|_| {
                panic!(
                    "tessera-bridge: the core produced an invalid literal `{}`",
                    text
                )
            });
            literal.set_span(span);
            literal.into()
        }
        Kind::Group(delimiter, inner) => {
            let mut group = Group::new(*delimiter, emit(inner, spans));
            group.set_span(span);
            group.into()
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    /// Trees from a short notation: words separated by spaces; `@` before a
    /// word gives it a user span; a punct followed by `~` is joint; `(`,
    /// `[`, `{` and `0(` (invisible) open groups closed by `)`, `]`, `}`;
    /// a word starting with a digit, `-` and a digit, `"` or a backquote
    /// (dropped) is a literal; `r#` makes an identifier raw.
    fn trees(notation: &str) -> Vec<Tree<'_>> {
        let mut words = notation.split_whitespace();
        let trees = parse_words(&mut words);
        assert!(words.next().is_none(), "unbalanced notation: {notation}");
        trees
    }

    fn parse_words<'a>(words: &mut impl Iterator<Item = &'a str>) -> Vec<Tree<'a>> {
        let mut out = Vec::new();
        while let Some(word) = words.next() {
            let (span, word) = match word.strip_prefix('@') {
                Some(rest) => (Some(0), rest),
                None => (None, word),
            };
            let delimiter = match word {
                ")" | "]" | "}" => return out,
                "(" => Some(Delimiter::Parenthesis),
                "[" => Some(Delimiter::Bracket),
                "{" => Some(Delimiter::Brace),
                "0(" => Some(Delimiter::None),
                _ => None,
            };
            let kind = if let Some(delimiter) = delimiter {
                Kind::Group(delimiter, parse_words(words))
            } else if let Some(text) = word.strip_prefix('`') {
                Kind::Literal(text)
            } else if word.starts_with('"')
                || word
                    .trim_start_matches('-')
                    .starts_with(|c: char| c.is_ascii_digit())
            {
                Kind::Literal(word)
            } else if let Some(ch) = word.strip_suffix('~').and_then(|w| w.chars().next()) {
                Kind::Punct { ch, joint: true }
            } else if word.len() == 1
                && !word.starts_with(|c: char| c.is_alphanumeric() || c == '_')
            {
                Kind::Punct {
                    ch: word.chars().next().unwrap(),
                    joint: false,
                }
            } else {
                match word.strip_prefix("r#") {
                    Some(text) => Kind::Ident { raw: true, text },
                    None => Kind::Ident {
                        raw: false,
                        text: word,
                    },
                }
            };
            out.push(Tree::new(span, kind));
        }
        out
    }

    /// How `emit` hands the trees over: each text run as its exact text
    /// between `«»`, each built tree in the notation above.
    fn plan(trees: &[Tree]) -> String {
        trees
            .chunk_by(|a, b| a.in_text == b.in_text)
            .map(|chunk| {
                if chunk[0].in_text {
                    format!("«{}»", run_text(chunk))
                } else {
                    chunk.iter().map(built).collect::<Vec<_>>().join(" ")
                }
            })
            .collect::<Vec<_>>()
            .join(" ")
    }

    fn built(tree: &Tree) -> String {
        let user = if tree.span.is_some() { "@" } else { "" };
        let word = match &tree.kind {
            Kind::Ident { raw, text } => format!("{}{text}", if *raw { "r#" } else { "" }),
            Kind::Punct { ch, joint } => format!("{ch}{}", if *joint { "~" } else { "" }),
            Kind::Literal(text) => text.to_string(),
            Kind::Group(delimiter, inner) => {
                let (open, close) = delimiters(*delimiter).unwrap_or(('⟨', '⟩'));
                format!("{open}{}{close}", plan(inner))
            }
        };
        format!("{user}{word}")
    }

    #[test]
    fn runs_and_built_trees() {
        let cases = [
            // Call-site groups go into text whole; a user token splits a
            // run, and the group around it is built around its own runs.
            (
                "impl A for B { fn f ( ) { } }",
                "« impl A for B {fn f () {} } »",
            ),
            (
                "impl A for @X { type T = @Y ; }",
                "« impl A for » @X {« type T = » @Y « ; »}",
            ),
            ("@( a b ) c", "@(« a b ») « c »"),
            // A joint punct before a built tree is built, so it stays joint.
            ("a :~ @: b", "« a » :~ @: « b »"),
            ("a .~ .~ @= b", "« a » .~ .~ @= « b »"),
            ("a :~ : b", "« a :: b »"),
            ("- >~ @x", "« - » >~ @x"),
            // Lifetimes are written whole, or built whole.
            ("&~ '~ a T", "« &'a T »"),
            ("<~ '~ _ >", "« <'_ > »"),
            ("'~ @a", "'~ @a"),
            ("@'~ a x", "@'~ a « x »"),
            ("' a x", "' a « x »"),
            ("'~ r#a x", "'~ r#a « x »"),
            ("x '~", "« x » '~"),
            // `//` and `/*` would open a comment.
            ("a /~ / b", "« a » /~ « / b »"),
            ("a /~ * b", "« a » /~ « * b »"),
            ("a /~ = b", "« a /= b »"),
            // Only a punct is glued to a joint punct: `<-1` would lex `<-`.
            ("x <~ -1", "« x < -1 »"),
            // Invisible groups are built, their contents are not.
            ("0( a b ) c", "⟨« a b »⟩ « c »"),
            // Raw identifiers, but not the ones that cannot be raw, and
            // ASCII identifiers only.
            ("r#type r#self é", "« r#type » r#self é"),
            // Literals are written verbatim when they lex alone.
            ("x = -1 ; y = `r#\"a\"b\"#", "« x = -1 ; y = r#\"a\"b\"# »"),
            ("a `1.foo b", "« a » 1.foo « b »"),
            // A run that starts with `#!` is no shebang line.
            ("#~ ! x", "« #! x »"),
            ("# [ doc = `r\"d\" ]", "« # [doc = r\"d\" ] »"),
        ];
        for (notation, expected) in cases {
            let mut trees = trees(notation);
            mark(&mut trees);
            assert_eq!(plan(&trees), expected, "for {notation}");
        }
    }

    #[test]
    fn literals_that_lex_alone() {
        let alone = [
            "1",
            "-1",
            "1.5",
            "-1.5f32",
            "0x1F",
            "1_000u32",
            "1e5",
            "\"a b\"",
            "\"a\\\"b\"",
            "\"\\\\\"",
            "\"x\"suffix",
            "r\"a\"",
            "r#\"a\"b\"#",
            "br##\"x\"#\"##",
            "b\"x\"",
            "c\"x\"",
            "'x'",
            "'\\''",
            "'\\u{41}'",
            "b'x'",
        ];
        let not_alone = [
            "",
            "x",
            "1 2",
            "--1",
            "1.foo",
            "1..2",
            "1.",
            "0x1.5",
            "1e-5",
            "\"a\" \"b\"",
            "\"a\"b\"",
            "\"a\"1",
            "\"a",
            "'ab'",
            "'a",
            "''",
            "c'x'",
            "r'x'",
            "r\"a",
            "r#\"a\"",
            "r#\"a\"#\"b\"#",
            "#\"a\"#",
        ];
        for text in alone {
            assert!(is_single_literal(text), "{text} lexes alone");
        }
        for text in not_alone {
            assert!(!is_single_literal(text), "{text} does not lex alone");
        }
    }
}
