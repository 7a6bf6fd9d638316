#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application.h"
#include "command_line.h"
#include "image_file.h"
#include "main.h"
#include "modal_answers.h"
#include "qt_printers.h"
#include "quarvell/image.h"
#include "temp_dir.h"
#include "warned_inputs.h"

namespace {

using namespace std::chrono_literals;

// One data record of 16 bytes at address 0, then the end-of-file record.
constexpr char kHexFile[] = ":10000000000102000405060008090A000C0D0E009C\r\n:00000001FF\r\n";
// The image that kHexFile makes, with its header. Of each four data bytes the last, a filler, is
// dropped and the other three are turned round: 00 01 02 00 becomes 02 01 00. Four words give 12
// bytes, the 0x0C of the header.
const QByteArray kLengthHeader = QByteArray::fromHex("0000000C");
const QByteArray kPlainImage = QByteArray::fromHex("0201000605040A09080E0D0C");

// Encodes in place, but in a copy: the array comes by value, and data() detaches it from the bytes
// it shares with the caller's.
QByteArray Encoded(QByteArray image) {
  quarvell::EncodeImage(std::span(reinterpret_cast<std::uint8_t*>(image.data()),
                                  static_cast<std::size_t>(image.size())));
  return image;
}

// A missing file and an empty one both give an empty array, so tests that expect no file ask
// QFile::exists.
QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs action, answering the windows it opens with steps.
template <typename Action>
void Answering(std::vector<ModalAnswers::Step> steps, Action action) {
  // The answers are in force just while action runs, so action must not return before its windows
  // have opened and closed. One window too many fails inside ModalAnswers, and one too few fails
  // at the check below.
  ModalAnswers answers(std::move(steps));
  action();
  EXPECT_TRUE(answers.AllAnswered()) << "fewer windows opened than expected";
}

// Clicks Convert with the mouse, as the user does.
void ClickConvert(TForm1& form, std::vector<ModalAnswers::Step> steps) {
  // The click is delivered at once and returns when the conversion's last window has closed, so
  // results can be checked right after it.
  Answering(std::move(steps), [&] { QTest::mouseClick(form.GoButton, Qt::LeftButton); });
}

// The timers the event dispatcher really runs for the object, which tells more than the object's
// own Enabled flag.
QList<QAbstractEventDispatcher::TimerInfo> RunningTimersOf(QObject& object) {
  return QAbstractEventDispatcher::instance()->registeredTimers(&object);
}

// A folder of the test's own, removed with everything in it by the bytes of
// the names, also those that are not UTF-8, which QTemporaryDir, going by
// their text, cannot remove.
class TestFolder {
 public:
  QString path() const { return QFile::decodeName(folder_.path().c_str()); }
  QString filePath(const QString& name) const { return QDir(path()).filePath(name); }

 private:
  quarvell::testing::TempDir folder_{"quarvell-window-test-"};
};

class WindowTest : public testing::Test {
 protected:
  void SetUp() override { form_.show(); }

  QString PathOf(const QString& name) const {
    return QDir::toNativeSeparators(folder_.filePath(name));
  }

  QString WriteHexFile(const QString& name, std::string_view contents = kHexFile) const {
    QString path = PathOf(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents.data(), static_cast<qint64>(contents.size()));
    return path;
  }

  // Converts input into output through both dialogs.
  void Convert(const QString& input, const QString& output) {
    // There is no step for a message box: a conversion that warns or fails makes the calling test
    // fail.
    ClickConvert(form_, {Choose(input), Choose(output)});
  }

  TestFolder folder_;
  TForm1 form_;
};

TEST_F(WindowTest, StartsIdleInTheMiddleOfTheScreen) {
  EXPECT_EQ(form_.windowTitle(), "Quarvell");
  const QPoint offCentre = form_.frameGeometry().center() - form_.screen()->geometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 4);  // within the frame, not known before showing
  EXPECT_FALSE(form_.lblComplete->isVisible());
  EXPECT_FALSE(form_.cbEncodeOutput->isChecked());
  EXPECT_FALSE(form_.cbEncodeOutput->isTristate());
  EXPECT_FALSE(form_.Timer1.Enabled());
  EXPECT_TRUE(RunningTimersOf(form_.Timer1).isEmpty());
  EXPECT_TRUE(form_.OpenDialog1.FileName().isEmpty());
  EXPECT_TRUE(form_.SaveDialog1.FileName().isEmpty());

  QList<QWidget*> tabStops;
  // The focus chain is a ring through the window itself, so the walk ends when it comes back to
  // the window. It also passes labels and other widgets that the Tab key skips, which the focus
  // policy sorts out.
  for (QWidget* widget = form_.nextInFocusChain(); widget != &form_;
       widget = widget->nextInFocusChain()) {
    if ((widget->focusPolicy() & Qt::TabFocus) != 0) tabStops << widget;
  }
  EXPECT_EQ(tabStops, (QList<QWidget*>{form_.GoButton, form_.cbEncodeOutput}));
}

