// Holds main(); the window itself, the form, lives in main.cc.
#include <cstdio>

#include "application.h"
#include "command_line.h"
#include "main.h"

int main(int argc, char* argv[]) {
  WindowCommandLine line = ParseWindowCommandLine(argc, argv);
  if (line.answer) {
    // Output is buffered, so a failed write may show only at the flush; either failure exits with
    // 1.
    if (std::fputs(line.answer->c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
    std::perror("Quarvell: standard output");
    return 1;
  }
  // The terminating null is not counted. QApplication keeps a reference to qtArgc, which must
  // outlive it.
  int qtArgc = static_cast<int>(line.qtArguments.size()) - 1;
  Application application(qtArgc, line.qtArguments.data());
  TForm1 form;
  Form1 = &form;
  form.show();
  form.ConvertFileOfArguments(line.files);
  return application.exec();
}
