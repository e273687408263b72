#include "res/config_paths.h"

#include <QStandardPaths>

namespace kamvio {

std::string RememberedFolder() {
    return (QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            "/kamvio/cameras")
        .toStdString();
}

}  // namespace kamvio
