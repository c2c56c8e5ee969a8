# Packages: a .deb on Linux (cpack -G DEB in the build folder), a per-user NSIS installer for
# Windows (the "installer" target). Both ship stripped executables.
if(WIN32)
    include(cmake/installer.cmake)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${VELMORIA_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${VELMORIA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client of the browser game Velmoria")
set(CPACK_PACKAGE_DESCRIPTION "Opens the Velmoria game service's login page in a window of its own and
adds what a desktop client needs: a maximized, resizable game window whose
title names the server, F11 and Escape for full screen, a tray icon whose
menu opens the game's web site, mutes, reloads and quits, and a confirmation
when the window is closed.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMORIA_MAKER_SITE_ORIGIN}/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The labels are Chinese: without a CJK font they show as empty boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wqy-microhei)
include(CPack)