// Compares position, height, font and text exactly, but takes the width as a lower bound, since
// the text's width depends on the font the machine really has. The right edge must still lie
// inside the window.
TEST_F(WindowTest, ControlsKeepTheirPlacesAndShowTheirTextsWhole) {
  struct Control {
    QWidget* widget;
    QString text;
    QRect place;  // width: the least it may have
    int fontPixels;
    bool bold;
  };
  const std::vector<Control> controls = {
      {form_.Label1,
       "Converts the Intel Hex-32 output from MPLAB ASM30/LINK30 into",
       {16, 12, 314, 13},
       11,
       false},
      {form_.Label2,
       "a binary file as expected by the Morvane and Tessik ",
       {16, 28, 256, 13},
       11,
       false},
      {form_.GoButton, "Convert", {140, 68, 75, 25}, 11, false},
      {form_.cbEncodeOutput, "Encode Output", {20, 72, 97, 17}, 11, false},
      {form_.lblComplete, "File Conversion Complete", {16, 120, 205, 20}, 16, true},
      {form_.Label3, "\u00a9 2026 Quarvell", {280, 128, 78, 13}, 11, false},
  };
  // Labels and buttons share no base class with a text, so the label is tried first and anything
  // else is taken for a button.
  const auto textOf = [](QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return qobject_cast<QAbstractButton*>(widget)->text();
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.widget->objectName().toStdString());
    const QRect place = control.widget->geometry();
    EXPECT_EQ(textOf(control.widget), control.text);
    EXPECT_EQ(place.topLeft(), control.place.topLeft());
    EXPECT_EQ(place.height(), control.place.height());
    EXPECT_GE(place.width(), control.place.width());
    EXPECT_LE(place.right(), form_.rect().right());
    EXPECT_EQ(control.widget->font().family(), "MS Sans Serif");
    EXPECT_EQ(control.widget->font().pixelSize(), control.fontPixels);
    EXPECT_EQ(control.widget->font().bold(), control.bold);
  }
  // Whole texts: the label or box is as wide as its text needs; the button's
  // glyph and text fit inside its bevel.
  for (QWidget* widget : std::initializer_list<QWidget*>{
           form_.Label1, form_.Label2, form_.cbEncodeOutput, form_.lblComplete, form_.Label3}) {
    EXPECT_GE(widget->width(), widget->sizeHint().width()) << widget->objectName().toStdString();
  }
  // The glyph, the gap of 4 and the text are added up as they stand side by side. With 8 kept for
  // the bevel, a button 75 pixels wide has 67 for them.
  const int buttonContent = form_.GoButton->iconSize().width() + 4 +
                            form_.GoButton->fontMetrics().horizontalAdvance(form_.GoButton->text());
  EXPECT_LE(buttonContent + 8, form_.GoButton->width());

  // Resizing the window moves and resizes nothing.
  QList<QRect> places;
  // Taken from the widgets and not from the table, since their widths may be larger than the least
  // ones given there.
  for (const Control& control : controls) places << control.widget->geometry();
  // One size larger than the controls need and one too small to show them all, so that neither
  // growing nor shrinking the window goes untested.
  for (const QSize size : {QSize(640, 400), QSize(120, 60)}) {
    form_.resize(size);
    for (std::size_t i = 0; i < controls.size(); ++i) {
      EXPECT_EQ(controls[i].widget->geometry(), places[static_cast<qsizetype>(i)]) << size.width();
    }
  }
}

TEST_F(WindowTest, HasItsPictures) {
  const QList<QSize> iconSizes = form_.windowIcon().availableSizes();
  EXPECT_TRUE(iconSizes.contains(QSize(16, 16)));
  EXPECT_TRUE(iconSizes.contains(QSize(32, 32)));
  const QIcon glyph = form_.GoButton->icon();
  const QImage normal = glyph.pixmap(16, QIcon::Normal).toImage();
  EXPECT_FALSE(normal.isNull());
  EXPECT_NE(normal, glyph.pixmap(16, QIcon::Disabled).toImage());
  // Both the glyph's own pictures: Qt would grey the normal one for a
  // disabled picture that went missing.
  const auto pixels = [](const QImage& image) {
    // QImage counts images of different formats as unequal even when they look the same, so both
    // sides are brought to one format before they are compared.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  };
  const QImage disabledFile(QStringLiteral(":/icons/convert-disabled.png"));
  ASSERT_FALSE(disabledFile.isNull());
  EXPECT_EQ(pixels(normal), pixels(QImage(QStringLiteral(":/icons/convert.png"))));
  EXPECT_EQ(pixels(glyph.pixmap(16, QIcon::Disabled).toImage()), pixels(disabledFile));
}

// WindowTest run once for each state of the Encode Output box; the parameter is that state.
class ConversionTest : public WindowTest, public testing::WithParamInterface<bool> {};

TEST_P(ConversionTest, WritesTheImageAndShowsTheBanner) {
  const bool encode = GetParam();
  form_.cbEncodeOutput->setChecked(encode);
  Convert(WriteHexFile("fw.hex"), PathOf("fw.bin"));
  // Encoding changes the image alone: the length header before it is the same in both cases.
  EXPECT_EQ(Contents(PathOf("fw.bin")),
            kLengthHeader + (encode ? Encoded(kPlainImage) : kPlainImage));
  EXPECT_TRUE(form_.lblComplete->isVisible());
  EXPECT_TRUE(form_.Timer1.Enabled());
}

// Names the two runs Plain and Encoded, where the framework would otherwise number them.
INSTANTIATE_TEST_SUITE_P(EncodeOutput, ConversionTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Encoded" : "Plain"; });

TEST_F(WindowTest, ProgramPastTheEndOfTheImageIsWrittenAndWarnedOfAfterTheBanner) {
  MessageBoxSeen warning;
  bool bannerWithTheBox = false;
  ClickConvert(form_, {Choose(WriteHexFile("big.hex", quarvell::testing::kProgramPastTheEnd)),
                       Choose(PathOf("big.bin")), [&](QWidget* box) {
                         bannerWithTheBox = form_.lblComplete->isVisible();
                         PressOk (&warning)(box);
                       }});
  ExpectBox(warning, "Warning", quarvell::testing::kPastTheEndWarning, QMessageBox::Warning);
  EXPECT_EQ(warning.owner, &form_);
  EXPECT_TRUE(bannerWithTheBox);
  const QByteArray image = Contents(PathOf("big.bin"));
  EXPECT_EQ(image.size(), 4 + 0x7FA9 * 3 + 3);
  EXPECT_EQ(image.right(3), QByteArray::fromHex("123456"));
}

// An input without data still counts as converted: the file is a header of length 0 with nothing
// after it, and the banner shows along with the warning.
TEST_F(WindowTest, InputWithoutDataIsWrittenAndWarnedOf) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(WriteHexFile("empty.hex", ":00000001FF\r\n")),
                       Choose(PathOf("empty.bin")), PressOk(&warning)});
  ExpectBox(warning, "Warning",
            "The input places no program word in the image: check that it is the hex file of "
            "the build.",
            QMessageBox::Warning);
  EXPECT_EQ(warning.owner, &form_);
  EXPECT_EQ(Contents(PathOf("empty.bin")), QByteArray(4, '\0'));
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, EveryWarningOfAConversionIsInItsOneBox) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(WriteHexFile("lone.hex", quarvell::testing::kLoneWordPastTheImage)),
                       Choose(PathOf("lone.bin")), PressOk(&warning)});
  ExpectBox(warning, "Warning", quarvell::testing::kLoneWordWarning, QMessageBox::Warning);
  EXPECT_EQ(warning.owner, &form_);
  EXPECT_EQ(Contents(PathOf("lone.bin")).size(), 4u);
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, MergedAndUtf16InputsAreWarnedOfInWords) {
  const std::pair<std::string, const char*> cases[] = {
      {quarvell::testing::kMergedByHand, quarvell::testing::kMergedWarning},
      {quarvell::testing::Utf16(kHexFile), quarvell::testing::kUtf16Warning},
  };
  for (const auto& [hex, text] : cases) {
    MessageBoxSeen warning;
    ClickConvert(
        form_, {Choose(WriteHexFile("in.hex", hex)), Choose(PathOf("in.bin")), PressOk(&warning)});
    ExpectBox(warning, "Warning", text, QMessageBox::Warning);
    EXPECT_TRUE(form_.lblComplete->isVisible());
  }
}

