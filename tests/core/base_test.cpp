// The arena's message buffers: StrBuf grows geometrically, only when the text
// does not fit.
#include "syntax/base.h"

#include <optional>
#include <string>

#include "tests/core/test_util.h"

namespace tessera {
namespace {

using ::tessera::testing::catch_abort;
using ::tessera::testing::str;

TEST(StrBuf, ManySmallPiecesTakeMemoryInProportion) {
  ArenaScope scope;
  struct Run {
    std::string text;
    std::size_t reserved = 0;
  } run;
  std::optional<std::string> aborted = catch_abort(
      [](void* context) {
        auto* r = static_cast<Run*>(context);
        StrBuf buf;
        for (int i = 0; i < 1000; ++i) buf.add("ab").add(':').add_uint(static_cast<std::uint64_t>(i));
        r->text = str(buf.str());
        r->reserved = arena().reserved();
      },
      &run);
  ASSERT_FALSE(aborted) << *aborted;
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "ab:" + std::to_string(i);
  EXPECT_EQ(run.text, expected);
  // About 7 KB of text: a few arena blocks, not a doubling per piece.
  EXPECT_LT(run.reserved, std::size_t{1} << 20);
}

}  // namespace
}  // namespace tessera
