#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

// One entry of a file dialog's filter: the text shown and the patterns,
// separated by semicolons, of the files it shows.
struct FileFilter {
  std::wstring text;
  std::wstring patterns;
};

// One of the system's file dialogs, keeping its file name, and the filter
// entry last confirmed, from one run to the next for as long as the program
// runs. The open dialog takes names of files that do not exist, and the save
// dialog replaces a file without asking; neither changes the current folder.
class FileDialog {
 public:
  enum class Kind { Open, Save };

  FileDialog(Kind kind, std::wstring title, std::vector<FileFilter> filters = {});

  const std::wstring& FileName() const { return fileName_; }
  void SetFileName(std::wstring fileName) { fileName_ = std::move(fileName); }

  // Runs the dialog modally, starting at FileName. True when the user
  // confirmed a name, which becomes FileName; a cancelled dialog, or one that
  // could not be shown, leaves FileName as it was and answers false.
  bool Execute(HWND owner);

 private:
  std::wstring FilterText() const;

  Kind kind_;
  std::wstring title_;
  std::vector<FileFilter> filters_;
  DWORD filterIndex_ = 1;  // 1-based, as the dialog counts
  std::wstring fileName_;
};
