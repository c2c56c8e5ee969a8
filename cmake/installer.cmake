# The Windows installer: "cmake --build --preset windows --target installer" stages the stripped
# program with the install rules and wraps it with Debian's makensis into
# velmoria-VERSION-setup.exe in the build folder.
find_program(MAKENSIS makensis REQUIRED)

set(stage "${PROJECT_BINARY_DIR}/installer-stage")
set(VELMORIA_STAGED_EXE "${stage}/${CMAKE_INSTALL_BINDIR}/velmoria.exe")
set(VELMORIA_INSTALLER "${PROJECT_BINARY_DIR}/velmoria-${PROJECT_VERSION}-setup.exe")
set(VELMORIA_ICON_FILE "${PROJECT_SOURCE_DIR}/resources/icons/icon.ico")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/installer.nsi.in"
               "${PROJECT_BINARY_DIR}/packaging/installer.nsi" @ONLY)

add_custom_command(OUTPUT "${VELMORIA_INSTALLER}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
    COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --prefix "${stage}" --strip
    COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "${PROJECT_BINARY_DIR}/packaging/installer.nsi"
    DEPENDS velmoria "${PROJECT_BINARY_DIR}/packaging/installer.nsi" "${VELMORIA_ICON_FILE}"
    COMMENT "Building the Windows installer ${VELMORIA_INSTALLER}"
    VERBATIM)
add_custom_target(installer DEPENDS "${VELMORIA_INSTALLER}")
