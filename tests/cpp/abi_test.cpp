// The C ABI: the guard around one expansion (answers copied out of the
// arena, internal aborts turned into messages, template misuse among them,
// nested guards), refusals of malformed requests, and expansions through the
// registry keeping span ids.
#include "adapters/abi/abi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adapters/abi/wire.h"
#include "macros/lib.h"
#include "syntax/lexer.h"
#include "syntax/quote.h"

#if defined(__SANITIZE_ADDRESS__)
#define TESSERA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSERA_ASAN 1
#endif
#endif

namespace tessera {
namespace {

using ByteVec = std::vector<uint8_t>;

// One call through the C ABI; the buffer is released here.
struct Reply {
  int status = -1;
  ByteVec bytes;
  bool null_buffer = false;

  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
  // The answer's tokens, decoded in the current arena.
  Tokens tokens() const {
    Tokens out;
    const Str* error = wire::decode(wire::Bytes{bytes.data(), bytes.size()}, out);
    EXPECT_EQ(error, nullptr) << (error ? std::string(error->ptr, error->len) : "");
    return out;
  }
};

Reply take(int status, uint8_t* out, size_t out_len) {
  Reply r{status, ByteVec(out, out + out_len), out == nullptr};
  tessera_free(out, out_len);
  return r;
}

Reply expand(uint32_t macro, const ByteVec& attr, const ByteVec& item) {
  uint8_t* out = nullptr;
  size_t out_len = 0;
  const int status = tessera_expand(macro, attr.data(), attr.size(), item.data(), item.size(), &out, &out_len);
  return take(status, out, out_len);
}

Reply guarded(abi::Body body, void* context = nullptr) {
  uint8_t* out = nullptr;
  size_t out_len = 0;
  const int status = abi::run_guarded(body, context, &out, &out_len);
  return take(status, out, out_len);
}

abi::Answer bytes_answer(Str text, int status = TESSERA_OK) {
  return abi::Answer{reinterpret_cast<const uint8_t*>(text.ptr), text.len, status};
}

ByteVec encoded(Tokens tokens) {
  const wire::Bytes b = wire::encode(tokens);
  return ByteVec(b.ptr, b.ptr + b.len);
}

Tokens lex_ok(const char* source, SpanTable* spans = nullptr) {
  Tokens out;
  EXPECT_EQ(lex(Str::of(source), out, spans), nullptr) << source;
  return out;
}

class Abi : public ::testing::Test {
 protected:
  ArenaScope scope_;
};

TEST_F(Abi, GuardCopiesTheAnswerOutOfTheArena) {
  // A large answer built in the body's arena, which is freed before run_guarded returns.
  Reply big = guarded([](void*) {
    StrBuf text;
    for (int i = 0; i < 100000; ++i) text.add(static_cast<char>('a' + i % 26));
    return bytes_answer(text.str());
  });
  ASSERT_EQ(big.status, TESSERA_OK);
  ASSERT_EQ(big.bytes.size(), 100000u);
  for (std::size_t i = 0; i < big.bytes.size(); ++i) ASSERT_EQ(big.bytes[i], 'a' + i % 26) << i;

  // The body's status is passed through; an empty answer is a buffer all the same.
  Reply empty = guarded([](void*) { return bytes_answer("", TESSERA_MALFORMED_INPUT); });
  EXPECT_EQ(empty.status, TESSERA_MALFORMED_INPUT);
  EXPECT_TRUE(empty.bytes.empty());
  EXPECT_FALSE(empty.null_buffer);

  // The body runs in an arena of its own, not the caller's.
  static Arena* seen = nullptr;
  seen = nullptr;
  EXPECT_EQ(guarded([](void*) {
              seen = &arena();
              return bytes_answer("x");
            }).status,
            TESSERA_OK);
  EXPECT_NE(seen, &arena());
  EXPECT_NE(seen, nullptr);
}

TEST_F(Abi, InternalAbortsBecomeMessages) {
  struct Case {
    abi::Body body;
    const char* message;
  };
  const std::vector<Case> cases = {
      {[](void*) -> abi::Answer { internal_abort("Must have at least one unsized field"); },
       "Must have at least one unsized field"},
      {[](void*) -> abi::Answer { unreachable_abort("no variants"); },
       "internal error: entered unreachable code: no variants"},
      // A message built in the arena that is about to be freed.
      {[](void*) -> abi::Answer {
         internal_abort(cat({"template argument `", copy_str("ty"), "` is missing"}));
       },
       "template argument `ty` is missing"},
      // Up to a NUL byte: messages cross the boundary as the C strings they always were.
      {[](void*) -> abi::Answer { internal_abort(Str("separator `\0` is bad", 20)); }, "separator `"},
      // A template's misuse, from the expansion that builds it.
      {[](void*) -> abi::Answer {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"name", make_ident("f")}, {"ty", make_ident("u8")}, {"other", make_ident("x")}});
         return {};
       },
       "template has no placeholder `#other`"},
      {[](void*) -> abi::Answer {
         static const Template tpl("fn #name() -> #ty {}");
         tpl.expand({{"ty", make_ident("u8")}});
         return {};
       },
       "template argument `name` is missing"},
      // An abort deep inside token building.
      {[](void*) -> abi::Answer {
         TokenBuf b;
         b.close();
         return {};
       },
       "internal error: entered unreachable code: closing a group that was not opened"},
  };
  for (const Case& c : cases) {
    Reply r = guarded(c.body);
    EXPECT_EQ(r.status, TESSERA_INTERNAL_ABORT) << c.message;
    EXPECT_EQ(r.text(), c.message);
  }
  // The guard is gone once the body has aborted: the next call works as usual.
  EXPECT_EQ(guarded([](void*) { return bytes_answer("fine"); }).text(), "fine");
}

