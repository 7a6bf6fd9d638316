#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command.h"

namespace quarvell {

// The one JSON object that --json prints for a convert, a decode or an info:
// every key is always there, null where it does not apply (see the manual
// page). The messages' content goes into it, and nothing else is printed,
// so that the stream holds the object alone.
class JsonReport final : public ReportSink {
 public:
  explicit JsonReport(const Command& command);

  // What the read found: the summary, the warnings and the strict problems,
  // noted so that an output that then fails still reports what the input
  // holds. Under --strict the problems hold what the warnings would say.
  void Read(const ConversionReport& report) override;
  void Refused(const ConversionReport& report) override;
  void Converted(const ConversionReport& report) override;
  void Decoded(const ImageFileSums& sums) override;
  void Failed(const Failure& failure) override;
  void Verified(const ImageVerification& verification) override;
  void ReadInputs(const MergeReport& merge) override;
  void RefusedInputs(const MergeReport& merge) override;
  void ConvertedInputs(const MergeReport& merge) override;
  void Informed(const FileInfo& info) override;

  // The object on one line each key, UTF-8; a name or a text that is not
  // UTF-8 has U+FFFD for what UTF-8 cannot show.
  std::string Text() const;

 private:
  void SetWritten(const ImageFileSums& sums);
  // The input as the messages show it.
  std::string Input() const;

  const Command& command_;
  nlohmann::ordered_json object_;
};

}  // namespace quarvell
