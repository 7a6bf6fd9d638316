#pragma once

#include <cstddef>
#include <cstdint>

// What the page's script calls in the WebAssembly module: C names, which it
// finds by name, taking and giving plain pointers and numbers. Texts are
// NUL-terminated UTF-16, as the script's strings are.
extern "C" {

// One conversion's result: the image file's bytes, the text of the
// window's Warning box and what the page's result panel shows.
struct PageConversion;

// The largest input the page takes: well below the module's 2 GiB, so that
// its own memory and the conversion's fit beside it whatever the allocator.
inline constexpr std::uint64_t kLargestPageInput = 2'000'000'000;

// A buffer for size bytes of hex text, or null when memory cannot hold it
// with the conversion's own memory beside it (also for a size above
// kLargestPageInput or that is not a count of bytes). Freed by
// quarvell_free_input.
char* quarvell_input_buffer(double size);
void quarvell_free_input(char* buffer);

// Converts the hex text as the window does, the image encoded when encode is
// not 0. Freed by quarvell_free_conversion.
PageConversion* quarvell_convert(const char* text, std::size_t size, int encode);
const std::uint8_t* quarvell_image_file(const PageConversion* conversion);
std::size_t quarvell_image_file_size(const PageConversion* conversion);
// Empty when the window would show no Warning box.
const char16_t* quarvell_warnings(const PageConversion* conversion);
// What the result panel and its map show, as a JSON object: "length" (the
// image's bytes without the header), "programWords", "fileCrc32" and
// "imageCrc32" (as --json gives them); what info tells of the input: "use",
// the image's {"words" (its length in words), "imageWords" (the most it
// holds), "wordsPlaced", "lastAddress" (null for an empty image)};
// "regions", those that hold words, each {"region" (its name), "words",
// "erased", "inImage"}; and "ranges", the runs of words in address order,
// each {"first", "last" (program addresses), "words", "erased", "region",
// "leftOut" (not in the image)}.
const char16_t* quarvell_summary(const PageConversion* conversion);
void quarvell_free_conversion(PageConversion* conversion);

// The image's name that the window proposes for an input's name, held until
// the next call.
const char16_t* quarvell_proposed_name(const char16_t* inputName, std::size_t length);

// The error box's texts: for memory running out, the window's and then the
// page's limit and the command to use beyond it; and for a file error of an
// I/O error code.
const char16_t* quarvell_out_of_memory_text();
const char16_t* quarvell_file_error_text(int code);
}
