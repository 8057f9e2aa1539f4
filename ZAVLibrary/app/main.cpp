#include "app/ProcessEntry.h"

// The process entry: the application, or with "--mcp" the AI connection's relay.
int main(int argc, char** argv) {
    return zav::runApplication(argc, argv);
}