// When the banner shows and hides, taken as the program shows and hides it.
class BannerTimes : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  // The banner must outlive this object, whose destructor still uses it to take the filter off.
  explicit BannerTimes(QWidget* banner) : banner_(banner) { banner_->installEventFilter(this); }
  ~BannerTimes() override { banner_->removeEventFilter(this); }
  BannerTimes(const BannerTimes&) = delete;
  BannerTimes& operator=(const BannerTimes&) = delete;

  const std::vector<Clock::time_point>& Shown() const { return shown_; }
  const std::vector<Clock::time_point>& Hidden() const { return hidden_; }

  // A filter sees the event before the widget does, so the time is taken inside the program's own
  // call to show or hide. That makes it independent of when the test next gets to run.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == banner_ && event->type() == QEvent::Show) shown_.push_back(Clock::now());
    if (watched == banner_ && event->type() == QEvent::Hide) hidden_.push_back(Clock::now());
    return false;
  }

 private:
  QWidget* banner_;
  std::vector<Clock::time_point> shown_;
  std::vector<Clock::time_point> hidden_;
};

// A duration in milliseconds with their fractions, for messages.
std::string Milliseconds(BannerTimes::Clock::duration duration) {
  return QString::number(std::chrono::duration<double, std::milli>(duration).count(), 'f', 3)
             .toStdString() +
         " ms";
}

// When the running timer of that id falls due, in the test's clock, from
// the dispatcher's own remaining time, which comes in whole milliseconds
// (spare one each way for the rounding). It is read once before the clock
// and once after: a pause between the readings can only widen the span, so
// a loaded machine loosens the checks made on it but never breaks them.
struct Deadline {
  std::optional<BannerTimes::Clock::time_point> earliest;  // none when already overdue
  BannerTimes::Clock::time_point latest;
};

Deadline DeadlineOf(int timerId) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  const std::chrono::milliseconds before(dispatcher->remainingTime(timerId));
  const auto now = BannerTimes::Clock::now();
  const std::chrono::milliseconds after(dispatcher->remainingTime(timerId));
  // The earlier reading gives the upper bound and the later one the lower. With 900 ms read before
  // the clock and 899 ms after it, the timer falls due between 898 and 901 ms from now.
  Deadline deadline{std::nullopt, now + before + 1ms};
  // 0 says only that the deadline has passed, not when.
  if (after > 0ms) deadline.earliest = now + after - 1ms;
  return deadline;
}

// The times are the program's own: when the banner showed, when the first
// conversion returned, when the banner went, and when the system timer
// falls due, read right after the second conversion. The timer starts after
// the banner showed and before the first conversion returned, so it falls
// due between 2000 ms after the one and 2000 ms after the other, however
// slow the machine; a restarted one would fall due 2000 ms after the
// second conversion's banner. The second conversion is meant to end about
// a second after the first, half way through the interval; how long the
// dialogs take is the machine's affair. Should the tick fall while the
// second conversion's dialogs are open, the banner goes then and the second
// conversion shows it anew, as it should, and the case shows nothing about
// a restart: it is tried again with the second conversion started sooner.
TEST_F(WindowTest, BannerGoesTwoSecondsAfterTheFirstConversionEvenIfAnotherFollows) {
  using Clock = BannerTimes::Clock;
  const QString input = WriteHexFile("fw.hex");
  const QString output = PathOf("fw.bin");
  // Made once for all attempts, so its lists go on growing. The code below therefore works with
  // counts of hidings and not with empty lists.
  const BannerTimes banner(form_.lblComplete);
  // Guards against a banner that never goes.
  const auto goneAfter = [&banner](std::size_t hidings) {
    return QTest::qWaitFor([&banner, hidings] { return banner.Hidden().size() > hidings; }, 30000);
  };
  std::string tooSlow;
  // The attempts aim to start the second conversion 1000, 500 and 0 ms after the click on the
  // first. The first attempt that no tick disturbs decides the test.
  for (const auto target : {1000ms, 500ms, 0ms}) {
    const auto clicked = Clock::now();
    Convert(input, output);
    const auto firstReturned = Clock::now();
    ASSERT_TRUE(form_.lblComplete->isVisible());
    const auto first = banner.Shown().back();

    // The count before the second conversion is also the index at which the next hiding will be
    // stored.
    const std::size_t hidings = banner.Hidden().size();
    // The time the first conversion took is part of the target: if it took 300 ms of 1000, the
    // wait is 700 ms, and if it took longer than the target there is no wait.
    const auto pause = std::max(Clock::duration::zero(), target - (first - clicked));
    QTest::qWait(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(pause).count()));
    Convert(input, output);
    // Read before anything else happens, while the timer is still running. Exactly one timer also
    // shows that the second conversion did not start another beside the first.
    const auto timers = RunningTimersOf(form_.Timer1);
    ASSERT_EQ(timers.size(), 1);
    const Deadline deadline = DeadlineOf(timers.first().timerId);
    const auto second = Clock::now();
    ASSERT_TRUE(form_.lblComplete->isVisible());
    // The tick came before the second conversion was done, so this attempt cannot tell a restart.
    // It can still show that the banner stayed its full time. The banner that the second
    // conversion showed must go too, or the next attempt would begin with an old timer running.
    if (banner.Hidden().size() > hidings) {
      EXPECT_GE(banner.Hidden()[hidings] - first, 2000ms)
          << "the banner went early, " << Milliseconds(banner.Hidden()[hidings] - first)
          << " after it showed";
      tooSlow += (tooSlow.empty() ? "" : ", ") + Milliseconds(second - first);
      ASSERT_TRUE(goneAfter(banner.Hidden().size())) << "the banner did not go";
      continue;
    }
    ASSERT_TRUE(goneAfter(hidings)) << "the banner did not go";
    EXPECT_FALSE(form_.Timer1.Enabled());
    EXPECT_TRUE(RunningTimersOf(form_.Timer1).isEmpty());
    // Never before the interval, however late the tick.
    EXPECT_GE(banner.Hidden()[hidings] - first, 2000ms)
        << "the banner went early, " << Milliseconds(banner.Hidden()[hidings] - first)
        << " after it showed";
    // Still the first conversion's interval, and all of it.
    EXPECT_GE(deadline.latest - first, 2000ms)
        << "the timer falls due " << Milliseconds(deadline.latest - first)
        << " or sooner after the banner showed";
    // Without an earliest time the timer was already overdue when it was read, which a timer
    // restarted a moment before could not be. Otherwise the bound catches a restart: started anew
    // 1000 ms after the first conversion returned, the timer would fall due about 3000 ms after
    // it, not 2000.
    if (deadline.earliest) {
      EXPECT_LE(*deadline.earliest - firstReturned, 2000ms)
          << "the timer falls due " << Milliseconds(*deadline.earliest - firstReturned)
          << " or later after the first conversion returned, and the second returned "
          << Milliseconds(second - firstReturned) << " after it";
    }
    return;
  }
  // Reached when the tick disturbed all three attempts. Skipping keeps a slow machine from
  // counting as a failure and gives the times measured.
  GTEST_SKIP() << "every second conversion ended after the first one's two seconds (" << tooSlow
               << " after it): too slow a machine to tell whether a second conversion "
               << "restarts the timer";
}

