# quillmere_add_appdir(<executable target>)
# The target `appdir` builds "Quillmere.AppDir" in the build folder: a self-contained
# application folder that the user can keep in the home folder and that updates itself.
#   AppRun, usr/bin/quillmere, usr/bin/orbell-exchange, quillmere.desktop, quillmere.svg,
#   Info.json
# Info.json carries the bundle keys; the update feed and its public key come from the
# cache variables below (left out when empty, which leaves the updater inert).
set(QUILLMERE_BUNDLE_IDENTIFIER "org.quillmere.Quillmere" CACHE STRING "Identifier in Info.json")
set(QUILLMERE_UPDATE_FEED_URL "" CACHE STRING "OrbellUpdateFeedURL in Info.json (https)")
set(QUILLMERE_UPDATE_PUBLIC_KEY "" CACHE STRING "OrbellUpdatePublicKey in Info.json (Base64, Ed25519)")

function(quillmere_add_appdir target)
    set(info "{}")
    string(JSON info SET "${info}" CFBundleIdentifier "\"${QUILLMERE_BUNDLE_IDENTIFIER}\"")
    string(JSON info SET "${info}" CFBundleName "\"Quillmere\"")
    string(JSON info SET "${info}" CFBundleShortVersionString "\"${PROJECT_VERSION}\"")
    if(QUILLMERE_UPDATE_FEED_URL)
        string(JSON info SET "${info}" OrbellUpdateFeedURL "\"${QUILLMERE_UPDATE_FEED_URL}\"")
    endif()
    if(QUILLMERE_UPDATE_PUBLIC_KEY)
        string(JSON info SET "${info}" OrbellUpdatePublicKey "\"${QUILLMERE_UPDATE_PUBLIC_KEY}\"")
    endif()
    set(info_file ${CMAKE_BINARY_DIR}/appdir-Info.json)
    file(WRITE ${info_file}.in "${info}\n")
    configure_file(${info_file}.in ${info_file} COPYONLY)

    set(appdir ${CMAKE_BINARY_DIR}/Quillmere.AppDir)
    add_custom_target(appdir ALL
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${appdir}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${appdir}/usr/bin
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${appdir}/usr/bin/quillmere
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:orbell-exchange> ${appdir}/usr/bin/orbell-exchange
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/appdir/AppRun ${appdir}/AppRun
        COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/appdir/quillmere.svg ${appdir}/quillmere.svg
        COMMAND ${CMAKE_COMMAND} -E copy ${info_file} ${appdir}/Info.json
        COMMAND sh -c "printf '%s\\n' '[Desktop Entry]' 'Type=Application' 'Name=Quillmere' 'Comment=Keeps network shares connected' 'Exec=quillmere' 'Icon=quillmere' 'Categories=Network;Utility;' > '${appdir}/quillmere.desktop'"
        DEPENDS ${target} orbell-exchange ${info_file}
        COMMENT "Building Quillmere.AppDir"
        VERBATIM)
endfunction()
