//! Writes, for each definition, its model functions (random value, expected
//! encoding, validity of bytes, reading back) and the check that runs it
//! through the harness, plus `run_all`.

use crate::exprs::Exprs;
use crate::model::*;

/// A field's size, and its validity test on a byte slice given by name.
type FieldCheck<'a> = (usize, Box<dyn Fn(&str) -> String + 'a>);

pub struct Checks<'d> {
    pub x: Exprs<'d>,
}

/// `expr` with its field list: braces for named fields, parentheses for tuples.
fn construct(name: &str, fields: &[(Option<String>, String)]) -> String {
    if fields.first().is_some_and(|(n, _)| n.is_none()) {
        let values: Vec<&str> = fields.iter().map(|(_, v)| v.as_str()).collect();
        format!("{name}({})", values.join(", "))
    } else {
        let values: Vec<String> = fields
            .iter()
            .map(|(n, v)| format!("{}: {v}", n.as_deref().unwrap_or_default()))
            .collect();
        format!("{name} {{ {} }}", values.join(", "))
    }
}

/// Refuses bytes too short for a sized prefix of `prefix` bytes.
fn prefix_guard(prefix: usize) -> String {
    match prefix {
        0 => String::new(),
        1 => "if b.is_empty() {\n        return false;\n    }\n    ".to_string(),
        _ => format!("if b.len() < {prefix} {{\n        return false;\n    }}\n    "),
    }
}

/// `a && b && ...` over the non-trivial checks, `true` if none.
fn all_of(checks: Vec<String>) -> String {
    let checks: Vec<String> = checks.into_iter().filter(|c| c != "true").collect();
    if checks.is_empty() {
        "true".to_string()
    } else {
        checks.join("\n        && ")
    }
}