TEST_F(WindowTest, TimerThatCannotStartIsReportedAndCountsAsEnabled) {
  const QString input = WriteHexFile("fw.hex");
  const QString output = PathOf("fw.bin");
  // An object of no thread gets no system timer.
  form_.Timer1.moveToThread(nullptr);
  MessageBoxSeen box;
  ClickConvert(form_, {Choose(input), Choose(output), PressOk(&box)});
  ExpectBox(box, Application::Title(), "Not enough timers available.", QMessageBox::Critical);
  EXPECT_TRUE(form_.lblComplete->isVisible());
  // The flag stays set although no system timer runs, and that is why the second conversion below
  // tries no new start and opens no box.
  EXPECT_TRUE(form_.Timer1.Enabled());

  // Enabled again, it changes nothing and raises nothing: no box this time.
  Convert(input, output);
  EXPECT_TRUE(form_.lblComplete->isVisible());
  // An object without a thread may be taken over by the current one; otherwise moveToThread has to
  // be called from the object's own thread. The timer gets its thread back before the fixture
  // destroys it.
  form_.Timer1.moveToThread(QThread::currentThread());
}

TEST_F(WindowTest, CancelledOpenDialogWarnsAndDoesNotCountAsAFirstInput) {
  MessageBoxSeen warning;
  ClickConvert(form_, {Cancel(), PressOk(&warning)});
  ExpectBox(warning, "Warning", "Must select input file", QMessageBox::Warning);
  EXPECT_FALSE(form_.lblComplete->isVisible());

  // The first input confirmed sets the proposal. Had the cancelled dialog counted as the first,
  // fw.bin would not be offered for fw.hex here.
  FileDialogSeen save;
  ClickConvert(form_, {Choose(WriteHexFile("fw.hex")), Cancel(&save), PressOk(&warning)});
  EXPECT_EQ(save.offeredFile, PathOf("fw.bin"));
}

TEST_F(WindowTest, CancelledSaveDialogWarnsAndKeepsTheProposal) {
  const QString input = WriteHexFile("fw.hex");
  MessageBoxSeen warning;
  ClickConvert(form_, {Choose(input), Cancel(), PressOk(&warning)});
  ExpectBox(warning, "Warning", "Must select output file", QMessageBox::Warning);
  EXPECT_FALSE(QFile::exists(PathOf("fw.bin")));
  EXPECT_FALSE(form_.lblComplete->isVisible());

  // Offered again with another input, the proposal is the kept one.
  FileDialogSeen open;
  FileDialogSeen save;
  // The second input is other.hex, yet the proposal stays fw.bin: it was made from the first input
  // and survived the cancelled dialog.
  ClickConvert(form_, {Choose(WriteHexFile("other.hex"), &open), Choose(PathOf("fw.bin"), &save)});
  EXPECT_EQ(open.offeredFile, input);
  EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf("other.hex"));
  EXPECT_EQ(save.offeredFile, PathOf("fw.bin"));
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
}

TEST_F(WindowTest, ProposesTheFirstConfirmedInputsNameWithBinForItsLastThreeCharacters) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"work/fw.hex", "work/fw.bin"},
      {"fw.ihex", "fw.ibin"},
      {"fw.h", "fbin"},
  };
  for (const auto& [input, proposal] : cases) {
    SCOPED_TRACE(input.toStdString());
    // A new window for each case, since a window makes its proposal from its first confirmed input
    // and keeps it from then on.
    TForm1 form;
    form.show();
    FileDialogSeen save;
    MessageBoxSeen warning;
    ClickConvert(form, {Choose(WriteHexFile(input)), Cancel(&save), PressOk(&warning)});
    EXPECT_EQ(save.offeredFile, PathOf(proposal));
  }
}

