#include "host/abi/abi.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "host/abi/wire.h"
#include "host/diagnostics.h"
#include "host/lexer.h"
#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using Bytes = std::vector<uint8_t>;

// One call through the C ABI; the buffer is released here.
struct Answer {
  int status = -1;
  Bytes bytes;

  std::string text() const { return std::string(bytes.begin(), bytes.end()); }
  TokenStream tokens() const {
    wire::Decoded d = wire::decode(bytes);
    EXPECT_TRUE(d.ok()) << *d.error;
    return d.tokens;
  }
};

Answer take(int status, uint8_t* out, size_t out_len) {
  Answer a{status, Bytes(out, out + out_len)};
  tessera_free(out, out_len);
  return a;
}

Answer expand(uint32_t macro, const Bytes& attr, const Bytes& item) {
  uint8_t* out = nullptr;
  size_t out_len = 0;
  int status = tessera_expand(macro, attr.data(), attr.size(), item.data(), item.size(), &out, &out_len);
  return take(status, out, out_len);
}

Answer guarded(abi::Body body) {
  uint8_t* out = nullptr;
  size_t out_len = 0;
  int status = abi::run_guarded(body, nullptr, &out, &out_len);
  return take(status, out, out_len);
}

TokenStream lex_spanned(std::string_view source, SpanTable& table) {
  LexResult r = lex(source, &table);
  EXPECT_TRUE(r.ok());
  return r.tokens;
}

TEST(Abi, ExceptionsBecomeInternalAborts) {
  Answer internal = guarded([](void*, Bytes&) -> int { internal_abort("Must have at least one unsized field"); });
  EXPECT_EQ(internal.status, TESSERA_INTERNAL_ABORT);
  EXPECT_EQ(internal.text(), "Must have at least one unsized field");

  Answer oom = guarded([](void*, Bytes&) -> int { throw std::bad_alloc(); });
  EXPECT_EQ(oom.status, TESSERA_INTERNAL_ABORT);
  EXPECT_NE(oom.text().find("out of memory"), std::string::npos) << oom.text();

  Answer other = guarded([](void*, Bytes&) -> int { throw 42; });
  EXPECT_EQ(other.status, TESSERA_INTERNAL_ABORT);
  EXPECT_NE(other.text().find("unexpected exception"), std::string::npos) << other.text();

  Answer fine = guarded([](void*, Bytes& answer) -> int {
    answer = {1, 2, 3};
    return TESSERA_OK;
  });
  EXPECT_EQ(fine.status, TESSERA_OK);
  EXPECT_EQ(fine.bytes, (Bytes{1, 2, 3}));
}

TEST(Abi, RefusesMalformedRequests) {
  const Bytes good_item = wire::encode(testing::lex_ok("struct Foo(u8);"));
  const Bytes bad = {wire::kGroupClose, wire::kEnd};

  Answer unknown = expand(4, {}, good_item);
  EXPECT_EQ(unknown.status, TESSERA_MALFORMED_INPUT);
  EXPECT_NE(unknown.text().find("unknown macro"), std::string::npos);

  Answer bad_item = expand(2, wire::encode({}), bad);
  EXPECT_EQ(bad_item.status, TESSERA_MALFORMED_INPUT);
  EXPECT_NE(bad_item.text().find("item: malformed token buffer"), std::string::npos) << bad_item.text();

  Answer bad_attr = expand(3, bad, good_item);
  EXPECT_EQ(bad_attr.status, TESSERA_MALFORMED_INPUT);
  EXPECT_NE(bad_attr.text().find("attribute: malformed token buffer"), std::string::npos) << bad_attr.text();

  uint8_t* out = nullptr;
  size_t out_len = 0;
  const int status = tessera_expand(0, nullptr, 0, nullptr, 5, &out, &out_len);
  Answer null_item = take(status, out, out_len);
  EXPECT_EQ(null_item.status, TESSERA_MALFORMED_INPUT);
  EXPECT_EQ(tessera_expand(0, nullptr, 0, good_item.data(), good_item.size(), nullptr, nullptr),
            TESSERA_MALFORMED_INPUT);
}

TEST(Abi, ExpandsWithSpanIdsPreserved) {
  SpanTable table;
  const TokenStream attr = lex_spanned("FooULE, Bar", table);
  const TokenStream item = lex_spanned("struct Foo(u8);", table);
  const SpanId comma = attr[1].span;
  ASSERT_NE(comma, kCallSite);

  Answer answer = expand(2, wire::encode(attr), wire::encode(item));
  ASSERT_EQ(answer.status, TESSERA_OK) << answer.text();
  const TokenStream output = answer.tokens();
  EXPECT_COMPILE_ERROR(output, "unexpected token");
  ASSERT_FALSE(output.empty());
  EXPECT_EQ(output.front().span, comma);
  EXPECT_EQ(output.back().span, comma);
}

TEST(Abi, DerivesIgnoreTheAttributeBuffer) {
  // A derive never decodes `attr`, so garbage there is harmless.
  const Bytes garbage = {0xFF};
  Answer answer = expand(0, garbage, wire::encode(testing::lex_ok("fn f() {}")));
  ASSERT_EQ(answer.status, TESSERA_OK) << answer.text();
  EXPECT_FALSE(testing::compile_error_message(answer.tokens()).empty());
}

}  // namespace
}  // namespace tessera
