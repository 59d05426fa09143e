//! Draws random, valid type definitions for the four macros. Every rule here
//! keeps a definition within what the macros and the runtime support; the
//! choices between valid forms are random.

use crate::model::*;
use crate::rng::Rng;

/// What the generator may use beyond the default set.
#[derive(Clone, Copy)]
pub struct Knobs {
    /// Also draw constructs that hit faults already reported (zero-sized
    /// companions, field names that clash with generated items).
    pub known_faults: bool,
}

/// Field names: ordinary ones, raw identifiers, and names of locals and
/// methods that the generated code uses itself.
const NAMES: &[&str] = &[
    "cmp",
    "a",
    "b",
    "c",
    "id",
    "name",
    "data",
    "value",
    "flag",
    "code",
    "tags",
    "text",
    "out",
    "bytes",
    "other",
    "this",
    "dst",
    "src",
    "len",
    "chunk",
    "lengths",
    "unaligned",
    "metadata",
    "f",
    "r#type",
    "r#match",
    "r#struct",
    "as_byte_slice",
    "to_boxed",
    "fmt",
    "hash",
    "eq",
    "get_field",
    "partial_cmp",
    "tessera_from",
    "validate_byte_slice",
    "parse_byte_slice",
];

/// Names whose use is known to break the generated code.
// Refused by #[make_varule] with a compile error beside several unsized fields.
const FAULTY_NAMES: &[&str] = &["unsized_fields"];

const VIS: &[&str] = &["", "pub ", "pub(crate) ", "pub(in crate) ", "pub(self) "];

const ARRAY_LENS: &[usize] = &[0, 1, 2, 3, 4, 5, 8, 16, 33];

/// Most bytes one fixed-size field may take, to keep mutation runs short.
const FIELD_BUDGET: usize = 48;

pub struct Drawer<'r> {
    pub rng: &'r mut Rng,
    pub knobs: Knobs,
    pub defs: Defs,
}

impl<'r> Drawer<'r> {
    pub fn new(rng: &'r mut Rng, knobs: Knobs) -> Self {
        Drawer {
            rng,
            knobs,
            defs: Defs::default(),
        }
    }

    /// Draws `count` definitions, each kind with its own weight.
    pub fn draw_all(&mut self, count: usize) {
        for n in 0..count {
            match self.rng.weighted(&[24, 10, 12, 12, 42]) {
                0 => self.draw_ule_struct(n),
                1 => self.draw_ule_enum(n),
                2 => self.draw_packed_ule(n),
                3 => self.draw_packed_var(n),
                _ => self.draw_var_struct(n),
            }
        }
    }

    fn field_names(&mut self, count: usize, tuple: bool) -> Vec<Option<String>> {
        if tuple {
            return vec![None; count];
        }
        let mut pool: Vec<&str> = NAMES.to_vec();
        if self.knobs.known_faults {
            pool.extend_from_slice(FAULTY_NAMES);
        }
        self.rng.shuffle(&mut pool);
        (0..count)
            .map(|i| {
                Some(if self.rng.chance(80) {
                    pool[i].to_string()
                } else {
                    format!("f{i}")
                })
            })
            .collect()
    }

