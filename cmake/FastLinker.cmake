# Links with mold, or else lld, where the system has one: linking the many test programs
# takes a good share of a build with the system's default linker. QUILLMERE_LINKER picks
# one by hand ("default" keeps the compiler's own).
include(CheckLinkerFlag)
set(QUILLMERE_LINKER "" CACHE STRING "Linker passed as -fuse-ld= (mold, lld, gold, default); empty picks the fastest found")

if(QUILLMERE_LINKER STREQUAL "")
    foreach(linker mold lld)
        string(TOUPPER ${linker} upper)
        check_linker_flag(CXX -fuse-ld=${linker} QUILLMERE_HAVE_LINKER_${upper})
        if(QUILLMERE_HAVE_LINKER_${upper})
            set(quillmere_linker ${linker})
            break()
        endif()
    endforeach()
elseif(NOT QUILLMERE_LINKER STREQUAL "default")
    set(quillmere_linker ${QUILLMERE_LINKER})
endif()

if(quillmere_linker)
    message(STATUS "Linking with ${quillmere_linker}")
    add_link_options(-fuse-ld=${quillmere_linker})
endif()
