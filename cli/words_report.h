#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "command.h"

namespace quarvell {

// A command's report in words: the warnings on err as soon as the input is
// read, so that they are said even when the output then fails and before a
// long write to a pipe; what --strict refused and the errors on err too; the
// --verbose summary on report, standard output unless the image goes there.
class WordsReport final : public ReportSink {
 public:
  WordsReport(const Command& command, std::ostream& report, std::ostream& err);

  void Read(const ConversionReport& report) override;
  void Refused(const ConversionReport& report) override;
  void Converted(const ConversionReport& report) override;
  void Decoded(const ImageFileSums&) override {}
  void Failed(const Failure& failure) override;
  void Verified(const ImageVerification& verification) override;
  void ReadInputs(const MergeReport& merge) override;
  void RefusedInputs(const MergeReport& merge) override;
  void ConvertedInputs(const MergeReport& merge) override;
  // info's answer on report.
  void Informed(const FileInfo& info) override;

 private:
  // The input as the messages show it.
  std::string Input() const;
  std::string Output() const;

  const Command& command_;
  std::ostream& report_;
  std::ostream& err_;
};

}  // namespace quarvell
