#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion_flow.h"
#include "file_dialog.h"
#include "interval_timer.h"

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QPushButton;

namespace Ui {
class TForm1;
}

// Some names and texts here look like slips and are not: TForm1, Form1,
// Label1, Timer1Timer, GoButtonClick, "Specifiy BIN file for output" and the
// unclosed "All Files (*.*" are the product's own, as its users and their
// scripts and screenshots know them. They are kept on purpose; do not
// "correct" them.

// The main window: the description, the Convert button, the Encode Output
// box and the banner that reports a finished conversion for two seconds. The
// Convert command's flow is the one both windows share; the form gives it
// the dialogs, boxes and banner.
class TForm1 : public QWidget, private quarvell::window::ConversionWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // The Convert command: asks for the input and the output and converts.
  void GoButtonClick();
  // Hides the banner when its two seconds are up.
  void Timer1Timer();
  // Once the event loop runs, converts the file that the program was started
  // on as a dropped one: arguments are the program's, less its own name, by
  // their bytes.
  void ConvertFileOfArguments(const std::vector<std::filesystem::path>& arguments);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetFontHeights();
  void FitControlsToTexts();
  int RightEdgeOfControls() const;
  void ConvertWhenIdle(std::filesystem::path file);
  void ConvertDroppedFile(const std::filesystem::path& file);

  bool AskForInput() override;
  quarvell::window::ConfirmedInput Input() override;
  std::u16string OutputName() const override;
  void OfferOutputName(std::u16string_view name) override;
  std::optional<std::filesystem::path> AskForOutput() override;
  bool EncodeOutput() const override;
  void ShowBanner() override;
  void ShowWarning(std::u16string_view text) override;

  // Set up first: the fields below point into it.
  std::unique_ptr<Ui::TForm1> layout_;
  // The confirmed input as the engine gets it: a dropped file's name keeps
  // its bytes, which OpenDialog1's QString cannot hold when they are not
  // UTF-8.
  std::filesystem::path inputFile_;

 public:
  QPushButton* const GoButton;
  FileDialog OpenDialog1;
  FileDialog SaveDialog1;
  QLabel* const Label1;
  QLabel* const Label2;
  QCheckBox* const cbEncodeOutput;
  QLabel* const lblComplete;
  IntervalTimer Timer1;
  QLabel* const Label3;
};

// The main window, created at start-up.
extern TForm1* Form1;
