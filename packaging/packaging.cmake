# Debian packages of the two programs, made by CPack's DEB generator from the install rules:
#   varnel         the desktop host, its AI runtime bundle, the bundled Node.js, launcher and icons
#   varnel-server  the server, the interface for browser mode, its systemd unit and settings file
# `cpack` in a release build tree writes both into CPACK_OUTPUT_FILE_PREFIX (`make package`).
include(GNUInstallDirs)

set(VARNEL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VARNEL_PACKAGE_DOC_DIR ${CMAKE_BINARY_DIR}/packaging-doc)

# The changelog of each (native) package, compressed as lintian expects (gzip -9n: no timestamp).
foreach(package IN ITEMS varnel varnel-server)
  file(MAKE_DIRECTORY ${VARNEL_PACKAGE_DOC_DIR}/${package})
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE ${VARNEL_PACKAGE_DOC_DIR}/${package}/changelog
       "${package} (${PROJECT_VERSION}) stable; urgency=medium\n\n"
       "  * Release ${PROJECT_VERSION}.\n\n"
       " -- Varnel developers <packages@varnel.example.org>  ${changelog_date}\n")
  execute_process(COMMAND gzip -9nf ${VARNEL_PACKAGE_DOC_DIR}/${package}/changelog)
endforeach()
file(READ ${VARNEL_PACKAGING_DIR}/copyright server_copyright)
file(READ ${VARNEL_PACKAGING_DIR}/desktop/copyright-node node_copyright)
file(WRITE ${VARNEL_PACKAGE_DOC_DIR}/varnel-server/copyright "${server_copyright}")
file(WRITE ${VARNEL_PACKAGE_DOC_DIR}/varnel/copyright "${server_copyright}${node_copyright}")

if(VARNEL_BUILD_HOST)
  install(FILES ${VARNEL_PACKAGE_DOC_DIR}/varnel/copyright
                ${VARNEL_PACKAGE_DOC_DIR}/varnel/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel COMPONENT desktop)
  # The bundled Node.js is machine code, so it lives under lib/; the host looks for it among its
  # resources (share/varnel/node-runtime/node), where a relative link points to it.
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/resources/node-runtime/node
          DESTINATION lib/varnel/node-runtime COMPONENT desktop OPTIONAL)
  set(node_link ${CMAKE_BINARY_DIR}/packaging-links/node)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging-links)
  file(CREATE_LINK ../../../lib/varnel/node-runtime/node ${node_link} SYMBOLIC)
  install(FILES ${node_link} DESTINATION ${CMAKE_INSTALL_DATADIR}/varnel/node-runtime
          COMPONENT desktop)
  install(FILES ${VARNEL_PACKAGING_DIR}/desktop/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME varnel COMPONENT desktop)
endif()

if(VARNEL_BUILD_SERVER)
  install(TARGETS varnel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The interface for browser mode, the same build the desktop host embeds.
  set(VARNEL_WEB_DIST "${PROJECT_SOURCE_DIR}/web/dist" CACHE PATH "The interface's build output")
  install(DIRECTORY "${VARNEL_WEB_DIST}/" DESTINATION ${CMAKE_INSTALL_DATADIR}/varnel-server/web
          COMPONENT server OPTIONAL PATTERN "*.map" EXCLUDE)
  # Debian 12 keeps packaged units in /lib/systemd/system.
  install(FILES ${VARNEL_PACKAGING_DIR}/server/varnel-server.service
                ${VARNEL_PACKAGING_DIR}/server/varnel-server-backup.service
                ${VARNEL_PACKAGING_DIR}/server/varnel-server-backup.timer
          DESTINATION /lib/systemd/system COMPONENT server)
  install(FILES ${VARNEL_PACKAGING_DIR}/server/varnel-server.sysusers
          DESTINATION lib/sysusers.d RENAME varnel-server.conf COMPONENT server)
  install(FILES ${VARNEL_PACKAGING_DIR}/server/varnel-server.tmpfiles
          DESTINATION lib/tmpfiles.d RENAME varnel-server.conf COMPONENT server)
  install(FILES ${VARNEL_PACKAGING_DIR}/server/varnel-server.env
          DESTINATION /etc/varnel-server PERMISSIONS OWNER_READ OWNER_WRITE COMPONENT server)
  install(FILES ${VARNEL_PACKAGE_DOC_DIR}/varnel-server/copyright
                ${VARNEL_PACKAGE_DOC_DIR}/varnel-server/changelog.gz
                ${PROJECT_SOURCE_DIR}/server/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/varnel-server COMPONENT server)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Varnel developers")
set(CPACK_PACKAGE_CONTACT "Varnel developers <packages@varnel.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/build/packages CACHE PATH
    "Where cpack writes the packages")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL)
if(VARNEL_BUILD_HOST)
  list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
if(VARNEL_BUILD_SERVER)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# xz, as Debian's own packages (lintian refuses zstd), on every core.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_THREADS 0)
# Strips the bundled Node.js in the staging tree, as Debian strips its programs.
set(CPACK_PRE_BUILD_SCRIPTS ${VARNEL_PACKAGING_DIR}/strip-node.cmake)
# The packages hold only what is built for them; `make package` builds those targets itself.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME varnel)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION education)
set(CPACK_COMPONENT_DESKTOP_DESCRIPTION "Question bank desktop client with an AI assistant
Varnel lets teachers and exam editors browse, edit and organise the questions
of a shared bank on a Varnel server, and build, import and export test papers.
A local AI assistant chats, turns pasted material into candidate questions and
proposes changes that the user reviews, applies and can undo. The package
bundles the assistant's runtime and the Node.js that runs it.")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "xdg-utils, gnome-keyring")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME varnel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION education)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "systemd, adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql, nginx | apache2")
set(CPACK_COMPONENT_SERVER_DESCRIPTION "Question bank server for the Varnel desktop client
varnel-server keeps the accounts, the question bank (questions, categories,
tags, papers) and the uploaded images, in SQLite or a shared PostgreSQL
database, and answers the Varnel desktop client over HTTP. It also serves the
interface to plain browsers. Runs as the systemd service varnel-server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${VARNEL_PACKAGING_DIR}/server/postinst;${VARNEL_PACKAGING_DIR}/server/prerm;${VARNEL_PACKAGING_DIR}/server/postrm;${VARNEL_PACKAGING_DIR}/server/conffiles")

include(CPack)