impl Checks<'_> {
    fn defs(&self) -> &Defs {
        self.x.defs
    }

    /// Checks of the fields laid out back to back from offset 0 in `b`,
    /// each on a local slice `s<k>`: the bindings, then the checks.
    fn field_checks(&self, sizes_and_checks: Vec<FieldCheck<'_>>) -> (String, Vec<String>) {
        let mut offset = 0;
        let mut lets = String::new();
        let mut checks = Vec::new();
        for (k, (size, check)) in sizes_and_checks.into_iter().enumerate() {
            let local = format!("s{k}");
            let text = check(&local);
            if text != "true" {
                lets.push_str(&format!(
                    "let {local} = &b[{offset}..{}];\n    ",
                    offset + size
                ));
                checks.push(text);
            }
            offset += size;
        }
        (lets, checks)
    }

    pub fn ule_struct(&self, s: &UleStruct) -> String {
        let x = &self.x;
        let name = &s.name;
        let random: Vec<(Option<String>, String)> = s
            .fields
            .iter()
            .map(|f| (f.name.clone(), x.sized_rand(&f.ty)))
            .collect();
        let expect: Vec<String> = s
            .fields
            .iter()
            .enumerate()
            .map(|(i, f)| x.sized_expect(&f.ty, &format!("v.{}", f.access(i)), 1))
            .collect();
        let size: usize = s.fields.iter().map(|f| self.defs().sized_size(&f.ty)).sum();
        let (lets, checks) = self.field_checks(
            s.fields
                .iter()
                .map(|f| {
                    let check: Box<dyn Fn(&str) -> String> =
                        Box::new(move |b| x.sized_valid(&f.ty, b, 1));
                    (self.defs().sized_size(&f.ty), check)
                })
                .collect(),
        );
        let mut traits = Vec::new();
        if !s.flags.skip_ord {
            traits.push("fixed::order(report, &values);");
        }
        if s.derives.ord {
            traits.push("fixed::equality(report, &values);");
        }
        if s.flags.debug {
            traits.push("fixed::debug(report, &values);");
        }
        if s.flags.hash {
            traits.push("fixed::hash(report, &values);");
        }
        if !s.flags.skip_kv {
            traits.push("map::fixed_values(report, &values);");
            if s.derives.ord {
                traits.push("map::fixed(report, &values);");
            }
        }
        format!(
            r#"
fn random_{name}(r: &mut Rng) -> {name} {{
    {random}
}}

fn expected_{name}(v: &{name}, out: &mut Vec<u8>) {{
    {expect}
}}

fn valid_{name}(b: &[u8]) -> bool {{
    if b.len() != {size} {{
        return false;
    }}
    {lets}{checks}
}}

fn check_{name}(r: &mut Rng, report: &mut Report) {{
    let values: Vec<{name}> = (0..VALUES).map(|_| random_{name}(r)).collect();
    fixed::as_ule(report, &values, expected_{name}, fixed::Model {{ size: {size}, valid: valid_{name} }});
    {traits}
}}
"#,
            random = construct(name, &random),
            expect = expect.join("\n    "),
            checks = all_of(checks),
            traits = traits.join("\n    "),
        )
    }

    pub fn ule_enum(&self, e: &UleEnum) -> String {
        let name = &e.name;
        let n = e.variants.len();
        let mut by_value: Vec<&Variant> = e.variants.iter().collect();
        by_value.sort_by_key(|v| v.value);
        let variants: Vec<String> = by_value
            .iter()
            .map(|v| format!("{name}::{}", v.name))
            .collect();
        let mut traits = vec!["fixed::equality(report, &values);"];
        if !e.flags.skip_ord {
            traits.push("fixed::order(report, &values);");
        }
        if e.flags.debug {
            traits.push("fixed::debug(report, &values);");
        }
        if !e.flags.skip_kv {
            traits.push("map::fixed(report, &values);");
            traits.push("map::fixed_values(report, &values);");
        }
        format!(
            r#"
const VARIANTS_{name}: [{name}; {n}] = [{variants}];

fn random_{name}(r: &mut Rng) -> {name} {{
    VARIANTS_{name}[r.below({n})]
}}

fn expected_{name}(v: &{name}, out: &mut Vec<u8>) {{
    out.push(*v as u8);
}}

fn valid_{name}(b: &[u8]) -> bool {{
    b.len() == 1 && usize::from(b[0]) < {n}
}}

fn check_{name}(r: &mut Rng, report: &mut Report) {{
    fixed::enum_bytes(report, &VARIANTS_{name}, {name}::new_from_u8);
    let values: Vec<{name}> = (0..VALUES).map(|_| random_{name}(r)).collect();
    fixed::as_ule(report, &values, expected_{name}, fixed::Model {{ size: 1, valid: valid_{name} }});
    {traits}
}}
"#,
            variants = variants.join(", "),
            traits = traits.join("\n    "),
        )
    }

    pub fn packed_ule(&self, p: &PackedUle) -> String {
        let x = &self.x;
        let name = &p.name;
        let random: Vec<(Option<String>, String)> = p
            .fields
            .iter()
            .map(|f| (f.name.clone(), x.raw_rand(&f.ty)))
            .collect();
        let expect: Vec<String> = p
            .fields
            .iter()
            .enumerate()
            .map(|(i, f)| x.raw_expect(&f.ty, &format!("v.{}", f.access(i)), 1))
            .collect();
        let size: usize = p.fields.iter().map(|f| self.defs().raw_size(&f.ty)).sum();
        let (lets, checks) = self.field_checks(
            p.fields
                .iter()
                .map(|f| {
                    let check: Box<dyn Fn(&str) -> String> =
                        Box::new(move |b| x.raw_valid(&f.ty, b, 1));
                    (self.defs().raw_size(&f.ty), check)
                })
                .collect(),
        );
        format!(
            r#"
fn random_{name}(r: &mut Rng) -> {name} {{
    {random}
}}

fn expected_{name}(v: &{name}, out: &mut Vec<u8>) {{
    let v = *v;
    {expect}
}}

fn valid_{name}(b: &[u8]) -> bool {{
    if b.len() != {size} {{
        return false;
    }}
    {lets}{checks}
}}

fn check_{name}(r: &mut Rng, report: &mut Report) {{
    let values: Vec<{name}> = (0..VALUES).map(|_| random_{name}(r)).collect();
    fixed::packed(report, &values, expected_{name}, fixed::Model {{ size: {size}, valid: valid_{name} }});
}}
"#,
            random = construct(name, &random),
            expect = expect.join("\n    "),
            checks = all_of(checks),
        )
    }

    pub fn packed_var(&self, p: &PackedVar) -> String {
        let x = &self.x;
        let name = &p.name;
        let prefix: usize = p.fields.iter().map(|f| self.defs().raw_size(&f.ty)).sum();
        let random: Vec<String> = p
            .fields
            .iter()
            .map(|f| {
                format!(
                    "{{ let x = {}; {} }}",
                    x.raw_rand(&f.ty),
                    x.raw_expect(&f.ty, "x", 1)
                )
            })
            .collect();
        let (lets, mut checks) = self.field_checks(
            p.fields
                .iter()
                .map(|f| {
                    let check: Box<dyn Fn(&str) -> String> =
                        Box::new(move |b| x.raw_valid(&f.ty, b, 1));
                    (self.defs().raw_size(&f.ty), check)
                })
                .collect(),
        );
        checks.push(x.tail_valid(&p.tail.ty, "t"));
        let mut offset = 0;
        let mut fields = Vec::new();
        for (i, f) in p.fields.iter().enumerate() {
            let size = self.defs().raw_size(&f.ty);
            let expect = x.raw_expect(&f.ty, &format!("v.{}", f.access(i)), 1);
            fields.push(format!(
                "({{ let mut part = Vec::new(); {{ let out = &mut part; {expect} }} part == b[{offset}..{}] }})",
                offset + size
            ));
            offset += size;
        }
        let tail_ty = x.tail_ty(&p.tail.ty);
        let tail_access = p.tail.access(p.fields.len());
        fields.push(format!(
            "<{tail_ty} as VarULE>::as_byte_slice(&v.{tail_access}) == &b[{prefix}..]"
        ));
        format!(
            r#"
fn random_bytes_{name}(r: &mut Rng, out: &mut Vec<u8>) {{
    {random}
    {tail}
}}

fn valid_{name}(b: &[u8]) -> bool {{
    {guard}let t = &b[{prefix}..];
    {lets}{checks}
}}

fn fields_{name}(v: &{name}, b: &[u8]) -> bool {{
    {fields}
}}

fn check_{name}(r: &mut Rng, report: &mut Report) {{
    let encodings: Vec<Vec<u8>> = (0..VALUES)
        .map(|_| {{
            let mut out = Vec::new();
            random_bytes_{name}(r, &mut out);
            out
        }})
        .collect();
    var::packed::<{name}>(report, &encodings, valid_{name}, fields_{name});
}}
"#,
            random = random.join("\n    "),
            tail = x.tail_rand_bytes(&p.tail.ty),
            checks = all_of(checks),
            guard = prefix_guard(prefix),
            fields = fields.join("\n        && "),
        )
    }

    pub fn var_struct(&self, s: &VarStruct) -> String {
        let x = &self.x;
        let name = &s.name;
        let ule = &s.ule;
        let ty = s.ty_with("'static");
        let ty_any = s.ty_with("'_");
        let sized = s.sized_fields();
        let unsized_ = s.unsized_fields();
        let multi = unsized_.len() > 1;

        let random: Vec<(Option<String>, String)> = s
            .fields
            .iter()
            .map(|f| {
                let value = match &f.ty {
                    VarField::Sized(t) => x.sized_rand(t),
                    VarField::Unsized(u) => x.unsized_rand(u),
                };
                (f.name.clone(), value)
            })
            .collect();

        let mut expect: Vec<String> = sized
            .iter()
            .map(|(i, f, t)| x.sized_expect(t, &format!("v.{}", f.access(*i)), 1))
            .collect();
        let unsized_expect: Vec<String> = unsized_
            .iter()
            .map(|(i, f, u)| x.unsized_expect(u, &format!("v.{}", f.access(*i))))
            .collect();
        if multi {
            let parts: Vec<String> = unsized_expect
                .iter()
                .map(|e| {
                    format!("{{ let mut part = Vec::new(); {{ let out = &mut part; {e} }} part }}")
                })
                .collect();
            expect.push(format!(
                "let parts: Vec<Vec<u8>> = vec![{}];",
                parts.join(", ")
            ));
            expect.push("encode_index(&parts, out);".to_string());
        } else {
            expect.extend(unsized_expect);
        }

        let prefix: usize = sized
            .iter()
            .map(|(_, _, t)| self.defs().sized_size(t))
            .sum();
        let (lets, mut checks) = self.field_checks(
            sized
                .iter()
                .map(|(_, _, t)| {
                    let t = *t;
                    let check: Box<dyn Fn(&str) -> String> =
                        Box::new(move |b| x.sized_valid(t, b, 1));
                    (self.defs().sized_size(t), check)
                })
                .collect(),
        );
        let tail = "t";
        if multi {
            let parts: Vec<String> = unsized_
                .iter()
                .enumerate()
                .map(|(k, (_, _, u))| x.stored_valid(u, &format!("parts[{k}]")))
                .collect();
            checks.push(format!(
                "split_index({tail}).is_some_and(|parts| parts.len() == {} && {})",
                unsized_.len(),
                parts.join(" && ")
            ));
        } else {
            checks.push(x.stored_valid(unsized_[0].2, tail));
        }

        // Reading back: the companion holds the sized fields first, then the
        // tail (the field itself, or getters into the multi-field tail).
        let decode: Vec<(Option<String>, String)> = s
            .fields
            .iter()
            .enumerate()
            .map(|(i, f)| {
                let value = match &f.ty {
                    VarField::Sized(t) => {
                        format!(
                            "<{} as AsULE>::from_unaligned(u.{})",
                            x.sized_ty(t),
                            f.access(i)
                        )
                    }
                    VarField::Unsized(u) => {
                        let stored = if multi {
                            match &f.name {
                                Some(n) => format!("u.{n}()"),
                                None => format!("u.field_{i}()"),
                            }
                        } else {
                            format!("&u.{}", f.access(i))
                        };
                        x.unsized_decode(u, &stored)
                    }
                };
                (f.name.clone(), value)
            })
            .collect();
        let borrowable = s.borrowable();
        let (matches, reencoded) = if borrowable {
            (
                format!("decode_{name}(u) == *v && <{name} as TesseraFrom<{ule}>>::tessera_from(u) == *v"),
                format!("<{name} as TesseraFrom<{ule}>>::tessera_from(u)"),
            )
        } else {
            (
                format!("decode_{name}(u) == *v"),
                format!("decode_{name}(u)"),
            )
        };

        let mut traits = Vec::new();
        if !s.flags.skip_ord {
            traits.push(format!("var::order::<_, {ule}>(report, &values);"));
        }
        if s.derives.ord {
            traits.push(format!("var::equality::<_, {ule}>(report, &values);"));
        }
        if s.flags.debug {
            traits.push(format!("var::debug::<_, {ule}>(report, &values);"));
        }
        if s.flags.hash {
            traits.push(format!("var::hash::<_, {ule}>(report, &values);"));
        }
        if s.flags.serialize {
            traits.push(format!("var::serialize::<_, {ule}>(report, &values);"));
        }
        if s.flags.deserialize {
            traits.push(format!("var::deserialize::<_, {ule}>(report, &values);"));
        }
        if !s.flags.skip_kv {
            traits.push(format!("map::var_values::<_, {ule}>(report, &values);"));
            if !s.flags.skip_ord {
                traits.push(format!("map::var::<_, {ule}>(report, &values);"));
            }
        }
        format!(
            r#"
fn random_{name}(r: &mut Rng) -> {ty} {{
    {random}
}}

fn expected_{name}(v: &{ty_any}, out: &mut Vec<u8>) {{
    {expect}
}}

fn valid_{name}(b: &[u8]) -> bool {{
    {guard}let t = &b[{prefix}..];
    {lets}{checks}
}}

fn decode_{name}(u: &{ule}) -> {ty_any} {{
    {decode}
}}

fn matches_{name}(u: &{ule}, v: &{ty}) -> bool {{
    {matches}
}}

fn reencode_{name}(u: &{ule}) -> Vec<u8> {{
    let value = {reencoded};
    let boxed: Box<{ule}> = encode_varule_to_box(&value);
    <{ule} as VarULE>::as_byte_slice(&boxed).to_vec()
}}

fn check_{name}(r: &mut Rng, report: &mut Report) {{
    let values: Vec<{ty}> = (0..VALUES).map(|_| random_{name}(r)).collect();
    let model = var::Model {{
        expected: expected_{name},
        valid: valid_{name},
        matches: matches_{name},
        reencode: reencode_{name},
    }};
    var::var_struct(report, &values, &model);
    {traits}
}}
"#,
            random = construct(name, &random),
            expect = expect.join("\n    "),
            checks = all_of(checks),
            guard = prefix_guard(prefix),
            decode = construct(name, &decode),
            traits = traits.join("\n    "),
        )
    }
}
