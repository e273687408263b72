/*
 * Lists, renames and deletes the named profiles of a folder, each a file called by its name plus
 * kPresetSuffix. CheckPresetName is the common gate: RenamePreset and DeletePreset run it before
 * they build a path, and ListPresets passes over files whose name fails it, so that a listed name
 * is one the others accept. Errors come back as text, and an empty FileError means success.
 */
#include "model/presets.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "model/device_text.h"
#include "model/model_text.h"

namespace kamvio {

namespace {

// Folds ASCII letters only, whatever the locale; the bytes of other UTF-8 characters stay as they
// are.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

std::string SystemError(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

}  // namespace

namespace {

// The code points of valid UTF-8 text (CheckPresetName has refused anything else first).
template <typename Visit>
void ForEachCodePoint(std::string_view text, Visit visit) {
    // The bounds test on `k` matters: CheckPresetName looks for a visible character before it
    // checks the encoding, so a name may end in the middle of a sequence, which must not be read
    // past its end.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. 0xC2 0xA0 gives 2, then 2 * 64 + 0x20 = 0xA0.
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        visit(point);
        i += static_cast<std::size_t>(length);
    }
}

// Spaces and the characters that take no room: a name of only these looks blank.
bool IsInvisible(char32_t c) {
    return c == U' ' || c == 0xA0 || c == 0xAD || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           c == 0x202F || c == 0x205F || (c >= 0x2060 && c <= 0x2064) || c == 0x3000 || c == 0xFEFF;
}

bool HasVisibleCharacter(std::string_view name) {
    bool visible = false;
    ForEachCodePoint(name, [&](char32_t c) { visible = visible || !IsInvisible(c); });
    return visible;
}

// Embeddings, overrides and isolates change the order in which the rest is shown.
bool HasDirectionOverride(std::string_view name) {
    // The plain marks U+200E and U+200F lie outside these ranges; they count as invisible but are
    // not refused beside visible text.
    bool found = false;
    ForEachCodePoint(name, [&](char32_t c) {
        found = found || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    });
    return found;
}

}  // namespace

// The order counts. An empty name has no visible character and is refused first, so the later
// calls of front() have a character to read. The name is escaped before it goes into a message,
// since it may hold the very characters it is refused for. The limit is in bytes: "é" uses two.
FileError CheckPresetName(std::string_view name) {
    std::string quoted = "'";
    quoted += ShownDeviceText(name);
    quoted += '\'';
    if (!HasVisibleCharacter(name)) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "a profile needs a name"));
    }
    if (name.size() > kMaxPresetNameBytes) {
        return ModelText(QT_TRANSLATE_NOOP("Model", "%1: a profile's name has at most %2 bytes"),
                         {quoted, std::to_string(kMaxPresetNameBytes)});
    }
    // Control characters, a backslash and bytes that are no UTF-8 are what escaping changes.
    if (name.front() == '.' || name.find('/') != std::string_view::npos ||
        ShownDeviceText(name) != name) {
        return ModelText(QT_TRANSLATE_NOOP("Model",
                                           "%1: a profile's name cannot start with '.' or hold "
                                           "'/', '\\' or control characters"),
                         {quoted});
    }
    // kamvio-ctl apply takes "-" as standard input and a word with a leading '-' as an option.
    if (name.front() == '-') {
        return ModelText(QT_TRANSLATE_NOOP("Model", "%1: a profile's name cannot start with '-'"),
                         {quoted});
    }
    // A name would read differently from what it is.
    if (HasDirectionOverride(name)) {
        return ModelText(
            QT_TRANSLATE_NOOP("Model", "%1: a profile's name cannot hold a direction override"),
            {quoted});
    }
    return {};
}

// Joins without checking: a '/' in `name` would lead out of the folder, so callers run
// CheckPresetName first.
std::string PresetPath(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name) + std::string(kPresetSuffix);
}

std::vector<std::string> ListPresets(const std::string& folder, FileError* why) {
    std::vector<std::string> names;
    if (why) why->clear();
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) {
        // A folder that does not exist holds no profiles, which is no error.
        if (why && errno != ENOENT) *why = SystemError(folder, errno);
        return names;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view file = entry->d_name;
        // A file named by the suffix alone has no name left and is passed over too.
        if (file.size() <= kPresetSuffix.size() || !file.ends_with(kPresetSuffix)) continue;
        const std::string_view name = file.substr(0, file.size() - kPresetSuffix.size());
        struct stat st {};
        if (!CheckPresetName(name).empty() ||
            ::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
            continue;
        }
        names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0 && why) *why = SystemError(folder, errno);
    // Compares without regard to ASCII case, so "apple" comes before "Zoo". Names equal but for
    // case fall back to their bytes, "Show" before "show", which keeps the order the same whatever
    // order readdir gives.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string la = Lower(a), lb = Lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

FileError RenamePreset(const std::string& folder, std::string_view from, std::string_view to) {
    // Reads errno, so it must be called straight after the call that failed, with nothing between
    // them that could set it.
    const auto failed = [&](const std::string& path) {
        return errno == EEXIST
                   ? ModelText(QT_TRANSLATE_NOOP("Model", "a profile named '%1' exists already"),
                               {ShownDeviceText(to)})
                   : SystemError(path, errno);
    };
    if (FileError error = CheckPresetName(from); !error.empty()) return error;
    if (FileError error = CheckPresetName(to); !error.empty()) return error;
    const std::string source = PresetPath(folder, from), target = PresetPath(folder, to);
    // RENAME_NOREPLACE makes the check for an existing target and the rename one step: a profile
    // that another program creates at that moment is not overwritten.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS) return failed(source);
    // A file system without that flag: a second name, then the old one goes.
    if (::link(source.c_str(), target.c_str()) != 0) return failed(source);
    if (::unlink(source.c_str()) != 0) return SystemError(source, errno);
    return {};
}

FileError DeletePreset(const std::string& folder, std::string_view name) {
    if (FileError error = CheckPresetName(name); !error.empty()) return error;
    const std::string path = PresetPath(folder, name);
    // unlink removes the name itself: for a symbolic link the link goes and its target stays. A
    // profile that does not exist is reported as an error.
    if (::unlink(path.c_str()) != 0) return SystemError(path, errno);
    return {};
}

}  // namespace kamvio