TEST_F(Abi, NestedGuardsCatchTheirOwnAborts) {
  // Nothing that owns memory outside the arena may be alive where the outer body aborts.
  Reply outer = guarded([](void*) {
    uint8_t* out = nullptr;
    size_t out_len = 0;
    const int status = abi::run_guarded([](void*) -> abi::Answer { internal_abort("inner"); }, nullptr, &out, &out_len);
    const Str inner = copy_str(Str(reinterpret_cast<const char*>(out), out_len));
    tessera_free(out, out_len);
    if (status != TESSERA_INTERNAL_ABORT || !(inner == "inner")) return bytes_answer("inner not caught");
    // After the inner guard, aborts go to this one.
    internal_abort(cat({"outer after ", inner}));
  });
  EXPECT_EQ(outer.status, TESSERA_INTERNAL_ABORT);
  EXPECT_EQ(outer.text(), "outer after inner");
}

TEST_F(Abi, OutOfMemoryIsAnInternalAbort) {
#ifdef TESSERA_ASAN
  GTEST_SKIP() << "AddressSanitizer reports a failed huge allocation instead of returning null";
#else
  Reply r = guarded([](void*) -> abi::Answer {
    make_raw<char>(std::size_t{1} << 60);
    return bytes_answer("allocated");
  });
  EXPECT_EQ(r.status, TESSERA_INTERNAL_ABORT);
  EXPECT_EQ(r.text(), "tessera-derive: out of memory while expanding the macro");
#endif
}

