// What every fuzz target checks on every input: the macros never crash or
// abort, and what they return is a well-formed answer. A broken invariant
// prints what went in and what came out, then aborts so libFuzzer keeps it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "syntax/tokens.h"

namespace tessera::fuzz {

enum class Macro { UleDerive, VarUleDerive, MakeUle, MakeVarule };

inline constexpr std::array<Macro, 4> kAllMacros{Macro::UleDerive, Macro::VarUleDerive, Macro::MakeUle,
                                                 Macro::MakeVarule};

std::string_view macro_name(Macro macro);
bool is_attribute(Macro macro);

[[noreturn]] void report_finding(std::string_view what, std::string_view detail);

inline std::string text(Str s) { return std::string(s.ptr, s.len); }

// Whether `stream` prints to text that lexes back to the same tokens.
bool round_trips(Tokens stream);

// Aborts unless printing `stream` and lexing the text gives it back.
void check_round_trip(Tokens stream, std::string_view what);

// Whether two slices are the same token by token, spans included.
bool identical(Tokens a, Tokens b);

// Runs one macro through its entry point behind an abort guard. An internal
// abort is a finding. `attr` is ignored by the derives.
Tokens run_macro(Macro macro, Tokens attr, Tokens item);

// One pair of inputs, inspected once (whether they round-trip and parse,
// which spans they carry) and then run through any of the macros. On
// construction it checks that a parsed item prints back to its tokens.
// The macros get read-only views of tokens that others (the seeds) share,
// so after every macro call it also checks that the inputs are exactly as
// they were (spans included). Everything lives in the current arena.
class Case {
 public:
  Case(Tokens attr, Tokens item);

  // Checks one answer of `macro`:
  // - it prints and re-lexes to itself (when the inputs themselves do);
  // - it carries no span that the inputs did not (0, the call site, aside);
  // - a derive's error answer is exactly one compile error; make_ule embeds
  //   at most one error, make_varule at most two (conversion and VarULE
  //   slots), and an embedded error never comes before the item;
  // - an item or name that does not parse gives exactly one compile error;
  // - an attribute macro's answer other than a lone error starts with the
  //   item, less its helper attributes.
  void check(Macro macro, Tokens answer) const;

  // run_macro followed by check.
  Tokens expand(Macro macro) const;

 private:
  void check_error_shape(Macro macro, Tokens answer) const;
  void check_inputs_unchanged(Macro macro, Tokens answer) const;
  void check_item_first(Macro macro, Tokens answer) const;
  [[noreturn]] void fail(std::string_view what, Macro macro, Tokens answer) const;

  Tokens attr_;
  Tokens item_;
  bool item_round_trips_, attr_round_trips_;
  bool item_parses_, attr_parses_;
  bool mentions_compile_error_;
  std::unordered_set<SpanId> spans_;
  std::vector<std::uint8_t> attr_bytes_, item_bytes_;  // wire encoding, as a snapshot
};

}  // namespace tessera::fuzz
