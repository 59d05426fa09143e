//! The random type definitions as data, and the facts about them that decide
//! which traits a type has and which helper flags are valid on it.

#[derive(Clone, Copy, Debug, PartialEq)]
pub enum Int {
    U8,
    I8,
    U16,
    I16,
    U32,
    I32,
    U64,
    I64,
    U128,
    I128,
}

pub const INTS: [Int; 10] = [
    Int::U8,
    Int::I8,
    Int::U16,
    Int::I16,
    Int::U32,
    Int::I32,
    Int::U64,
    Int::I64,
    Int::U128,
    Int::I128,
];

impl Int {
    pub fn name(self) -> &'static str {
        match self {
            Int::U8 => "u8",
            Int::I8 => "i8",
            Int::U16 => "u16",
            Int::I16 => "i16",
            Int::U32 => "u32",
            Int::I32 => "i32",
            Int::U64 => "u64",
            Int::I64 => "i64",
            Int::U128 => "u128",
            Int::I128 => "i128",
        }
    }

    pub fn size(self) -> usize {
        match self {
            Int::U8 | Int::I8 => 1,
            Int::U16 | Int::I16 => 2,
            Int::U32 | Int::I32 => 4,
            Int::U64 | Int::I64 => 8,
            Int::U128 | Int::I128 => 16,
        }
    }
}

/// A type with an `AsULE` form: what `make_ule` fields and the sized fields
/// of `make_varule` structs are made of.
#[derive(Clone, Debug)]
pub enum Fixed {
    Int(Int),
    Bool,
    Char,
    F32,
    F64,
    Array(Box<Fixed>, usize),
    /// A `make_ule` struct, by index.
    Struct(usize),
    /// A `make_ule` enum, by index.
    Enum(usize),
}

/// A `ULE` type: fields of `derive(ULE)` structs and slice elements.
#[derive(Clone, Debug)]
pub enum Raw {
    U8,
    I8,
    Bool,
    /// `RawBytesULE<N>`.
    Bytes(usize),
    /// `CharULE`.
    Char,
    Array(Box<Raw>, usize),
    /// A `derive(ULE)` struct, by index.
    Packed(usize),
    /// `<T as AsULE>::ULE`, or a companion type written by its name.
    Of(Fixed),
}

/// The element type of a `VarTessera`.
#[derive(Clone, Debug)]
pub enum VElem {
    Str,
    Bytes,
    /// The companion of a `make_varule` struct, by index.
    Companion(usize),
}

/// A variable-length field of a `make_varule` struct.
#[derive(Clone, Debug)]
pub enum Unsized {
    CowStr,
    CowSlice(Raw),
    Tessera(Fixed),
    VarTessera(VElem),
    /// A `make_varule` struct stored as its companion (`#[tessera::varule]`).
    Custom(usize),
    String,
    Vec(Raw),
    BoxStr,
    BoxSlice(Raw),
    RefStr,
    RefSlice(Raw),
}

/// The last field of a `derive(VarULE)` struct.
#[derive(Clone, Debug)]
pub enum Tail {
    Str,
    Slice(Raw),
    Tessera(Fixed),
    VarTessera(VElem),
    /// Another `derive(VarULE)` struct, by index.
    Packed(usize),
    /// The companion of a `make_varule` struct, by index.
    Companion(usize),
}

#[derive(Clone, Debug)]
pub enum VarField {
    Sized(Fixed),
    Unsized(Unsized),
}

#[derive(Clone, Debug)]
pub struct Field<T> {
    /// `None` in a tuple struct.
    pub name: Option<String>,
    pub vis: &'static str,
    pub ty: T,
}

impl<T> Field<T> {
    /// How the field is reached on a value: its name or its position.
    pub fn access(&self, index: usize) -> String {
        match &self.name {
            Some(name) => name.clone(),
            None => index.to_string(),
        }
    }
}

/// Helper flags as the macros read them.
#[derive(Clone, Copy, Debug, Default)]
pub struct Flags {
    pub skip_ord: bool,
    pub skip_kv: bool,
    pub debug: bool,
    pub hash: bool,
    pub serialize: bool,
    pub deserialize: bool,
}

/// Which optional traits the user's own type derives (all derive `Debug`
/// and `PartialEq`).
#[derive(Clone, Copy, Debug, Default)]
pub struct Derives {
    /// `Eq`, `PartialOrd` and `Ord`.
    pub ord: bool,
    pub ser: bool,
    pub de: bool,
}

pub struct UleStruct {
    pub name: String,
    pub ule: String,
    pub vis: &'static str,
    pub fields: Vec<Field<Fixed>>,
    pub flags: Flags,
    pub derives: Derives,
}

pub struct Variant {
    pub name: String,
    pub value: usize,
    /// The discriminant as written: any base, separators, suffix.
    pub literal: String,
}

pub struct UleEnum {
    pub name: String,
    pub ule: String,
    pub vis: &'static str,
    /// In declaration order, which need not be discriminant order.
    pub variants: Vec<Variant>,
    pub flags: Flags,
    pub derives: Derives,
}