    fn vis(&mut self) -> &'static str {
        VIS[self.rng.below(VIS.len())]
    }

    fn companion_name(&mut self, name: &str) -> String {
        let suffix = self.rng.pick(&["ULE", "ULE", "Ule", "Bytes", "Unaligned"]);
        format!("{name}{suffix}")
    }

    pub fn draw_sized(&mut self, depth: usize, budget: usize) -> Fixed {
        let have_struct = !self.defs.ule_structs.is_empty();
        let have_enum = !self.defs.ule_enums.is_empty();
        let array_ok = depth < 3 && budget >= 2;
        loop {
            let ty = match self.rng.weighted(&[
                40,
                8,
                8,
                3,
                3,
                if array_ok { 12 } else { 0 },
                if have_struct { 12 } else { 0 },
                if have_enum { 10 } else { 0 },
            ]) {
                0 => Fixed::Int(*self.rng.pick(&INTS)),
                1 => Fixed::Bool,
                2 => Fixed::Char,
                3 => Fixed::F32,
                4 => Fixed::F64,
                5 => {
                    let len = *self.rng.pick(ARRAY_LENS);
                    let elem_budget = budget.checked_div(len).unwrap_or(budget);
                    if elem_budget == 0 {
                        continue;
                    }
                    Fixed::Array(Box::new(self.draw_sized(depth + 1, elem_budget)), len)
                }
                6 => Fixed::Struct(self.rng.below(self.defs.ule_structs.len())),
                _ => Fixed::Enum(self.rng.below(self.defs.ule_enums.len())),
            };
            if self.defs.sized_size(&ty) <= budget {
                return ty;
            }
        }
    }

    pub fn draw_raw(&mut self, depth: usize, budget: usize) -> Raw {
        let have_packed = !self.defs.packed_ules.is_empty();
        let array_ok = depth < 3 && budget >= 2;
        loop {
            let ty = match self.rng.weighted(&[
                14,
                8,
                10,
                12,
                8,
                if array_ok { 10 } else { 0 },
                if have_packed { 10 } else { 0 },
                14,
            ]) {
                0 => Raw::U8,
                1 => Raw::I8,
                2 => Raw::Bool,
                3 => Raw::Bytes(*self.rng.pick(&[1, 2, 3, 4, 8, 16])),
                4 => Raw::Char,
                5 => {
                    let len = *self.rng.pick(ARRAY_LENS);
                    let elem_budget = budget.checked_div(len).unwrap_or(budget);
                    if elem_budget == 0 {
                        continue;
                    }
                    Raw::Array(Box::new(self.draw_raw(depth + 1, elem_budget)), len)
                }
                6 => Raw::Packed(self.rng.below(self.defs.packed_ules.len())),
                _ => Raw::Of(self.draw_sized(depth + 1, budget)),
            };
            if self.defs.raw_size(&ty) <= budget {
                return ty;
            }
        }
    }

    /// An element type for slices inside user structs: not zero-sized (a
    /// slice of those cannot say how many it holds) and printable.
    fn draw_slice_elem(&mut self) -> Raw {
        loop {
            let ty = self.draw_raw(1, 16);
            if self.defs.raw_size(&ty) > 0 && self.defs.raw_debug(&ty) {
                return ty;
            }
        }
    }

    fn draw_nonzero_sized(&mut self, budget: usize) -> Fixed {
        loop {
            let ty = self.draw_sized(1, budget);
            if self.defs.sized_size(&ty) > 0 {
                return ty;
            }
        }
    }

    /// A `VarTessera` element type; a companion must print, since the user
    /// structs holding it derive `Debug`.
    fn draw_velem(&mut self) -> VElem {
        let printable: Vec<usize> = (0..self.defs.var_structs.len())
            .filter(|j| self.defs.var_structs[*j].flags.debug)
            .collect();
        match self
            .rng
            .weighted(&[5, 3, if printable.is_empty() { 0 } else { 4 }])
        {
            0 => VElem::Str,
            1 => VElem::Bytes,
            _ => VElem::Companion(*self.rng.pick(&printable)),
        }
    }

    fn draw_unsized(&mut self) -> Unsized {
        let customs: Vec<usize> = (0..self.defs.var_structs.len())
            .filter(|j| self.defs.var_structs[*j].borrowable())
            .collect();
        let w_custom = if customs.is_empty() { 0 } else { 10 };
        match self
            .rng
            .weighted(&[10, 8, 9, 9, w_custom, 7, 6, 5, 5, 7, 6])
        {
            0 => Unsized::CowStr,
            1 => Unsized::CowSlice(self.draw_slice_elem()),
            2 => Unsized::Tessera(self.draw_nonzero_sized(24)),
            3 => Unsized::VarTessera(self.draw_velem()),
            4 => Unsized::Custom(*self.rng.pick(&customs)),
            5 => Unsized::String,
            6 => Unsized::Vec(self.draw_slice_elem()),
            7 => Unsized::BoxStr,
            8 => Unsized::BoxSlice(self.draw_slice_elem()),
            9 => Unsized::RefStr,
            _ => Unsized::RefSlice(self.draw_slice_elem()),
        }
    }

    fn draw_tail(&mut self) -> Tail {
        let have_packed = !self.defs.packed_vars.is_empty();
        let have_var = !self.defs.var_structs.is_empty();
        match self.rng.weighted(&[
            10,
            10,
            8,
            8,
            if have_packed { 8 } else { 0 },
            if have_var { 8 } else { 0 },
        ]) {
            0 => Tail::Str,
            1 => Tail::Slice(self.draw_slice_elem()),
            2 => Tail::Tessera(self.draw_nonzero_sized(24)),
            3 => Tail::VarTessera(self.draw_velem()),
            4 => Tail::Packed(self.rng.below(self.defs.packed_vars.len())),
            _ => Tail::Companion(self.rng.below(self.defs.var_structs.len())),
        }
    }

    /// A field count in `lo..=hi`, or now and then one of 13 to 15: more
    /// sized fields than the generated code validates in one call, so that
    /// its field-by-field form is tested too.
    fn field_count(&mut self, lo: usize, hi: usize) -> usize {
        match self.rng.chance(4) {
            true => self.rng.range(13, 15),
            false => self.rng.range(lo, hi),
        }
    }

    fn draw_ule_struct(&mut self, n: usize) {
        let name = format!("Us{n}");
        let ule = self.companion_name(&name);
        let vis = self.vis();
        let tuple = self.rng.chance(40);
        let count = self.field_count(1, 6);
        let names = self.field_names(count, tuple);
        let mut fields: Vec<Field<Fixed>> = names
            .into_iter()
            .map(|name| {
                let vis = self.vis();
                let ty = self.draw_sized(0, FIELD_BUDGET);
                Field { name, vis, ty }
            })
            .collect();
        // A companion without bytes is refused at compile time; give it one byte.
        let size: usize = fields.iter().map(|f| self.defs.sized_size(&f.ty)).sum();
        if size == 0 && !self.knobs.known_faults {
            fields[0].ty = Fixed::Int(Int::U8);
        }
        let ord = fields.iter().all(|f| self.defs.sized_ord(&f.ty));
        let ser = fields.iter().all(|f| self.defs.sized_ser(&f.ty)) && self.rng.chance(60);
        let de = fields.iter().all(|f| self.defs.sized_de(&f.ty)) && self.rng.chance(60);
        let flags = Flags {
            skip_ord: !ord || self.rng.chance(25),
            skip_kv: self.rng.chance(30),
            debug: self.rng.chance(50),
            hash: self.rng.chance(50),
            serialize: false,
            deserialize: false,
        };
        let derives = Derives { ord, ser, de };
        self.defs
            .order
            .push(Def::UleStruct(self.defs.ule_structs.len()));
        self.defs.ule_structs.push(UleStruct {
            name,
            ule,
            vis,
            fields,
            flags,
            derives,
        });
    }

    fn draw_ule_enum(&mut self, n: usize) {
        let name = format!("En{n}");
        let ule = self.companion_name(&name);
        let vis = self.vis();
        let count = match self.rng.weighted(&[70, 22, 4, 4]) {
            0 => self.rng.range(1, 6),
            1 => self.rng.range(7, 40),
            2 => 255,
            _ => 256,
        };
        let mut variants: Vec<Variant> = (0..count)
            .map(|value| {
                let literal = self.discriminant_literal(value);
                let name = format!("{}{value}", self.rng.pick(&["V", "Case", "K"]));
                Variant {
                    name,
                    value,
                    literal,
                }
            })
            .collect();
        if self.rng.chance(60) {
            self.rng.shuffle(&mut variants);
        }
        let flags = Flags {
            skip_ord: self.rng.chance(30),
            skip_kv: self.rng.chance(30),
            debug: self.rng.chance(50),
            hash: self.rng.chance(30),
            serialize: false,
            deserialize: false,
        };
        let derives = Derives {
            ord: true,
            ser: self.rng.chance(50),
            de: self.rng.chance(50),
        };
        self.defs
            .order
            .push(Def::UleEnum(self.defs.ule_enums.len()));
        self.defs.ule_enums.push(UleEnum {
            name,
            ule,
            vis,
            variants,
            flags,
            derives,
        });
    }

    /// `value` in a random base, with digit separators and an optional suffix.
    fn discriminant_literal(&mut self, value: usize) -> String {
        let (prefix, digits) = match self.rng.weighted(&[50, 20, 10, 10, 10]) {
            0 => ("", format!("{value}")),
            1 => ("0x", format!("{value:x}")),
            2 => ("0x", format!("{value:X}")),
            3 => ("0o", format!("{value:o}")),
            _ => ("0b", format!("{value:b}")),
        };
        let mut text = String::from(prefix);
        for (i, c) in digits.chars().enumerate() {
            if i > 0 && self.rng.chance(15) {
                text.push('_');
            }
            text.push(c);
        }
        if self.rng.chance(20) {
            text.push_str(if self.rng.chance(50) { "u8" } else { "_u8" });
        }
        text
    }

    fn draw_packed_ule(&mut self, n: usize) {
        let name = format!("Pk{n}");
        let tuple = self.rng.chance(40);
        let count = self.field_count(1, 6);
        let names = self.field_names(count, tuple);
        let mut fields: Vec<Field<Raw>> = names
            .into_iter()
            .map(|name| {
                let vis = self.vis();
                let ty = self.draw_raw(0, FIELD_BUDGET);
                Field { name, vis, ty }
            })
            .collect();
        let size: usize = fields.iter().map(|f| self.defs.raw_size(&f.ty)).sum();
        if size == 0 && !self.knobs.known_faults {
            fields[0].ty = Raw::U8;
        }
        let repr = self.packed_repr(count == 1);
        self.defs
            .order
            .push(Def::PackedUle(self.defs.packed_ules.len()));
        self.defs.packed_ules.push(PackedUle { name, repr, fields });
    }

    fn packed_repr(&mut self, single: bool) -> String {
        if single && self.rng.chance(50) {
            return "#[repr(transparent)]".to_string();
        }
        self.rng
            .pick(&[
                "#[repr(C, packed)]",
                "#[repr(packed, C)]",
                "#[repr(C)]\n#[repr(packed)]",
            ])
            .to_string()
    }

    fn draw_packed_var(&mut self, n: usize) {
        let name = format!("Pv{n}");
        let tuple = self.rng.chance(40);
        let count = self.field_count(0, 4);
        let mut names = self.field_names(count + 1, tuple);
        let tail_name = names.pop().expect("one name per field");
        let fields = names
            .into_iter()
            .map(|name| {
                let vis = self.vis();
                let ty = self.draw_raw(0, FIELD_BUDGET);
                Field { name, vis, ty }
            })
            .collect();
        let tail = Field {
            name: tail_name,
            vis: self.vis(),
            ty: self.draw_tail(),
        };
        let repr = self.packed_repr(count == 0);
        self.defs
            .order
            .push(Def::PackedVar(self.defs.packed_vars.len()));
        self.defs.packed_vars.push(PackedVar {
            name,
            repr,
            fields,
            tail,
        });
    }

    fn draw_var_struct(&mut self, n: usize) {
        let name = format!("Vs{n}");
        let ule = self.companion_name(&name);
        let vis = self.vis();
        let tuple = self.rng.chance(35);
        let unsized_count = match self.rng.chance(4) {
            // More than the generated code validates and writes in one call.
            true => self.rng.range(9, 11),
            false => self.rng.weighted(&[0, 45, 30, 15, 10]),
        };
        let sized_count = self.field_count(0, 4);
        let mut kinds: Vec<bool> = (0..unsized_count)
            .map(|_| true)
            .chain((0..sized_count).map(|_| false))
            .collect();
        if tuple {
            // Unsized fields form the tail of a tuple struct.
            kinds.reverse();
        } else {
            self.rng.shuffle(&mut kinds);
        }
        let names = self.field_names(kinds.len(), tuple);
        let fields: Vec<Field<VarField>> = kinds
            .into_iter()
            .zip(names)
            .map(|(is_unsized, name)| {
                let vis = self.vis();
                let ty = if is_unsized {
                    VarField::Unsized(self.draw_unsized())
                } else {
                    VarField::Sized(self.draw_sized(0, FIELD_BUDGET))
                };
                Field { name, vis, ty }
            })
            .collect();
        let d = &self.defs;
        let field_ord = |f: &Field<VarField>| match &f.ty {
            VarField::Sized(s) => d.sized_ord(s),
            VarField::Unsized(u) => d.unsized_ord(u),
        };
        let field_ser = |f: &Field<VarField>| match &f.ty {
            VarField::Sized(s) => d.sized_ser(s),
            VarField::Unsized(u) => d.unsized_ser(u),
        };
        let field_de = |f: &Field<VarField>| match &f.ty {
            VarField::Sized(s) => d.sized_de(s),
            VarField::Unsized(u) => d.unsized_de(u),
        };
        let debug_ok = fields.iter().all(|f| match &f.ty {
            VarField::Unsized(u) => d.unsized_debug(u),
            VarField::Sized(_) => true,
        });
        assert!(
            debug_ok,
            "slice and VarTessera elements are drawn printable"
        );
        let ord = fields.iter().all(field_ord);
        let can_ser = fields.iter().all(field_ser);
        let can_de = fields.iter().all(field_de);
        let needs_lifetime = fields
            .iter()
            .any(|f| matches!(&f.ty, VarField::Unsized(u) if d.unsized_lifetime(u)));
        let ser = can_ser && self.rng.chance(70);
        // The JSON a companion is deserialized from comes from the value.
        let de = can_de && ser && self.rng.chance(60);
        let lifetime = needs_lifetime.then(|| {
            // serde's derives reserve 'de.
            let names: &[&str] = if ser || de {
                &["'a", "'b", "'data"]
            } else {
                &["'a", "'b", "'data", "'de"]
            };
            self.rng.pick(names).to_string()
        });
        let mut strukt = VarStruct {
            name,
            ule,
            vis,
            lifetime,
            fields,
            flags: Flags::default(),
            derives: Derives { ord, ser, de },
        };
        let borrowable = strukt.borrowable();
        strukt.flags = Flags {
            skip_ord: !(borrowable && ord) || self.rng.chance(25),
            skip_kv: self.rng.chance(30),
            debug: borrowable && self.rng.chance(50),
            hash: self.rng.chance(40),
            serialize: borrowable && ser && self.rng.chance(70),
            deserialize: de && self.rng.chance(70),
        };
        self.defs
            .order
            .push(Def::VarStruct(self.defs.var_structs.len()));
        self.defs.var_structs.push(strukt);
    }
}
