/*
 * Drives the conversion flow with a scripted window in place of a real one. ScriptedWindow answers
 * from fields that a test sets beforehand and notes the dialogs, the offered name, the banner and
 * the warnings in done, so that comparing done checks both what happened and in which order. The
 * conversions themselves are real: the fixture writes a small hex file to a temporary folder, and
 * the tests read back the output file or check that there is none.
 */
#include "conversion_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quarvell/convert.h"
#include "quarvell/io_error.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using quarvell::window::ConfirmedInput;
using quarvell::window::ConversionWindow;
using quarvell::window::ConvertChosenInput;
using quarvell::window::ConvertConfirmedInput;

// A window whose user gives the answers set here, and which notes what the
// flow did with it, in order.
class ScriptedWindow : public ConversionWindow {
 public:
  bool choosesInput = true;
  ConfirmedInput input;
  // Input() notes its call before it runs this, so a refused input still shows in done.
  std::function<void()> refuseInput;  // raises, when set
  std::u16string outputName;
  std::optional<fs::path> chosenOutput;
  bool encode = false;

  // OutputName() and EncodeOutput() add nothing here, so the expected lists do not depend on how
  // often the flow asks for them.
  std::vector<std::u16string> done;

  bool AskForInput() override {
    done.emplace_back(u"open dialog");
    return choosesInput;
  }
  ConfirmedInput Input() override {
    done.emplace_back(u"input");
    if (refuseInput) refuseInput();
    return input;
  }
  std::u16string OutputName() const override { return outputName; }
  // The name is kept as a real save dialog would keep it, and OutputName() returns it from then
  // on.
  void OfferOutputName(std::u16string_view name) override {
    outputName = name;
    done.push_back(u"offered " + outputName);
  }
  std::optional<fs::path> AskForOutput() override {
    done.emplace_back(u"save dialog");
    return chosenOutput;
  }
  bool EncodeOutput() const override { return encode; }
  void ShowBanner() override { done.emplace_back(u"banner"); }
  void ShowWarning(std::u16string_view text) override {
    done.push_back(u"warning: " + std::u16string(text));
  }
};

// One data record of 8 bytes at address 0, then the end-of-file record.
const std::string kHex =
    quarvell::testing::Record(0, 0, {1, 2, 3, 0, 4, 5, 6, 0}) + quarvell::testing::kEndOfFile;

// The expected bytes come from the library's own reader and encoder, in memory. The tests that use
// them therefore check which input, encoding and output file the flow chose, not the encoding
// itself.
std::vector<std::uint8_t> ImageFileOf(const std::string& hex, quarvell::Encoding encoding) {
  const auto image = std::make_unique<quarvell::ProgramImage>();
  quarvell::ReadHexText(hex, *image);
  return quarvell::ImageFileOf(*image, encoding);
}

class ConversionFlowTest : public testing::Test {
 protected:
  ConversionFlowTest() {
    quarvell::testing::WriteFile(dir_ / "fw.hex", kHex);
    // The shown name and the file differ on purpose: the tests expect the offer work/fw.bin, made
    // from the shown name, while the bytes are read from the temporary folder.
    window_.input = {u"work/fw.hex", dir_ / "fw.hex"};
    window_.chosenOutput = dir_ / "fw.bin";
  }

  quarvell::testing::TempDir dir_;
  ScriptedWindow window_;
};

TEST_F(ConversionFlowTest, ConvertCommandAsksForTheInputThenConvertsIt) {
  ConvertChosenInput(window_);
  EXPECT_EQ(window_.done,
            (std::vector<std::u16string>{u"open dialog", u"input", u"offered work/fw.bin",
                                         u"save dialog", u"banner"}));
  EXPECT_EQ(quarvell::testing::ReadBytes(dir_ / "fw.bin"),
            ImageFileOf(kHex, quarvell::Encoding::kPlain));
}

