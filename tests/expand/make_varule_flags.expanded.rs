use std::borrow::Cow;

#[derive(Clone, Debug, Hash, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Record<'a> {
    pub key: u16,
    #[serde(borrow)]
    pub value: Cow<'a, str>,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Record`]. See [`Record`] for documentation."]
#[allow(missing_docs)]
pub struct RecordULE {
    pub key: <u16 as tessera::ule::AsULE>::ULE,
    pub value: str
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<RecordULE> for Record<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<RecordULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<str, _>(__IMPL_VarULE_FOR_RecordULE_ULE_SIZE, &self.value)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<RecordULE, str, _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.key),), &self.value)
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<RecordULE> for &'_ Record<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

#[automatically_derived]
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, RecordULE> for Record<'a> {
    #[inline]
    fn tessera_from(other: &'a RecordULE) -> Self {
        Self {
            key: tessera::__derive::from_field(other.key),
            value: tessera::__derive::borrow_field(&other.value)
        }
    }
}

const __IMPL_VarULE_FOR_RecordULE_ULE_SIZE: usize = <(<u16 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for RecordULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (<u16 as tessera::ule::AsULE>::ULE,), str>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_RecordULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for RecordULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for RecordULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<Record, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for RecordULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for RecordULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for RecordULE {
    type Container = tessera::VarTessera<'a, RecordULE>;
    type Slice = tessera::VarTesseraSlice<RecordULE>;
    type GetType = RecordULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<RecordULE>;
}

#[automatically_derived]
impl tessera::__tessera_internal_reexport::serde::Serialize for RecordULE {
    fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error> where S: tessera::__tessera_internal_reexport::serde::Serializer {
        let this = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(self);
        <Record as tessera::__tessera_internal_reexport::serde::Serialize>::serialize(&this, serializer)
    }
}

#[automatically_derived]
impl<'de> tessera::__tessera_internal_reexport::serde::Deserialize<'de> for tessera::__tessera_internal_reexport::boxed::Box<RecordULE> {
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: tessera::__tessera_internal_reexport::serde::Deserializer<'de> {
        let this = <Record as tessera::__tessera_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
        Ok(tessera::ule::encode_varule_to_box(&this))
    }
}

#[automatically_derived]
impl core::fmt::Debug for RecordULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(self);
        <Record as core::fmt::Debug>::fmt(&this, f)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
#[automatically_derived]
impl core::hash::Hash for RecordULE {
    #[inline]
    fn hash<H>(&self, state: &mut H) where H: core::hash::Hasher {
        core::hash::Hash::hash(<RecordULE as tessera::ule::VarULE>::as_byte_slice(self), state);
    }
}

struct Tag<'a> {
    name: Name<'a>,
}

#[repr(transparent)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Tag`]. See [`Tag`] for documentation."]
#[allow(missing_docs)]
struct TagULE {
    name: NameULE
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<TagULE> for Tag<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<TagULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<NameULE, _>(__IMPL_VarULE_FOR_TagULE_ULE_SIZE, &self.name)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<TagULE, NameULE, _, _, _>(self, dst, (), &self.name)
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<TagULE> for &'_ Tag<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

#[automatically_derived]
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, TagULE> for Tag<'a> {
    #[inline]
    fn tessera_from(other: &'a TagULE) -> Self {
        Self { name: tessera::__derive::borrow_field(&other.name) }
    }
}

const __IMPL_VarULE_FOR_TagULE_ULE_SIZE: usize = 0;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for TagULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (), NameULE>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<NameULE>(bytes, __IMPL_VarULE_FOR_TagULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for TagULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for TagULE {}
