#include "model/kept_settings.h"

#include <filesystem>
#include <utility>

#include "model/kept_files.h"
#include "model/model_text.h"
#include "model/profile.h"

namespace kamvio {

KeptSettings::KeptSettings(std::string folder, std::string why)
    : m_folder(std::move(folder)), m_noFolder(std::move(why)) {
    if (m_folder.empty() && m_noFolder.empty()) m_noFolder = "no configuration folder";
}

std::string KeptSettings::PathOf(std::string_view identity) const {
    return KeptPath(m_folder, identity);
}

KeptFileState KeptSettings::State(std::string_view identity, FileError& why) const {
    why.clear();
    const std::string name = KeptFileName(identity);
    if (name.empty()) return KeptFileState::None;
    // Without a folder nothing can be kept, and nothing is.
    if (m_folder.empty()) return KeptFileState::None;
    return StateOfKeptFile(m_folder, name, why);
}

bool KeptSettings::IsKept(std::string_view identity) const {
    FileError ignored;
    return State(identity, ignored) == KeptFileState::Kept;
}

FileError KeptSettings::Load(std::string_view identity, ParsedProfile& profile) const {
    if (m_folder.empty()) return m_noFolder;
    return LoadKeptFile(m_folder, KeptFileName(identity), profile);
}

FileError KeptSettings::Keep(std::string_view identity, const Values& values) {
    const std::string name = KeptFileName(identity);
    if (name.empty()) {
        return ModelText(
            QT_TRANSLATE_NOOP("Model", "the camera has no identity to keep its settings by"));
    }
    if (m_folder.empty()) return m_noFolder;
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) return m_folder + ": " + error.message();
    return WriteKeptFile(m_folder, name, KeptProfile(identity, values));
}

FileError KeptSettings::Forget(std::string_view identity) {
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    const std::string name = KeptFileName(identity);
    return name.empty() || m_folder.empty() ? FileError() : RemoveKeptFile(m_folder, name);
}

bool KeptSettings::Change(std::string_view identity, const std::string& name,
                          const std::string& value, FileError& error) {
    error.clear();
    auto changed = m_changed.find(identity);
    if (changed == m_changed.end()) {
        if (State(identity, error) != KeptFileState::Kept) return false;
        // What is kept now is the base: only the user's change is laid over it.
        ParsedProfile kept;
        if (error = Load(identity, kept); !error.empty()) return false;
        Values values;
        for (const ProfileEntry& entry : kept.entries) values[entry.name] = entry.value;
        for (const VideoProfileEntry& entry : kept.video) values[entry.key] = entry.value;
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
    std::vector<std::pair<std::string, FileError>> written;
    for (auto& [identity, values] : std::exchange(m_changed, {})) {
        // Changes lie over a kept file: once another program forgot it (or put something
        // else in its place), they go with it instead of keeping the camera again.
        FileError ignored;
        if (State(identity, ignored) != KeptFileState::Kept) continue;
        written.emplace_back(identity, WriteKeptFile(m_folder, KeptFileName(identity),
                                                     KeptProfile(identity, values)));
    }
    return written;
}

}  // namespace kamvio
