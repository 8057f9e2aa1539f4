/*
 * Turns file paths into percent-encoded file URIs and hands them to a dbus-send child process,
 * which asks the desktop's file manager to show them. The single-file call wraps the list call, so
 * both take the same steps: build the URIs, build the argument list, start the child, leave it to
 * a thread to reap. The result tells only whether the child was started, since its exit status is
 * dropped.
 */
#include "platform/FileManager.h"

#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace zav {
namespace {

// A file: URI with every byte outside the unreserved set and "/" percent-encoded.
std::string fileURI(const std::filesystem::path& file) {
    std::string uri = "file://";
    // Bytes are read as unsigned so that those from 0x80 up format as two hex digits: "é" in UTF-8
    // becomes %C3%A9, and a space %20.
    for (const unsigned char c : file.string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

} // namespace

bool revealInFileManager(const std::filesystem::path& file) {
    return revealFilesInFileManager({file});
}

bool revealFilesInFileManager(const std::vector<std::filesystem::path>& files) {
    if (files.empty()) {
        return false;
    }
    // dbus-send separates array elements with commas, so a comma inside a URI must stay escaped.
    std::string uris;
    for (const std::filesystem::path& file : files) {
        uris += (uris.empty() ? "" : ",") + fileURI(file);
    }
    std::vector<std::string> arguments = {"dbus-send",
                                          "--session",
                                          "--type=method_call",
                                          "--dest=org.freedesktop.FileManager1",
                                          "/org/freedesktop/FileManager1",
                                          "org.freedesktop.FileManager1.ShowItems",
                                          "array:string:" + uris,
                                          "string:"};
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn call has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "dbus-send", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    // Reap the child without making the caller wait for the bus.
    std::thread([child] {
        int status = 0;
        ::waitpid(child, &status, 0);
    }).detach();
    return true;
}

} // namespace zav
