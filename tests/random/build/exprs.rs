//! Rust text for each model type: its type, a random value (from `r`), the
//! statements that append its model encoding to `out`, the model's validity
//! test on its bytes, and, for variable-size fields, the value read back
//! from a companion.

use crate::model::*;

pub struct Exprs<'d> {
    pub defs: &'d Defs,
}

impl Exprs<'_> {
    pub fn sized_ty(&self, ty: &Fixed) -> String {
        match ty {
            Fixed::Int(i) => i.name().to_string(),
            Fixed::Bool => "bool".to_string(),
            Fixed::Char => "char".to_string(),
            Fixed::F32 => "f32".to_string(),
            Fixed::F64 => "f64".to_string(),
            Fixed::Array(elem, n) => format!("[{}; {n}]", self.sized_ty(elem)),
            Fixed::Struct(i) => self.defs.ule_structs[*i].name.clone(),
            Fixed::Enum(i) => self.defs.ule_enums[*i].name.clone(),
        }
    }

    pub fn raw_ty(&self, ty: &Raw) -> String {
        match ty {
            Raw::U8 => "u8".to_string(),
            Raw::I8 => "i8".to_string(),
            Raw::Bool => "bool".to_string(),
            Raw::Bytes(n) => format!("RawBytesULE<{n}>"),
            Raw::Char => "CharULE".to_string(),
            Raw::Array(elem, n) => format!("[{}; {n}]", self.raw_ty(elem)),
            Raw::Packed(i) => self.defs.packed_ules[*i].name.clone(),
            Raw::Of(Fixed::Struct(i)) => self.defs.ule_structs[*i].ule.clone(),
            Raw::Of(Fixed::Enum(i)) => self.defs.ule_enums[*i].ule.clone(),
            Raw::Of(s) => format!("<{} as AsULE>::ULE", self.sized_ty(s)),
        }
    }

    pub fn velem_ty(&self, e: &VElem) -> String {
        match e {
            VElem::Str => "str".to_string(),
            VElem::Bytes => "[u8]".to_string(),
            VElem::Companion(j) => self.defs.var_structs[*j].ule.clone(),
        }
    }

    /// The field type as the user writes it.
    pub fn unsized_ty(&self, u: &Unsized, lt: &str) -> String {
        match u {
            Unsized::CowStr => format!("Cow<{lt}, str>"),
            Unsized::CowSlice(r) => format!("Cow<{lt}, [{}]>", self.raw_ty(r)),
            Unsized::Tessera(s) => format!("Tessera<{lt}, {}>", self.sized_ty(s)),
            Unsized::VarTessera(e) => format!("VarTessera<{lt}, {}>", self.velem_ty(e)),
            Unsized::Custom(j) => self.defs.var_structs[*j].ty_with(lt),
            Unsized::String => "String".to_string(),
            Unsized::Vec(r) => format!("Vec<{}>", self.raw_ty(r)),
            Unsized::BoxStr => "Box<str>".to_string(),
            Unsized::BoxSlice(r) => format!("Box<[{}]>", self.raw_ty(r)),
            Unsized::RefStr => format!("&{lt} str"),
            Unsized::RefSlice(r) => format!("&{lt} [{}]", self.raw_ty(r)),
        }
    }

    pub fn tail_ty(&self, t: &Tail) -> String {
        match t {
            Tail::Str => "str".to_string(),
            Tail::Slice(r) => format!("[{}]", self.raw_ty(r)),
            Tail::Tessera(s) => format!("TesseraSlice<{}>", self.sized_ty(s)),
            Tail::VarTessera(e) => format!("VarTesseraSlice<{}>", self.velem_ty(e)),
            Tail::Packed(j) => self.defs.packed_vars[*j].name.clone(),
            Tail::Companion(j) => self.defs.var_structs[*j].ule.clone(),
        }
    }

    // Random values.

    pub fn sized_rand(&self, ty: &Fixed) -> String {
        match ty {
            Fixed::Int(i) => format!("r.{}()", i.name()),
            Fixed::Bool => "r.bool()".to_string(),
            Fixed::Char => "r.char()".to_string(),
            Fixed::F32 => "r.f32()".to_string(),
            Fixed::F64 => "r.f64()".to_string(),
            Fixed::Array(elem, n) => {
                format!(
                    "core::array::from_fn::<{}, {n}, _>(|_| {})",
                    self.sized_ty(elem),
                    self.sized_rand(elem)
                )
            }
            Fixed::Struct(i) => format!("random_{}(r)", self.defs.ule_structs[*i].name),
            Fixed::Enum(i) => format!("random_{}(r)", self.defs.ule_enums[*i].name),
        }
    }

    pub fn raw_rand(&self, ty: &Raw) -> String {
        match ty {
            Raw::U8 => "r.u8()".to_string(),
            Raw::I8 => "r.i8()".to_string(),
            Raw::Bool => "r.bool()".to_string(),
            Raw::Bytes(n) => format!("RawBytesULE::<{n}>(r.bytes())"),
            Raw::Char => "CharULE::from_aligned(r.char())".to_string(),
            Raw::Array(elem, n) => {
                format!(
                    "core::array::from_fn::<{}, {n}, _>(|_| {})",
                    self.raw_ty(elem),
                    self.raw_rand(elem)
                )
            }
            Raw::Packed(i) => format!("random_{}(r)", self.defs.packed_ules[*i].name),
            Raw::Of(s) => format!(
                "<{} as AsULE>::to_unaligned({})",
                self.sized_ty(s),
                self.sized_rand(s)
            ),
        }
    }

    fn raw_vec(&self, r: &Raw) -> String {
        format!(
            "{{ let n = r.count(); (0..n).map(|_| {}).collect::<Vec<{}>>() }}",
            self.raw_rand(r),
            self.raw_ty(r)
        )
    }

    fn velem_items(&self, e: &VElem) -> String {
        let (item, ty) = match e {
            VElem::Str => ("r.string()".to_string(), "String".to_string()),
            VElem::Bytes => ("r.byte_vec()".to_string(), "Vec<u8>".to_string()),
            VElem::Companion(j) => {
                let x = &self.defs.var_structs[*j];
                (format!("random_{}(r)", x.name), x.ty_with("'static"))
            }
        };
        format!("{{ let n = r.count(); (0..n).map(|_| {item}).collect::<Vec<{ty}>>() }}")
    }

    pub fn unsized_rand(&self, u: &Unsized) -> String {
        match u {
            Unsized::CowStr => {
                "if r.bool() { Cow::Owned(r.string()) } else { Cow::Borrowed(keep_str(r.string())) }".to_string()
            }
            Unsized::CowSlice(r) => {
                let v = self.raw_vec(r);
                format!("if r.bool() {{ Cow::Owned({v}) }} else {{ Cow::Borrowed(keep_slice({v})) }}")
            }
            Unsized::Tessera(s) => format!(
                "{{ let n = r.count(); (0..n).map(|_| {}).collect::<Tessera<'static, {}>>() }}",
                self.sized_rand(s),
                self.sized_ty(s)
            ),
            Unsized::VarTessera(e) => {
                format!("VarTessera::<{}>::from(&{}[..])", self.velem_ty(e), self.velem_items(e))
            }
            Unsized::Custom(j) => format!("random_{}(r)", self.defs.var_structs[*j].name),
            Unsized::String => "r.string()".to_string(),
            Unsized::Vec(r) => self.raw_vec(r),
            Unsized::BoxStr => "r.string().into_boxed_str()".to_string(),
            Unsized::BoxSlice(r) => format!("{}.into_boxed_slice()", self.raw_vec(r)),
            Unsized::RefStr => "keep_str(r.string())".to_string(),
            Unsized::RefSlice(r) => format!("keep_slice({})", self.raw_vec(r)),
        }
    }

    // Model encodings: statements appending the bytes of value `x` to `out`.

    pub fn sized_expect(&self, ty: &Fixed, x: &str, depth: usize) -> String {
        match ty {
            Fixed::Int(_) => format!("out.extend_from_slice(&{x}.to_le_bytes());"),
            Fixed::Bool | Fixed::Enum(_) => format!("out.push({x} as u8);"),
            Fixed::Char => format!("push_char(out, {x});"),
            Fixed::F32 | Fixed::F64 => {
                format!("out.extend_from_slice(&{x}.to_bits().to_le_bytes());")
            }
            Fixed::Array(elem, _) => {
                let e = format!("e{depth}");
                format!(
                    "for {e} in {x} {{ {} }}",
                    self.sized_expect(elem, &e, depth + 1)
                )
            }
            Fixed::Struct(i) => format!("expected_{}(&{x}, out);", self.defs.ule_structs[*i].name),
        }
    }

    pub fn raw_expect(&self, ty: &Raw, x: &str, depth: usize) -> String {
        match ty {
            Raw::U8 => format!("out.push({x});"),
            Raw::I8 | Raw::Bool => format!("out.push({x} as u8);"),
            Raw::Bytes(_) => format!("out.extend_from_slice(&{x}.0);"),
            Raw::Char => format!("push_char(out, {x}.to_char());"),
            Raw::Array(elem, _) => {
                let e = format!("e{depth}");
                format!(
                    "for {e} in {x} {{ {} }}",
                    self.raw_expect(elem, &e, depth + 1)
                )
            }
            Raw::Packed(i) => format!("expected_{}(&{x}, out);", self.defs.packed_ules[*i].name),
            // A companion's own layout is checked with its type.
            Raw::Of(_) => format!(
                "out.extend_from_slice(<{} as ULE>::as_byte_slice(&[{x}]));",
                self.raw_ty(ty)
            ),
        }
    }

    fn velem_expect(&self, e: &VElem, x: &str) -> String {
        match e {
            VElem::Str => format!("out.extend_from_slice({x}.as_bytes());"),
            VElem::Bytes => format!("out.extend_from_slice({x});"),
            VElem::Companion(j) => {
                let name = &self.defs.var_structs[*j].name;
                format!("expected_{name}(&decode_{name}({x}), out);")
            }
        }
    }

    /// Appends the bytes that user field value `x` is stored as.
    pub fn unsized_expect(&self, u: &Unsized, x: &str) -> String {
        match u {
            Unsized::CowStr | Unsized::String | Unsized::BoxStr | Unsized::RefStr => {
                format!("out.extend_from_slice({x}.as_bytes());")
            }
            Unsized::CowSlice(r) | Unsized::Vec(r) | Unsized::BoxSlice(r) | Unsized::RefSlice(r) => {
                format!("for e in {x}.iter() {{ let e = *e; {} }}", self.raw_expect(r, "e", 1))
            }
            Unsized::Tessera(s) => format!("for e in {x}.iter() {{ {} }}", self.sized_expect(s, "e", 1)),
            Unsized::VarTessera(e) => format!(
                "{{ let parts: Vec<Vec<u8>> = {x}.iter().map(|e| {{ let mut part = Vec::new(); {{ let out = &mut part; {} }} part }}).collect(); encode_index(&parts, out); }}",
                self.velem_expect(e, "e")
            ),
            Unsized::Custom(j) => format!("expected_{}(&{x}, out);", self.defs.var_structs[*j].name),
        }
    }

    fn velem_rand_bytes(&self, e: &VElem) -> String {
        match e {
            VElem::Str => "out.extend_from_slice(r.string().as_bytes());".to_string(),
            VElem::Bytes => "out.extend_from_slice(&r.byte_vec());".to_string(),
            VElem::Companion(j) => {
                let name = &self.defs.var_structs[*j].name;
                format!("expected_{name}(&random_{name}(r), out);")
            }
        }
    }

    /// Appends random valid bytes of a `derive(VarULE)` tail.
    pub fn tail_rand_bytes(&self, t: &Tail) -> String {
        match t {
            Tail::Str => "out.extend_from_slice(r.string().as_bytes());".to_string(),
            Tail::Slice(raw) => {
                format!("for _ in 0..r.count() {{ let x = {}; {} }}", self.raw_rand(raw), self.raw_expect(raw, "x", 1))
            }
            Tail::Tessera(s) => {
                format!("for _ in 0..r.count() {{ let x = {}; {} }}", self.sized_rand(s), self.sized_expect(s, "x", 1))
            }
            Tail::VarTessera(e) => format!(
                "{{ let n = r.count(); let parts: Vec<Vec<u8>> = (0..n).map(|_| {{ let mut part = Vec::new(); {{ let out = &mut part; {} }} part }}).collect(); encode_index(&parts, out); }}",
                self.velem_rand_bytes(e)
            ),
            Tail::Packed(j) => format!("random_bytes_{}(r, out);", self.defs.packed_vars[*j].name),
            Tail::Companion(j) => {
                let name = &self.defs.var_structs[*j].name;
                format!("expected_{name}(&random_{name}(r), out);")
            }
        }
    }

    // The model's validity tests, as boolean expressions over byte slice `b`.

    pub fn sized_valid(&self, ty: &Fixed, b: &str, depth: usize) -> String {
        match ty {
            Fixed::Int(_) | Fixed::F32 | Fixed::F64 => "true".to_string(),
            Fixed::Bool => format!("{b}[0] <= 1"),
            Fixed::Char => format!("char_ok({b})"),
            Fixed::Array(elem, n) => {
                let size = self.defs.sized_size(elem);
                if size == 0 || *n == 0 {
                    return "true".to_string();
                }
                let c = format!("c{depth}");
                match self.sized_valid(elem, &c, depth + 1).as_str() {
                    "true" => "true".to_string(),
                    inner => format!("{b}.chunks_exact({size}).all(|{c}| {inner})"),
                }
            }
            Fixed::Struct(i) => format!("valid_{}({b})", self.defs.ule_structs[*i].name),
            Fixed::Enum(i) => format!(
                "usize::from({b}[0]) < {}",
                self.defs.ule_enums[*i].variants.len()
            ),
        }
    }

    pub fn raw_valid(&self, ty: &Raw, b: &str, depth: usize) -> String {
        match ty {
            Raw::U8 | Raw::I8 | Raw::Bytes(_) => "true".to_string(),
            Raw::Bool => format!("{b}[0] <= 1"),
            Raw::Char => format!("char_ok({b})"),
            Raw::Array(elem, n) => {
                let size = self.defs.raw_size(elem);
                if size == 0 || *n == 0 {
                    return "true".to_string();
                }
                let c = format!("c{depth}");
                match self.raw_valid(elem, &c, depth + 1).as_str() {
                    "true" => "true".to_string(),
                    inner => format!("{b}.chunks_exact({size}).all(|{c}| {inner})"),
                }
            }
            Raw::Packed(i) => format!("valid_{}({b})", self.defs.packed_ules[*i].name),
            Raw::Of(s) => self.sized_valid(s, b, depth),
        }
    }

    fn velem_valid(&self, e: &VElem, b: &str) -> String {
        match e {
            VElem::Str => format!("str_ok({b})"),
            VElem::Bytes => "true".to_string(),
            VElem::Companion(j) => format!("valid_{}({b})", self.defs.var_structs[*j].name),
        }
    }

    fn index_valid(&self, e: &VElem, t: &str) -> String {
        match self.velem_valid(e, "p").as_str() {
            "true" => format!("split_index({t}).is_some()"),
            check => format!("split_index({t}).is_some_and(|parts| parts.iter().all(|p| {check}))"),
        }
    }

    fn chunks_valid(&self, size: usize, check: String, t: &str) -> String {
        match check.as_str() {
            "true" => format!("{t}.len().is_multiple_of({size})"),
            _ => format!("all_chunks({t}, {size}, |c| {check})"),
        }
    }

    /// Whether `t` is valid as what a variable-size field is stored as.
    pub fn stored_valid(&self, u: &Unsized, t: &str) -> String {
        match u {
            Unsized::CowStr | Unsized::String | Unsized::BoxStr | Unsized::RefStr => {
                format!("str_ok({t})")
            }
            Unsized::CowSlice(r)
            | Unsized::Vec(r)
            | Unsized::BoxSlice(r)
            | Unsized::RefSlice(r) => {
                self.chunks_valid(self.defs.raw_size(r), self.raw_valid(r, "c", 1), t)
            }
            Unsized::Tessera(s) => {
                self.chunks_valid(self.defs.sized_size(s), self.sized_valid(s, "c", 1), t)
            }
            Unsized::VarTessera(e) => self.index_valid(e, t),
            Unsized::Custom(j) => format!("valid_{}({t})", self.defs.var_structs[*j].name),
        }
    }

    pub fn tail_valid(&self, tail: &Tail, t: &str) -> String {
        match tail {
            Tail::Str => format!("str_ok({t})"),
            Tail::Slice(r) => {
                self.chunks_valid(self.defs.raw_size(r), self.raw_valid(r, "c", 1), t)
            }
            Tail::Tessera(s) => {
                self.chunks_valid(self.defs.sized_size(s), self.sized_valid(s, "c", 1), t)
            }
            Tail::VarTessera(e) => self.index_valid(e, t),
            Tail::Packed(j) => format!("valid_{}({t})", self.defs.packed_vars[*j].name),
            Tail::Companion(j) => format!("valid_{}({t})", self.defs.var_structs[*j].name),
        }
    }

    /// The user field value read back from `s`, a reference to its stored form.
    pub fn unsized_decode(&self, u: &Unsized, s: &str) -> String {
        match u {
            Unsized::CowStr | Unsized::CowSlice(_) => format!("Cow::Borrowed({s})"),
            Unsized::Tessera(_) => format!("Tessera::from({s})"),
            Unsized::VarTessera(_) => format!("VarTessera::from({s})"),
            Unsized::Custom(j) => format!("decode_{}({s})", self.defs.var_structs[*j].name),
            Unsized::String => format!("String::from({s})"),
            Unsized::Vec(_) => format!("Vec::from({s})"),
            Unsized::BoxStr | Unsized::BoxSlice(_) => format!("Box::from({s})"),
            Unsized::RefStr | Unsized::RefSlice(_) => s.to_string(),
        }
    }
}
