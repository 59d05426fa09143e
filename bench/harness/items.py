"""Generated item sets: the five kinds of macro use, and the closest item each
peer derive accepts. Item i has the same kind and name in every variant, so a
set of N items is the first N of any larger set."""

KINDS = ("derive_ule", "make_ule_struct", "make_ule_enum", "make_varule_1", "make_varule_3")

# Index into the core's registry (ULE, VarULE, make_ule, make_varule).
MACRO_INDEX = {"derive_ule": 0, "make_ule_struct": 2, "make_ule_enum": 2, "make_varule_1": 3, "make_varule_3": 3}

ORD = "Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug"
VAR_ORD = "Clone, PartialEq, Eq, PartialOrd, Ord, Debug"


def kind_of(i):
    return KINDS[i % len(KINDS)]


def name_of(i):
    return {
        "derive_ule": "Packed",
        "make_ule_struct": "Point",
        "make_ule_enum": "Color",
        "make_varule_1": "Name",
        "make_varule_3": "Record",
    }[kind_of(i)] + str(i)


def companion_of(i):
    return name_of(i) + "ULE"


def user_item(i):
    """The item as the user writes it, without our macro: (derives, rest)."""
    n = name_of(i)
    k = kind_of(i)
    if k == "derive_ule":
        return ("Copy, Clone", "#[repr(C, packed)] pub struct %s { pub x: RawBytesULE<4>, pub y: RawBytesULE<4>, "
                "pub tag: u8, pub flag: bool, pub c: CharULE }" % n)
    if k == "make_ule_struct":
        return (ORD, "pub struct %s { pub x: u32, pub y: i16, pub tag: char, pub on: bool }" % n)
    if k == "make_ule_enum":
        return (ORD, "#[repr(u8)] pub enum %s { Red = 0, Green = 1, Blue = 2, Cyan = 3 }" % n)
    if k == "make_varule_1":
        return (VAR_ORD, "pub struct %s<'a> { pub id: u32, pub name: Cow<'a, str> }" % n)
    return (VAR_ORD, "pub struct %s<'a> { pub id: u32, pub score: i16, pub name: Cow<'a, str>, "
            "pub tags: Tessera<'a, u16>, pub blob: &'a [u8] }" % n)


TESSERA_PRELUDE = """#![allow(dead_code, unused_imports, clippy::all)]
use std::borrow::Cow;
use tessera::ule::{CharULE, RawBytesULE};
use tessera::Tessera;
"""


def ours(i, prefix=""):
    """One item with our macro; `prefix` is the macros' path (for the bridge)."""
    derives, rest = user_item(i)
    if kind_of(i) == "derive_ule":
        return "#[derive(%sULE, %s)]\n%s\n" % (prefix or "tessera::ule::", derives, rest)
    mac = "make_ule" if kind_of(i).startswith("make_ule") else "make_varule"
    return "#[%s%s(%s)]\n#[derive(%s)]\n%s\n" % (prefix or "tessera::", mac, companion_of(i), derives, rest)


def plain(i):
    """The user's item with no macro at all."""
    derives, rest = user_item(i)
    return "#[derive(%s)]\n%s\n" % (derives, rest)


def core_request(i):
    """What the macro receives: (macro index, name, attribute tokens, item tokens), one line each."""
    derives, rest = user_item(i)
    if kind_of(i) == "derive_ule":
        return MACRO_INDEX[kind_of(i)], name_of(i), "", rest
    return MACRO_INDEX[kind_of(i)], name_of(i), companion_of(i), "#[derive(%s)] %s" % (derives, rest)


# ---- peers: the closest item each derive accepts ----

def serde_item(i):
    """serde's Serialize on the same user structs (plain fields for the packed kind)."""
    n = name_of(i)
    k = kind_of(i)
    derives, rest = user_item(i)
    if k == "derive_ule":
        rest = "#[repr(C)] pub struct %s { pub x: u32, pub y: u32, pub tag: u8, pub flag: bool, pub c: char }" % n
    elif k == "make_varule_3":
        rest = ("pub struct %s<'a> { pub id: u32, pub score: i16, pub name: Cow<'a, str>, "
                "pub tags: Cow<'a, [u16]>, pub blob: &'a [u8] }" % n)
    return derives, rest


