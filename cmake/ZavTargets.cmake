# Helpers that give every target of the project the same shape and warnings.

# Warnings are errors for the project's own code.
function(zav_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

# moc reads only the project's own sources, and no target generates a header another one reads: a
# target's moc step need not wait until every library it links is built, so the libraries compile side by
# side instead of one layer after another (the program's clean build was bound by that chain).
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# Unity builds: a target's sources are compiled a few at a time as one unit, so the standard library, JSON,
# Qt and GoogleTest headers are read and their templates made once per batch instead of once per file.
# A batch's files share one unit: helpers in a file's unnamed namespace must not share a name with another
# file's of the same folder. 0 compiles every file on its own (set it to find which file a fault is in).
set(ZAV_UNITY_BATCH 32 CACHE STRING "Sources of a library compiled together in one unit (0: each on its own)")
# The test programs' own code is unoptimised where the libraries' archives can be named ahead of it in the
# link (see tests/CMakeLists.txt): the libraries' optimised copies of the templates and inline functions
# both share are then the ones kept.
if(ZAV_LINKER_MOLD)
    set(zav_test_optimization_default -O0)
else()
    set(zav_test_optimization_default -O1)
endif()
set(ZAV_TEST_OPTIMIZATION ${zav_test_optimization_default} CACHE STRING
    "How the test programs' own code is optimised in a release build")
set(ZAV_TEST_UNITY_BATCH 32 CACHE STRING "Sources of a test program compiled together in one unit (0: each on its own)")

# The units are written here rather than by CMake's UNITY_BUILD, whose units include every file by its
# absolute path: these include them by a path relative to the unit, so a unit reads the same in every
# clone and the compiler cache (keyed relative to the clone) serves one clone's objects to another.
# A file with compile definitions of its own compiles on its own. Set up when the folder's list file has
# been read, so that such definitions set after the target are seen.
function(zav_unity target batch)
    if(batch GREATER 0)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL zav_write_unity_units [[${target}]] [[${batch}]])")
    endif()
endfunction()

# Writes the units of one target into `unit_dir`: `batch` snippets a unit (each a few lines naming one
# file by a path relative to the unit), every unit starting with `preamble`; the units' paths go to
# `out_var`.
function(zav_write_unit_files unit_dir batch preamble out_var)
    set(units)
    set(index 0)
    set(in_unit 0)
    set(content "${preamble}")
    foreach(snippet IN LISTS ARGN)
        string(APPEND content "${snippet}")
        math(EXPR in_unit "${in_unit} + 1")
        if(in_unit EQUAL batch)
            file(CONFIGURE OUTPUT "${unit_dir}/unit_${index}.cpp" CONTENT "${content}")
            list(APPEND units "${unit_dir}/unit_${index}.cpp")
            math(EXPR index "${index} + 1")
            set(in_unit 0)
            set(content "${preamble}")
        endif()
    endforeach()
    if(in_unit GREATER 0)
        file(CONFIGURE OUTPUT "${unit_dir}/unit_${index}.cpp" CONTENT "${content}")
        list(APPEND units "${unit_dir}/unit_${index}.cpp")
    endif()
    set(${out_var} ${units} PARENT_SCOPE)
endfunction()

