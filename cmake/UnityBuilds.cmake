# The libraries of the application and the kit compile in batches of sources (unity builds):
# each source alone reads and compiles the same Qt templates and inline code again, which
# costs more than the source itself, twice over in `make test` (the ordinary and the
# sanitizer build). Programs and tests are mostly one source each: nothing to batch.
#
# A batch is one translation unit, so two of its sources must not both define a name of
# their own (in an anonymous namespace, or static) for different things. A source that
# does sets SKIP_UNITY_BUILD_INCLUSION beside its library and compiles alone.
option(QUILLMERE_UNITY_BUILD "Compile the libraries' sources in batches" ON)

# quillmere_unity_build(<targets...>): each static library among them that lives outside
# tests/ and bench/.
function(quillmere_unity_build)
    if(NOT QUILLMERE_UNITY_BUILD)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        if(type STREQUAL "STATIC_LIBRARY" AND NOT dir MATCHES "^(tests|bench)(/|$)")
            set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
        endif()
    endforeach()
endfunction()
