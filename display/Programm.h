#pragma once

#include <functional>

class QApplication;
class Vistrel;

namespace vistrel {

// The program after its QApplication is made: the German texts, the home folder (--home DIR,
// else the program's folder), the log rules of vistrel.INI, the embedded engine, then the four
// windows with the path dialog shown, until that dialog is closed. started runs once the windows
// exist (a test drives the program through it). Returns the exit code; when the list reader is
// left waiting on a database that does not answer, the process ends here without waiting.
int run(QApplication &app, const std::function<void(Vistrel &)> &started = {});

} // namespace vistrel
