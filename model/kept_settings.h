// The settings kept for each camera (one profile per camera identity, in the user's folder),
// so that a replug or a reboot can restore them. They change only through what the user
// does: keeping a camera's state, forgetting it, and the user's own changes to a kept camera
// that reached it. Nothing read from a camera rewrites them. The folder is the program's
// own: no kept file is reached through a symbolic link (see profile_file.h).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/profile_file.h"

namespace kamvio {

struct ParsedProfile;

class KeptSettings {
public:
    using Values = std::map<std::string, std::string>;

    // An empty `folder` means the user has none: `why` says so wherever it matters.
    explicit KeptSettings(std::string folder, std::string why = {});

    // Whether settings are kept for the camera; for something in the kept file's place that
    // is no kept file (a link, a folder, a FIFO), Unusable with why.
    KeptFileState State(std::string_view identity, FileError& why) const;
    bool IsKept(std::string_view identity) const;
    // What is kept for the camera.
    FileError Load(std::string_view identity, ParsedProfile& profile) const;
    // Keeps `values` for the camera now, in place of what was kept.
    FileError Keep(std::string_view identity, const Values& values);
    // Drops what is kept for the camera, with any change still to be written.
    FileError Forget(std::string_view identity);
    // A change the user made to a kept camera that reached it. True when the kept file must be
    // written again (see Flush); false when the camera is not kept, the value is already kept,
    // or the kept file cannot be read (then `error` says why and the file stays as it is).
    bool Change(std::string_view identity, const std::string& name, const std::string& value,
                FileError& error);
    // Writes the changes made since the last flush: each identity written, with why it
    // failed (empty when it did not). A camera whose kept file is gone meanwhile (forgotten
    // by another program) keeps nothing: its changes are dropped.
    std::vector<std::pair<std::string, FileError>> Flush();
    bool HasChanges() const { return !m_changed.empty(); }

    // The kept file of the camera.
    std::string PathOf(std::string_view identity) const;

private:
    std::string m_folder;
    std::string m_noFolder;                                // why there is no folder
    std::map<std::string, Values, std::less<>> m_changed;  // what is to be written, by identity
};

}  // namespace kamvio
