#include "main.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "application.h"
#include "conversion_flow.h"
#include "quarvell/file.h"
#include "quarvell/io_error.h"
#include "ui_main.h"
#include "window_rules.h"

TForm1* Form1 = nullptr;

namespace {

using namespace std::chrono_literals;

std::unique_ptr<Ui::TForm1> SetUpLayout(QWidget* form) {
  auto layout = std::make_unique<Ui::TForm1>();
  layout->setupUi(form);
  return layout;
}

QFont WithPixelSize(QFont font, int pixels) {
  font.setPixelSize(pixels);
  return font;
}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

bool IsFolder(std::u16string_view name) { return QFileInfo(ToQString(name)).isDir(); }

// The file to convert among names, as the rule shared with the Win32 window
// takes it; empty for none.
QString FileToConvert(const QStringList& names) {
  std::vector<std::u16string> utf16;
  for (const QString& name : names) utf16.push_back(name.toStdU16String());
  return QDir::toNativeSeparators(
      QString::fromStdU16String(quarvell::window::FileToConvert(utf16, IsFolder)));
}

// The first of names, given by its bytes as first, when the rule takes it;
// empty otherwise. A name that is not UTF-8 would lose its bytes in a
// QString, which then also cannot tell whether it is a folder's.
std::filesystem::path FileToConvert(const QStringList& names, std::filesystem::path first) {
  if (FileToConvert(names).isEmpty()) return {};
  std::error_code error;
  if (std::filesystem::is_directory(first, error)) return {};
  return first;
}

// The one local file, not a folder, that a drag carries, by the URL's bytes;
// empty for anything else.
std::filesystem::path DroppedFile(const QMimeData* data) {
  QStringList names;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return {};
    names << url.toLocalFile();
  }
  if (names.isEmpty()) return {};
  const QByteArray name =
      QByteArray::fromPercentEncoding(data->urls().first().path(QUrl::FullyEncoded).toLatin1());
  return FileToConvert(names, name.toStdString());
}

// The name as the dialogs and messages show it.
QString DisplayName(const std::filesystem::path& file) {
  return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(file.string())));
}

[[noreturn]] void RefuseFile(const std::filesystem::path& file, const std::string& text) {
  throw std::runtime_error(DisplayName(file).toStdString() + ": " + text);
}

// The window reads only files and folders (which the engine refuses): a
// device such as /dev/zero never ends, nor may a pipe, and the window would
// not answer again.
void RefuseAllButFiles(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
      !std::filesystem::is_directory(status))
    RefuseFile(file, "not a regular file");
}

// A file that the window is started on and that does not exist, or is a
// folder, is reported, named, in the engine's words (a missing file or
// folder, a folder), before a dialog asks for the output. Only those are
// opened to ask: a pipe's open could wait for a writer.
void RefuseMissingFileOrFolder(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(file, error).type();
  if (type != std::filesystem::file_type::not_found &&
      type != std::filesystem::file_type::directory)
    return;
  try {
    quarvell::CheckReadable(file);
  } catch (const quarvell::IoError& failure) {
    RefuseFile(file, failure.what());
  }
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QWidget(parent),
      layout_(SetUpLayout(this)),
      GoButton(layout_->GoButton),
      OpenDialog1(QFileDialog::AcceptOpen, QStringLiteral("Select HEX file for input"),
                  {{QStringLiteral("*.hex"), QStringLiteral("*.hex")},
                   {QStringLiteral("All Files (*.*"), QStringLiteral("*")}}),
      SaveDialog1(QFileDialog::AcceptSave, QStringLiteral("Specifiy BIN file for output")),
      Label1(layout_->Label1),
      Label2(layout_->Label2),
      cbEncodeOutput(layout_->cbEncodeOutput),
      lblComplete(layout_->lblComplete),
      Timer1(2000ms),
      Label3(layout_->Label3) {
  SetFontHeights();
  FitControlsToTexts();
  move(screen()->geometry().center() - rect().center());
  if (Application::MainWindow() == nullptr) Application::SetMainWindow(this);
  connect(GoButton, &QPushButton::clicked, this, ReportingExceptions([this] { GoButtonClick(); }));
  connect(&Timer1, &IntervalTimer::Tick, this, &TForm1::Timer1Timer);
}

// The stored layout keeps point sizes only, and the window is laid out for
// fonts of fixed pixel heights. Where "MS Sans Serif" is missing, fonts of
// about its width come first, so that the layout keeps its proportions.
void TForm1::SetFontHeights() {
  QFont::insertSubstitutions(
      QStringLiteral("MS Sans Serif"),
      {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
       QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("Helvetica"),
       QStringLiteral("Nimbus Sans")});
  setFont(WithPixelSize(font(), 11));
  lblComplete->setFont(WithPixelSize(lblComplete->font(), 16));
}

// A substitute font may draw wider than the layout was made for: a control
// then grows to show its text whole, and where that takes it past the
// window's edge the window grows too, keeping the layout's right margin.
void TForm1::FitControlsToTexts() {
  const int margin = width() - RightEdgeOfControls();
  for (QWidget* control :
       std::initializer_list<QWidget*>{Label1, Label2, cbEncodeOutput, lblComplete, Label3}) {
    control->resize(std::max(control->width(), control->sizeHint().width()), control->height());
  }
  const int edge = RightEdgeOfControls();
  if (edge > width()) resize(edge + margin, height());
}

TForm1::~TForm1() {
  if (Application::MainWindow() == this) Application::SetMainWindow(nullptr);
}

int TForm1::RightEdgeOfControls() const {
  int edge = 0;
  for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    edge = std::max(edge, control->geometry().x() + control->geometry().width());
  }
  return edge;
}

