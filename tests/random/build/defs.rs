//! Writes the definitions as a user would: the macro attribute, helper
//! attributes spread over one or more lists in any order, derives and doc
//! comments mixed in, and field types written in more than one way.

use crate::exprs::Exprs;
use crate::model::*;
use crate::rng::Rng;

pub struct Defs<'d, 'r> {
    pub x: Exprs<'d>,
    pub rng: &'r mut Rng,
}

impl Defs<'_, '_> {
    fn doc(&mut self, text: &str) -> Option<String> {
        match self.rng.below(6) {
            0 => Some(format!("/// {text}")),
            1 => Some(format!("#[doc = \"{text}\"]")),
            _ => None,
        }
    }

    /// The `#[tessera::derive(...)]` and `#[tessera::skip_derive(...)]`
    /// attributes that give `flags`, in random spellings.
    fn helpers(&mut self, flags: &Flags) -> Vec<String> {
        let mut derive: Vec<&str> = Vec::new();
        for (on, name) in [
            (flags.debug, "Debug"),
            (flags.hash, "Hash"),
            (flags.serialize, "Serialize"),
            (flags.deserialize, "Deserialize"),
        ] {
            if on {
                derive.push(name);
            }
        }
        let mut skip: Vec<&str> = Vec::new();
        for (on, name) in [(flags.skip_ord, "Ord"), (flags.skip_kv, "TesseraMapKV")] {
            if on {
                skip.push(name);
            }
        }
        let mut attrs = self.helper_lists("derive", derive);
        attrs.extend(self.helper_lists("skip_derive", skip));
        attrs
    }

    fn helper_lists(&mut self, kind: &str, mut names: Vec<&str>) -> Vec<String> {
        self.rng.shuffle(&mut names);
        if !names.is_empty() && self.rng.chance(10) {
            let again = names[self.rng.below(names.len())];
            names.push(again);
        }
        let split = if names.len() > 1 && self.rng.chance(30) {
            self.rng.range(1, names.len() - 1)
        } else {
            names.len()
        };
        let mut lists: Vec<&[&str]> = vec![&names[..split]];
        if split < names.len() {
            lists.push(&names[split..]);
        }
        let mut attrs = Vec::new();
        for list in lists {
            if list.is_empty() && !self.rng.chance(8) {
                continue;
            }
            let root = if self.rng.chance(10) {
                "::tessera"
            } else {
                "tessera"
            };
            let comma = if !list.is_empty() && self.rng.chance(15) {
                ","
            } else {
                ""
            };
            attrs.push(format!("#[{root}::{kind}({}{comma})]", list.join(", ")));
        }
        attrs
    }

    fn derive_line(base: &[&str], ord: bool, derives: &Derives) -> String {
        let mut names: Vec<&str> = base.to_vec();
        if ord {
            names.extend(["Eq", "PartialOrd", "Ord"]);
        }
        if derives.ser {
            names.push("serde::Serialize");
        }
        if derives.de {
            names.push("serde::Deserialize");
        }
        format!("#[derive({})]", names.join(", "))
    }

    /// The macro attribute with the helper attributes after it, and the
    /// other lines (`derive`, `repr`, docs) in any order, sometimes before it.
    fn attr_block(
        &mut self,
        macro_attr: Option<String>,
        helpers: Vec<String>,
        others: Vec<String>,
        name: &str,
    ) -> String {
        let mut before: Vec<String> = Vec::new();
        let mut after = helpers;
        for line in others {
            if macro_attr.is_some() && self.rng.chance(10) {
                before.push(line);
            } else {
                after.push(line);
            }
        }
        if let Some(doc) = self.doc(&format!("Random type {name}.")) {
            after.push(doc);
        }
        if let Some(doc) = self.doc("Documented before the macro attribute.") {
            before.push(doc);
        }
        self.rng.shuffle(&mut before);
        self.rng.shuffle(&mut after);
        let lines: Vec<String> = before.into_iter().chain(macro_attr).chain(after).collect();
        lines.join("\n")
    }

