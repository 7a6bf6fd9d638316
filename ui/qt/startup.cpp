// Holds main(); the window itself, the form, lives in main.cpp.
#include "application.h"
#include "main.h"

int main(int argc, char* argv[]) {
  Application application(argc, argv);
  TForm1 form;
  Form1 = &form;
  form.show();
  form.ConvertFileOfArguments({argv + 1, argv + argc});
  return application.exec();
}
