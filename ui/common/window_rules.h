#pragma once

#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "quarvell/report.h"

// Rules of the window that are the same whatever draws it. Names are UTF-16,
// as both fronts hold them.
namespace quarvell::window {

// The output name offered for an input: the input's name without its last
// three characters, then "bin". "C:\work\fw.hex" gives "C:\work\fw.bin",
// "fw.h" gives "fbin".
std::u16string ProposedOutputName(std::u16string_view inputName);

// Turns a text into lower case by the platform's own rules.
using LowerCase = std::u16string (*)(std::u16string_view text);

// The application's title: the program file's name without its folder (either
// slash ends a folder), cut at its first full stop, every letter after the
// first in lower case. "C:\Tools\QUARVELL.EXE" gives "Quarvell".
std::u16string TitleFromProgramFile(std::u16string_view programFile, LowerCase lowerCase);

// Tells whether a name is that of a folder, by the platform's own means.
using IsFolder = bool (*)(std::u16string_view name);

// The file that the window is given to convert, by a drop or as the program's
// arguments: the one name when there is exactly one and it is not a folder's;
// empty for no name, several, or a folder. A name of nothing counts, and the
// conversion then says so.
std::u16string FileToConvert(std::span<const std::u16string> names, IsFolder isFolder);

// What the window does with the names it is started on: none asks for
// nothing; one is the file to convert, which the front checks before any
// dialog (a missing file and a folder are reported there, in the engine's
// words); an empty name, or more than one, is a fault told in the error box,
// and nothing is converted. Unlike a drop, which a user sees refused as it
// is made, a start-up has no other way to say why nothing happens.
struct StartingFile {
  std::u16string file;  // empty: nothing to convert
  std::string fault;  // the error box's text, without its full stop; empty: none
};
StartingFile FileOfArguments(std::span<const std::u16string> names);

// What the top-level handler shows for an error, in UTF-8: its text with a
// full stop, and "Out of memory." for std::bad_alloc, whose own text names
// only its type.
std::string ErrorBoxText(const std::exception& error);

// The text of the one Warning box that a finished conversion shows after
// writing the image: each of its warnings, a paragraph each, in the
// outcome's order; empty when there are none, and then no box is shown.
std::u16string ConversionWarnings(const ConversionOutcome& outcome);

}  // namespace quarvell::window
