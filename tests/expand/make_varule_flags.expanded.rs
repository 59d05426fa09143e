use std::borrow::Cow;

#[derive(Clone, Debug, Hash, PartialEq, Eq, PartialOrd, Ord, serde::Serialize, serde::Deserialize)]
pub struct Record<'a> {
    pub key: u16,
    #[serde(borrow)]
    pub value: Cow<'a, str>,
}

const _: () = {
    trait _Check: tessera::ule::AsULE {}
    impl<'a> _Check for u16 {}
};

#[repr(C, packed)]
#[doc = "[`VarULE`](tessera::ule::VarULE) type for [`Record`]. See [`Record`] for documentation."]
#[allow(missing_docs)]
pub struct RecordULE {
    pub key: <u16 as tessera::ule::AsULE>::ULE,
    pub value: str
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<RecordULE> for Record<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<RecordULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>() + 0, <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.value,)) {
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
        let unaligned = tessera::ule::AsULE::to_unaligned(self.key);
        let unaligned_slice = &[unaligned];
        let src = <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::as_byte_slice(unaligned_slice);
        out.copy_from_slice(src);
        ;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[OFFSET_0..];
        <str as tessera::ule::EncodeAsVarULE<str>>::encode_var_ule_write(&*self.value, out)
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<RecordULE> for &'_ Record<'a> {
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

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, RecordULE> for Record<'a> {
    fn tessera_from(other: &'a RecordULE) -> Self {
        Self {
            key: <u16 as tessera::ule::AsULE>::from_unaligned(other.key),
            value: <Cow<'a, str> as tessera::__tessera_internal_reexport::TesseraFrom<'a, str>>::tessera_from(&other.value)
        }
    }
}

const __IMPL_VarULE_FOR_RecordULE_ULE_SIZE: usize = 0 + ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();

unsafe impl tessera::ule::VarULE for RecordULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_RecordULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        ;
        const SIZE_0: usize = ::core::mem::size_of::<<u16 as tessera::ule::AsULE>::ULE>();
        const OFFSET_0: usize = ZERO + SIZE_0;
        #[allow(clippy::indexing_slicing)]
        <<u16 as tessera::ule::AsULE>::ULE as tessera::ule::ULE>::validate_byte_slice(&bytes[ZERO..ZERO + SIZE_0])?;
        ;
        debug_assert_eq!(OFFSET_0, __IMPL_VarULE_FOR_RecordULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[OFFSET_0..];
        <str as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_RecordULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_RecordULE_ULE_SIZE),);
        let unsized_ptr = <str as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialOrd for RecordULE {
    fn partial_cmp(&self, other: &Self) -> Option<core::cmp::Ordering> {
        Some(core::cmp::Ord::cmp(self, other))
    }
}

impl core::cmp::Ord for RecordULE {
    fn cmp(&self, other: &Self) -> core::cmp::Ordering {
        let this = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(self);
        let other = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(other);
        <Record as core::cmp::Ord>::cmp(&this, &other)
    }
}

impl core::cmp::PartialEq for RecordULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for RecordULE {}

impl<'a> tessera::maps::TesseraMapKV<'a> for RecordULE {
    type Container = tessera::VarTessera<'a, RecordULE>;
    type Slice = tessera::VarTesseraSlice<RecordULE>;
    type GetType = RecordULE;
    type OwnedType = tessera::__tessera_internal_reexport::boxed::Box<RecordULE>;
}

impl tessera::__tessera_internal_reexport::serde::Serialize for RecordULE {
    fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error> where S: tessera::__tessera_internal_reexport::serde::Serializer {
        let this = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(self);
        <Record as tessera::__tessera_internal_reexport::serde::Serialize>::serialize(&this, serializer)
    }
}

impl<'de> tessera::__tessera_internal_reexport::serde::Deserialize<'de> for tessera::__tessera_internal_reexport::boxed::Box<RecordULE> {
    fn deserialize<D>(deserializer: D) -> Result<Self, D::Error> where D: tessera::__tessera_internal_reexport::serde::Deserializer<'de> {
        let this = <Record as tessera::__tessera_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
        Ok(tessera::ule::encode_varule_to_box(&this))
    }
}