function(zav_write_unity_units target batch)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(members)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
        get_source_file_property(definitions "${path}" COMPILE_DEFINITIONS)
        get_source_file_property(options "${path}" COMPILE_OPTIONS)
        if(definitions OR options)
            continue()
        endif()
        list(APPEND members "${path}")
    endforeach()
    list(SORT members)
    list(LENGTH members count)
    if(count LESS 2)
        return()
    endif()
    set(unit_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_units")
    set(snippets)
    foreach(path IN LISTS members)
        file(RELATIVE_PATH relative "${unit_dir}" "${path}")
        list(APPEND snippets "#include \"${relative}\"\n")
    endforeach()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
        # The meta-object code of the target's headers ends its last unit: those headers, Qt's and the
        # standard library's are read there already, instead of once more for a unit of their own.
        set(mocs "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp")
        file(RELATIVE_PATH relative "${unit_dir}" "${mocs}")
        list(POP_BACK snippets last)
        list(APPEND snippets "${last}#include \"${relative}\"\n")
        set_source_files_properties("${mocs}" TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    zav_write_unit_files("${unit_dir}" ${batch} "" units ${snippets})
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${units})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC takes a .cpp included by the unit for a header and warns that a type in it (a coroutine's
        # frame, say) holds one of the file's own unnamed-namespace types; in a source file that is fine.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# zav_library(<name> [FOLDERS <subfolders...>] [DEPS <targets...>])
# One library per subsystem folder; every .cpp in the folder (not in subfolders) is a source, and every
# .cpp of the FOLDERS named (a folder kept in families, one library).
function(zav_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;FOLDERS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(folder IN LISTS ARG_FOLDERS)
        file(GLOB folder_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
        list(APPEND sources ${folder_sources})
    endforeach()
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
    zav_unity(${name} ${ZAV_UNITY_BATCH})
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
    # The test code itself is straight-line checks: unoptimised it compiles in about three quarters of the
    # CPU time of -O1, and the work under test is in the libraries, built as every other build builds them
    # and kept in the link ahead of the test code's own unoptimised copies.
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:${ZAV_TEST_OPTIMIZATION}>)
    zav_set_warnings(${target})
    zav_unity(${target} ${ZAV_TEST_UNITY_BATCH})
    # Listing a program's tests takes a moment; the limit is for one that hangs, also on a loaded machine.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 600
        PROPERTIES ENVIRONMENT "ZAV_RESOURCES_DIR=${PROJECT_SOURCE_DIR}/NativeResources")
endfunction()

# zav_benchmark(<Workload>Bench DEPS <targets...>)
# A benchmark program of its own, for a workload whose main does more than run its benchmarks.
function(zav_benchmark name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    add_executable(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    zav_set_warnings(${name})
    if(TARGET zav_benchmarks)
        add_dependencies(zav_benchmarks ${name})
    endif()
endfunction()

# Workloads (bench/<Workload>.cpp) of one program compiled together in one unit: the benchmark, model and
# Qt headers are read once per unit instead of once per workload. 0 compiles every workload on its own.
set(ZAV_BENCH_UNITY_BATCH 8 CACHE STRING "Benchmark workloads compiled together in one unit (0: each on its own)")

# zav_benchmark_program(<Program> PLAIN|PRIVATE_FOLDER|WIDGETS WORKLOADS <Workload>Bench... DEPS <targets...>)
# One program for several workloads of the same kind of main (see BenchProgramMain.cpp), each still run
# by its name: bench/<Workload>Bench is a link to the program, which runs that workload alone. A
# workload's unnamed-namespace helpers must not share a name with another's of the same unit.
function(zav_benchmark_program program)
    cmake_parse_arguments(ARG "PLAIN;PRIVATE_FOLDER;WIDGETS" "" "WORKLOADS;DEPS" ${ARGN})
    set(unit_dir "${CMAKE_CURRENT_BINARY_DIR}/${program}_units")
    file(RELATIVE_PATH header "${unit_dir}" "${CMAKE_CURRENT_SOURCE_DIR}/BenchProgram.h")
    set(batch ${ZAV_BENCH_UNITY_BATCH})
    if(batch LESS 1)
        set(batch 1)
    endif()
    set(snippets)
    foreach(workload IN LISTS ARG_WORKLOADS)
        file(RELATIVE_PATH relative "${unit_dir}" "${CMAKE_CURRENT_SOURCE_DIR}/${workload}.cpp")
        list(APPEND snippets "\n#define ZAV_WORKLOAD \"${workload}\"\n#include \"${relative}\"\n#undef ZAV_WORKLOAD\n")
    endforeach()
    zav_write_unit_files("${unit_dir}" ${batch} "#include \"${header}\"\n" units ${snippets})
    add_executable(${program} "${CMAKE_CURRENT_SOURCE_DIR}/BenchProgramMain.cpp" ${units})
    foreach(kind PLAIN PRIVATE_FOLDER WIDGETS)
        if(ARG_${kind})
            target_compile_definitions(${program} PRIVATE ZAV_BENCH_${kind})
        endif()
    endforeach()
    target_include_directories(${program} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${program} PRIVATE zav_bench_program ${ARG_DEPS} benchmark::benchmark)
    zav_set_warnings(${program})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # As in the libraries' units: a workload's own unnamed-namespace types in a type of a header.
        target_compile_options(${program} PRIVATE -Wno-subobject-linkage)
    endif()
    if(TARGET zav_benchmarks)
        add_dependencies(zav_benchmarks ${program})
    endif()
    foreach(workload IN LISTS ARG_WORKLOADS)
        add_custom_command(TARGET ${program} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" -E create_symlink "${program}" "${workload}"
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" VERBATIM)
    endforeach()
endfunction()
