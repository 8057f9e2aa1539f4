#pragma once

// What a benchmark report says of the machine it ran on: the cores this process may use, the load, and
// the process's own processor time and resident memory (Linux's /proc and the thread clock).
#include <ctime>
#include <fstream>
#include <sched.h>
#include <string>

namespace zav::bench {

// Processor time of the calling thread, in seconds.
inline double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Processor time of the whole process (every thread), in seconds.
inline double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// The processors this process may run on ("0,1,2…"), as taskset left them.
inline std::string allowedCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::string cores;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &set)) {
                cores += (cores.empty() ? "" : ",") + std::to_string(c);
            }
        }
    }
    return cores;
}

// The process's resident memory now, in MB.
inline double residentMegabytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

} // namespace zav::bench
