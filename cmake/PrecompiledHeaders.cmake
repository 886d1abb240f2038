# Precompiled Qt headers. Parsing Qt's headers is a good part of compiling any file here,
# so one precompiled header is built for the sources and one for the tests (they differ in
# optimisation and debug information, which a precompiled header must match), and every
# target that uses Qt reuses one of them (quillmere_precompile_headers, called once every
# target exists). With ccache, set its sloppiness to pch_defines,time_macros for hits.
#
# A precompiled header is only taken where every macro it was built with is defined alike
# and every macro its headers test is defined as it was then: so it is built with no more
# than every target defines, the list leaves out QtTest (its headers test the QT_*_LIB
# macros and the per-folder QT_TESTCASE_* paths), and every target is compiled with -pthread
# (the C library's headers test its _REENTRANT). A target where it does not fit reads the
# headers themselves, as without it.
option(QUILLMERE_PRECOMPILE_HEADERS "Precompile the Qt headers shared by every source and test" ON)

set(quillmere_precompiled_headers
    <functional> <memory> <optional> <vector>
    <QtCore/QDateTime> <QtCore/QDir> <QtCore/QFile> <QtCore/QHash> <QtCore/QJsonArray>
    <QtCore/QJsonDocument> <QtCore/QJsonObject> <QtCore/QList> <QtCore/QObject> <QtCore/QPointer>
    <QtCore/QProcess> <QtCore/QString> <QtCore/QTemporaryDir> <QtCore/QTimer> <QtCore/QUuid>
    <QtCore/QVariantAnimation>
    <QtGui/QFontMetricsF> <QtGui/QPainter> <QtGui/QPainterPath>
    <QtWidgets/QApplication> <QtWidgets/QBoxLayout> <QtWidgets/QPushButton> <QtWidgets/QWidget>)

if(QUILLMERE_PRECOMPILE_HEADERS)
    add_compile_options(-pthread)
endif()

# quillmere_add_pch_host(<name>): a target that only builds the precompiled header, with
# the compile flags of the calling folder.
function(quillmere_add_pch_host name)
    if(NOT QUILLMERE_PRECOMPILE_HEADERS)
        return()
    endif()
    find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Only the precompiled header is built here.\n")
    add_library(${name} OBJECT ${source})
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    # A consumer must define every macro the header was built with: so Qt6::Core alone,
    # which every consumer links, and only the include folders of the other modules.
    target_link_libraries(${name} PRIVATE Qt6::Core)
    target_include_directories(${name} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
    target_precompile_headers(${name} PRIVATE ${quillmere_precompiled_headers})
endfunction()

# quillmere_precompile_headers(<targets...>): each program and static library among them
# that links Qt or a library of this project reuses the tests' header when it lives under
# tests/, the sources' header otherwise.
function(quillmere_precompile_headers)
    if(NOT QUILLMERE_PRECOMPILE_HEADERS)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$" OR target MATCHES "^quillmere_pch_")
            continue()
        endif()
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT links MATCHES "(^|;)(Qt6::|Quillmere|Orbell)")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(own OR reused)
            continue()
        endif()
        get_target_property(dir ${target} SOURCE_DIR)
        set(tests_dir ${CMAKE_SOURCE_DIR}/tests)
        cmake_path(IS_PREFIX tests_dir "${dir}" NORMALIZE under_tests)
        if(under_tests)
            target_precompile_headers(${target} REUSE_FROM quillmere_pch_tests)
        else()
            target_precompile_headers(${target} REUSE_FROM quillmere_pch_sources)
        endif()
    endforeach()
endfunction()
