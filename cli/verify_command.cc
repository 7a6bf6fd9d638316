#include "verify_command.h"

#include "quarvell/file.h"
#include "quarvell/verify.h"

namespace quarvell {

int VerifyImage(const Command& command, ReportSink& sink) {
  const auto file = [](const std::filesystem::path& name) {
    return IsStandardStream(name) ? FileOrStream(StandardStream{}) : FileOrStream(name);
  };
  // The JSON object's summary needs every record checked, as convert's.
  const ImageVerification verification =
      VerifyImageFile(file(command.input), file(command.output),
                      command.encode ? Encoding::kEncoded : Encoding::kPlain,
                      command.json ? Checking::kEveryRecord : Checking::kForWarnings);
  sink.Read(verification.report);
  sink.Verified(verification);
  return verification.equal ? kExitDone : kExitDifferent;
}

}  // namespace quarvell
