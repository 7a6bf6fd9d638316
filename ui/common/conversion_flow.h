#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The Convert command as both windows run it, written once over what a
// window must give it: its dialogs, its boxes, its banner and the Encode
// Output box's state.
namespace quarvell::window {

// The input that the open dialog confirmed, or that was dropped or given at
// start-up: its name as the open dialog holds it, which the output's
// proposal is made of, and the file as the engine is to open it (on POSIX a
// dropped name keeps its bytes, which the dialog's text cannot hold when they
// are not UTF-8).
struct ConfirmedInput {
  std::u16string name;
  std::filesystem::path file;
};

// What a window gives the flow. Names are UTF-16, as both windows hold them.
class ConversionWindow {
 public:
  // Runs the open dialog; false when the user cancels it. The name that it
  // confirms is the confirmed input's.
  virtual bool AskForInput() = 0;
  // The confirmed input. Asked first: a window refuses an input that it does
  // not read by raising here, before anything else is asked, the error that
  // its error box shows.
  virtual ConfirmedInput Input() = 0;
  // The save dialog's name: empty until it first has one, then the output
  // last chosen or proposed.
  virtual std::u16string OutputName() const = 0;
  virtual void OfferOutputName(std::u16string_view name) = 0;
  // Runs the save dialog: the output that it confirms, as the engine is to
  // create it; nothing when the user cancels it.
  virtual std::optional<std::filesystem::path> AskForOutput() = 0;
  // Whether the Encode Output box is checked.
  virtual bool EncodeOutput() const = 0;
  // Shows the banner that reports a finished conversion, for its two
  // seconds.
  virtual void ShowBanner() = 0;
  // Shows text in a modal box that the window owns, captioned "Warning",
  // with the warning icon and one OK button.
  virtual void ShowWarning(std::u16string_view text) = 0;

 protected:
  ConversionWindow() = default;
  ~ConversionWindow() = default;
  ConversionWindow(const ConversionWindow&) = default;
  ConversionWindow& operator=(const ConversionWindow&) = default;
};

// The Convert command: asks for the input, then converts it as
// ConvertConfirmedInput does; a cancelled dialog is warned of.
void ConvertChosenInput(ConversionWindow& window);

// Converts the confirmed input: offers the output's name made of the input's
// when the save dialog has none yet (it keeps the output last chosen,
// whatever the input), asks for the output, converts, shows the banner and
// then, in one box, the conversion's warnings. A cancelled dialog is warned
// of, and nothing is converted. Raises what the window's Input and the
// conversion raise, for the window's top-level handler to show; the banner
// is then not shown.
void ConvertConfirmedInput(ConversionWindow& window);

}  // namespace quarvell::window