TEST_F(WindowTest, SecondConversionOffersThePreviousOutputWhateverTheInput) {
  Convert(WriteHexFile("first.hex"), PathOf("chosen.bin"));
  FileDialogSeen open;
  FileDialogSeen save;
  // chosen.bin exists by now. A question whether to replace it would be a window without a step
  // and fail the test, so this also shows that none is asked.
  ClickConvert(form_,
               {Choose(WriteHexFile("second.hex"), &open), Choose(PathOf("chosen.bin"), &save)});
  EXPECT_EQ(open.offeredFile, PathOf("first.hex"));
  EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf("second.hex"));
  EXPECT_EQ(save.offeredFile, PathOf("chosen.bin"));
}

// Here the names come from the dialogs, and the input is opened after both have closed: a missing
// input is reported as the third window. The cases share one window to show that an error leaves
// it ready for the next conversion.
TEST_F(WindowTest, FileErrorsAreShownAndTheWindowStaysUsable) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"missing.hex", "File not found."},
      {"no-such-folder/fw.hex", "Invalid filename (no such folder)."},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name.toStdString());
    const QString output = PathOf("fw.bin");
    MessageBoxSeen error;
    ClickConvert(form_, {Choose(PathOf(name)), Choose(output), PressOk(&error)});
    ExpectBox(error, Application::Title(), text, QMessageBox::Critical);
    EXPECT_FALSE(form_.lblComplete->isVisible());
    EXPECT_FALSE(QFile::exists(output));

    // The dialogs keep the names just chosen.
    EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf(name));
    EXPECT_EQ(form_.SaveDialog1.FileName(), output);
  }
  Convert(WriteHexFile("fw.hex"), PathOf("fw.bin"));
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, NameInAMissingFolderIsOfferedWholeNextTime) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"gone/fw.hex", "gone/fw.bin"},
      {"gone/deeper/fw.hex", "gone/deeper/fw.bin"},
  };
  for (const auto& [input, output] : cases) {
    SCOPED_TRACE(input.toStdString());
    MessageBoxSeen error;
    ClickConvert(form_, {Choose(PathOf(input)), Choose(PathOf(output)), PressOk(&error)});
    ASSERT_EQ(error.text, "Invalid filename (no such folder).");

    // Confirmed as offered, the names are the ones kept.
    FileDialogSeen open;
    FileDialogSeen save;
    // Confirm leaves the name field untouched, so what comes back is just what the dialogs
    // offered. A name cut on the way in would show up as a different file name or a different
    // error.
    ClickConvert(form_, {Confirm(&open), Confirm(&save), PressOk(&error)});
    EXPECT_EQ(open.offeredFile, PathOf(input));
    EXPECT_EQ(save.offeredFile, PathOf(output));
    EXPECT_EQ(form_.OpenDialog1.FileName(), PathOf(input));
    EXPECT_EQ(form_.SaveDialog1.FileName(), PathOf(output));
    EXPECT_EQ(error.text, "Invalid filename (no such folder).");
    // The dialog keeps its name from one conversion to the next, so it is emptied before the next
    // case.
    form_.SaveDialog1.SetFileName({});
  }
}

TEST_F(WindowTest, ErrorBoxIsTheMainWindowsWithTheProgramsIconAndRoomForItsCaption) {
  MessageBoxSeen error;
  ClickConvert(form_, {Choose(PathOf("missing.hex")), Choose(PathOf("fw.bin")), PressOk(&error)});
  EXPECT_EQ(error.text, "File not found.");
  EXPECT_EQ(error.owner, &form_);
  const QImage programIcon = form_.windowIcon().pixmap(16).toImage();
  // Two missing icons would be equal, so the comparison means something only when the window's
  // icon is there.
  ASSERT_FALSE(programIcon.isNull());
  EXPECT_EQ(error.frameIcon.pixmap(16).toImage(), programIcon);
  // The caption, the frame's icon and three buttons beside it.
  const QFontMetrics captionFont(QApplication::font("QMdiSubWindowTitleBar"));
  const int frameButton = form_.style()->pixelMetric(QStyle::PM_TitleBarHeight);
  // The height of the title bar stands for the width of one square button, and the icon and three
  // buttons take four of them.
  EXPECT_GE(error.width, captionFont.horizontalAdvance(error.caption) + 4 * frameButton);
}

// The output must be refused before it is opened for writing, as that would empty the input. The
// unchanged contents prove it.
TEST_F(WindowTest, InputChosenAsTheOutputFailsAndStaysUnchanged) {
  const QString input = WriteHexFile("fw.hex");
  MessageBoxSeen error;
  ClickConvert(form_, {Choose(input), Choose(input), PressOk(&error)});
  EXPECT_EQ(error.text, "I/O error 32 (the output is the input file).");
  EXPECT_EQ(Contents(input), kHexFile);
}

TEST_F(WindowTest, DialogsShowTheirTitlesAndFilterEntriesAndKeepTheEntryLastConfirmed) {
  const QString input = WriteHexFile("fw.hex");
  FileDialogSeen open;
  FileDialogSeen save;
  // Choose looks at the dialog before it selects entry 1. So open holds what the dialog showed at
  // first, and the new choice is seen when the dialog opens again further down.
  ClickConvert(form_, {Choose(input, &open, 1), Choose(PathOf("fw.bin"), &save)});
  EXPECT_EQ(open.title, "Select HEX file for input");
  EXPECT_EQ(open.filterEntries, (QStringList{"*.hex", "All Files (*.*"}));
  EXPECT_EQ(open.selectedEntry, "*.hex");
  EXPECT_EQ(open.shownPatterns, QStringList{"*.hex"});
  EXPECT_EQ(save.title, "Specifiy BIN file for output");
  // Both centred across, with a third of the free height above them; within
  // the frame's width, which is not known before a window shows.
  for (const FileDialogSeen& dialog : {open, save}) {
    // A dialog 600 wide and 420 high on a screen of 800 by 600 belongs at x = 100 and y = 60: half
    // of the 200 left across, a third of the 180 left in height.
    EXPECT_LE(std::abs(dialog.place.x() - (dialog.screen.width() - dialog.place.width()) / 2), 4);
    EXPECT_LE(std::abs(dialog.place.y() - (dialog.screen.height() - dialog.place.height()) / 3), 4);
  }

  MessageBoxSeen warning;
  // The entry is remembered because the dialog was confirmed with it. This time the dialog is
  // looked at and cancelled.
  ClickConvert(form_, {Cancel(&open), PressOk(&warning)});
  EXPECT_EQ(open.selectedEntry, "All Files (*.*");
  EXPECT_EQ(open.shownPatterns, QStringList{"*"});
}

