use std::borrow::Cow;

use tessera::{Tessera, VarTessera};

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Entry<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
    pub data: Tessera<'a, u16>,
}

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u32 {}
};

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u16 {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Entry`]. See [`Entry`] for documentation."]
#[allow(missing_docs)]
pub struct EntryULE {
    pub id: <u32 as tessera::ule::AsULE>::ULE,
    unsized_fields: tessera::ule::MultiFieldsULE
}

impl EntryULE {
    #[doc = "Access the VarULE type behind the unsized `name` field"]
    pub fn name<'a>(&'a self) -> &'a str {
        unsafe { self.unsized_fields.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind the unsized `data` field"]
    pub fn data<'a>(&'a self) -> &'a tessera::TesseraSlice<u16> {
        unsafe {
            self.unsized_fields.get_field::<tessera::TesseraSlice<u16>>(1usize)
        }
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<EntryULE> for Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<EntryULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>() + 0, tessera::ule::MultiFieldsULE::compute_encoded_len_for(&[<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,), <tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>::encode_var_ule_len(&*self.data,)])) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessera::ule::AsULE::to_unaligned(self.id);
        let unaligned_slice = &[unaligned];
        let src = <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        let lengths = [<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,), <tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>::encode_var_ule_len(&*self.data,)];
        let mut multi = tessera::ule::MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.name);
            multi.set_field_at::<tessera::TesseraSlice<u16>, tessera::TesseraSlice<u16>>(1usize, &*self.data);
        }
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<EntryULE> for &'_ Entry<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, EntryULE> for Entry<'a> {
    fn tessera_from(other: &'a EntryULE) -> Self {
        Self {
            id: <u32 as tessera::ule::AsULE>::from_unaligned(other.id),
            name: <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>::tessera_from(&other.name()),
            data: <Tessera<'a, u16> as tessera::__tessera_internal_reexport::TesseraFrom<'a, tessera::TesseraSlice<u16>>>::tessera_from(&other.data())
        }
    }
}

const __IMPL_VarULE_FOR_EntryULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for EntryULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_EntryULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_EntryULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        let multi = tessera::ule::MultiFieldsULE::parse_byte_slice(last_field_bytes)?;
        if multi.len() != 2usize {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<tessera::TesseraSlice<u16>>(1usize)?;
        }
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_EntryULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_EntryULE_ULE_SIZE),);
        let unsized_ptr = <tessera::ule::MultiFieldsULE as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for EntryULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for EntryULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Entry as tessera::__tessera_internal_reexport::TesseraFrom<EntryULE>>::tessera_from(self);
        let other = <Entry as tessera::__tessera_internal_reexport::TesseraFrom<EntryULE>>::tessera_from(other);
        <Entry as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for EntryULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for EntryULE {}

impl<'a> tessera::maps::TesseraMapKV<'a> for EntryULE {
    type Container = tessera::VarTessera<'a, EntryULE>;
    type Slice = tessera::VarTesseraSlice<EntryULE>;
    type GetType = EntryULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<EntryULE>;
}

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct Row<'a>(u32, Cow<'a, str>, Cow<'a, [u8]>, VarTessera<'a, str>);

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u32 {}
};

const _: () = {
    trait _Check: tessera::ule::ULE {}
    impl<'a> _Check for u8 {}
};

const _: () = {
    trait _Check: tessera::ule::VarULE {}
    impl<'a> _Check for str {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Row`]. See [`Row`] for documentation."]
#[allow(missing_docs)]
struct RowULE(<u32 as tessera::ule::AsULE>::ULE, tessera::ule::MultiFieldsULE);

impl RowULE {
    #[doc = "Access the VarULE type behind tuple struct field #1"]
    pub fn field_1<'a>(&'a self) -> &'a str {
        unsafe { self.1.get_field::<str>(0usize) }
    }
    #[doc = "Access the VarULE type behind tuple struct field #2"]
    pub fn field_2<'a>(&'a self) -> &'a [u8] {
        unsafe { self.1.get_field::<[u8]>(1usize) }
    }
    #[doc = "Access the VarULE type behind tuple struct field #3"]
    pub fn field_3<'a>(&'a self) -> &'a tessera::VarTesseraSlice<str> {
        unsafe { self.1.get_field::<tessera::VarTesseraSlice<str>>(2usize) }
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<RowULE> for Row<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<RowULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>() + 0, tessera::ule::MultiFieldsULE::compute_encoded_len_for(&[<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1,), <[u8] as tessera::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.2,), <tessera::VarTesseraSlice<str> as tessera::ule::EncodeAsVarULE<tessera::VarTesseraSlice<str>>>::encode_var_ule_len(&*self.3,)])) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessera::ule::AsULE::to_unaligned(self.0);
        let unaligned_slice = &[unaligned];
        let src = <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        let lengths = [<str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1,), <[u8] as tessera::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.2,), <tessera::VarTesseraSlice<str> as tessera::ule::EncodeAsVarULE<tessera::VarTesseraSlice<str>>>::encode_var_ule_len(&*self.3,)];
        let mut multi = tessera::ule::MultiFieldsULE::new_from_lengths_partially_initialized(&lengths, out);
        unsafe {
            multi.set_field_at::<str, str>(0usize, &*self.1);
            multi.set_field_at::<[u8], [u8]>(1usize, &*self.2);
            multi.set_field_at::<tessera::VarTesseraSlice<str>, tessera::VarTesseraSlice<str>>(2usize, &*self.3);
        }
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<RowULE> for &'_ Row<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        (**self).encode_var_ule_as_slices(cb)
    }
    fn encode_var_ule_len(&self) -> usize {
        (**self).encode_var_ule_len()
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        (**self).encode_var_ule_write(dst)
    }
}

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, RowULE> for Row<'a> {
    fn tessera_from(other: &'a RowULE) -> Self {
        Self(<u32 as tessera::ule::AsULE>::from_unaligned(other.0), <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>::tessera_from(&other.field_1()), <Cow<'a, [u8]> as tessera::__tessera_internal_reexport::TesseraFrom<'a, [u8]>>::tessera_from(&other.field_2()), <VarTessera<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, tessera::VarTesseraSlice<str>>>::tessera_from(&other.field_3()))
    }
}

const __IMPL_VarULE_FOR_RowULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for RowULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_RowULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_RowULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        let multi = tessera::ule::MultiFieldsULE::parse_byte_slice(last_field_bytes)?;
        if multi.len() != 3usize {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        unsafe {
            multi.validate_field::<str>(0usize)?;
            multi.validate_field::<[u8]>(1usize)?;
            multi.validate_field::<tessera::VarTesseraSlice<str>>(2usize)?;
        }
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_RowULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_RowULE_ULE_SIZE),);
        let unsized_ptr = <tessera::ule::MultiFieldsULE as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for RowULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for RowULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Row as tessera::__tessera_internal_reexport::TesseraFrom<RowULE>>::tessera_from(self);
        let other = <Row as tessera::__tessera_internal_reexport::TesseraFrom<RowULE>>::tessera_from(other);
        <Row as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for RowULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for RowULE {}

impl<'a> tessera::maps::TesseraMapKV<'a> for RowULE {
    type Container = tessera::VarTessera<'a, RowULE>;
    type Slice = tessera::VarTesseraSlice<RowULE>;
    type GetType = RowULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<RowULE>;
}
