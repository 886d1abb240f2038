# Where `make test` builds and runs what: the unit and window tests (labels unit, ui) run
# once, in the sanitizer build (scripts/test-sanitized), and the ordinary build runs every
# other test (integration, and the memory bounds that the sanitizers would distort). The
# targets `unit-ui-tests` and `integration-tests` (top-level CMakeLists.txt) build the two
# halves; `all` still builds everything, so any test can be run from any build folder.

# quillmere_add_test(<name> SOURCES <files...> LIBS <targets...> LABELS <labels...>
#                    [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>]
#                    [GROUP <group> <functions...>]...)
# One QtTest executable registered with ctest. A test's time limit only catches a hang: it is
# many times what the test takes on a quiet machine, since a busy one (two shared cores, the
# sanitizers) may take several times as long and must still pass. QtTest's own limit on one
# test function (five minutes) is lifted, so that only ctest's decides. GROUP splits the
# program into several ctest entries (quillmere_add_test_entries).
function(quillmere_add_test name)
    quillmere_take_groups(args groups ${ARGN})
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${args})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    quillmere_add_test_entries(${name} PROGRAM ${name} COMMAND $<TARGET_FILE:${name}> ${groups})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 600)
    endif()
    quillmere_test_entries(${name} entries)
    set_tests_properties(${entries} PROPERTIES
        LABELS "${ARG_LABELS}"
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=86400000;${ARG_ENVIRONMENT}")
    # Its labels may still change in the calling folder: look at them once it is done.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quillmere_note_unit_ui_test ${name})")
    quillmere_moc_test_programs_later()
endfunction()

# quillmere_add_test_entries(<name> PROGRAM <target> COMMAND <command...>
#                            [GROUP <group> <function[:data tag]>...]...)
# Registers the QtTest program <target>, run by <command> (the program itself, or a wrapper
# that ends with it), as the ctest entry <name>. A program that takes minutes would hold up
# the phase that runs it, however many cores wait beside it: each GROUP makes an entry
# <name>:<group> that runs just the named test functions, and <name> runs the rest, found when
# it starts (tests/run-other-functions), so a function added later runs without a word here.
# The entries run side by side, so each must need nothing another one holds: a test that
# starts servers on fixed ports runs each entry in a network namespace of its own
# (tests/integration/live-run does). A function split by its data tags names every tag.
#
#   quillmere_add_test(tst_Updater SOURCES ... LIBS ... LABELS unit
#       GROUP downloads progressReportsEvery256KiB largeArchiveStreamsToDisk
#       GROUP install quitInstallsStagedRelease killedInstallLeavesACompleteApp)
#
# quillmere_test_entries(<name> <variable>) gives every entry's name, for their properties.
function(quillmere_add_test_entries name)
    set(mode)
    set(program)
    set(command)
    set(groups)
    set(named)
    foreach(arg IN LISTS ARGN)
        if(arg MATCHES "^(PROGRAM|COMMAND|GROUP)$")
            set(mode ${arg})
        elseif(mode STREQUAL "PROGRAM")
            set(program ${arg})
        elseif(mode STREQUAL "COMMAND")
            list(APPEND command ${arg})
        elseif(mode STREQUAL "GROUP")
            set(group ${arg})
            list(APPEND groups ${group})
            set(functions_${group})
            set(mode FUNCTIONS)
        else()
            list(APPEND functions_${group} ${arg})
            list(APPEND named ${arg})
        endif()
    endforeach()
    if(NOT groups)
        add_test(NAME ${name} COMMAND ${command})
        set_property(GLOBAL PROPERTY QUILLMERE_TEST_ENTRIES_${name} ${name})
        return()
    endif()
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/run-other-functions
        $<TARGET_FILE:${program}> ${named} -- ${command})
    set(entries ${name})
    foreach(group IN LISTS groups)
        add_test(NAME ${name}:${group} COMMAND ${command} ${functions_${group}})
        list(APPEND entries ${name}:${group})
    endforeach()
    set_property(GLOBAL PROPERTY QUILLMERE_TEST_ENTRIES_${name} ${entries})
endfunction()

# quillmere_take_groups(<arguments variable> <groups variable> <arguments...>): the arguments
# before the first GROUP, and the GROUPs, for a function that takes both.
function(quillmere_take_groups arguments_variable groups_variable)
    list(FIND ARGN GROUP first_group)
    set(arguments ${ARGN})
    set(groups)
    if(first_group GREATER -1)
        list(SUBLIST ARGN ${first_group} -1 groups)
        list(SUBLIST ARGN 0 ${first_group} arguments)
    endif()
    set(${arguments_variable} ${arguments} PARENT_SCOPE)
    set(${groups_variable} ${groups} PARENT_SCOPE)
endfunction()

function(quillmere_test_entries name variable)
    get_property(entries GLOBAL PROPERTY QUILLMERE_TEST_ENTRIES_${name})
    set(${variable} ${entries} PARENT_SCOPE)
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
