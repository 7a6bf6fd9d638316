#include "conversion_flow.h"

#include "quarvell/convert.h"
#include "window_rules.h"

namespace quarvell::window {

void ConvertChosenInput(ConversionWindow& window) {
  if (!window.AskForInput()) {
    window.ShowWarning(u"Must select input file");
    return;
  }
  ConvertConfirmedInput(window);
}

void ConvertConfirmedInput(ConversionWindow& window) {
  const ConfirmedInput input = window.Input();
  if (window.OutputName().empty()) window.OfferOutputName(ProposedOutputName(input.name));
  const std::optional<std::filesystem::path> output = window.AskForOutput();
  if (!output) {
    window.ShowWarning(u"Must select output file");
    return;
  }
  const ConversionReport report = ConvertHexFile(
      input.file, *output, window.EncodeOutput() ? Encoding::kEncoded : Encoding::kPlain);
  window.ShowBanner();
  if (const std::u16string warnings = ConversionWarnings(report.outcome); !warnings.empty())
    window.ShowWarning(warnings);
}

}  // namespace quarvell::window
