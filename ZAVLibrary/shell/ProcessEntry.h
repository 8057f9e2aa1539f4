#pragma once

// The body of the program's entry point.
namespace zav {

// Runs the program: with "--mcp" the AI connection's relay (not part of this build yet: one line and
// exit status 2, before anything of Qt exists); otherwise the one running copy of the application, or,
// when a copy runs already, a message to it ("activate, open these files") and exit status 0. Returns
// the exit status.
int runApplication(int argc, char** argv);

} // namespace zav
