use std::borrow::Cow;

use tessera::{Tessera, VarTessera};

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub data: Tessera<'a, u16>,
}

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Entry`]. See [`Entry`] for documentation."]
#[allow(missing_docs)]
pub struct EntryULE {
    pub id: <u32 as tessera::ule::AsULE>::ULE,
    unsized_fields: tessera::ule::MultiFieldsULE
}

impl EntryULE {
    #[doc = "Access the VarULE type behind the unsized `name` field"]
    #[inline]
    pub fn name<'a>(&'a self) -> &'a str {
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind the unsized `data` field"]
    #[inline]
    pub fn data<'a>(&'a self) -> &'a tessera::TesseraSlice<u16> {
        unsafe {
            self.unsized_fields.get_field::<tessera::TesseraSlice<u16>>(1usize)
        }
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<EntryULE> for Entry<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<EntryULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_multi_len::<(&str, &tessera::TesseraSlice<u16>), _>(__IMPL_VarULE_FOR_EntryULE_ULE_SIZE, (&self.name, &self.data))
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var_multi::<EntryULE, (&str, &tessera::TesseraSlice<u16>), _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.id),), (&self.name, &self.data))
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<EntryULE> for &'_ Entry<'a> {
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
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, EntryULE> for Entry<'a> {
    #[inline]
    fn tessera_from(other: &'a EntryULE) -> Self {
        Self {
            id: tessera::__derive::from_field(other.id),
            name: tessera::__derive::borrow_field(other.name()),
            data: tessera::__derive::borrow_field(other.data())
        }
    }
}

const __IMPL_VarULE_FOR_EntryULE_ULE_SIZE: usize = <(<u32 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for EntryULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var_multi::<Self, (<u32 as tessera::ule::AsULE>::ULE,), (&str, &tessera::TesseraSlice<u16>)>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<tessera::ule::MultiFieldsULE>(bytes, __IMPL_VarULE_FOR_EntryULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for EntryULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for EntryULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<Entry, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for EntryULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for EntryULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for EntryULE {
    type Container = tessera::VarTessera<'a, EntryULE>;
    type Slice = tessera::VarTesseraSlice<EntryULE>;
    type GetType = EntryULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<EntryULE>;
}

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Row<'a>(u32, Cow<'a, str>, Cow<'a, [u8]>, VarTessera<'a, str>);

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Row`]. See [`Row`] for documentation."]
#[allow(missing_docs)]
struct RowULE(<u32 as tessera::ule::AsULE>::ULE, tessera::ule::MultiFieldsULE);

impl RowULE {
    #[doc = "Access the VarULE type behind tuple struct field #1"]
    #[inline]
    pub fn field_1<'a>(&'a self) -> &'a str {
        unsafe { self.1.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind tuple struct field #2"]
    #[inline]
    pub fn field_2<'a>(&'a self) -> &'a [u8] {
        unsafe { self.1.get_field::<[u8]>(1usize) }
    }
    #[doc = "Access the VarULE type behind tuple struct field #3"]
    #[inline]
    pub fn field_3<'a>(&'a self) -> &'a tessera::VarTesseraSlice<str> {
        unsafe { self.1.get_field::<tessera::VarTesseraSlice<str>>(2usize) }
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<RowULE> for Row<'a> {
    #[inline]
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        tessera::__derive::encode_as_one_slice::<RowULE, Self, R, _>(self, cb)
    }
    #[inline]
    fn encode_var_ule_len(&self) -> usize {
        tessera::__derive::var_multi_len::<(&str, &[u8], &tessera::VarTesseraSlice<str>), _>(__IMPL_VarULE_FOR_RowULE_ULE_SIZE, (&self.1, &self.2, &self.3))
    }
    #[inline]
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        tessera::__derive::write_var_multi::<RowULE, (&str, &[u8], &tessera::VarTesseraSlice<str>), _, _, _>(self, dst, (tessera::ule::AsULE::to_unaligned(self.0),), (&self.1, &self.2, &self.3))
    }
}

#[automatically_derived]
unsafe impl<'a> tessera::ule::EncodeAsVarULE<RowULE> for &'_ Row<'a> {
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
impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, RowULE> for Row<'a> {
    #[inline]
    fn tessera_from(other: &'a RowULE) -> Self {
        Self(tessera::__derive::from_field(other.0), tessera::__derive::borrow_field(other.field_1()), tessera::__derive::borrow_field(other.field_2()), tessera::__derive::borrow_field(other.field_3()))
    }
}

const __IMPL_VarULE_FOR_RowULE_ULE_SIZE: usize = <(<u32 as tessera::ule::AsULE>::ULE,) as tessera::__derive::SizedFields>::SIZE;

#[automatically_derived]
unsafe impl tessera::ule::VarULE for RowULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        tessera::__derive::validate_var_multi::<Self, (<u32 as tessera::ule::AsULE>::ULE,), (&str, &[u8], &tessera::VarTesseraSlice<str>)>(bytes)
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        tessera::__derive::with_tail_len(bytes, tessera::__derive::tail_ptr::<tessera::ule::MultiFieldsULE>(bytes, __IMPL_VarULE_FOR_RowULE_ULE_SIZE) as *mut [()]) as *mut Self
    }
}

#[automatically_derived]
impl core::cmp::PartialOrd for RowULE {
    #[inline]
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        tessera::__derive::partial_cmp_total::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Ord for RowULE {
    #[inline]
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        tessera::__derive::cmp_borrowed::<Row, Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::PartialEq for RowULE {
    #[inline]
    fn eq(&self, other: &Self) -> bool {
        tessera::__derive::eq_bytes::<Self>(self, other)
    }
}

#[automatically_derived]
impl core::cmp::Eq for RowULE {}

#[automatically_derived]
impl<'a> tessera::maps::TesseraMapKV<'a> for RowULE {
    type Container = tessera::VarTessera<'a, RowULE>;
    type Slice = tessera::VarTesseraSlice<RowULE>;
    type GetType = RowULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<RowULE>;
}