TEST_F(ConversionFlowTest, CancelledDialogIsWarnedOfAndNothingIsConverted) {
  struct Case {
    const char* cancelled;
    bool choosesInput;
    std::vector<std::u16string> done;
  };
  const Case cases[] = {
      {"open dialog", false, {u"open dialog", u"warning: Must select input file"}},
      {"save dialog",
       true,
       {u"open dialog", u"input", u"offered work/fw.bin", u"save dialog",
        u"warning: Must select output file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancelled);
    // A new window for each case starts with an empty done. Its chosenOutput is left unset, which
    // is what cancels the save dialog in the second case; the first case ends before that dialog
    // is reached.
    ScriptedWindow window;
    window.choosesInput = c.choosesInput;
    window.input = window_.input;
    ConvertChosenInput(window);
    EXPECT_EQ(window.done, c.done);
    EXPECT_FALSE(fs::exists(dir_ / "fw.bin"));
  }
}

TEST_F(ConversionFlowTest, OutputNameIsProposedOnlyWhileTheSaveDialogHasNone) {
  // The save dialog keeps the output last chosen, whatever the input.
  window_.outputName = u"chosen.bin";
  // This entry point starts from an input already confirmed, so no open dialog appears in done.
  ConvertConfirmedInput(window_);
  EXPECT_EQ(window_.done, (std::vector<std::u16string>{u"input", u"save dialog", u"banner"}));
  EXPECT_EQ(window_.outputName, u"chosen.bin");
}

TEST_F(ConversionFlowTest, EncodeOutputBoxChoosesTheEncodedImage) {
  // Both passes write the same fw.bin, so the second also shows that an existing output is
  // replaced.
  for (const bool encode : {false, true}) {
    SCOPED_TRACE(encode);
    window_.encode = encode;
    ConvertConfirmedInput(window_);
    EXPECT_EQ(
        quarvell::testing::ReadBytes(dir_ / "fw.bin"),
        ImageFileOf(kHex, encode ? quarvell::Encoding::kEncoded : quarvell::Encoding::kPlain));
  }
}

TEST_F(ConversionFlowTest, WarningsFollowTheBannerInOneBox) {
  // This replaces the fixture's input with one that has no data records, which converts but gives
  // a warning.
  quarvell::testing::WriteFile(dir_ / "fw.hex", quarvell::testing::kEndOfFile);
  ConvertConfirmedInput(window_);
  const std::u16string warning =
      u"warning: The input places no program word in the image: check that it is the hex file "
      u"of the build.";
  EXPECT_EQ(window_.done, (std::vector<std::u16string>{u"input", u"offered work/fw.bin",
                                                       u"save dialog", u"banner", warning}));
  // With no program words the output is the header alone: four zero bytes for a length of 0.
  EXPECT_EQ(quarvell::testing::ReadBytes(dir_ / "fw.bin"), std::vector<std::uint8_t>(4, 0));
}

TEST_F(ConversionFlowTest, ErrorsAreRaisedForTheWindowWithoutTheBanner) {
  // An input that the window refuses is refused before anything is asked; a
  // failed conversion, once both names are chosen.
  window_.input.file = dir_ / "missing.hex";
  try {
    ConvertConfirmedInput(window_);
    // Reached only when nothing was raised; without it a conversion that wrongly succeeds would
    // skip the checks in the handler.
    ADD_FAILURE() << "converted";
  } catch (const quarvell::IoError& error) {
    // As a std::string the message is compared by its characters, not by its address.
    EXPECT_EQ(std::string(error.what()), "File not found");
    EXPECT_EQ(error.path(), dir_ / "missing.hex");
  }
  // The name is offered and the save dialog shown although the input is missing: the file is first
  // found to be missing by the conversion.
  EXPECT_EQ(window_.done,
            (std::vector<std::u16string>{u"input", u"offered work/fw.bin", u"save dialog"}));

  ScriptedWindow refusing;
  refusing.refuseInput = [] { throw std::runtime_error("/dev/zero: not a regular file"); };
  // The exception has to pass through the flow unchanged in type, and done ends at the input, with
  // no name offered and no save dialog.
  EXPECT_THROW(ConvertChosenInput(refusing), std::runtime_error);
  EXPECT_EQ(refusing.done, (std::vector<std::u16string>{u"open dialog", u"input"}));
  EXPECT_FALSE(fs::exists(dir_ / "fw.bin"));
}

}  // namespace
