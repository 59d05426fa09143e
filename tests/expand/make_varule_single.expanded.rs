use std::borrow::Cow;

use tessera::Tessera;

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Person<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
}

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u32 {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Person`]. See [`Person`] for documentation."]
#[allow(missing_docs)]
pub struct PersonULE {
    pub id: <u32 as tessera::ule::AsULE>::ULE,
    pub name: str
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<PersonULE> for Person<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<PersonULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>() + 0, <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name,)) {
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
        <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.name, out)
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<PersonULE> for &'_ Person<'a> {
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

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, PersonULE> for Person<'a> {
    fn tessera_from(other: &'a PersonULE) -> Self {
        Self {
            id: <u32 as tessera::ule::AsULE>::from_unaligned(other.id),
            name: <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>::tessera_from(&other.name)
        }
    }
}

const __IMPL_VarULE_FOR_PersonULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for PersonULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_PersonULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u32 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u32 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_PersonULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        <str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_PersonULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_PersonULE_ULE_SIZE),);
        let unsized_ptr = <str as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for PersonULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for PersonULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Person as tessera::__tessera_internal_reexport::TesseraFrom<PersonULE>>::tessera_from(self);
        let other = <Person as tessera::__tessera_internal_reexport::TesseraFrom<PersonULE>>::tessera_from(other);
        <Person as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for PersonULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for PersonULE {}

impl<'a> tessera::maps::TesseraMapKV<'a> for PersonULE {
    type Container = tessera::VarTessera<'a, PersonULE>;
    type Slice = tessera::VarTesseraSlice<PersonULE>;
    type GetType = PersonULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<PersonULE>;
}

#[derive(Clone, PartialEq, Eq, PartialOrd, Ord)]
struct List<'a>(u8, Tessera<'a, u16>);

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u8 {}
};

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u16 {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`List`]. See [`List`] for documentation."]
#[allow(missing_docs)]
struct ListULE(<u8 as tessera::ule::AsULE>::ULE, tessera::TesseraSlice<u16>);

unsafe impl<'a> tessera::ule::EncodeAsVarULE<ListULE> for List<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<ListULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>() + 0, <tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>::encode_var_ule_len(&*self.1,)) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessera::ule::AsULE::to_unaligned(self.0);
        let unaligned_slice = &[unaligned];
        let src = <<u8 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <tessera::TesseraSlice<u16> as tessera::ule::EncodeAsVarULE<tessera::TesseraSlice<u16>>>::encode_var_ule_write(&*self.1, out)
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<ListULE> for &'_ List<'a> {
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

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, ListULE> for List<'a> {
    fn tessera_from(other: &'a ListULE) -> Self {
        Self(<u8 as tessera::ule::AsULE>::from_unaligned(other.0), <Tessera<'a, u16> as tessera::__tessera_internal_reexport::TesseraFrom<'a, tessera::TesseraSlice<u16>>>::tessera_from(&other.1))
    }
}

const __IMPL_VarULE_FOR_ListULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for ListULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_ListULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u8 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u8 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_ListULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        <tessera::TesseraSlice<u16> as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_ListULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_ListULE_ULE_SIZE),);
        let unsized_ptr = <tessera::TesseraSlice<u16> as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for ListULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for ListULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <List as tessera::__tessera_internal_reexport::TesseraFrom<ListULE>>::tessera_from(self);
        let other = <List as tessera::__tessera_internal_reexport::TesseraFrom<ListULE>>::tessera_from(other);
        <List as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for ListULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for ListULE {}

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

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u16 {}
};

const _: () = {
    trait _Check: tessera::ule::ULE {}
    impl<'a> _Check for u8 {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Label`]. See [`Label`] for documentation."]
#[allow(missing_docs)]
pub(crate) struct LabelULE {
    weight: <u16 as tessera::ule::AsULE>::ULE,
    pub(crate) text: [u8]
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<LabelULE> for Label<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<LabelULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>() + 0, <[u8] as tessera::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.text,)) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessera::ule::AsULE::to_unaligned(self.weight);
        let unaligned_slice = &[unaligned];
        let src = <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <[u8] as tessera::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_write(&*self.text, out)
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<LabelULE> for &'_ Label<'a> {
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

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, LabelULE> for Label<'a> {
    fn tessera_from(other: &'a LabelULE) -> Self {
        Self {
            weight: <u16 as tessera::ule::AsULE>::from_unaligned(other.weight),
            text: <&'a [u8] as tessera::__tessera_internal_reexport::TesseraFrom<'a, [u8]>>::tessera_from(&other.text)
        }
    }
}

const __IMPL_VarULE_FOR_LabelULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for LabelULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_LabelULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_LabelULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        <[u8] as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE),);
        let unsized_ptr = <[u8] as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for LabelULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for LabelULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Label as tessera::__tessera_internal_reexport::TesseraFrom<LabelULE>>::tessera_from(self);
        let other = <Label as tessera::__tessera_internal_reexport::TesseraFrom<LabelULE>>::tessera_from(other);
        <Label as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for LabelULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for LabelULE {}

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

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl _Check for char {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Owned`]. See [`Owned`] for documentation."]
#[allow(missing_docs)]
struct OwnedULE {
    tag: <char as tessera::ule::AsULE>::ULE,
    text: str
}

unsafe impl tessera::ule::EncodeAsVarULE<OwnedULE> for Owned {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<OwnedULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<char as tessera::ule::AsULE>::ULE>() + 0, <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.text,)) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<char as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..ZERO + SIZE_0];
        let unaligned = tessera::ule::AsULE::to_unaligned(self.tag);
        let unaligned_slice = &[unaligned];
        let src = <<char as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.text, out)
    }
}

unsafe impl tessera::ule::EncodeAsVarULE<OwnedULE> for &'_ Owned {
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

const __IMPL_VarULE_FOR_OwnedULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<char as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for OwnedULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_OwnedULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<char as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<char as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_OwnedULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        <str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_OwnedULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_OwnedULE_ULE_SIZE),);
        let unsized_ptr = <str as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialEq for OwnedULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for OwnedULE {}

impl<'a> tessera::maps::TesseraMapKV<'a> for OwnedULE {
    type Container = tessera::VarTessera<'a, OwnedULE>;
    type Slice = tessera::VarTesseraSlice<OwnedULE>;
    type GetType = OwnedULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<OwnedULE>;
}
