//! What the build script's modules share: cargo's variables and output
//! lines, errors that end the script, and text scanned byte by byte.
//!
//! Loops over bytes stand in for `str`'s searching methods and iterator
//! adapters, and values that own resources are never dropped (see
//! [`forget`]): each std generic a build script uses is compiled into it at
//! opt-level 0, on the critical path of every clean build.

use std::env;
use std::fmt::Display;
use std::fs;
use std::io;
use std::mem::ManuallyDrop;

/// A variable that cargo sets for every build script.
pub fn cargo_env(name: &str) -> String {
    match env::var(name) {
        Ok(value) => value,
        Err(_) => {
            let mut message = String::from(name);
            message.push_str(" is not set: the build script runs under cargo");
            fatal(&message)
        }
    }
}

/// Tells cargo `cargo:KEY=VALUE`.
pub fn cargo(key: &str, value: &str) {
    println!("cargo:{key}={value}");
}

/// Ends the build script with one paragraph on stderr, without the
/// backtrace note a panic adds.
pub fn fatal(paragraph: &str) -> ! {
    eprintln!("error: {paragraph}");
    std::process::exit(1)
}

/// Appends what `value` displays as (an error, an exit status).
pub fn push_shown(text: &mut String, value: &dyn Display) {
    // format! rather than write!: its code is in std, not generated here.
    text.push_str(&format!("{value}"));
}

/// Leaves an I/O error undropped. The few errors a build script sees may
/// leak, and `io::Error`'s drop code alone is about a twentieth of the
/// script's machine code.
pub fn forget(error: io::Error) {
    std::mem::forget(error);
}

/// An I/O error that is never dropped (see [`forget`]). Wrap it first
/// thing: an `io::Error` still live while another call runs would get drop
/// code for the case that the call panics.
pub type Error = ManuallyDrop<io::Error>;

/// Appends an I/O error's text (not through `&dyn Display`, whose vtable
/// would hold the error's drop code).
pub fn push_error(text: &mut String, error: Error) {
    text.push_str(&format!("{}", *error));
}

/// Ends the build script with `what path: error`.
pub fn fail(error: Error, what: &str, path: &str) -> ! {
    let mut message = String::from(what);
    message.push_str(path);
    message.push_str(": ");
    push_error(&mut message, error);
    fatal(&message)
}

/// `NAME` the way the `cc` crate looks it up for the host: `NAME_<triple>`,
/// `NAME_<triple with underscores>`, `HOST_NAME`, then `NAME`. `found` gets
/// the name of the variable that was set.
pub fn tool_env(name: &str, triple: &str, found: &mut String) -> Option<String> {
    for form in 0..4 {
        let mut var = String::new();
        if form == 2 {
            var.push_str("HOST_");
        }
        var.push_str(name);
        if form < 2 {
            var.push_str("_");
            for at in 0..triple.len() {
                if form == 1 && triple.as_bytes()[at] == b'-' {
                    var.push_str("_");
                } else {
                    var.push_str(&triple[at..at + 1]);
                }
            }
        }
        cargo("rerun-if-env-changed", &var);
        if let Ok(value) = env::var(var.as_str()) {
            *found = var;
            return Some(value);
        }
    }
    None
}

/// Appends the words of `value`, split at ASCII whitespace.
pub fn push_words(words: &mut Vec<String>, value: &str) {
    let bytes = value.as_bytes();
    let mut start = 0;
    while start < bytes.len() {
        let mut end = start;
        while end < bytes.len() && !bytes[end].is_ascii_whitespace() {
            end += 1;
        }
        if end > start {
            words.push(String::from(&value[start..end]));
        }
        start = end + 1;
    }
}

/// A command line from a variable: a path that exists is one word, even
/// with spaces in it; anything else is split at whitespace.
pub fn words(value: &str) -> Vec<String> {
    let mut words = Vec::new();
    let exists = match fs::metadata(value) {
        Ok(_) => true,
        Err(e) => {
            forget(e);
            false
        }
    };
    if !value.is_empty() && exists {
        words.push(String::from(value));
    } else {
        push_words(&mut words, value);
    }
    words
}

/// A program's name without directory or extension.
pub fn stem(word: &str) -> &str {
    let bytes = word.as_bytes();
    let mut start = 0;
    for at in 0..bytes.len() {
        if bytes[at] == b'/' || (cfg!(windows) && bytes[at] == b'\\') {
            start = at + 1;
        }
    }
    let mut end = bytes.len();
    let mut at = bytes.len();
    while at > start + 1 {
        at -= 1;
        if bytes[at] == b'.' {
            end = at;
            break;
        }
    }
    &word[start..end]
}

/// Whether `name` is `lower` (or starts with it), ignoring ASCII case.
pub fn named(name: &str, lower: &str, prefix: bool) -> bool {
    let (name, lower) = (name.as_bytes(), lower.as_bytes());
    if name.len() < lower.len() || (!prefix && name.len() != lower.len()) {
        return false;
    }
    for at in 0..lower.len() {
        if name[at].to_ascii_lowercase() != lower[at] {
            return false;
        }
    }
    true
}

/// Whether `needle` occurs in `text`.
pub fn contains(text: &[u8], needle: &[u8]) -> bool {
    let mut at = 0;
    while at + needle.len() <= text.len() {
        let mut same = 0;
        while same < needle.len() && text[at + same] == needle[same] {
            same += 1;
        }
        if same == needle.len() {
            return true;
        }
        at += 1;
    }
    false
}

/// The end of the line that starts at `start`: its `\n`, or the text's end.
pub fn line_end(text: &str, start: usize) -> usize {
    let bytes = text.as_bytes();
    let mut end = start;
    while end < bytes.len() && bytes[end] != b'\n' {
        end += 1;
    }
    end
}

/// `text` without the ASCII whitespace around it.
pub fn trim(text: &str) -> &str {
    let bytes = text.as_bytes();
    let (mut start, mut end) = (0, bytes.len());
    while start < end && bytes[start].is_ascii_whitespace() {
        start += 1;
    }
    while end > start && bytes[end - 1].is_ascii_whitespace() {
        end -= 1;
    }
    &text[start..end]
}

/// The length of a path's last component.
pub fn stem_with_ext(path: &str) -> usize {
    let bytes = path.as_bytes();
    let mut at = bytes.len();
    while at > 0 && bytes[at - 1] != b'/' && !(cfg!(windows) && bytes[at - 1] == b'\\') {
        at -= 1;
    }
    bytes.len() - at
}
