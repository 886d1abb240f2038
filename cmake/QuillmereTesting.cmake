# Where `make test` builds and runs what: the unit and window tests (labels unit, ui) run
# once, in the sanitizer build (scripts/test-sanitized), and the ordinary build runs every
# other test (integration, and the memory bounds that the sanitizers would distort). The
# targets `unit-ui-tests` and `integration-tests` (top-level CMakeLists.txt) build the two
# halves; `all` still builds everything, so any test can be run from any build folder.

# quillmere_add_test(<name> SOURCES <files...> LIBS <targets...> LABELS <labels...>
#                    [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>])
# One QtTest executable registered with ctest. A test's time limit only catches a hang: it is
# many times what the test takes on a quiet machine, since a busy one (two shared cores, the
# sanitizers) may take several times as long and must still pass.
function(quillmere_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    # Its labels may still change in the calling folder: look at them once it is done.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quillmere_note_unit_ui_test ${name})")
    quillmere_moc_test_programs_later()
endfunction()

# A test program's only meta-object code is its own test class, which its source includes
# at its end as "<source name>.moc". Automatic moc would scan each such program in a step of
# its own, run the compiler once for its macros and compile an empty file with the
# precompiled header: about two seconds a program, for well over a hundred programs. So moc
# runs on that one source instead. A program with any other meta-object code (a header
# with Q_OBJECT, a source that does not include its own .moc) keeps automatic moc.
#
# quillmere_moc_test_programs_later(): does this for every program of the calling folder,
# once the folder is done (its sources may still grow until then).
function(quillmere_moc_test_programs_later)
    get_directory_property(scheduled QUILLMERE_MOC_TEST_PROGRAMS)
    if(NOT scheduled)
        set_directory_properties(PROPERTIES QUILLMERE_MOC_TEST_PROGRAMS ON)
        cmake_language(EVAL CODE "cmake_language(DEFER CALL quillmere_moc_test_programs)")
    endif()
endfunction()

function(quillmere_moc_test_programs)
    get_directory_property(targets BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(automoc ${target} AUTOMOC)
        if(NOT type STREQUAL "EXECUTABLE" OR NOT automoc)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        set(own)
        set(others FALSE)
        foreach(source IN LISTS sources)
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
            cmake_path(GET source STEM stem)
            cmake_path(GET source EXTENSION LAST_ONLY extension)
            file(STRINGS ${source} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include [\"<](moc_|.*\\.moc)")
            if(NOT meta)
                continue()
            endif()
            list(FIND meta "#include \"${stem}.moc\"" includes_own)
            list(FILTER meta EXCLUDE REGEX "^#include \"${stem}\\.moc\"$")
            if(extension STREQUAL ".cpp" AND includes_own GREATER -1 AND meta)
                list(APPEND own ${source})
            else()
                set(others TRUE)
            endif()
        endforeach()
        if(others OR NOT own)
            continue()
        endif()
        set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
        foreach(source IN LISTS own)
            cmake_path(GET source STEM stem)
            qt_generate_moc(${source} ${moc_dir}/${stem}.moc TARGET ${target})
            target_sources(${target} PRIVATE ${moc_dir}/${stem}.moc)
        endforeach()
        target_include_directories(${target} PRIVATE ${moc_dir})
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endforeach()
endfunction()

# Collects the unit and window tests for the target unit-ui-tests.
function(quillmere_note_unit_ui_test name)
    get_test_property(${name} LABELS labels)
    if("unit" IN_LIST labels OR "ui" IN_LIST labels)
        set_property(GLOBAL APPEND PROPERTY QUILLMERE_UNIT_UI_TESTS ${name})
    endif()
endfunction()

# quillmere_add_memory_check(<test> FUNCTIONS <test functions...>)
# Runs these functions of a unit test once more, in the ordinary build, as the test
# <test>_memory (label memory): their bounds on resident memory and on the event loop's
# pauses hold only without AddressSanitizer, which skips them.
function(quillmere_add_memory_check test)
    cmake_parse_arguments(ARG "" "" "FUNCTIONS" ${ARGN})
    get_test_property(${test} ENVIRONMENT environment)
    get_test_property(${test} TIMEOUT timeout)
    add_test(NAME ${test}_memory COMMAND ${test} ${ARG_FUNCTIONS})
    set_tests_properties(${test}_memory PROPERTIES LABELS memory TIMEOUT ${timeout} ENVIRONMENT "${environment}")
    set_property(GLOBAL APPEND PROPERTY QUILLMERE_MEMORY_CHECKS ${test})
endfunction()

# Every tst_<name>.cpp in the calling folder becomes one test executable.
function(quillmere_add_test_folder)
    cmake_parse_arguments(ARG "" "" "LIBS;LABELS;EXTRA_SOURCES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source IN LISTS tests)
        get_filename_component(name ${source} NAME_WE)
        quillmere_add_test(${name} SOURCES ${source} ${ARG_EXTRA_SOURCES}
            LIBS ${ARG_LIBS} LABELS ${ARG_LABELS})
    endforeach()
endfunction()

# A benchmark: built by `make bench`, never by default and never run by ctest.
function(quillmere_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    if(NOT TARGET benchmarks)
        add_custom_target(benchmarks)
    endif()
    add_dependencies(benchmarks ${name})
    set_property(GLOBAL APPEND PROPERTY QUILLMERE_BENCHES ${name})
endfunction()
