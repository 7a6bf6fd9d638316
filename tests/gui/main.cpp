#include <gtest/gtest.h>

#include "application.h"

// The tests need the program's own application object, for its top-level
// handler; listing them needs no display at all.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  Application application(argc, argv);
  return RUN_ALL_TESTS();
}
