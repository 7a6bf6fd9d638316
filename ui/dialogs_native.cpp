/*
 * Sets no option, which leaves Qt free to use the platform's native file dialogs.
 */
#include "platform.h"

QFileDialog::Options PlatformDialogOptions() { return {}; }
