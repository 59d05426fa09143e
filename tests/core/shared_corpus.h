// The real-world corpus, 2,000 items in items-sample.jsonl, is not part of the
// repository: it lives in ../shared/corpus beside the checkout (CMake's
// TESSERA_CORPUS_DIR). A test that reads it skips where it is missing, and
// CTest, which runs each test on its own, reports it as skipped.
#pragma once

#include <gtest/gtest.h>

#include <fstream>

#define TESSERA_CORPUS_FILE TESSERA_CORPUS_DIR "/items-sample.jsonl"

// Opens the corpus as `stream`, or skips the test, saying where it looked.
#define TESSERA_OPEN_CORPUS_OR_SKIP(stream)                                                           \
  std::ifstream stream(TESSERA_CORPUS_FILE);                                                          \
  if (!stream) {                                                                                      \
    GTEST_SKIP() << "corpus not found at " TESSERA_CORPUS_FILE                                        \
                    " (CMake's TESSERA_CORPUS_DIR, by default ../shared/corpus beside the checkout)"; \
  }                                                                                                   \
  static_assert(true)
