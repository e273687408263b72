// Writes the manual pages and the bash completion into a folder, at build time, from the
// same tables as the programs' --help.
#include <cstdio>
#include <fstream>
#include <string>

#include "app/app_docs.h"
#include "cli/ctl_docs.h"

namespace {

bool Write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "kamvio-make-docs: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: kamvio-make-docs FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = Write(folder + "/kamvio-ctl.1", kamvio::CtlManPage()) &&
                    Write(folder + "/kamvio-cam-control.1", kamvio::AppManPage()) &&
                    Write(folder + "/kamvio-ctl.bash", kamvio::CtlBashCompletion());
    return ok ? 0 : 1;
}
