// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/base/ProgramFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef LECTAVO_BIN_TO_LIBEXEC
// This is the default path from the launcher's bin folder to the window program's folder, and the
// build may override it.
#define LECTAVO_BIN_TO_LIBEXEC "../libexec/lectavo"
#endif

namespace lectavo {

namespace {

// The marker file's name; InstallPaths.h names it for the Qt side (kPortableMarkerName).
constexpr const char *kMarker = "lectavo-portable";

// An empty folder is left empty instead of becoming "/".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace

std::string CleanPathBytes(std::string_view path) {
    if (path.empty())
        return {};
    const bool absolute = path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    // The "<=" lets the part after the last slash be handled; when at reaches the end, an empty
    // part is read and skipped, so a trailing slash adds nothing.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        // A ".." removes the name before it, so "/usr/bin/../libexec/lectavo" becomes
        // "/usr/libexec/lectavo"; a ".." that has no name before it is kept.
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else
                parts.push_back(part); // kept, as Qt keeps it, even above the root
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    if (absolute)
        out.push_back('/');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    // A relative path that cancels itself out, such as "a/..", becomes ".".
    if (out.empty())
        out.push_back('.');
    return out;
}

bool IsPortableFolderPath(const std::string &programDir) {
    std::string marker = WithSlash(programDir);
    marker.append(kMarker);
    struct stat st {};
    // The marker can be any kind of entry, because only its existence counts.
    return ::stat(marker.c_str(), &st) == 0;
}

std::string WindowProgramFolder(const std::string &launcherDir) {
    if (IsPortableFolderPath(launcherDir))
        return WithSlash(launcherDir);
    std::string installed = WithSlash(launcherDir);
    // For example, "/usr/bin" becomes "/usr/bin/../libexec/lectavo", and cleaning it gives
    // "/usr/libexec/lectavo/".
    installed.append(LECTAVO_BIN_TO_LIBEXEC);
    return WithSlash(CleanPathBytes(installed));
}

bool IsPrivateFolderPath(const std::string &path) {
    struct stat st {};
    // lstat judges a symbolic link itself rather than its target, and a missing path gives false.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    // The 077 mask covers every group and other permission bit, so any access for others fails the
    // test.
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace lectavo
