#include "file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QTreeView>
#include <QWidget>
#include <utility>

namespace {

// An entry as Qt spells it: the text, then the patterns in brackets.
QString NameFilter(const FileFilter& filter) {
  return filter.text + QStringLiteral(" (") + filter.patterns + ')';
}

// The entry the dialog has selected, or -1. Qt names it in full or, with the
// details hidden, by its text alone, depending on the dialog.
int SelectedEntry(const QFileDialog& dialog, const std::vector<FileFilter>& filters) {
  const QString selected = dialog.selectedNameFilter();
  for (std::size_t i = 0; i < filters.size(); ++i) {
    if (selected == filters[i].text || selected == NameFilter(filters[i]))
      return static_cast<int>(i);
  }
  return -1;
}

// The nearest folder that exists on the way up from the file's folder.
QString NearestExistingFolder(const QString& fileName) {
  QString folder = QFileInfo(fileName).absolutePath();
  while (!QFileInfo(folder).isDir()) {
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) break;
    folder = parent;
  }
  return folder;
}

// Offers fileName whole. Given a name whose folder is missing, Qt's dialog
// stays in the folder it shows and offers the name as if relative to it,
// its leading separator cut, which then names another file. It starts
// instead in the nearest folder that exists, with the whole name to confirm.
void OfferFile(QFileDialog& dialog, const QString& fileName) {
  if (QFileInfo(fileName).absoluteDir().exists()) {
    dialog.selectFile(fileName);
    return;
  }
  dialog.setDirectory(NearestExistingFolder(fileName));
  if (auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    nameField->setText(fileName);
  } else {
    dialog.selectFile(fileName);
  }
}

// Qt's dialog opens with its columns sized for short texts, which cuts the
// size, type and date of usual files. Each listing that loads widens them to
// what they show, and the dialog opens wide enough for the widened columns
// beside a name column of Qt's size.
void FitDetailsColumns(QFileDialog& dialog) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (model == nullptr || details == nullptr) return;
  QObject::connect(model, &QFileSystemModel::directoryLoaded, details, [details] {
    for (int column = 1; column < details->header()->count(); ++column)
      details->resizeColumnToContents(column);
  });
  dialog.resize(dialog.sizeHint().width() * 3 / 2, dialog.sizeHint().height() * 5 / 4);
}

// Centred across the screen, with a third of the height that the dialog
// leaves free above it. Sized first, so that Qt keeps the size and the place
// as the dialog shows.
void PlaceOnScreen(QFileDialog& dialog) {
  const QRect area = dialog.screen()->geometry();
  dialog.move(area.x() + (area.width() - dialog.width()) / 2,
              area.y() + (area.height() - dialog.height()) / 3);
}

}  // namespace

FileDialog::FileDialog(QFileDialog::AcceptMode mode, QString title, std::vector<FileFilter> filters)
    : mode_(mode), title_(std::move(title)), filters_(std::move(filters)) {}

bool FileDialog::Execute(QWidget* parent) {
  QFileDialog dialog(parent, title_);
  // Qt's widget dialog, which behaves the same on every desktop. The entries
  // show their texts alone, as the user is meant to read them; neither a
  // missing input nor an existing output is questioned here.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                    QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(mode_);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!filters_.empty()) {
    QStringList nameFilters;
    for (const FileFilter& filter : filters_) nameFilters << NameFilter(filter);
    dialog.setNameFilters(nameFilters);
    dialog.selectNameFilter(NameFilter(filters_[static_cast<std::size_t>(selectedFilter_)]));
  }
  if (!fileName_.isEmpty()) OfferFile(dialog, fileName_);
  dialog.resize(dialog.sizeHint());
  FitDetailsColumns(dialog);
  PlaceOnScreen(dialog);

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  fileName_ = QDir::toNativeSeparators(chosen.first());
  if (const int entry = SelectedEntry(dialog, filters_); entry >= 0) selectedFilter_ = entry;
  return true;
}