impl core::fmt::Debug for RecordULE {
    fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
        let this = <Record as tessera::__tessera_internal_reexport::TesseraFrom<RecordULE>>::tessera_from(self);
        <Record as core::fmt::Debug>::fmt(&this, f)
    }
}

#[allow(clippy::derive_hash_xor_eq)]
impl core::hash::Hash for RecordULE {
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

unsafe impl<'a> tessera::ule::EncodeAsVarULE<TagULE> for Tag<'a> {
    fn encode_var_ule_as_slices<R>(&self, cb: impl FnOnce(&[&[u8]]) -> R) -> R {
        let encoded: tessera::__tessera_internal_reexport::boxed::Box<TagULE> = tessera::ule::encode_varule_to_box(self);
        cb(&[tessera::ule::VarULE::as_byte_slice(&*encoded)])
    }
    fn encode_var_ule_len(&self) -> usize {
        match usize::checked_add(0, <Name<'a> as tessera::ule::EncodeAsVarULE<NameULE>>::encode_var_ule_len(&self.name,)) {
            Some(len) => len,
            None => panic!("encoded length overflows usize"),
        }
    }
    fn encode_var_ule_write(&self, mut dst: &mut [u8]) {
        debug_assert_eq!(self.encode_var_ule_len(), dst.len());
        const ZERO: usize = 0;
        #[allow(clippy::indexing_slicing)]
        let out = &mut dst[ZERO..];
        <Name<'a> as tessera::ule::EncodeAsVarULE<NameULE>>::encode_var_ule_write(&self.name, out)
    }
}

unsafe impl<'a> tessera::ule::EncodeAsVarULE<TagULE> for &'_ Tag<'a> {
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

impl<'a> tessera::__tessera_internal_reexport::TesseraFrom<'a, TagULE> for Tag<'a> {
    fn tessera_from(other: &'a TagULE) -> Self {
        Self {
            name: <Name<'a> as tessera::__tessera_internal_reexport::TesseraFrom<'a, NameULE>>::tessera_from(&other.name)
        }
    }
}

const __IMPL_VarULE_FOR_TagULE_ULE_SIZE: usize = 0;

unsafe impl tessera::ule::VarULE for TagULE {
    #[inline]
    fn validate_byte_slice(bytes: &[u8]) -> Result<(), tessera::TesseraError> {
        if bytes.len() < __IMPL_VarULE_FOR_TagULE_ULE_SIZE {
            return Err(tessera::TesseraError::parse::<Self>());
        }
        const ZERO: usize = 0;
        debug_assert_eq!(ZERO, __IMPL_VarULE_FOR_TagULE_ULE_SIZE);
        #[allow(clippy::indexing_slicing)]
        let last_field_bytes = &bytes[ZERO..];
        <NameULE as tessera::ule::VarULE>::validate_byte_slice(last_field_bytes)?;
        Ok(())
    }
    #[inline]
    fn cast_byte_ptr(bytes: *mut [u8]) -> *mut Self {
        let unsized_bytes = ::core::ptr::slice_from_raw_parts_mut((bytes as *mut u8).wrapping_add(__IMPL_VarULE_FOR_TagULE_ULE_SIZE), bytes.len().saturating_sub(__IMPL_VarULE_FOR_TagULE_ULE_SIZE),);
        let unsized_ptr = <NameULE as tessera::ule::VarULE>::cast_byte_ptr(unsized_bytes);
        let metadata = (unsized_ptr as *mut [()]).len();
        ::core::ptr::slice_from_raw_parts_mut(bytes as *mut u8, metadata) as *mut Self
    }
}

impl core::cmp::PartialEq for TagULE {
    fn eq(&self, other: &Self) -> bool {
        <Self as tessera::ule::VarULE>::as_byte_slice(&self) == <Self as tessera::ule::VarULE>::as_byte_slice(&other)
    }
}

impl core::cmp::Eq for TagULE {}
