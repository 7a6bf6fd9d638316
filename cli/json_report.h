#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "quarvell/image.h"
#include "quarvell/report.h"

namespace quarvell {

// The one JSON object that --json prints for a convert or a decode: every key
// is always there, null where it does not apply (see the manual page).
class JsonReport {
 public:
  JsonReport(const std::string& command, const std::filesystem::path& input,
             const std::filesystem::path& output, bool encoded);

  // What the read found: the summary, the warnings and the strict problems.
  void SetConversion(const ConversionReport& report,
                     const std::vector<ConversionWarning>& warnings);
  void SetWritten(const ImageFileSums& sums);
  void SetRefused();
  void SetFailed(const std::filesystem::path& path, const std::string& text);

  // The object on one line each key, UTF-8; a name or a text that is not
  // UTF-8 has U+FFFD for what UTF-8 cannot show.
  std::string Text() const;

 private:
  nlohmann::ordered_json object_;
};

}  // namespace quarvell
