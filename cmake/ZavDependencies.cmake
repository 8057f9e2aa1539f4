# Outside libraries, all from Debian packages (see scripts/debian-packages.txt).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# The interface layer (design/, controls/ and the other view folders) and only it links Qt.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Svg DBus Network)
# GoogleTest and Google Benchmark come with the test set of packages (scripts/debian-packages-test.txt),
# which scripts/run does not install: without them the tests or benchmarks are left out and the program
# alone builds. ZAV_LEFT_OUT names what was left out, so that scripts/build configures again once a build
# of more than the program is asked for (the packages may have come since).
set(zav_left_out "")
if(ZAV_BUILD_TESTS)
    find_package(GTest)
    if(GTest_FOUND)
        find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
        include(GoogleTest)
    else()
        message(STATUS "GoogleTest is not installed (scripts/setup test installs it): the tests are left out")
        set(ZAV_BUILD_TESTS OFF)
        list(APPEND zav_left_out tests)
    endif()
endif()
if(ZAV_BUILD_BENCHMARKS)
    find_package(benchmark)
    if(NOT benchmark_FOUND)
        message(STATUS "Google Benchmark is not installed (scripts/setup test installs it): the benchmarks are left out")
        set(ZAV_BUILD_BENCHMARKS OFF)
        list(APPEND zav_left_out benchmarks)
    endif()
endif()
set(ZAV_LEFT_OUT "${zav_left_out}" CACHE INTERNAL "What this configuration left out for want of its packages")