pub struct PackedUle {
    pub name: String,
    /// The representation attributes, as written.
    pub repr: String,
    pub fields: Vec<Field<Raw>>,
}

pub struct PackedVar {
    pub name: String,
    pub repr: String,
    pub fields: Vec<Field<Raw>>,
    pub tail: Field<Tail>,
}

pub struct VarStruct {
    pub name: String,
    pub ule: String,
    pub vis: &'static str,
    pub lifetime: Option<String>,
    pub fields: Vec<Field<VarField>>,
    pub flags: Flags,
    pub derives: Derives,
}

impl VarStruct {
    pub fn unsized_fields(&self) -> Vec<(usize, &Field<VarField>, &Unsized)> {
        self.fields
            .iter()
            .enumerate()
            .filter_map(|(i, f)| match &f.ty {
                VarField::Unsized(u) => Some((i, f, u)),
                VarField::Sized(_) => None,
            })
            .collect()
    }

    pub fn sized_fields(&self) -> Vec<(usize, &Field<VarField>, &Fixed)> {
        self.fields
            .iter()
            .enumerate()
            .filter_map(|(i, f)| match &f.ty {
                VarField::Sized(s) => Some((i, f, s)),
                VarField::Unsized(_) => None,
            })
            .collect()
    }

    pub fn is_tuple(&self) -> bool {
        self.fields[0].name.is_none()
    }

    /// Whether the companion converts back by borrowing (no owned field).
    pub fn borrowable(&self) -> bool {
        self.unsized_fields().iter().all(|(_, _, u)| {
            !matches!(
                u,
                Unsized::String | Unsized::Vec(_) | Unsized::BoxStr | Unsized::BoxSlice(_)
            )
        })
    }

    /// The user type with its lifetime, as a field type (`Foo<'a>`).
    pub fn ty_with(&self, lifetime: &str) -> String {
        match self.lifetime {
            Some(_) => format!("{}<{}>", self.name, lifetime),
            None => self.name.clone(),
        }
    }
}

/// One definition, by kind and index.
#[derive(Clone, Copy)]
pub enum Def {
    UleStruct(usize),
    UleEnum(usize),
    PackedUle(usize),
    PackedVar(usize),
    VarStruct(usize),
}

/// Every definition of one run, each kind in creation order. A definition
/// refers only to earlier ones.
#[derive(Default)]
pub struct Defs {
    pub order: Vec<Def>,
    pub ule_structs: Vec<UleStruct>,
    pub ule_enums: Vec<UleEnum>,
    pub packed_ules: Vec<PackedUle>,
    pub packed_vars: Vec<PackedVar>,
    pub var_structs: Vec<VarStruct>,
}

/// Largest array length serde implements its traits for.
const SERDE_ARRAY_MAX: usize = 32;

impl Defs {
    pub fn sized_size(&self, ty: &Fixed) -> usize {
        match ty {
            Fixed::Int(i) => i.size(),
            Fixed::Bool => 1,
            Fixed::Char => 3,
            Fixed::F32 => 4,
            Fixed::F64 => 8,
            Fixed::Array(elem, n) => self.sized_size(elem) * n,
            Fixed::Struct(i) => self.ule_structs[*i]
                .fields
                .iter()
                .map(|f| self.sized_size(&f.ty))
                .sum(),
            Fixed::Enum(_) => 1,
        }
    }

    pub fn raw_size(&self, ty: &Raw) -> usize {
        match ty {
            Raw::U8 | Raw::I8 | Raw::Bool => 1,
            Raw::Bytes(n) => *n,
            Raw::Char => 3,
            Raw::Array(elem, n) => self.raw_size(elem) * n,
            Raw::Packed(i) => self.packed_ules[*i]
                .fields
                .iter()
                .map(|f| self.raw_size(&f.ty))
                .sum(),
            Raw::Of(s) => self.sized_size(s),
        }
    }

    /// Whether the user-level type has a total order (no floats inside).
    pub fn sized_ord(&self, ty: &Fixed) -> bool {
        match ty {
            Fixed::F32 | Fixed::F64 => false,
            Fixed::Array(elem, _) => self.sized_ord(elem),
            Fixed::Struct(i) => self.ule_structs[*i].derives.ord,
            _ => true,
        }
    }

    pub fn sized_ser(&self, ty: &Fixed) -> bool {
        match ty {
            Fixed::Array(elem, n) => *n <= SERDE_ARRAY_MAX && self.sized_ser(elem),
            Fixed::Struct(i) => self.ule_structs[*i].derives.ser,
            Fixed::Enum(i) => self.ule_enums[*i].derives.ser,
            _ => true,
        }
    }

    /// Whether the type can be read back from JSON exactly: serde_json
    /// parses some floats one unit off in the last place.
    pub fn sized_de(&self, ty: &Fixed) -> bool {
        match ty {
            Fixed::F32 | Fixed::F64 => false,
            Fixed::Array(elem, n) => *n <= SERDE_ARRAY_MAX && self.sized_de(elem),
            Fixed::Struct(i) => self.ule_structs[*i].derives.de,
            Fixed::Enum(i) => self.ule_enums[*i].derives.de,
            _ => true,
        }
    }

