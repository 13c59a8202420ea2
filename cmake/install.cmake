# Installation for one writer: PREFIX (CMAKE_INSTALL_PREFIX, ~/.local through
# the Makefile) gets the program and its tools in lib/quelmar (where
# "Settings.ini" is kept, so the writer must be able to write there), the
# side files the launcher hands out in share/quelmar, the launcher and the
# tools' links in bin, the desktop entry and the icons. DESTDIR is honoured
# for packagers, who refresh the desktop's caches themselves.
if(NOT TARGET quelmar OR NOT TARGET quelmar-doc OR NOT TARGET quelmar-pic)
  return()
endif()

install(TARGETS quelmar quelmar-doc quelmar-pic RUNTIME DESTINATION lib/quelmar)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/app/launcher.sh DESTINATION bin RENAME quelmar)
install(FILES ${PROJECT_SOURCE_DIR}/assets/Backdrop.jpg ${PROJECT_SOURCE_DIR}/assets/ambience.mp3
              ${PROJECT_SOURCE_DIR}/assets/sound_on.png ${PROJECT_SOURCE_DIR}/assets/sound_off.png
        DESTINATION share/quelmar)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icon-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME quelmar.png)
endforeach()

# Made at install time, so that `cmake --install --prefix` names the right
# launcher: the entry points at it by its full path, since ~/.local/bin is on
# no PATH until the writer's next login.
set(QUELMAR_STAGE ${CMAKE_BINARY_DIR}/install-stage)
install(CODE "
  set(QUELMAR_SOURCE \"${PROJECT_SOURCE_DIR}\")
  set(QUELMAR_STAGE \"${QUELMAR_STAGE}\")
")
install(CODE [[
  set(LAUNCHER "${CMAKE_INSTALL_PREFIX}/bin/quelmar")
  # The Exec key quotes its program; inside the quotes ", `, $ and \ take a
  # backslash, and every backslash of the value is doubled once more.
  string(REGEX REPLACE "([\"`$\\])" "\\\\\\1" LAUNCHER_EXEC "${LAUNCHER}")
  string(REPLACE "\\" "\\\\" LAUNCHER_EXEC "\"${LAUNCHER_EXEC}\"")
  string(REPLACE "\\" "\\\\" LAUNCHER "${LAUNCHER}")
  file(MAKE_DIRECTORY "${QUELMAR_STAGE}")
  configure_file("${QUELMAR_SOURCE}/assets/quelmar.desktop.in" "${QUELMAR_STAGE}/quelmar.desktop" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
       FILES "${QUELMAR_STAGE}/quelmar.desktop")
  # The tools on the PATH beside the launcher, as relative links.
  foreach(tool quelmar-doc quelmar-pic)
    file(REMOVE "${QUELMAR_STAGE}/${tool}")
    file(CREATE_LINK "../lib/quelmar/${tool}" "${QUELMAR_STAGE}/${tool}" SYMBOLIC)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/bin" TYPE FILE FILES "${QUELMAR_STAGE}/${tool}")
  endforeach()
  if("$ENV{DESTDIR}" STREQUAL "")
    execute_process(COMMAND "${QUELMAR_SOURCE}/scripts/refresh-desktop-caches" "${CMAKE_INSTALL_PREFIX}/share")
  endif()
]])