// Gives widget the keyboard focus in its active window and presses key where
// the focus is, as the user does.
void PressKeyOn(QWidget* widget, Qt::Key key) {
  // A widget gets the keyboard focus only in an active window, so the window comes first. A failed
  // assertion ends this helper before the key is pressed, and a caller waiting for windows then
  // fails as well.
  widget->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(widget->window(), 30000));  // a hang guard
  widget->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), widget);
  QTest::keyClick(QApplication::focusWidget(), key);
}

TEST_F(WindowTest, EnterAndSpacePressTheFocusedConvertButtonAndEnterLeavesTheBoxAlone) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    SCOPED_TRACE(QKeySequence(key).toString().toStdString());
    MessageBoxSeen warning;
    // The cancelled dialog and its warning are proof enough that the key pressed the button, and
    // nothing gets converted.
    Answering({Cancel(), PressOk(&warning)}, [&] { PressKeyOn(form_.GoButton, key); });
    EXPECT_EQ(warning.text, "Must select input file");
  }
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    // With no steps given, a dialog opening here fails the test: Enter on the box must not reach
    // the Convert button either.
    Answering({}, [&] { PressKeyOn(form_.cbEncodeOutput, key); });
    EXPECT_FALSE(form_.cbEncodeOutput->isChecked());
  }
  PressKeyOn(form_.cbEncodeOutput, Qt::Key_Space);  // which the box does take
  EXPECT_TRUE(form_.cbEncodeOutput->isChecked());
}

// Every file and folder under folder, with its size and time of change.
QStringList Entries(const QString& folder) {
  // Size and time of change are part of each line, so a file rewritten under the same name shows
  // up too. The lines are sorted because the iterator promises no order.
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    entries << QStringLiteral("%1 %2 %3")
                   .arg(entry.filePath())
                   .arg(entry.size())
                   .arg(entry.lastModified().toMSecsSinceEpoch());
  }
  entries.sort();
  return entries;
}

// Qt's file dialog by itself saves its state, such as the last folder, in a settings file when it
// closes. The listing before and after shows that the program's dialogs do not.
TEST_F(WindowTest, DialogsLeaveTheConfigurationFolderAsItWas) {
  // The run's own folder, never the user's.
  const QString configuration =
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  ASSERT_TRUE(configuration.startsWith(QDir::tempPath())) << configuration.toStdString();
  // Created before the first listing, so that a folder made by the test itself is not taken for a
  // change.
  ASSERT_TRUE(QDir().mkpath(configuration));
  const QStringList before = Entries(configuration);

  MessageBoxSeen warning;
  // One conversion that confirms both dialogs, with another filter entry, and one that cancels the
  // second: both ways of closing a dialog could save something.
  ClickConvert(form_, {Choose(WriteHexFile("fw.hex"), nullptr, 1), Choose(PathOf("fw.bin"))});
  ClickConvert(form_, {Confirm(), Cancel(), PressOk(&warning)});
  ASSERT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
  EXPECT_EQ(Entries(configuration), before);
}

// Sends a drag that enters the window and drops there; true when accepted.
bool DragAndDrop(TForm1& form, const QMimeData& data) {
  // The drop is sent even when the window refused the drag, which shows that it refuses both
  // alike. The events hold a pointer to data, not a copy, so data must live until they are
  // handled.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
  QCoreApplication::processEvents();  // where the command runs after a drop
  return drop.isAccepted();
}

