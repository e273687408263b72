/*
 * Works out where the user's configuration lives and derives the program's own folders from it.
 * HomeFolder serves ConfigHome, and the folders for settings, camera names and profiles all build
 * on ConfigHome. An empty string means that no folder was found, with the reason passed on through
 * `why`.
 */
#include "res/config_paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "model/model_text.h"

namespace kamvio {

namespace {

bool Absolute(const char* path) {
    return path && path[0] == '/';
}

}  // namespace

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); Absolute(home)) return home;
    // The home folder of the user running the program, from the password database.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it names no limit, hence the fallback size.
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives 0 and a null `found`, so both are tested before pw_dir is
    // read.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !Absolute(found->pw_dir)) {
        return {};
    }
    // pw_dir points into `buffer`; returning a string copies it before the buffer is gone.
    return found->pw_dir;
}

std::string ConfigHome(std::string* why) {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); Absolute(config)) return config;
    std::string home = HomeFolder();
    if (home.empty()) {
        if (why) {
            *why = ModelText(QT_TRANSLATE_NOOP("Model",
                                               "no configuration folder: neither XDG_CONFIG_HOME "
                                               "nor HOME is an absolute path, and the user has "
                                               "no home folder"));
        }
        return {};
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // A home of "/" gives "/.config", not "//.config".
    return (home == "/" ? std::string() : home) + "/.config";
}

std::string KeptSettingsFolder(std::string* why) {
    const std::string config = ConfigHome(why);
    return config.empty() ? std::string() : config + "/kamvio/cameras";
}

KeptSettings UsersKeptSettings() {
    std::string why;
    std::string folder = KeptSettingsFolder(&why);
    return KeptSettings(std::move(folder), std::move(why));
}

CameraNames UsersCameraNames() {
    std::string why;
    const std::string config = ConfigHome(&why);
    return CameraNames(config.empty() ? std::string() : config + "/kamvio", std::move(why));
}

std::string ProfilesFolder(std::string* why) {
    const std::string config = ConfigHome(why);
    return config.empty() ? std::string() : config + "/kamvio/profiles";
}

}  // namespace kamvio
