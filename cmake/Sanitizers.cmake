# QUILLMERE_SANITIZE builds everything with AddressSanitizer (leak checking included) and
# UndefinedBehaviorSanitizer. Every report ends the process with a failure, so a test that
# triggers one fails. ctest, run in such a build folder, hands every test it starts the
# options in SanitizerEnvironment.cmake (a developer's own *SAN_OPTIONS win).
option(QUILLMERE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(QUILLMERE_SANITIZE)
    set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # Without optimisation: the instrumented code then builds in about half the time it
    # takes at -O1, and the reports keep every frame. Line tables (-g1) are all the reports
    # need to name file and line. The tests take these flags too (tests/CMakeLists.txt).
    # Clang's check of calls through function pointers cannot be assembled for some of the
    # test programs (Clang 14), and GCC has no such check: both builds leave it out.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        list(APPEND sanitizer_flags -fno-sanitize=function)
    endif()
    add_compile_options(${sanitizer_flags} -O0 -g1)
    add_link_options(${sanitizer_flags})
    set(QUILLMERE_LEAK_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/sanitizers/leaks.supp)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/SanitizerEnvironment.cmake.in
        ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake @ONLY)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
        ${CMAKE_BINARY_DIR}/SanitizerEnvironment.cmake)
endif()
