//! Placeholder until the C++ bridge lands.
extern crate proc_macro;
use proc_macro::TokenStream;

#[proc_macro_derive(ULE)]
pub fn ule_derive(_input: TokenStream) -> TokenStream {
    panic!("not built yet")
}
#[proc_macro_derive(VarULE)]
pub fn varule_derive(_input: TokenStream) -> TokenStream {
    panic!("not built yet")
}
#[proc_macro_attribute]
pub fn make_ule(_attr: TokenStream, _item: TokenStream) -> TokenStream {
    panic!("not built yet")
}
#[proc_macro_attribute]
pub fn make_varule(_attr: TokenStream, _item: TokenStream) -> TokenStream {
    panic!("not built yet")
}
