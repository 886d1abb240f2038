# Where `make test` builds and runs what: the unit and window tests (labels unit, ui) run
# once, in the sanitizer build (scripts/test-sanitized), and the ordinary build runs every
# other test (integration, and the memory bounds that the sanitizers would distort). The
# targets `unit-ui-tests` and `integration-tests` (top-level CMakeLists.txt) build the two
# halves; `all` still builds everything, so any test can be run from any build folder.

# quillmere_add_test(<name> SOURCES <files...> LIBS <targets...> LABELS <labels...>
#                    [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [BATCH <batch>]
#                    [GROUP <group> <functions...>]...)
# One QtTest executable registered with ctest. A test's time limit only catches a hang: it is
# many times what the test takes on a quiet machine, since a busy one (two shared cores, the
# sanitizers) may take several times as long and must still pass. QtTest's own limit on one
# test function (five minutes) is lifted, so that only ctest's decides. GROUP splits the
# program into several ctest entries (quillmere_add_test_entries). BATCH compiles the test
# with the others of its batch, as one program (quillmere_batch_test).
function(quillmere_add_test name)
    quillmere_take_groups(args groups ${ARGN})
    cmake_parse_arguments(ARG "" "TIMEOUT;BATCH" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${args})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    set(program $<TARGET_FILE:${name}>)
    if(ARG_BATCH AND QUILLMERE_TEST_BATCHES)
        quillmere_batch_test(${name} ${ARG_BATCH})
        set(program ${CMAKE_CURRENT_BINARY_DIR}/${name})
    endif()
    set_property(GLOBAL PROPERTY QUILLMERE_TEST_PROGRAM_${name} ${program})
    quillmere_add_test_entries(${name} PROGRAM ${program} COMMAND ${program} ${groups})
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

# Test batches. Each test program compiled alone reads QtTest, the fakes and the headers of
# what it tests, and compiles and instruments the same inline code and templates as its
# neighbours, which costs more than the test itself, twice over in `make test`. The tests of
# a batch compile as one translation unit (a unity build) into one program, which runs the
# test it is started as: each test is a link named after it, beside the batch, so that ctest
# and a developer run `tst_Something` as ever (tests/Support/TestBatch.h).
#
# Each test stays a target of its own, built only on request (as <name>-alone), so that its
# folder sets its include folders, definitions, libraries, sources and dependencies as for
# any test; the batch takes them all over once the folder is done. So the tests of a batch
# must agree on the value of any definition they share, and, being one translation unit,
# must not both define a name of their own (in an anonymous namespace, or static) for
# different things. QUILLMERE_TEST_BATCHES=OFF builds every test alone.
option(QUILLMERE_TEST_BATCHES "Compile the unit and window tests of a folder as one program" ON)

# quillmere_batch_test(<test> <batch>): <test> joins <batch>, a batch of the calling folder.
function(quillmere_batch_test name batch)
    if(NOT TARGET ${batch})
        add_executable(${batch})
        # Its main(), which picks the test to run.
        target_link_libraries(${batch} PRIVATE QuillmereTestBatch)
        set_target_properties(${batch} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0
            UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"TestBatch.h\"")
        set_property(DIRECTORY APPEND PROPERTY QUILLMERE_TEST_BATCHES ${batch})
    endif()
    set_property(TARGET ${batch} APPEND PROPERTY QUILLMERE_BATCHED_TESTS ${name})
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON OUTPUT_NAME ${name}-alone)
    set_property(GLOBAL PROPERTY QUILLMERE_TEST_BATCH_${name} ${batch})
    add_custom_command(TARGET ${batch} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE_NAME:${batch}> ${CMAKE_CURRENT_BINARY_DIR}/${name}
        VERBATIM)
endfunction()