    /// A name as written in a definition: sometimes as a raw identifier,
    /// which names the same item.
    fn spell(&mut self, name: &str) -> String {
        if self.rng.chance(8) {
            format!("r#{name}")
        } else {
            name.to_string()
        }
    }

    fn sized_decl(&mut self, ty: &Fixed) -> String {
        match ty {
            Fixed::Int(i) if self.rng.chance(10) => format!("::core::primitive::{}", i.name()),
            Fixed::Struct(_) | Fixed::Enum(_) if self.rng.chance(15) => {
                format!("crate::{}", self.x.sized_ty(ty))
            }
            _ => self.x.sized_ty(ty),
        }
    }

    fn field_line(
        &mut self,
        name: &Option<String>,
        vis: &str,
        attrs: Vec<String>,
        ty: String,
    ) -> String {
        let mut line = String::new();
        if let Some(doc) = self.doc("A field.") {
            line.push_str(&doc);
            line.push_str("\n    ");
        }
        for attr in attrs {
            line.push_str(&attr);
            line.push(' ');
        }
        line.push_str(vis);
        if let Some(name) = name {
            line.push_str(name);
            line.push_str(": ");
        }
        line.push_str(&ty);
        line
    }

    /// A struct body from field lines, with an occasional trivial where clause.
    fn body(&mut self, tuple: bool, lines: Vec<String>, where_ok: bool) -> String {
        let clause = if where_ok && self.rng.chance(6) {
            " where u8: Copy"
        } else {
            ""
        };
        if tuple {
            format!("({}){clause};", lines.join(", "))
        } else {
            format!("{clause} {{\n    {}\n}}", lines.join(",\n    "))
        }
    }

    pub fn ule_struct(&mut self, s: &UleStruct) -> String {
        let tuple = s.fields[0].name.is_none();
        let helpers = self.helpers(&s.flags);
        let others = vec![Self::derive_line(
            &["Copy", "Clone", "Debug", "PartialEq"],
            s.derives.ord,
            &s.derives,
        )];
        let attrs = {
            let ule = self.spell(&s.ule);
            self.attr_block(
                Some(format!("#[make_ule({ule})]")),
                helpers,
                others,
                &s.name,
            )
        };
        let lines: Vec<String> = s
            .fields
            .iter()
            .map(|f| {
                let ty = self.sized_decl(&f.ty);
                self.field_line(&f.name, f.vis, Vec::new(), ty)
            })
            .collect();
        let body = self.body(tuple, lines, true);
        format!("{attrs}\n{}struct {}{body}\n", s.vis, self.spell(&s.name))
    }

    pub fn ule_enum(&mut self, e: &UleEnum) -> String {
        let helpers = self.helpers(&e.flags);
        let others = vec![
            "#[repr(u8)]".to_string(),
            Self::derive_line(&["Copy", "Clone", "Debug", "PartialEq"], true, &e.derives),
        ];
        let attrs = {
            let ule = self.spell(&e.ule);
            self.attr_block(
                Some(format!("#[make_ule({ule})]")),
                helpers,
                others,
                &e.name,
            )
        };
        let variants: Vec<String> = e
            .variants
            .iter()
            .map(|v| {
                let doc = self
                    .doc("A variant.")
                    .map(|d| format!("{d}\n    "))
                    .unwrap_or_default();
                format!("{doc}{} = {}", v.name, v.literal)
            })
            .collect();
        let comma = if self.rng.chance(50) { "," } else { "" };
        format!(
            "{attrs}\n{}enum {} {{\n    {}{comma}\n}}\n",
            e.vis,
            self.spell(&e.name),
            variants.join(",\n    ")
        )
    }