TEST_F(WindowTest, DroppedFileIsConvertedAsTheConfirmedInput) {
  const QString input = WriteHexFile("fw.hex");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(input)});
  FileDialogSeen save;
  // The single step is for the save dialog: a dropped file takes the place of the open dialog, and
  // its name makes the proposal.
  Answering({Choose(PathOf("fw.bin"), &save)}, [&] { EXPECT_TRUE(DragAndDrop(form_, data)); });
  EXPECT_EQ(save.offeredFile, PathOf("fw.bin"));
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, DroppedFileWhoseNameIsNotUtf8IsConvertedByItsBytes) {
  // As a file manager drags it: the name's bytes percent-encoded in the URL.
  const QByteArray name = "fw-\xff\xfe.hex";
  const QByteArray folder = QFile::encodeName(folder_.path());
  {
    const std::filesystem::path input(std::string(folder + '/' + name));
    std::ofstream(input, std::ios::binary) << kHexFile;
    ASSERT_TRUE(std::filesystem::exists(input));
  }
  QMimeData data;
  // Set as raw text because setUrls would need the name as a QUrl first. The slashes are left out
  // of the encoding, and the name becomes fw-%FF%FE.hex.
  data.setData("text/uri-list", "file://" + (folder + '/' + name).toPercentEncoding("/") + "\r\n");
  ASSERT_EQ(data.urls().size(), 1);
  Answering({Choose(PathOf("fw.bin"))}, [&] { EXPECT_TRUE(DragAndDrop(form_, data)); });
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, SizeLimitIsShownAsAFullDiskAndLeavesNoPartOfTheImage) {
  // A limit as ulimit -f sets it, below the image file's 16 bytes. Unless the
  // window ignores the signal that the limit raises, it ends the program.
  const QString input = WriteHexFile("fw.hex");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The soft limit of 10 bytes lets the 4 header bytes through but not the 12 of the image. The
  // hard limit stays as it was, so that the soft one can be raised again.
  const rlimit small{10, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  MessageBoxSeen error;
  ClickConvert(form_, {Choose(input), Choose(PathOf("fw.bin")), PressOk(&error)});
  // Put back before the checks, since the limit holds for the whole process. No assertion may
  // stand between the two calls: it would leave the test with the limit still set.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(error.text, "Disk full.");
  EXPECT_FALSE(QFile::exists(PathOf("fw.bin")));
}

TEST_F(WindowTest, DroppingAnythingButOneFileDoesNothing) {
  const QUrl file = QUrl::fromLocalFile(WriteHexFile("a.hex"));
  const QUrl other = QUrl::fromLocalFile(WriteHexFile("b.hex"));
  const auto withUrls = [](const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  };
  // QMimeData cannot be copied, so the drags are held by pointer. They are two files, a folder, an
  // address that is not a local file, and a file's path given as plain text.
  std::vector<std::unique_ptr<QMimeData>> drags;
  drags.push_back(withUrls({file, other}));
  drags.push_back(withUrls({QUrl::fromLocalFile(folder_.path())}));
  drags.push_back(withUrls({QUrl("https://example.org/fw.hex")}));
  drags.push_back(std::make_unique<QMimeData>());
  drags.back()->setText(file.toLocalFile());
  for (const auto& data : drags) {
    SCOPED_TRACE(data->formats().join(' ').toStdString());
    // DragAndDrop runs the queued events before it returns, so a dialog opened late would still
    // fall under the empty list of steps.
    Answering({}, [&] { EXPECT_FALSE(DragAndDrop(form_, *data)); });
  }
  EXPECT_TRUE(form_.OpenDialog1.FileName().isEmpty());
}

// Starts the window's command for the program's arguments and runs what it
// queued, as the event loop does once the program has started.
void StartWith(TForm1& form, const std::vector<std::filesystem::path>& arguments) {
  form.ConvertFileOfArguments(arguments);
  // The command waits in the event queue, so without this call nothing would open while Answering
  // is watching.
  QCoreApplication::processEvents();
}

void StartWith(TForm1& form, const QStringList& arguments) {
  std::vector<std::filesystem::path> bytes;
  // Turns the names into the bytes of the file system's encoding, the form in which a program gets
  // its arguments.
  for (const QString& argument : arguments)
    bytes.emplace_back(QFile::encodeName(argument).toStdString());
  StartWith(form, bytes);
}

TEST_F(WindowTest, FileThatTheProgramIsStartedOnIsConvertedAsTheConfirmedInput) {
  const QString input = WriteHexFile("fw.hex");
  FileDialogSeen save;
  Answering({Choose(PathOf("fw.bin"), &save)}, [&] { StartWith(form_, {input}); });
  EXPECT_EQ(save.offeredFile, PathOf("fw.bin"));
  EXPECT_EQ(form_.OpenDialog1.FileName(), input);
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, FileStartedOnWhoseNameIsNotUtf8IsConvertedByItsBytes) {
  const std::filesystem::path input(
      std::string(QFile::encodeName(folder_.path()) + "/fw-\xff\xfe.hex"));
  std::ofstream(input, std::ios::binary) << kHexFile;
  ASSERT_TRUE(std::filesystem::exists(input));
  // The path goes in as bytes, past the overload for QStringList, which could not hold this name.
  Answering({Choose(PathOf("fw.bin"))}, [&] { StartWith(form_, {input}); });
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
  EXPECT_TRUE(form_.lblComplete->isVisible());
}

TEST_F(WindowTest, FileNamedRelativeToTheWorkingFolderIsTakenWhole) {
  const QString input = WriteHexFile("fw.hex");
  const QString workingFolder = QDir::currentPath();
  // The working folder belongs to the whole process, so it is changed just for the start and put
  // back before the checks.
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  TForm1 form;
  form.show();
  FileDialogSeen save;
  MessageBoxSeen warning;
  // The list type is written out because a braced literal would fit both overloads of StartWith.
  Answering({Cancel(&save), PressOk(&warning)}, [&] { StartWith(form, QStringList{"fw.hex"}); });
  QDir::setCurrent(workingFolder);
  EXPECT_EQ(form.OpenDialog1.FileName(), input);
  EXPECT_EQ(save.offeredFile, PathOf("fw.bin"));
}

TEST_F(WindowTest, StartingOnNoFileDoesNothing) {
  Answering({}, [&] { StartWith(form_, QStringList{}); });
  EXPECT_TRUE(form_.OpenDialog1.FileName().isEmpty());
}

TEST_F(WindowTest, StartUpFileThatCannotBeConvertedIsReportedByNameBeforeAnyDialog) {
  // Also a folder, an empty name and a second file, whose names a folder
  // named like a hex file does not change; then the window is as before.
  ASSERT_TRUE(QDir(folder_.path()).mkdir("firmware.hex"));
  const QString twoFiles =
      "Started on 2 files, the window converts none: it takes one file at a time. Start it on "
      "each, or drop them onto it one by one.";
  // Only a file that exists, the device, is taken as the input first.
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{PathOf("missing.hex")}, PathOf("missing.hex") + ": File not found."},
      {{PathOf("gone/fw.hex")}, PathOf("gone/fw.hex") + ": Invalid filename (no such folder)."},
      {{PathOf("firmware.hex")},
       PathOf("firmware.hex") + ": File access denied (a folder, not a file)."},
      {{""}, "The name of the file to convert is empty."},
      {{WriteHexFile("a.hex"), WriteHexFile("b.hex")}, twoFiles},
      {{WriteHexFile("a.hex"), PathOf("firmware.hex")}, twoFiles},
      {{"/dev/zero"}, "/dev/zero: not a regular file."},
  };
  for (const auto& [given, text] : cases) {
    SCOPED_TRACE(given.join(' ').toStdString());
    MessageBoxSeen error;
    const QStringList arguments = given;
    Answering({PressOk(&error)}, [&] { StartWith(form_, arguments); });
    ExpectBox(error, Application::Title(), text, QMessageBox::Critical);
    EXPECT_EQ(form_.OpenDialog1.FileName(), arguments.front() == "/dev/zero" ? "/dev/zero" : "");
    EXPECT_TRUE(form_.SaveDialog1.FileName().isEmpty());
  }
  const QString input = WriteHexFile("fw.hex");
  Answering({Choose(PathOf("fw.bin"))}, [&] { StartWith(form_, {input}); });
  EXPECT_EQ(Contents(PathOf("fw.bin")), kLengthHeader + kPlainImage);
}

