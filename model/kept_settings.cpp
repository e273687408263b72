/*
 * Keeps one profile file per camera identity and holds in memory the changes still to be laid over
 * those files. Change collects them in m_changed; once they are taken from there, WriteChanges
 * merges one camera's changes into its file. Keep and Forget drop their camera's waiting changes,
 * since they settle the file themselves. These two and WriteChanges take a FolderLock before they
 * look at a kept file, while State and Load read without one. An empty FileError means success
 * throughout.
 */
#include "model/kept_settings.h"

#include <filesystem>
#include <utility>

#include "model/kept_files.h"
#include "model/model_text.h"
#include "model/profile.h"

namespace kamvio {

// Load and Keep return m_noFolder as their error, and an empty error would read as success: so a
// missing folder needs some reason, even where the caller gave none.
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

// An Unusable file counts as not kept here; State tells the two apart.
bool KeptSettings::IsKept(std::string_view identity) const {
    FileError ignored;
    return State(identity, ignored) == KeptFileState::Kept;
}

FileError KeptSettings::Load(std::string_view identity, ParsedProfile& profile) const {
    if (m_folder.empty()) return m_noFolder;
    return LoadKeptFile(m_folder, KeptFileName(identity), profile);
}

FileError KeptSettings::Keep(std::string_view identity, const Values& values, Video video) {
    const std::string name = KeptFileName(identity);
    if (name.empty()) {
        return ModelText(
            QT_TRANSLATE_NOOP("Model", "the camera has no identity to keep its settings by"));
    }
    if (m_folder.empty()) return m_noFolder;
    // The values given now are newer than the waiting changes, which must not be laid over them
    // later.
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) return m_folder + ": " + error.message();
    const FolderLock lock(m_folder);
    if (!lock.Error().empty()) return lock.Error();
    if (video == Video::FromValues)
        return WriteKeptFile(m_folder, name, KeptProfile(identity, values));
    // Starts from the new values, then lets the file's earlier video lines win over them. Other
    // earlier settings that `values` lacks are not carried over.
    Values kept = values;
    FileError why;
    if (StateOfKeptFile(m_folder, name, why) == KeptFileState::Kept) {
        ParsedProfile before;
        // A kept file that cannot be read has no lines to keep: it is replaced as a whole.
        if (LoadKeptFile(m_folder, name, before).empty()) {
            for (const VideoProfileEntry& entry : before.video) kept[entry.key] = entry.value;
        }
    }
    return WriteKeptFile(m_folder, name, KeptProfile(identity, kept));
}

// The waiting changes go even when there is no folder or file to remove.
FileError KeptSettings::Forget(std::string_view identity) {
    if (const auto found = m_changed.find(identity); found != m_changed.end()) {
        m_changed.erase(found);
    }
    const std::string name = KeptFileName(identity);
    if (name.empty() || m_folder.empty()) return {};
    std::error_code missing;
    // symlink_status looks at the folder's own name without following it: a dangling link counts
    // as present and goes on to the lock, while a folder that does not exist has nothing to
    // forget.
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_folder, missing))) return {};
    const FolderLock lock(m_folder);
    if (!lock.Error().empty()) return lock.Error();
    return RemoveKeptFile(m_folder, name);
}

// A later value for the same setting replaces the earlier one: red 10, then red 12, leaves 12
// waiting. Giving 12 again returns false.
bool KeptSettings::Change(std::string_view identity, const std::string& name,
                          const std::string& value) {
    if (identity.empty()) return false;
    auto changed = m_changed.find(identity);
    if (changed == m_changed.end())
        changed = m_changed.emplace(std::string(identity), Values{}).first;
    std::string& slot = changed->second[name];
    if (slot == value) return false;
    slot = value;
    return true;
}

KeptSettings::Written KeptSettings::WriteChanges(std::string_view identity,
                                                 const Values& changes) const {
    const std::string name = KeptFileName(identity);
    if (name.empty() || m_folder.empty() || changes.empty()) return {};
    std::error_code missing;
    if (!std::filesystem::exists(std::filesystem::symlink_status(m_folder, missing))) return {};
    // A folder that cannot be used (a link, a file) leaves every kept file as it is.
    const FolderLock lock(m_folder);
    if (!lock.Error().empty()) return {lock.Error(), true};
    // Changes lie over a kept file: once another program forgot it, they go with it instead
    // of keeping the camera again.
    FileError why;
    switch (StateOfKeptFile(m_folder, name, why)) {
        case KeptFileState::None:
            return {};
        case KeptFileState::Unusable:
            return {why, true};
        case KeptFileState::Kept:
            break;
    }
    ParsedProfile kept;
    if (FileError error = LoadKeptFile(m_folder, name, kept); !error.empty()) return {error, true};
    // With red 10 and blue 5 in the file, a change of red to 12 writes red 12 and blue 5. A change
    // of red to 10 alters nothing, and the file is not written again.
    Values values;
    for (const ProfileEntry& entry : kept.entries) values[entry.name] = entry.value;
    for (const VideoProfileEntry& entry : kept.video) values[entry.key] = entry.value;
    bool differs = false;
    for (const auto& [setting, value] : changes) {
        std::string& slot = values[setting];
        differs = differs || slot != value;
        slot = value;
    }
    if (!differs) return {};
    return {WriteKeptFile(m_folder, name, KeptProfile(identity, values))};
}

}  // namespace kamvio
