// The arena's message buffers: StrBuf grows geometrically, only when the text
// does not fit.
#include "syntax/base.h"

#include <string>

#include "tests/cpp/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::str;

TEST(StrBuf, ManySmallPiecesTakeMemoryInProportion) {
  ArenaScope scope;
  StrBuf buf;
  for (int i = 0; i < 1000; ++i) buf.add("ab").add(':').add_uint(static_cast<std::uint64_t>(i));
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "ab:" + std::to_string(i);
  EXPECT_EQ(str(buf.str()), expected);
  // About 7 KB of text: a few arena blocks, not a doubling per piece.
  EXPECT_LT(arena().reserved(), std::size_t{1} << 20);
}

}  // namespace
}  // namespace tessera
