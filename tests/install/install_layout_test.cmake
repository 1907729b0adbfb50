# cmake --install puts every file a user expects where Linux programs keep
# them, and the service starts the program where this build installs it.
# Run by CTest: cmake -DBUILD_DIR=... -DBINDIR=... -P install_layout_test.cmake
set(stage ${BUILD_DIR}/install-test)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

foreach(file
    bin/sonvale
    bin/sonvale-modem
    share/sonvale/sonvale.HLP
    share/applications/sonvale.desktop
    share/icons/hicolor/scalable/apps/sonvale.svg
    share/man/man1/sonvale.1.gz
    share/man/man1/sonvale-modem.1.gz
    lib/systemd/user/sonvale.service)
  if(NOT EXISTS ${stage}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

file(READ ${stage}/lib/systemd/user/sonvale.service unit)
foreach(line
    "ExecStart=${BINDIR}/sonvale\n"
    "Environment=QT_QPA_PLATFORM=offscreen\n"
    "Restart=on-failure\n"
    "KillSignal=SIGTERM\n"
    "WantedBy=default.target\n")
  string(FIND "${unit}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the unit lacks the line ${line}")
  endif()
endforeach()

file(READ ${stage}/share/applications/sonvale.desktop entry)
foreach(line "Exec=sonvale\n" "Icon=sonvale\n" "Type=Application\n")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the menu entry lacks the line ${line}")
  endif()
endforeach()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${stage}/share/applications/sonvale.desktop
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate refuses the menu entry")
  endif()
endif()

file(REMOVE_RECURSE ${stage})
