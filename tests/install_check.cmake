# Installs the build into a fresh prefix and checks that every file is where it belongs.
# Run as: cmake -DBUILD_DIR=... -DPREFIX=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
    bin/kamvio-cam-control
    bin/kamvio-ctl
    lib/udev/rules.d/70-kamvio-cam.rules
    share/applications/kamvio-cam-control.desktop
    share/icons/hicolor/16x16/apps/kamvio-cam-control.png
    share/icons/hicolor/32x32/apps/kamvio-cam-control.png
    share/icons/hicolor/48x48/apps/kamvio-cam-control.png
    share/icons/hicolor/128x128/apps/kamvio-cam-control.png
    share/man/man1/kamvio-ctl.1.gz
    share/man/man1/kamvio-cam-control.1.gz
    share/bash-completion/completions/kamvio-ctl
    share/icons/hicolor/scalable/apps/kamvio-cam-control.svg
    share/metainfo/io.kamvio.camcontrol.metainfo.xml
    share/doc/kamvio-cam-control/copyright
    share/doc/kamvio-cam-control/changelog.gz
    lib/systemd/user/kamvio-restore@.service)
foreach(path ${expected})
    if(NOT EXISTS "${PREFIX}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${PREFIX}/bin" OR NOT EXISTS "${PREFIX}/bin/kamvio-ctl")
    message(FATAL_ERROR "no programs")
endif()
# The rule: every camera, the uaccess tag, and never a world-writable mode.
file(READ "${PREFIX}/lib/udev/rules.d/70-kamvio-cam.rules" rule)
foreach(product 00D0 01D0 00D1 01D1)
    string(REGEX MATCH "SUBSYSTEM==\"hidraw\", KERNEL==\"hidraw\\*\", KERNELS==\"0003:04B4:${product}\\.\\*\", TAG\\+=\"uaccess\"" line "${rule}")
    if(NOT line)
        message(FATAL_ERROR "the udev rule lacks product ${product}")
    endif()
endforeach()
if(rule MATCHES "MODE")
    message(FATAL_ERROR "the udev rule must not set a mode")
endif()
if(NOT "70-kamvio-cam.rules" STRLESS "73-seat-late.rules")
    message(FATAL_ERROR "the rule must sort before 73-seat-late.rules")
endif()
file(READ "${PREFIX}/share/applications/kamvio-cam-control.desktop" desktop)
if(NOT desktop MATCHES "Exec=kamvio-cam-control" OR NOT desktop MATCHES "Icon=kamvio-cam-control")
    message(FATAL_ERROR "the desktop entry does not start the program with its icon")
endif()
# The installed manual pages render, and the completion is a script bash reads.
foreach(page kamvio-ctl kamvio-cam-control)
    execute_process(COMMAND env MANPAGER=cat LC_ALL=C.UTF-8 man -l "${PREFIX}/share/man/man1/${page}.1.gz"
                    RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT errors STREQUAL "" OR NOT text MATCHES "SYNOPSIS")
        message(FATAL_ERROR "man -l ${page}: ${result} ${errors}")
    endif()
endforeach()
execute_process(COMMAND bash -n "${PREFIX}/share/bash-completion/completions/kamvio-ctl"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the bash completion does not parse")
endif()
message(STATUS "installed files all present")