TEST_F(WindowTest, InputThatIsNotARegularFileIsNeverRead) {
  // /dev/zero never ends: read, it would hold the window for good.
  MessageBoxSeen error;
  // The box follows the open dialog directly. A save dialog in between would take the step meant
  // for the box and fail it.
  ClickConvert(form_, {Choose("/dev/zero"), PressOk(&error)});
  ExpectBox(error, Application::Title(), "/dev/zero: not a regular file.", QMessageBox::Critical);
  EXPECT_TRUE(form_.SaveDialog1.FileName().isEmpty());
  EXPECT_FALSE(form_.lblComplete->isVisible());
}

// Arguments as main() gets them, the program's name first.
WindowCommandLine Parsed(std::vector<std::string> arguments) {
  // The result holds pointers into these strings, so they must outlive the call. The next call
  // replaces them: a result's Qt arguments are good until then. The strings are complete before
  // their addresses are taken, as an insertion would move them.
  static std::vector<std::string> kept;
  kept = std::move(arguments);
  kept.insert(kept.begin(), "Quarvell");
  static std::vector<char*> argv;
  argv.clear();
  for (std::string& argument : kept) argv.push_back(argument.data());
  return ParseWindowCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> QtArguments(const WindowCommandLine& line) {
  std::vector<std::string> arguments;
  // The list ends with a null pointer, as argv does. It is given a text of its own because a
  // string cannot be made from null, and so the tables can check that it is there.
  for (const char* argument : line.qtArguments)
    arguments.emplace_back(argument == nullptr ? "(null)" : argument);
  return arguments;
}

TEST(WindowCommandLine, EveryArgumentIsAFileButQtsOptionsBeforeDoubleDash) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> qt;
    std::vector<std::filesystem::path> files;
  };
  // The double dash decides: without it "-platform" and "offscreen" are two files, and with it
  // they go to Qt while the dash itself goes nowhere. "--version" is a file too when it follows
  // the dash or has another argument beside it.
  const Case cases[] = {
      {{}, {"Quarvell", "(null)"}, {}},
      {{"fw.hex"}, {"Quarvell", "(null)"}, {"fw.hex"}},
      {{"-reverse"}, {"Quarvell", "(null)"}, {"-reverse"}},
      {{"-platform", "offscreen"}, {"Quarvell", "(null)"}, {"-platform", "offscreen"}},
      {{"-platform", "offscreen", "--", "fw.hex"},
       {"Quarvell", "-platform", "offscreen", "(null)"},
       {"fw.hex"}},
      {{"--", "--version"}, {"Quarvell", "(null)"}, {"--version"}},
      {{"--version", "fw.hex"}, {"Quarvell", "(null)"}, {"--version", "fw.hex"}},
  };
  for (const Case& c : cases) {
    const WindowCommandLine line = Parsed(c.arguments);
    EXPECT_FALSE(line.answer);
    EXPECT_EQ(QtArguments(line), c.qt);
    EXPECT_EQ(line.files, c.files);
  }
}

TEST(WindowCommandLine, VersionAndHelpAreAnsweredWithoutAWindow) {
  // As the program is run: no display, no platform to fall back on.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(QUARVELL_WINDOW_PATH) + "' ";
  const std::pair<const char*, const char*> cases[] = {
      {"--version", "Quarvell " QUARVELL_VERSION "\nCopyright (c) 2026 the Quarvell developers\n"},
      {"--help", "Usage: Quarvell [FILE]\n"},
      {"-h", "Usage: Quarvell [FILE]\n"},
  };
  for (const auto& [argument, start] : cases) {
    SCOPED_TRACE(argument);
    // Run as a real process, since the point is what happens without a display: a program that
    // tried to open its window would end with an error. Error output is joined to the rest, so
    // that a failure shows its reason.
    FILE* program = ::popen((command + argument + " 2>&1").c_str(), "r");
    ASSERT_NE(program, nullptr);
    std::string output;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, program))
      output.append(chunk, got);
    // pclose waits for the program and gives its exit status, which must be 0.
    EXPECT_EQ(::pclose(program), 0) << output;
    // Just the beginning is compared, so the texts may go on after it.
    EXPECT_EQ(output.substr(0, std::string_view(start).size()), start);
  }
  EXPECT_EQ(Parsed({"--help"}).answer, Parsed({"-h"}).answer);
  EXPECT_TRUE(Parsed({"--help"}).files.empty());
}

// An object whose event handler fails with the exception that fail throws.
class FailingObject : public QObject {
 public:
  explicit FailingObject(std::function<void()> fail) : fail_(std::move(fail)) {}
  bool event(QEvent* event) override {
    // Fails on the user event alone, so that other events Qt may send the object pass as usual.
    if (event->type() == QEvent::User) fail_();
    return QObject::event(event);
  }

 private:
  std::function<void()> fail_;
};

TEST(TopLevelHandler, ShowsAnExceptionLeavingAnEventHandlerAndGoesOn) {
  const std::pair<std::function<void()>, QString> cases[] = {
      {[] { throw std::runtime_error("Disk full"); }, "Disk full."},
      {[] { throw std::bad_alloc(); }, "Out of memory."},
  };
  for (const auto& [fail, text] : cases) {
    FailingObject failing(fail);
    QEvent event(QEvent::User);
    MessageBoxSeen error;
    // sendEvent passes through the application object, whose handler has to catch the exception
    // and show the box. Were it to get out, it would end the test here. The second round shows
    // that the program goes on after the first.
    Answering({PressOk(&error)}, [&] { QCoreApplication::sendEvent(&failing, &event); });
    ExpectBox(error, Application::Title(), text, QMessageBox::Critical);
  }
}

// The same rule with Qt's strings, where the lower-casing need not be passed in. The first letter
// keeps its case, as the last name shows.
TEST(ApplicationTitle, IsTheProgramFileNameCutAtItsFirstFullStopInCapitalisedLowerCase) {
  EXPECT_EQ(TitleFromProgramFile("/usr/local/bin/Quarvell"), "Quarvell");
  EXPECT_EQ(TitleFromProgramFile("C:/Program Files/Quarvell/QUARVELL.EXE"), "Quarvell");
  EXPECT_EQ(TitleFromProgramFile("/opt/quarvell.gui.tests"), "quarvell");
}

}  // namespace
