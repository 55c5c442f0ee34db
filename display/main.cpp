/*
 * Starts the display program by building the Qt application and returning whatever vistrel::run
 * returns for it.
 */
#include "Programm.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    return vistrel::run(app);
}
