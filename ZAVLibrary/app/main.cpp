#include "storage/app/ApplicationFolders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// The process entry. The main window is not built yet: the program prepares the application's folders,
// says where they are, and ends.
int main() {
    const std::filesystem::path folder = zav::applicationFolder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "ZAV Library could not create its folder %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    std::printf("ZAV Library keeps its files in %s; the main window is not part of this build yet.\n",
                folder.c_str());
    return 0;
}
