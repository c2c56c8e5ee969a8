# Install rules: the program, and on Linux its desktop entry, icons, metainfo, manual page and
# package documentation, all named by the application identifier so that the desktop can tie
# the window to its entry.
include(GNUInstallDirs)

set(VELMORIA_APP_ID "qelt.${VELMORIA_MAKER_DOMAIN}")
set(VELMORIA_RELEASE_DATE "2026-12-18")

# Folders made by the install are 0755 whatever the builder's umask is.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
    install(TARGETS velmoria RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
    return()
endif()

# Debian keeps games' programs in /usr/games (on the default PATH), and a package in the games
# section must put them there.
set(VELMORIA_INSTALL_GAMESDIR "games" CACHE PATH "Folder of the program, relative to the prefix")
install(TARGETS velmoria RUNTIME DESTINATION "${VELMORIA_INSTALL_GAMESDIR}")
# As Debian's own packages have it: without the compilers' version notes (.comment), which the
# strip step keeps.
install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMORIA_INSTALL_GAMESDIR}/velmoria\"
    COMMAND_ERROR_IS_FATAL ANY)")

# GDK names the window class after the program name (the identifier) with its first letter in
# upper case.
string(SUBSTRING "${VELMORIA_APP_ID}" 0 1 first)
string(SUBSTRING "${VELMORIA_APP_ID}" 1 -1 rest)
string(TOUPPER "${first}" first)
set(VELMORIA_WM_CLASS "${first}${rest}")

set(linux "${PROJECT_SOURCE_DIR}/packaging/linux")
set(generated "${PROJECT_BINARY_DIR}/packaging")
configure_file("${linux}/app.desktop.in" "${generated}/${VELMORIA_APP_ID}.desktop" @ONLY)
configure_file("${linux}/app.metainfo.xml.in" "${generated}/${VELMORIA_APP_ID}.metainfo.xml" @ONLY)
configure_file("${linux}/copyright" "${generated}/copyright" @ONLY)
configure_file("${linux}/changelog" "${generated}/changelog" @ONLY)

install(FILES "${generated}/${VELMORIA_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${generated}/${VELMORIA_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

set(icons "${PROJECT_SOURCE_DIR}/resources/icons")
foreach(size 16 24 32 48 64 128 256)
    install(FILES "${icons}/${size}x${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${VELMORIA_APP_ID}.png")
endforeach()
install(FILES "${icons}/128x128@2x.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128@2/apps"
        RENAME "${VELMORIA_APP_ID}.png")
install(FILES "${icons}/emblem.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME "${VELMORIA_APP_ID}.svg")

# Debian wants the manual page and the changelog compressed with gzip -9n (no name, no time).
find_program(GZIP gzip REQUIRED)
set(docs "${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME}")
add_custom_command(OUTPUT "${generated}/velmoria.6.gz" "${generated}/changelog.gz"
    COMMAND "${GZIP}" -9n -c "${linux}/velmoria.6" > "${generated}/velmoria.6.gz"
    COMMAND "${GZIP}" -9n -c "${generated}/changelog" > "${generated}/changelog.gz"
    DEPENDS "${linux}/velmoria.6" "${generated}/changelog" VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS "${generated}/velmoria.6.gz" "${generated}/changelog.gz")
install(FILES "${generated}/velmoria.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${generated}/copyright" "${generated}/changelog.gz" DESTINATION "${docs}")
install(FILES "${linux}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME "${PROJECT_NAME}")
