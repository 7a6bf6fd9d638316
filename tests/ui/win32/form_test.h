#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "main.h"
#include "temp_dir.h"

// A shown window whose tests run in a temporary folder of their own, current
// while each runs: the dialogs start where the program was started when they
// have no name to start at.
class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    previousFolder_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path());
    form_.Show();
  }
  void TearDown() override { std::filesystem::current_path(previousFolder_); }

  quarvell::testing::TempDir folder_;
  std::filesystem::path previousFolder_;
  TForm1 form_;
};
