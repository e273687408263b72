#include <QCoreApplication>

#include <iostream>

#include "cli/ctl.h"

int main(int argc, char** argv) {
    // The hidraw backend watches udev through Qt's event dispatcher.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    return kamvio::RunCtl(std::vector<std::string>(argv, argv + argc), &kamvio::DefaultBus,
                          std::cout, std::cerr);
}
