// The settings kept for each camera (one profile per camera identity, in the user's folder),
// so that a replug or a reboot can restore them. They change only through what the user
// does: keeping a camera's state, forgetting it, and the user's own changes to a kept camera
// that reached it. Nothing read from a camera rewrites them. The folder is the program's
// own: no kept file is reached through a symbolic link (see profile_file.h).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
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
    // Keeps `values` for the camera now, in place of what was kept. With KeptVideo, the
    // video controls' lines kept before stay as they were (their values cannot be read now).
    enum class Video { FromValues, KeptAsTheyAre };
    FileError Keep(std::string_view identity, const Values& values,
                   Video video = Video::FromValues);
    // Drops what is kept for the camera, with any change still to be written.
    FileError Forget(std::string_view identity);
    // A change the user made to a camera that reached it, waiting to be laid over its kept
    // file (see WriteChanges); nothing is read or written here. True when it is new.
    bool Change(std::string_view identity, const std::string& name, const std::string& value);
    // The changes made since they were last taken, by identity.
    using Changes = std::map<std::string, Values, std::less<>>;
    Changes TakeChanges() { return std::exchange(m_changed, {}); }
    bool HasChanges() const { return !m_changed.empty(); }

    // Lays `changes` over what the camera's kept file holds now, under the folder's lock, so
    // that what another program (kamvio-ctl remember, a hand edit) wrote since stays where
    // this one did not change it. A camera that is not kept (any more) keeps nothing: the
    // changes go. Touches no member but the folder's names: safe on any thread.
    struct Written {
        FileError error;        // empty when the file holds the changes (or nothing was kept)
        bool unusable = false;  // the kept file could not be read: it is left as it is
    };
    Written WriteChanges(std::string_view identity, const Values& changes) const;

    // The kept file of the camera.
    std::string PathOf(std::string_view identity) const;

private:
    std::string m_folder;
    std::string m_noFolder;  // why there is no folder
    Changes m_changed;       // what is to be written, by identity
};

}  // namespace kamvio
