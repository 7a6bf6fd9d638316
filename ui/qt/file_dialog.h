#pragma once

#include <QFileDialog>
#include <QString>
#include <vector>

class QWidget;

// One entry of a file dialog's filter: the text shown and the patterns,
// separated by spaces, of the files it shows.
struct FileFilter {
  QString text;
  QString patterns;
};

// A file dialog that keeps its file name, and the filter entry last
// confirmed, from one run to the next for as long as the program runs.
class FileDialog {
 public:
  FileDialog(QFileDialog::AcceptMode mode, QString title, std::vector<FileFilter> filters = {});

  const QString& FileName() const { return fileName_; }
  void SetFileName(const QString& fileName) { fileName_ = fileName; }

  // Runs the dialog modally, starting at FileName. True when the user
  // confirmed a name, which becomes FileName; a cancelled dialog, or one that
  // could not be shown, leaves FileName as it was and answers false.
  bool Execute(QWidget* parent);

 private:
  QFileDialog::AcceptMode mode_;
  QString title_;
  std::vector<FileFilter> filters_;
  int selectedFilter_ = 0;
  QString fileName_;
};
