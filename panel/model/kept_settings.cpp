/*
 * Stores a camera's settings in a profile file whose path comes from its identity, and collects
 * later edits in m_changed until Flush writes them. Change copies the file's values into m_changed
 * at the first real difference and from then on compares with that copy without reading the file.
 * Keep and Forget drop the copy first, so that a later Flush cannot undo what they did.
 */
#include "panel/model/kept_settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include <unistd.h>

#include "panel/model/profile.h"
#include "panel/model/remembered.h"

namespace kamvio {

KeptSettings::KeptSettings(std::string folder) : m_folder(std::move(folder)) {}

std::string KeptSettings::PathOf(std::string_view identity) const {
    return RememberedPath(m_folder, identity);
}

bool KeptSettings::IsKept(std::string_view identity) const {
    // symlink_status does not follow links, so a link whose target is gone still counts as kept.
    const std::string path = PathOf(identity);
    std::error_code ignored;
    return !path.empty() && std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

FileError KeptSettings::Keep(std::string_view identity, const Values& values) {
    const std::string path = PathOf(identity);
    if (path.empty()) return "the camera has no identity to keep its settings by";
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) return m_folder + ": " + error.message();
    return WriteProfileFile(path, RememberedProfile(identity, values));
}

FileError KeptSettings::Forget(std::string_view identity) {
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    const std::string path = PathOf(identity);
    // An identity without a path, or a file that is already gone, counts as forgotten.
    if (path.empty() || ::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return path + ": " + std::strerror(errno);
}

// True only when a new value was stored and awaits Flush; false with an empty error means that
// nothing is kept for the identity or the value is unchanged.
bool KeptSettings::Change(std::string_view identity, const std::string& name,
                          const std::string& value, FileError& error) {
    error.clear();
    auto changed = m_changed.find(identity);
    if (changed == m_changed.end()) {
        if (!IsKept(identity)) return false;
        // What is kept now is the base: only the user's change is laid over it.
        ParsedProfile kept;
        if (error = LoadProfileFile(PathOf(identity), kept); !error.empty()) return false;
        Values values;
        for (const ProfileEntry& entry : kept.entries) values[entry.name] = entry.value;
        const auto same = values.find(name);
        if (same != values.end() && same->second == value) return false;
        changed = m_changed.emplace(std::string(identity), std::move(values)).first;
    }
    std::string& slot = changed->second[name];
    if (slot == value) return false;
    slot = value;
    return true;
}

std::vector<std::pair<std::string, FileError>> KeptSettings::Flush() {
    std::vector<std::pair<std::string, FileError>> failures;
    // The exchange empties m_changed before the first write, so a failed one is reported but not
    // tried again by the next Flush.
    for (auto& [identity, values] : std::exchange(m_changed, {})) {
        if (FileError error =
                WriteProfileFile(PathOf(identity), RememberedProfile(identity, values));
            !error.empty()) {
            failures.emplace_back(identity, std::move(error));
        }
    }
    return failures;
}

}  // namespace kamvio
