/*
 * Creates the QApplication and returns runVelmora's result as the exit code.
 */
#include <QApplication>

#include "manager/velmora_start.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return velmora::runVelmora(app);
}
