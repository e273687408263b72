#include <csignal>

#include "app/kamvio_app.h"

int main(int argc, char** argv) {
    // A profile written past the file size limit fails with EFBIG and is reported in a box,
    // rather than the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    kamvio::CKamvioApp app;
    return app.Run(argc, argv);
}
