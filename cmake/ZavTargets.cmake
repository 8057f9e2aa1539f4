# Helpers that give every target of the project the same shape and warnings.

# Warnings are errors for the project's own code.
function(zav_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# zav_library(<name> [DEPS <targets...>])
# One library per subsystem folder; every .cpp in the folder (not in subfolders) is a source.
function(zav_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        # A folder whose code is all in headers so far.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/ZAVLibrary")
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/ZAVLibrary")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    zav_set_warnings(${name})
endfunction()

# zav_qt_library(<name> [DEPS <targets...>])
# A view folder's library: as zav_library, with Qt's meta-object compiler for its QObject classes.
function(zav_qt_library name)
    zav_library(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# zav_tests(<folder> [QT] DEPS <targets...>)
# One test program per folder of tests/, from every .cpp in it, run through ctest. QT: the folder tests
# views, so its program starts from the headless Qt test main (offscreen, fixed locale, font and clock).
function(zav_tests folder)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
    if(NOT sources)
        return()
    endif()
    string(REPLACE "/" "_" target "${folder}_tests")
    add_executable(${target} ${sources})
    set(test_main zav_test_main)
    if(ARG_QT)
        set(test_main zav_qt_test_main)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${target} PRIVATE ${test_main} ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE
        ZAV_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
        ZAV_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/NativeResources")
    zav_set_warnings(${target})
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "ZAV_RESOURCES_DIR=${PROJECT_SOURCE_DIR}/NativeResources")
endfunction()

# zav_benchmark(<Workload>Bench DEPS <targets...>)
function(zav_benchmark name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    zav_set_warnings(${name})
endfunction()
