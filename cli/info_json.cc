/*
 * Turns the findings about a file into JSON. HexFileJson assembles runs, region counts and image
 * use from small builders, while ImageFileJson fills one flat object. Both keep a key whose value
 * does not apply and store null there, so a reader finds the same keys for each file of a kind.
 */
#include "info_json.h"

#include "info_report.h"
#include "quarvell/warning_words.h"

namespace quarvell {
namespace {

using Json = nlohmann::ordered_json;

// key and key_hex, both null when there is no address.
void AddAddress(Json& object, const std::string& key, bool present, std::uint32_t address) {
  // Both keys are set together: "last_address" brings "last_address_hex", and either both hold the
  // address or both are null.
  object[key] = present ? Json(address) : Json(nullptr);
  object[key + "_hex"] = present ? Json(ProgramAddressText(address)) : Json(nullptr);
}

Json RunJson(const WordRun& run) {
  Json object;
  AddAddress(object, "first", true, run.first);
  AddAddress(object, "last", true, run.last());
  object["words"] = run.words;
  object["erased"] = run.erased;
  object["in_image"] = run.inImage;
  object["region"] = NameOf(run.region).key;
  return object;
}

Json RegionsJson(const HexFileInfo& info) {
  Json regions = Json::object();
  // The cast needs the Region values to run from 0 to kRegionCount - 1. A region without words
  // keeps its entry, with zeros.
  for (std::size_t index = 0; index < kRegionCount; ++index) {
    const auto region = static_cast<Region>(index);
    const RegionWords& words = info.in(region);
    regions[NameOf(region).key] = {
        {"words", words.words}, {"erased", words.erased}, {"in_image", words.inImage}};
  }
  return regions;
}

Json ImageUseJson(const ImageUse& use) {
  // The share is rounded to tenths first and then divided as a double, so 886 becomes 88.6.
  Json object = {{"words", use.words},
                 {"of", kImageWords},
                 {"percent", static_cast<double>(ImageShareInTenths(use.words)) / 10},
                 {"words_from_input", use.wordsPlaced}};
  AddAddress(object, "last_address", use.words > 0, use.lastAddress);
  return object;
}

template <typename Value>
Json IfUsed(bool used, Value value) {
  return used ? Json(value) : Json(nullptr);
}

}  // namespace

Json HexFileJson(const HexFileInfo& info) {
  Json runs = Json::array();
  for (const WordRun& run : info.runs) runs.push_back(RunJson(run));
  return {{"runs", runs}, {"regions", RegionsJson(info)}, {"image", ImageUseJson(info.image)}};
}

Json ImageFileJson(const ImageFileInfo& info) {
  // An overlong file has no counts or checksums to show; its header_length can still be given.
  const bool summed = !info.longerThanAnImageFile;
  // An empty decodeFault means that decoding succeeds, so exactly one of decode_fault and decoded
  // is null.
  const bool decodes = info.decodeFault.empty();
  return {
      {"file_length", info.fileSize},
      {"longer_than_an_image_file", info.longerThanAnImageFile},
      {"header_length", IfUsed(info.hasHeader, info.headerLength)},
      {"consistent", info.consistent},
      {"image_bytes", IfUsed(info.hasHeader && summed, info.imageBytes)},
      {"program_words", IfUsed(info.hasHeader && summed, info.programWords)},
      {"file_crc32", IfUsed(summed, Crc32Text(info.fileCrc32))},
      {"image_crc32", IfUsed(summed && info.hasHeader, Crc32Text(info.imageCrc32))},
      {"decode_fault", IfUsed(!decodes, info.decodeFault)},
      {"decoded", decodes ? Json{{"length", info.decoded.imageLength},
                                 {"program_words", info.decoded.imageLength / 3},
                                 {"file_crc32", Crc32Text(info.decoded.fileCrc32)},
                                 {"image_crc32", Crc32Text(info.decoded.imageCrc32)}}
                          : Json(nullptr)},
  };
}

}  // namespace quarvell
