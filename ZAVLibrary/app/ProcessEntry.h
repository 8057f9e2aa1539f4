#pragma once

// The body of the program's entry point.
namespace zav {

// Runs the program: with "--mcp" the AI connection's relay, which serves the AI application on
// standard input and output and ends the process when that input ends (nothing of Qt is made);
// otherwise the one running copy of the application, or, when a copy runs already, a message to it
// ("activate, open these files") and exit status 0. Returns the exit status.
int runApplication(int argc, char** argv);

} // namespace zav
