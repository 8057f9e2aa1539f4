#include "storage/app/ApplicationFolders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// The process entry. The main window is not built yet: the program prepares the application's folders,
// says where they are, and ends.
int main() {
    // Before anything is written: private folders, and no temporary files left by an earlier crash.
    zav::prepareApplicationFolders();
    const std::filesystem::path folder = zav::applicationFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "ZAV Library could not create its folder %s.\n", folder.c_str());
        return 1;
    }
    std::printf("ZAV Library keeps its files in %s; the main window is not part of this build yet.\n",
                folder.c_str());
    return 0;
}
