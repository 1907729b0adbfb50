# cmake --install puts every file a user expects where Linux programs keep
# them, and the service starts the program where this build installs it.
# Run by CTest: cmake -DBUILD_DIR=... -DBINDIR=... -DVERSION=... -P install_layout_test.cmake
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
    share/icons/hicolor/16x16/apps/sonvale.png
    share/icons/hicolor/48x48/apps/sonvale.png
    share/icons/hicolor/256x256/apps/sonvale.png
    share/doc/sonvale/copyright
    share/doc/sonvale/changelog.gz
    share/man/man1/sonvale.1.gz
    share/man/man1/sonvale-modem.1.gz
    lib/systemd/user/sonvale.service)
  if(NOT EXISTS ${stage}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# Every file the help links or shows (its pictures) is installed beside it,
# where the help window resolves it; links within the document and to the
# web need nothing installed.
file(READ ${stage}/share/sonvale/sonvale.HLP help)
string(REGEX MATCHALL "(src|href)=\"[^\"]*\"" references "${help}")
set(pictures 0)
foreach(reference ${references})
  string(REGEX REPLACE "^(src|href)=\"([^\"#]*).*\"$" "\\2" target "${reference}")
  if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
    continue()
  endif()
  if(NOT EXISTS ${stage}/share/sonvale/${target})
    message(FATAL_ERROR "the help refers to ${target}, which is not installed beside it")
  endif()
  if(reference MATCHES "^src=")
    math(EXPR pictures "${pictures} + 1")
  endif()
endforeach()
if(pictures EQUAL 0)
  message(FATAL_ERROR "found no pictures in the installed help: the check above saw nothing")
endif()

# The README and its reference pages link each other by relative paths: every
# file they name is installed where the link leads (anchors and the web need
# nothing). The user guide and the man pages are installed elsewhere: links to
# them are the source tree's and not checked here.
file(GLOB_RECURSE installed_pages ${stage}/share/doc/sonvale/*.md)
set(links 0)
foreach(page ${installed_pages})
  get_filename_component(folder ${page} DIRECTORY)
  file(READ ${page} text)
  # A "]" in a CMake list holds it together: mark the links another way first.
  string(REPLACE "](" "<link>" text "${text}")
  string(REGEX MATCHALL "<link>[^)# ]+" targets "${text}")
  foreach(target ${targets})
    string(SUBSTRING "${target}" 6 -1 target)
    if(target MATCHES "^[a-z]+:" OR target MATCHES "(sonvale\\.HLP|\\.1)$")
      continue()
    endif()
    if(NOT EXISTS ${folder}/${target})
      message(FATAL_ERROR "${page} links to ${target}, which is not installed there")
    endif()
    math(EXPR links "${links} + 1")
  endforeach()
endforeach()
if(links EQUAL 0)
  message(FATAL_ERROR "found no links in the installed README and pages: the check above saw nothing")
endif()

# The changelog's newest entry is this version's, in Debian's format.
execute_process(COMMAND gzip -dc ${stage}/share/doc/sonvale/changelog.gz
                OUTPUT_VARIABLE changelog RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "share/doc/sonvale/changelog.gz is no gzip file")
endif()
string(REGEX MATCH "^sonvale \\(([^)]*)\\) [a-z]+; urgency=[a-z]+\n" top "${changelog}")
if(NOT top OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the changelog's newest entry is not \"sonvale (${VERSION}) ...\": ${top}")
endif()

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
# The window class Qt gives the program's windows (the application's name),
# so a task bar matches them with this entry.
foreach(line "Exec=sonvale\n" "Icon=sonvale\n" "Type=Application\n" "StartupWMClass=Sonvale\n")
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