    pub fn packed_ule(&mut self, p: &PackedUle) -> String {
        let tuple = p.fields[0].name.is_none();
        let d = self.x.defs;
        let mut derive = vec!["ULE", "Copy", "Clone", "PartialEq", "Eq"];
        if p.fields.iter().all(|f| d.raw_debug(&f.ty)) {
            derive.push("Debug");
        }
        if p.fields.iter().all(|f| d.raw_ord(&f.ty)) {
            derive.extend(["PartialOrd", "Ord"]);
        }
        self.rng.shuffle(&mut derive);
        let others = vec![format!("#[derive({})]", derive.join(", ")), p.repr.clone()];
        let attrs = self.attr_block(None, Vec::new(), others, &p.name);
        let lines: Vec<String> = p
            .fields
            .iter()
            .map(|f| {
                let ty = self.x.raw_ty(&f.ty);
                self.field_line(&f.name, f.vis, Vec::new(), ty)
            })
            .collect();
        let body = self.body(tuple, lines, false);
        format!("{attrs}\npub struct {}{body}\n", self.spell(&p.name))
    }

    pub fn packed_var(&mut self, p: &PackedVar) -> String {
        let tuple = p.tail.name.is_none();
        let others = vec!["#[derive(VarULE)]".to_string(), p.repr.clone()];
        let attrs = self.attr_block(None, Vec::new(), others, &p.name);
        let mut lines: Vec<String> = p
            .fields
            .iter()
            .map(|f| {
                let ty = self.x.raw_ty(&f.ty);
                self.field_line(&f.name, f.vis, Vec::new(), ty)
            })
            .collect();
        let tail_ty = self.x.tail_ty(&p.tail.ty);
        lines.push(self.field_line(&p.tail.name, p.tail.vis, Vec::new(), tail_ty));
        let body = self.body(tuple, lines, false);
        format!("{attrs}\npub struct {}{body}\n", self.spell(&p.name))
    }

    pub fn var_struct(&mut self, s: &VarStruct) -> String {
        let helpers = self.helpers(&s.flags);
        let others = vec![Self::derive_line(
            &["Debug", "PartialEq"],
            s.derives.ord,
            &s.derives,
        )];
        let attrs = {
            let ule = self.spell(&s.ule);
            self.attr_block(
                Some(format!("#[make_varule({ule})]")),
                helpers,
                others,
                &s.name,
            )
        };
        let lt = s.lifetime.clone().unwrap_or_default();
        let lines: Vec<String> = s
            .fields
            .iter()
            .map(|f| {
                let mut attrs = Vec::new();
                let ty = match &f.ty {
                    VarField::Sized(ty) => self.sized_decl(ty),
                    VarField::Unsized(u) => {
                        match u {
                            Unsized::Custom(j) => {
                                let x = &self.x.defs.var_structs[*j];
                                attrs.push(format!("#[tessera::varule({})]", x.ule));
                                if s.derives.de {
                                    attrs.push("#[serde(borrow)]".to_string());
                                }
                            }
                            Unsized::Tessera(_) | Unsized::VarTessera(_) if s.derives.de => {
                                attrs.push("#[serde(borrow)]".to_string());
                            }
                            // A custom name on a reference field is ignored.
                            Unsized::RefStr | Unsized::RefSlice(_) if self.rng.chance(10) => {
                                attrs.push("#[tessera::varule(IgnoredULE)]".to_string());
                            }
                            _ => {}
                        }
                        let ty = self.x.unsized_ty(u, &lt);
                        if matches!(u, Unsized::Custom(_)) && self.rng.chance(20) {
                            format!("crate::{ty}")
                        } else {
                            ty
                        }
                    }
                };
                self.rng.shuffle(&mut attrs);
                self.field_line(&f.name, f.vis, attrs, ty)
            })
            .collect();
        let generics = s
            .lifetime
            .as_ref()
            .map(|lt| format!("<{lt}>"))
            .unwrap_or_default();
        let body = self.body(s.is_tuple(), lines, true);
        format!(
            "{attrs}\n{}struct {}{generics}{body}\n",
            s.vis,
            self.spell(&s.name)
        )
    }
}