def zerocopy_item(i):
    """zerocopy has no variable-length fields and no bool/char: byte arrays of the same count."""
    n = name_of(i)
    k = kind_of(i)
    fields = {
        "derive_ule": ["x: [u8; 4]", "y: [u8; 4]", "tag: u8", "flag: u8", "c: [u8; 3]"],
        "make_ule_struct": ["x: [u8; 4]", "y: [u8; 2]", "tag: [u8; 3]", "on: u8"],
        "make_varule_1": ["id: [u8; 4]", "name: [u8; 8]"],
        "make_varule_3": ["id: [u8; 4]", "score: [u8; 2]", "name: [u8; 8]", "tags: [u8; 8]", "blob: [u8; 8]"],
    }
    if k == "make_ule_enum":
        return ("AsBytes", ORD, "#[repr(u8)] pub enum %s { Red = 0, Green = 1, Blue = 2, Cyan = 3 }" % n)
    body = ", ".join("pub " + f for f in fields[k])
    derives = "Copy, Clone" if k == "derive_ule" else ORD
    return ("FromBytes, AsBytes, Unaligned", derives, "#[repr(C, packed)] pub struct %s { %s }" % (n, body))


def bytecheck_item(i):
    """bytecheck validates sized fields only: the same fields, variable-length ones as u32s."""
    n = name_of(i)
    k = kind_of(i)
    fields = {
        "derive_ule": ["x: u32", "y: u32", "tag: u8", "flag: bool", "c: char"],
        "make_ule_struct": ["x: u32", "y: i16", "tag: char", "on: bool"],
        "make_varule_1": ["id: u32", "name: u32"],
        "make_varule_3": ["id: u32", "score: i16", "name: u32", "tags: u32", "blob: u32"],
    }
    if k == "make_ule_enum":
        return (ORD, "#[repr(u8)] pub enum %s { Red = 0, Green = 1, Blue = 2, Cyan = 3 }" % n)
    body = ", ".join("pub " + f for f in fields[k])
    derives = "Copy, Clone" if k == "derive_ule" else ORD
    return (derives, "#[repr(C)] pub struct %s { %s }" % (n, body))


SERDE_PRELUDE = "#![allow(dead_code, unused_imports, clippy::all)]\nuse std::borrow::Cow;\nuse serde::Serialize;\n"
ZEROCOPY_PRELUDE = "#![allow(dead_code, unused_imports, clippy::all)]\nuse zerocopy::{AsBytes, FromBytes, Unaligned};\n"
BYTECHECK_PRELUDE = "#![allow(dead_code, unused_imports, clippy::all)]\nuse bytecheck::CheckBytes;\n"


def crate_source(variant, n, numbers=None):
    """The lib.rs of one expansion-cost crate: items 0..n, or the given item
    numbers. `pasted` is filled in from tessera-expand by the caller."""
    numbers = list(range(n)) if numbers is None else numbers
    out = []
    if variant == "ours":
        out.append(TESSERA_PRELUDE)
        out += [ours(i) for i in numbers]
    elif variant == "bridge":
        out.append(TESSERA_PRELUDE)
        out += [ours(i, prefix="tessera_bridge::") for i in numbers]
    elif variant == "plain":
        out.append(TESSERA_PRELUDE)
        out += [plain(i) for i in numbers]
    elif variant in ("serde", "serde_plain"):
        out.append(SERDE_PRELUDE)
        for i in numbers:
            derives, rest = serde_item(i)
            extra = "Serialize, " if variant == "serde" else ""
            out.append("#[derive(%s%s)]\n%s\n" % (extra, derives, rest))
    elif variant in ("zerocopy", "zerocopy_plain"):
        out.append(ZEROCOPY_PRELUDE)
        for i in numbers:
            zc, derives, rest = zerocopy_item(i)
            extra = zc + ", " if variant == "zerocopy" else ""
            out.append("#[derive(%s%s)]\n%s\n" % (extra, derives, rest))
    elif variant in ("bytecheck", "bytecheck_plain"):
        out.append(BYTECHECK_PRELUDE)
        for i in numbers:
            derives, rest = bytecheck_item(i)
            extra = "CheckBytes, " if variant == "bytecheck" else ""
            out.append("#[derive(%s%s)]\n%s\n" % (extra, derives, rest))
    else:
        raise ValueError(variant)
    return "\n".join(out)
