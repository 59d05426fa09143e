// What every fuzz target checks on every input: the macros never crash or
// abort, and what they return is a well-formed answer. A broken invariant
// prints what went in and what came out, then aborts so libFuzzer keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/tokens.h"

namespace tessera::fuzz {

enum class Macro { UleDerive, VarUleDerive, MakeUle, MakeVarule };

inline constexpr std::array<Macro, 4> kAllMacros{Macro::UleDerive, Macro::VarUleDerive, Macro::MakeUle,
                                                 Macro::MakeVarule};

std::string_view macro_name(Macro macro);
bool is_attribute(Macro macro);

[[noreturn]] void report_finding(std::string_view what, std::string_view detail);

// Whether `stream` prints to text that lexes back to the same tokens.
bool round_trips(const TokenStream& stream);

// Aborts unless printing `stream` and lexing the text gives it back.
void check_round_trip(const TokenStream& stream, std::string_view what);

// Whether two streams are the same tree by tree, spans included.
bool identical(const TokenStream& a, const TokenStream& b);

// Runs one macro through its entry point. Any exception, InternalError
// included, is a finding. `attr` is ignored by the derives.
TokenStream run_macro(Macro macro, const TokenStream& attr, const TokenStream& item);

// One pair of inputs, inspected once (whether they round-trip and parse,
// which spans they carry) and then run through any of the macros. On
// construction it checks that a parsed item prints back to its tokens.
// Streams share storage when copied, so after every macro call it also
// checks that the inputs are exactly as they were (spans included).
class Case {
 public:
  Case(const TokenStream& attr, const TokenStream& item);

  // Checks one answer of `macro`:
  // - it prints and re-lexes to itself (when the inputs themselves do);
  // - it carries no span that the inputs did not (0, the call site, aside);
  // - a derive's error answer is exactly one compile error; make_ule embeds
  //   at most one error, make_varule at most two (conversion and VarULE
  //   slots), and an embedded error never comes before the item;
  // - an item or name that does not parse gives exactly one compile error;
  // - an attribute macro's answer other than a lone error starts with the
  //   item, less its helper attributes.
  void check(Macro macro, const TokenStream& answer) const;

  // run_macro followed by check.
  TokenStream expand(Macro macro) const;

 private:
  void check_error_shape(Macro macro, const TokenStream& answer) const;
  void check_inputs_unchanged(Macro macro, const TokenStream& answer) const;
  void check_item_first(Macro macro, const TokenStream& answer) const;
  [[noreturn]] void fail(std::string_view what, Macro macro, const TokenStream& answer) const;

  const TokenStream& attr_;
  const TokenStream& item_;
  bool item_round_trips_, attr_round_trips_;
  bool item_parses_, attr_parses_;
  bool mentions_compile_error_;
  std::unordered_set<SpanId> spans_;
  std::vector<std::uint8_t> attr_bytes_, item_bytes_;  // wire encoding, as a snapshot
};

}  // namespace tessera::fuzz