# The batches of the calling folder take over what the folder set on each of their tests.
function(quillmere_fill_test_batches)
    get_directory_property(batches QUILLMERE_TEST_BATCHES)
    foreach(batch IN LISTS batches)
        get_target_property(tests ${batch} QUILLMERE_BATCHED_TESTS)
        set(definitions)
        foreach(test IN LISTS tests)
            get_target_property(sources ${test} SOURCES)
            foreach(source IN LISTS sources)
                cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
                cmake_path(GET source FILENAME file)
                if(NOT file MATCHES "^tst_")
                    # A helper that several tests share compiles once, beside the batch.
                    set_source_files_properties(${source} TARGET_DIRECTORY ${batch}
                        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
                endif()
                target_sources(${batch} PRIVATE ${source})
            endforeach()
            foreach(property INCLUDE_DIRECTORIES LINK_LIBRARIES COMPILE_OPTIONS)
                get_target_property(values ${test} ${property})
                if(values)
                    set_property(TARGET ${batch} APPEND PROPERTY ${property} ${values})
                endif()
            endforeach()
            get_target_property(values ${test} COMPILE_DEFINITIONS)
            if(NOT values)
                set(values)
            endif()
            foreach(definition IN LISTS values)
                string(REGEX REPLACE "=.*" "" macro "${definition}")
                if(DEFINED definition_${macro} AND NOT definition_${macro} STREQUAL definition)
                    message(FATAL_ERROR "${test} defines ${macro} unlike another test of ${batch}")
                endif()
                set(definition_${macro} "${definition}")
                list(APPEND definitions "${definition}")
            endforeach()
            get_target_property(dependencies ${test} MANUALLY_ADDED_DEPENDENCIES)
            if(dependencies)
                add_dependencies(${batch} ${dependencies})
            endif()
        endforeach()
        list(REMOVE_DUPLICATES definitions)
        set_property(TARGET ${batch} PROPERTY COMPILE_DEFINITIONS ${definitions})
        foreach(property SOURCES INCLUDE_DIRECTORIES LINK_LIBRARIES COMPILE_OPTIONS)
            get_target_property(values ${batch} ${property})
            if(values)
                list(REMOVE_DUPLICATES values)
                set_property(TARGET ${batch} PROPERTY ${property} ${values})
            endif()
        endforeach()
    endforeach()
endfunction()

# quillmere_add_test_entries(<name> PROGRAM <program> COMMAND <command...>
#                            [GROUP <group> <function[:data tag]>...]...)
# Registers the QtTest program <program> (its path), run by <command> (the program itself,
# or a wrapper that ends with it), as the ctest entry <name>. A program that takes minutes would hold up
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
        ${program} ${named} -- ${command})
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
        cmake_language(EVAL CODE "cmake_language(DEFER CALL quillmere_finish_test_folder)")
    endif()
endfunction()

function(quillmere_finish_test_folder)
    quillmere_fill_test_batches()
    quillmere_moc_test_programs()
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

# Collects the programs of the unit and window tests for the target unit-ui-tests. A batch
# holds only those: the other half of `make test` leaves it out.
function(quillmere_note_unit_ui_test name)
    get_test_property(${name} LABELS labels)
    get_property(batch GLOBAL PROPERTY QUILLMERE_TEST_BATCH_${name})
    if("unit" IN_LIST labels OR "ui" IN_LIST labels)
        if(batch)
            set(name ${batch})
        endif()
        set_property(GLOBAL APPEND PROPERTY QUILLMERE_UNIT_UI_TESTS ${name})
    elseif(batch)
        message(FATAL_ERROR "${name} is neither a unit nor a window test: it cannot join ${batch}")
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
    get_property(program GLOBAL PROPERTY QUILLMERE_TEST_PROGRAM_${test})
    add_test(NAME ${test}_memory COMMAND ${program} ${ARG_FUNCTIONS})
    set_tests_properties(${test}_memory PROPERTIES LABELS memory TIMEOUT ${timeout} ENVIRONMENT "${environment}")
    get_property(batch GLOBAL PROPERTY QUILLMERE_TEST_BATCH_${test})
    if(batch)
        set(test ${batch})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUILLMERE_MEMORY_CHECKS ${test})
endfunction()

# Every tst_<name>.cpp in the calling folder becomes one test executable, of BATCH if given.
function(quillmere_add_test_folder)
    cmake_parse_arguments(ARG "" "BATCH" "LIBS;LABELS;EXTRA_SOURCES" ${ARGN})
    set(batch)
    if(ARG_BATCH)
        set(batch BATCH ${ARG_BATCH})
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(source IN LISTS tests)
        get_filename_component(name ${source} NAME_WE)
        quillmere_add_test(${name} SOURCES ${source} ${ARG_EXTRA_SOURCES}
            LIBS ${ARG_LIBS} LABELS ${ARG_LABELS} ${batch})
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
