#include "app/kamvio_app.h"

int main(int argc, char** argv) {
    kamvio::CKamvioApp app;
    return app.Run(argc, argv);
}
