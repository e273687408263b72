#include <QCoreApplication>

#include <csignal>
#include <iostream>

#include "cli/ctl.h"
#include "res/translations.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
    // A closed pipe is reported as a failed write (EPIPE), like any other output error.
    std::signal(SIGPIPE, SIG_IGN);
    // A write past the file size limit fails with EFBIG and is reported, rather than kill.
    std::signal(SIGXFSZ, SIG_IGN);
    // The hidraw backend watches udev through Qt's event dispatcher.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    kamvio::InstallTranslations(QLocale::system());
    return kamvio::RunCtl(std::vector<std::string>(argv, argv + argc), &kamvio::MakeBus, std::cout,
                          std::cerr);
}