void TForm1::GoButtonClick() { quarvell::window::ConvertChosenInput(*this); }

bool TForm1::AskForInput() {
  if (!OpenDialog1.Execute(this)) return false;
  inputFile_ = QFileInfo(OpenDialog1.FileName()).filesystemFilePath();
  return true;
}

quarvell::window::ConfirmedInput TForm1::Input() {
  RefuseAllButFiles(inputFile_);
  return {OpenDialog1.FileName().toStdU16String(), inputFile_};
}

std::u16string TForm1::OutputName() const { return SaveDialog1.FileName().toStdU16String(); }

void TForm1::OfferOutputName(std::u16string_view name) { SaveDialog1.SetFileName(ToQString(name)); }

std::optional<std::filesystem::path> TForm1::AskForOutput() {
  if (!SaveDialog1.Execute(this)) return std::nullopt;
  return QFileInfo(SaveDialog1.FileName()).filesystemFilePath();
}

bool TForm1::EncodeOutput() const { return cbEncodeOutput->isChecked(); }

void TForm1::ShowBanner() {
  lblComplete->show();
  Timer1.SetEnabled(true);
}

void TForm1::ShowWarning(std::u16string_view text) {
  QMessageBox::warning(this, QStringLiteral("Warning"), ToQString(text));
}

void TForm1::Timer1Timer() {
  lblComplete->hide();
  Timer1.SetEnabled(false);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFile(event->mimeData()).empty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  std::filesystem::path file = DroppedFile(event->mimeData());
  if (file.empty()) return;
  event->acceptProposedAction();
  // Once the drop is over, so that the program the file came from is not
  // held while our dialogs are open.
  ConvertWhenIdle(std::move(file));
}

// A name relative to the working folder is made whole, as a dropped one is.
// What the arguments cannot give is reported once the window shows.
void TForm1::ConvertFileOfArguments(const std::vector<std::filesystem::path>& arguments) {
  std::vector<std::u16string> names;
  names.reserve(arguments.size());
  for (const std::filesystem::path& argument : arguments)
    names.push_back(DisplayName(argument).toStdU16String());
  const quarvell::window::StartingFile starting = quarvell::window::FileOfArguments(names);
  if (!starting.fault.empty()) {
    QMetaObject::invokeMethod(
        this, ReportingExceptions([fault = starting.fault] { throw std::runtime_error(fault); }),
        Qt::QueuedConnection);
    return;
  }
  if (starting.file.empty()) return;
  std::filesystem::path file = quarvell::FullPath(arguments.front());
  if (file.empty()) file = arguments.front();
  QMetaObject::invokeMethod(this, ReportingExceptions([this, file = std::move(file)] {
                              RefuseMissingFileOrFolder(file);
                              ConvertDroppedFile(file);
                            }),
                            Qt::QueuedConnection);
}

void TForm1::ConvertWhenIdle(std::filesystem::path file) {
  QMetaObject::invokeMethod(
      this, ReportingExceptions([this, file = std::move(file)] { ConvertDroppedFile(file); }),
      Qt::QueuedConnection);
}

// A dropped file, or the program's, is taken as the confirmed input.
void TForm1::ConvertDroppedFile(const std::filesystem::path& file) {
  OpenDialog1.SetFileName(DisplayName(file));
  inputFile_ = file;
  quarvell::window::ConvertConfirmedInput(*this);
}
