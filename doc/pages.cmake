# The manual pages (compressed, as Debian installs them) and the bash completion, made at
# build time by a small program from the tables behind the programs' --help.
add_executable(kamvio-make-docs ${PROJECT_SOURCE_DIR}/doc/make_docs.cpp)
target_link_libraries(kamvio-make-docs PRIVATE kamvio_cli kamvio_app_docs)

set(KAMVIO_DOC_DIR ${PROJECT_BINARY_DIR}/doc)
set(KAMVIO_DOC_FILES
    ${KAMVIO_DOC_DIR}/kamvio-ctl.1 ${KAMVIO_DOC_DIR}/kamvio-cam-control.1
    ${KAMVIO_DOC_DIR}/kamvio-ctl.bash)
add_custom_command(
    OUTPUT ${KAMVIO_DOC_FILES} ${KAMVIO_DOC_DIR}/kamvio-ctl.1.gz
           ${KAMVIO_DOC_DIR}/kamvio-cam-control.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KAMVIO_DOC_DIR}
    COMMAND kamvio-make-docs ${KAMVIO_DOC_DIR}
    COMMAND gzip -9nkf ${KAMVIO_DOC_DIR}/kamvio-ctl.1 ${KAMVIO_DOC_DIR}/kamvio-cam-control.1
    DEPENDS kamvio-make-docs
    COMMENT "Writing the manual pages and the bash completion")
add_custom_target(kamvio_docs ALL DEPENDS ${KAMVIO_DOC_FILES})

# The screenshot of the AppStream metadata (scripts/take-screenshot.sh runs it under Xvfb).
add_executable(kamvio-screenshot ${PROJECT_SOURCE_DIR}/doc/screenshot.cpp)
target_link_libraries(kamvio-screenshot PRIVATE kamvio_app)