    /// Whether a ULE type implements `Debug`.
    pub fn raw_debug(&self, ty: &Raw) -> bool {
        match ty {
            Raw::Array(elem, _) => self.raw_debug(elem),
            Raw::Packed(i) => self.packed_ules[*i]
                .fields
                .iter()
                .all(|f| self.raw_debug(&f.ty)),
            Raw::Of(s) => self.companion_debug(s),
            _ => true,
        }
    }

    fn companion_debug(&self, ty: &Fixed) -> bool {
        match ty {
            Fixed::Array(elem, _) => self.companion_debug(elem),
            Fixed::Struct(i) => self.ule_structs[*i].flags.debug,
            Fixed::Enum(i) => self.ule_enums[*i].flags.debug,
            _ => true,
        }
    }

    /// Whether a ULE type implements `Ord`.
    pub fn raw_ord(&self, ty: &Raw) -> bool {
        match ty {
            Raw::Array(elem, _) => self.raw_ord(elem),
            Raw::Packed(i) => self.packed_ules[*i]
                .fields
                .iter()
                .all(|f| self.raw_ord(&f.ty)),
            Raw::Of(s) => self.companion_ord(s),
            _ => true,
        }
    }

    fn companion_ord(&self, ty: &Fixed) -> bool {
        match ty {
            Fixed::Array(elem, _) => self.companion_ord(elem),
            Fixed::Struct(i) => !self.ule_structs[*i].flags.skip_ord,
            Fixed::Enum(i) => !self.ule_enums[*i].flags.skip_ord,
            _ => true,
        }
    }

    /// Whether a ULE type implements serde's traits (only the plain bytes do).
    pub fn raw_serde(&self, ty: &Raw) -> bool {
        match ty {
            Raw::U8 | Raw::I8 | Raw::Bool => true,
            Raw::Array(elem, n) => *n <= SERDE_ARRAY_MAX && self.raw_serde(elem),
            _ => false,
        }
    }

    pub fn velem_ord(&self, e: &VElem) -> bool {
        match e {
            VElem::Companion(j) => !self.var_structs[*j].flags.skip_ord,
            _ => true,
        }
    }

    pub fn velem_debug(&self, e: &VElem) -> bool {
        match e {
            VElem::Companion(j) => self.var_structs[*j].flags.debug,
            _ => true,
        }
    }

    pub fn velem_ser(&self, e: &VElem) -> bool {
        match e {
            VElem::Companion(j) => self.var_structs[*j].flags.serialize,
            _ => true,
        }
    }

    pub fn velem_de(&self, e: &VElem) -> bool {
        match e {
            VElem::Companion(j) => self.var_structs[*j].flags.deserialize,
            _ => true,
        }
    }

    pub fn unsized_ord(&self, u: &Unsized) -> bool {
        match u {
            Unsized::CowSlice(r)
            | Unsized::Vec(r)
            | Unsized::BoxSlice(r)
            | Unsized::RefSlice(r) => self.raw_ord(r),
            Unsized::Tessera(s) => self.sized_ord(s),
            Unsized::VarTessera(e) => self.velem_ord(e),
            Unsized::Custom(j) => self.var_structs[*j].derives.ord,
            _ => true,
        }
    }

    pub fn unsized_debug(&self, u: &Unsized) -> bool {
        match u {
            Unsized::CowSlice(r)
            | Unsized::Vec(r)
            | Unsized::BoxSlice(r)
            | Unsized::RefSlice(r) => self.raw_debug(r),
            Unsized::VarTessera(e) => self.velem_debug(e),
            _ => true,
        }
    }

    pub fn unsized_ser(&self, u: &Unsized) -> bool {
        match u {
            Unsized::CowSlice(r)
            | Unsized::Vec(r)
            | Unsized::BoxSlice(r)
            | Unsized::RefSlice(r) => self.raw_serde(r),
            Unsized::Tessera(s) => self.sized_ser(s),
            Unsized::VarTessera(e) => self.velem_ser(e),
            Unsized::Custom(j) => self.var_structs[*j].derives.ser,
            _ => true,
        }
    }

    /// Whether the field survives a JSON round trip: borrowed fields cannot
    /// be read back from JSON in general (escapes, byte sequences).
    pub fn unsized_de(&self, u: &Unsized) -> bool {
        match u {
            Unsized::RefStr | Unsized::RefSlice(_) => false,
            Unsized::CowSlice(r) | Unsized::Vec(r) | Unsized::BoxSlice(r) => self.raw_serde(r),
            Unsized::Tessera(s) => self.sized_de(s),
            Unsized::VarTessera(e) => self.velem_de(e),
            Unsized::Custom(j) => self.var_structs[*j].derives.de,
            _ => true,
        }
    }

    /// Whether the field's type names the struct's lifetime.
    pub fn unsized_lifetime(&self, u: &Unsized) -> bool {
        match u {
            Unsized::String | Unsized::Vec(_) | Unsized::BoxStr | Unsized::BoxSlice(_) => false,
            Unsized::Custom(j) => self.var_structs[*j].lifetime.is_some(),
            _ => true,
        }
    }
}
