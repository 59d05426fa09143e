// The companion's tail: a single unsized field stored as itself, or several
// stored in one MultiFieldsULE addressed by their position among the unsized
// fields.
#include "macros/make_varule/unsized.h"
#include "syntax/quote.h"

namespace tessera::make_varule {

UnsizedFields::UnsizedFields(Vec<UnsizedField> fields) : fields_(fields) {
  // Must run before the builders, since single-field handling throughout the class takes
  // `fields_.front()`.
  if (fields_.empty()) internal_abort("Must have at least one unsized field");
  multi_tys_ = build_multi_tys();
  field_refs_ = build_field_refs();
}

Tokens UnsizedFields::varule_ty() const {
  if (single()) return fields_.front().varule_ty;
  static const Template tpl("tessera::ule::MultiFieldsULE");
  return tpl.expand({});
}

// A tuple struct with several unsized fields gets no setter, because its tail is declared by
// position.
Tokens UnsizedFields::varule_setter() const {
  if (single()) return fields_.front().field.setter();
  if (!named()) return {};
  static const Template tpl("unsized_fields:");
  return tpl.expand({});
}

// A shared tail gets no visibility and so stays private; users reach its contents through the
// generated getters.
Tokens UnsizedFields::varule_vis() const {
  if (single()) return fields_.front().field.field->vis.tokens;
  return {};
}

Tokens UnsizedFields::varule_accessor() const {
  // In a tuple struct the tail takes the place of the first unsized field: for `Foo(u8, &str,
  // &[u8])` that is `.1`. This holds only while the sized fields come first.
  if (single() || !named()) return fields_.front().field.accessor;
  return copy_one(ident_token("unsized_fields"));
}

Tokens UnsizedFields::build_multi_tys() const {
  // An empty result steers the callers: two to eight fields use the runtime's tuple functions, and
  // nine or more make them emit code for each field. For a `&str` and a `&[u8]` field the list is
  // `&str, &[u8]`.
  if (single() || fields_.size() > kMaxMultiFields) return {};
  static const Template tpl("&#varule_ty");
  TokenBuf tys;
  tys.reserve(10 * fields_.len);  // `&`, a type of a few tokens and a comma each
  ListWriter list(tys);
  for (const UnsizedField& f : fields_) tpl.expand_into(list.next(), {{"varule_ty", f.varule_ty}});
  return tys.view();  // of two fields or more: no trailing comma
}

// `&self.a, &self.b`: the fields, for the runtime's calls that encode each
// with its own type's EncodeAsVarULE; one field is `&self.a`, no tuple.
Tokens UnsizedFields::build_field_refs() const {
  // Has the same upper limit as the types, so whenever `multi_tys_` is non-empty these references
  // are filled in too, and callers test only the types.
  if (fields_.size() > kMaxMultiFields) return {};
  TokenBuf values;
  values.reserve(5 * fields_.len);  // `&self.`, the accessor and a comma each
  ListWriter list(values);
  for (const UnsizedField& f : fields_) f.write_field_ref(list.next());
  return values.view();
}

// The emitted code reads a `last_field_bytes` variable and uses `?`, so it must be spliced where
// that name is in scope and the function returns a compatible Result.
Tokens UnsizedFields::varule_validator() const {
  if (single()) return {};
  if (Tokens tys = multi_tys(); !tys.empty()) {
    static const Template tpl(R"(
        tessera::__derive::validate_multi::<Self, (#tys)>(last_field_bytes)?;
    )");
    return tpl.expand({{"tys", tys}});
  }
  static const Template check_tpl("multi.validate_field::<#varule_ty>(#i)?");
  Vec<Tokens> checks;
  // `i` counts unsized fields only, so the first is 0 however many sized fields precede it. A
  // `str` there gives `multi.validate_field::<str>(0)?`.
  for (std::uint32_t i = 0; i < fields_.size(); ++i)
    checks.push(check_tpl.expand({{"varule_ty", fields_[i].varule_ty}, {"i", lit_usize(i)}}));
  // The stored field count must match exactly: extra fields would give one
  // value several valid encodings, breaking the byte-wise equality and hash.
  static const Template tpl(R"(
      let multi = tessera::ule::MultiFieldsULE::parse_byte_slice(last_field_bytes)?;
      if multi.len() != #count {
          return Err(tessera::TesseraError::parse::<Self>());
      }
      // SAFETY: validate_field only validates; it is unsafe to mirror get_field.
      unsafe {
          #checks
      }
  )");
  return tpl.expand({{"count", lit_usize(fields_.size())}, {"checks", join_terminated(checks, ';')}});
}

// One length expression per field, in declaration order; that order fixes which slot of the tail
// each length describes.
Vec<Tokens> UnsizedFields::length_exprs() const {
  Vec<Tokens> out;
  const Token method = ident_token("encode_var_ule_len");
  for (const UnsizedField& field : fields_) out.push(field.encode_func(one(method), {}));
  return out;
}

// Picks among three forms by field count: one field, a tuple of two to eight, or a slice of
// separately computed lengths.
Tokens UnsizedFields::encode_len(const Ident& size_const) const {
  if (single()) {
    const UnsizedField& f = fields_.front();
    static const Template tpl("tessera::__derive::var_len::<#varule_ty, _>(#size_const, #value)");
    return tpl.expand({{"varule_ty", f.varule_ty}, {"size_const", size_const}, {"value", field_refs_}});
  }
  if (Tokens tys = multi_tys(); !tys.empty()) {
    static const Template tpl("tessera::__derive::var_multi_len::<(#tys), _>(#size_const, (#values))");
    return tpl.expand({{"tys", tys}, {"size_const", size_const}, {"values", field_refs_}});
  }
  static const Template tpl(R"(
      tessera::__derive::encoded_len(#size_const, tessera::ule::MultiFieldsULE::compute_encoded_len_for(&[#length_exprs]))
  )");
  return tpl.expand({{"size_const", size_const}, {"length_exprs", join(length_exprs(), ',')}});
}

// The template's parentheses alone do not make a tuple: in Rust `(x)` is just `x`, so a lone sized
// value must arrive with its trailing comma.
Tokens UnsizedFields::encode_all(const Ident& ule_name, Tokens sized_values) const {
  if (single()) {
    const UnsizedField& f = fields_.front();
    static const Template tpl(R"(
        tessera::__derive::write_var::<#ule_name, #varule_ty, _, _, _>(self, dst, (#sized_values), #value)
    )");
    return tpl.expand(
        {{"ule_name", ule_name}, {"varule_ty", f.varule_ty}, {"sized_values", sized_values}, {"value", field_refs_}});
  }
  if (Tokens tys = multi_tys(); !tys.empty()) {
    static const Template tpl(R"(
        tessera::__derive::write_var_multi::<#ule_name, (#tys), _, _, _>(self, dst, (#sized_values), (#values))
    )");
    return tpl.expand({{"ule_name", ule_name}, {"tys", tys}, {"sized_values", sized_values}, {"values", field_refs_}});
  }
  // Tells the caller that no single call exists, so the sized prefix has to be written separately
  // and the tail through encode_write.
  return {};
}

Tokens UnsizedFields::encode_write(Tokens dst) const {
  if (single()) {
    const Token method = ident_token("encode_var_ule_write");
    return fields_.front().encode_func(one(method), dst);
  }
  if (Tokens tys = multi_tys(); !tys.empty()) {
    static const Template tpl("tessera::__derive::write_multi::<(#tys), _>(#dst, (#values))");
    return tpl.expand({{"tys", tys}, {"dst", dst}, {"values", field_refs_}});
  }
  static const Template set_tpl(R"(
      multi.set_field_at::<#varule_ty, #encodeable_ty>(#i, #encodeable_value)
  )");
  Vec<Tokens> field_sets;
  // Uses the same numbering as the validator and the getters. All three must change together, as
  // the getters read a field unchecked as the type stored under its index.
  for (std::uint32_t i = 0; i < fields_.size(); ++i) {
    UnsizedField::Encodeable encodeable = fields_[i].encodeable_tokens();
    field_sets.push(set_tpl.expand({{"varule_ty", fields_[i].varule_ty},
                                    {"encodeable_ty", encodeable.ty},
                                    {"i", lit_usize(i)},
                                    {"encodeable_value", encodeable.value}}));
  }
  // The lengths come first because they lay out the tail before any data is written. Each field
  // must then be set, or its part of `dst` stays uninitialised. `lengths` is a local because the
  // constructor borrows it.
  static const Template tpl(R"(
      let lengths = [#length_exprs];
      let mut multi = tessera::ule::MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, #dst);
      // SAFETY: field i is written as the type the getters and the validation
      // read it as, and its length is the one given for it above (checked).
      unsafe {
          #field_sets
      }
  )");
  return tpl.expand(
      {{"length_exprs", join(length_exprs(), ',')}, {"dst", dst}, {"field_sets", join_terminated(field_sets, ';')}});
}

// One owning field is enough to rule out the whole conversion: a struct with a `&str` and a
// `String` gets no TesseraFrom impl.
bool UnsizedFields::has_zf() const {
  for (const UnsizedField& f : fields_)
    if (!f.kind.has_zf()) return false;
  return true;
}

void UnsizedFields::write_zf_setters(ListWriter& field_inits) const {
  // A lone field has no generated getter, so it is borrowed straight from the companion's own
  // field.
  if (single()) {
    // The companion holds the field itself.
    static const Template tpl(R"(
        #setter tessera::__derive::borrow_field(&other.#accessor)
    )");
    const UnsizedField& f = fields_.front();
    tpl.expand_into(field_inits.next(), {{"setter", f.field.setter()}, {"accessor", f.field.accessor}});
    return;
  }
  // Each field is reached through the companion's getter for it.
  static const Template tpl(R"(
      #setter tessera::__derive::borrow_field(other.#getter())
  )");
  // Continues the caller's list after the sized fields, so the order must stay that of the
  // declaration: a tuple struct is initialised by position.
  for (const UnsizedField& f : fields_) {
    tpl.expand_into(field_inits.next(), {{"setter", f.field.setter()}, {"getter", f.field.getter()}});
  }
}

Tokens UnsizedFields::maybe_multi_getters() const {
  // With one field the tail is that field, reachable under its own name and visibility.
  if (single()) return {};
  static const Template tpl(R"(
      #[doc = #doc]
      #[inline]
      pub fn #getter<'a>(&'a self) -> &'a #varule_ty {
          // SAFETY: a companion exists only as validated bytes (validation
          // checks field #i as this type) or as bytes encoded with field #i
          // written as this type.
          unsafe {
              self.#tail_accessor.get_field::<#varule_ty>(#i)
          }
      }
  )");
  // The same for every getter: they all read from one tail and differ only in index and type.
  Tokens tail_accessor = varule_accessor();
  TokenBuf out;
  // A getter is about 50 tokens: room for all of them at once, not regrown.
  out.reserve(64 * fields_.size());
  // With unsized fields `a: &str` and `b: &[u8]`, the getter for `a` calls `get_field::<str>(0)`
  // and the one for `b` calls `get_field::<[u8]>(1)`.
  for (std::uint32_t i = 0; i < fields_.size(); ++i) {
    const UnsizedField& f = fields_[i];
    tpl.expand_into(out, {{"doc", literal_token(f.field.getter_doc("Access the VarULE type behind "))},
                          {"getter", f.field.getter()},
                          {"varule_ty", f.varule_ty},
                          {"tail_accessor", tail_accessor},
                          {"i", lit_usize(i)}});
  }
  return out.view();
}

}  // namespace tessera::make_varule