TEST_F(Abi, RefusesMalformedRequests) {
  const ByteVec good_item = encoded(lex_ok("struct Foo(u8);"));
  const ByteVec bad = {wire::kGroupClose, wire::kEnd};
  const ByteVec empty = encoded(Tokens());
  const ByteVec nothing;
  const char* const bad_reason = "malformed token buffer: group close without open group at byte 0";

  struct Case {
    const char* name;
    uint32_t macro;
    const ByteVec* attr;
    const ByteVec* item;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown macro", 4, &empty, &good_item, "tessera-derive: unknown macro index"},
      {"far unknown macro", 0xFFFFFFFFu, &bad, &bad, "tessera-derive: unknown macro index"},
      {"bad item of an attribute macro", 2, &empty, &bad, std::string("tessera-derive: item: ") + bad_reason},
      {"bad item of a derive", 1, &empty, &bad, std::string("tessera-derive: item: ") + bad_reason},
      {"bad attribute", 3, &bad, &good_item, std::string("tessera-derive: attribute: ") + bad_reason},
      {"item checked first", 3, &bad, &bad, std::string("tessera-derive: item: ") + bad_reason},
      {"empty item buffer", 0, &empty, &nothing,
       "tessera-derive: item: malformed token buffer: truncated buffer: missing end of stream at byte 0"},
  };
  for (const Case& c : cases) {
    Reply r = expand(c.macro, *c.attr, *c.item);
    EXPECT_EQ(r.status, TESSERA_MALFORMED_INPUT) << c.name;
    EXPECT_EQ(r.text(), c.message) << c.name;
  }

  // Null buffers are empty only with a zero length; for derives too, whose attribute is never read.
  for (uint32_t macro : {0u, 2u}) {
    uint8_t* out = nullptr;
    size_t out_len = 0;
    int status = tessera_expand(macro, nullptr, 0, nullptr, 5, &out, &out_len);
    Reply null_item = take(status, out, out_len);
    EXPECT_EQ(null_item.status, TESSERA_MALFORMED_INPUT);
    EXPECT_EQ(null_item.text(), "tessera-derive: null buffer with a non-zero length");
    status = tessera_expand(macro, nullptr, 3, good_item.data(), good_item.size(), &out, &out_len);
    Reply null_attr = take(status, out, out_len);
    EXPECT_EQ(null_attr.status, TESSERA_MALFORMED_INPUT);
    EXPECT_EQ(null_attr.text(), "tessera-derive: null buffer with a non-zero length");
  }
  // Nowhere to put the answer.
  EXPECT_EQ(tessera_expand(0, nullptr, 0, good_item.data(), good_item.size(), nullptr, nullptr),
            TESSERA_MALFORMED_INPUT);
  size_t len = 7;
  EXPECT_EQ(tessera_expand(0, nullptr, 0, good_item.data(), good_item.size(), nullptr, &len), TESSERA_MALFORMED_INPUT);
  tessera_free(nullptr, 0);
}

TEST_F(Abi, ExpandsWithSpanIdsPreserved) {
  SpanTable table;
  const Tokens attr = lex_ok("FooULE, Bar", &table);
  const Tokens item = lex_ok("struct Foo(u8);", &table);
  const SpanId comma = attr[1].span;
  ASSERT_NE(comma, kCallSite);

  Reply answer = expand(2, encoded(attr), encoded(item));
  ASSERT_EQ(answer.status, TESSERA_OK) << answer.text();
  const Tokens output = answer.tokens();
  // `::core::compile_error! { "..." }` at the comma.
  ASSERT_EQ(output.len, 10u);
  EXPECT_TRUE(output[5].is_ident("compile_error"));
  EXPECT_NE(std::string(output[8].text.ptr, output[8].text.len).find("unexpected token"), std::string::npos);
  EXPECT_EQ(output.front().span, comma);
  EXPECT_EQ(output.back().span, comma);
  // The answer is what the entry point gives.
  EXPECT_EQ(answer.bytes, encoded(macro_registry()[2].attribute(attr, item)));
}

TEST_F(Abi, DerivesIgnoreTheAttributeBuffer) {
  // A derive never decodes `attr`, so garbage there is harmless.
  const ByteVec garbage = {0xFF};
  const Tokens item = lex_ok("fn f() {}");
  Reply answer = expand(0, garbage, encoded(item));
  ASSERT_EQ(answer.status, TESSERA_OK) << answer.text();
  const Tokens output = answer.tokens();
  ASSERT_GE(output.len, 6u);
  EXPECT_TRUE(output[5].is_ident("compile_error"));
  EXPECT_EQ(answer.bytes, encoded(macro_registry()[0].derive(item)));
}

}  // namespace
}  // namespace tessera
