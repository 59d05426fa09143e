use std::borrow::Cow;

use tessera::Tessera;

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Person`]. See [`Person`] for documentation."]
#[allow(missing_docs)]
pub struct PersonULE {
    pub id: <u32 as tessera::ule::AsULE>::ULE,
    pub name: str
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<PersonULE> for Person<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<PersonULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<str, _>(__IMPL_VarULE_FOR_PersonULE_ULE_SIZE, &self.name)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<PersonULE, str, _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.id),), &self.name)
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<PersonULE> for &'_ Person<'a> {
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
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, PersonULE> for Person<'a> {
    #[inline]
    fn tessera_from(other: &'a PersonULE) -> Self {
        Self {
            id: tessera::__derive::from_field(other.id),
            name: tessera::__derive::borrow_field(&other.name)
        }
    }
}

const __IMPL_VarULE_FOR_PersonULE_ULE_SIZE: usize = <(<u32 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for PersonULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (<u32 as tessera::ule::AsULE>::ULE,), str>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_PersonULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for PersonULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for PersonULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<Person, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for PersonULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for PersonULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for PersonULE {
    type Container = tessera::VarTessera<'a, PersonULE>;
    type Slice = tessera::VarTesseraSlice<PersonULE>;
    type GetType = PersonULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<PersonULE>;
}

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct List<'a>(u8, Tessera<'a, u16>);

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`List`]. See [`List`] for documentation."]
#[allow(missing_docs)]
struct ListULE(<u8 as tessera::ule::AsULE>::ULE, tessera::TesseraSlice<u16>);

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<ListULE> for List<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<ListULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<tessera::TesseraSlice<u16>, _>(__IMPL_VarULE_FOR_ListULE_ULE_SIZE, &self.1)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<ListULE, tessera::TesseraSlice<u16>, _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.0),), &self.1)
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<ListULE> for &'_ List<'a> {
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
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, ListULE> for List<'a> {
    #[inline]
    fn tessera_from(other: &'a ListULE) -> Self {
        Self(tessera::__derive::from_field(other.0), tessera::__derive::borrow_field(&other.1))
    }
}

const __IMPL_VarULE_FOR_ListULE_ULE_SIZE: usize = <(<u8 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for ListULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (<u8 as tessera::ule::AsULE>::ULE,), tessera::TesseraSlice<u16>>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<tessera::TesseraSlice<u16>>(bytes, __IMPL_VarULE_FOR_ListULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for ListULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for ListULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<List, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for ListULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for ListULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for ListULE {
    type Container = tessera::VarTessera<'a, ListULE>;
    type Slice = tessera::VarTesseraSlice<ListULE>;
    type GetType = ListULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<ListULE>;
}

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub(crate) struct Label<'a> {
    pub(crate) text: &'a [u8],
    weight: u16,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Label`]. See [`Label`] for documentation."]
#[allow(missing_docs)]
pub(crate) struct LabelULE {
    weight: <u16 as tessera::ule::AsULE>::ULE,
    pub(crate) text: [u8]
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<LabelULE> for Label<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<LabelULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<[u8], _>(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE, &self.text)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<LabelULE, [u8], _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.weight),), &self.text)
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<LabelULE> for &'_ Label<'a> {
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
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, LabelULE> for Label<'a> {
    #[inline]
    fn tessera_from(other: &'a LabelULE) -> Self {
        Self {
            weight: tessera::__derive::from_field(other.weight),
            text: tessera::__derive::borrow_field(&other.text)
        }
    }
}

const __IMPL_VarULE_FOR_LabelULE_ULE_SIZE: usize = <(<u16 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for LabelULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (<u16 as tessera::ule::AsULE>::ULE,), [u8]>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<[u8]>(bytes, __IMPL_VarULE_FOR_LabelULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for LabelULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for LabelULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<Label, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for LabelULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for LabelULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for LabelULE {
    type Container = tessera::VarTessera<'a, LabelULE>;
    type Slice = tessera::VarTesseraSlice<LabelULE>;
    type GetType = LabelULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<LabelULE>;
}

struct Owned {
    tag: char,
    text: String,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Owned`]. See [`Owned`] for documentation."]
#[allow(missing_docs)]
struct OwnedULE {
    tag: <char as tessera::ule::AsULE>::ULE,
    text: str
}

#[automatically_derived]
unsafe impl tessera::ule::EncodeAsVarULE<OwnedULE> for Owned {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<OwnedULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_len::<str, _>(__IMPL_VarULE_FOR_OwnedULE_ULE_SIZE, &self.text)
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var::<OwnedULE, str, _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.tag),), &self.text)
    }
}

#[automatically_derived]
unsafe impl tessera::ule::EncodeAsVarULE<OwnedULE> for &'_ Owned {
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

const __IMPL_VarULE_FOR_OwnedULE_ULE_SIZE: usize = <(<char as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for OwnedULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var::<Self, (<char as tessera::ule::AsULE>::ULE,), str>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<str>(bytes, __IMPL_VarULE_FOR_OwnedULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for OwnedULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for OwnedULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for OwnedULE {
    type Container = tessera::VarTessera<'a, OwnedULE>;
    type Slice = tessera::VarTesseraSlice<OwnedULE>;
    type GetType = OwnedULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<OwnedULE>;
}
