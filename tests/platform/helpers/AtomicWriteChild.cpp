// The writer the kill test stops at random moments:
//   atomic-write-child <target> <ready marker> <size a> <size b> [background]
// creates the marker, then replaces <target> atomically with content A and B in turn until it is killed;
// with "background", it asks the program's background writer for each write instead of writing itself.
#include "platform/AtomicFile.h"
#include "platform/BackgroundFileWriter.h"

#include <cstdlib>
#include <string>

std::string killTestContent(char fill, std::size_t size) {
    std::string text(size, fill);
    const std::string head = std::to_string(size) + ":";
    text.replace(0, head.size(), head);
    return text;
}

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        return 2;
    }
    const bool inBackground = argc == 6 && std::string(argv[5]) == "background";
    const std::string a = killTestContent('a', std::strtoull(argv[3], nullptr, 10));
    const std::string b = killTestContent('b', std::strtoull(argv[4], nullptr, 10));
    zav::writeFileAtomically(argv[2], "");
    for (unsigned round = 0;; ++round) {
        if (inBackground) {
            zav::BackgroundFileWriter::shared().write(argv[1], round % 2 == 0 ? b : a);
        } else {
            zav::writeFileAtomically(argv[1], round % 2 == 0 ? b : a, zav::FileAccess::ownerOnly);
        }
    }
}
