#pragma once

namespace quarvell {

// Restricts where the process looks for a DLL named without a folder to the
// system folder: the program's own folder (a download sits in Downloads,
// beside whatever else the browser saved there) and the current folder are
// left out, for every later LoadLibrary, the loads that the system's
// dialogs, shell and common controls make on their own, and delay-loaded
// imports. Called first thing in both Windows programs' entry points.
// Answers false, with the system's error code in GetLastError, when the
// system refused.
bool RestrictDllSearch();

}  // namespace quarvell
