# Debian packages (cpack -G DEB, configured with -DCMAKE_INSTALL_PREFIX=/usr;
# .ci/deb.sh shows the whole build): libqvparsers0 (the shared library),
# libqvparsers-dev (headers, CMake package, pkg-config file) and qvprobe.
# Each ships its copyright file and changelog under /usr/share/doc, binaries
# are stripped, and the shared library's package runs ldconfig through a
# trigger (Debian policy 8.1.1).
set(QV_PACKAGE_MAINTAINER "libqvParsers maintainers <maintainers@qvparsers.org>"
  CACHE STRING "The Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qvparsers)
set(CPACK_PACKAGE_VENDOR "libqvParsers developers")
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "media-file parsers for DLNA media servers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libqvparsers${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "media-file parsers for DLNA media servers (shared library)
 Technical metadata, tags, cover locations and DLNA profiles of audio, video
 and image files, and M3U/HLS playlists entry by entry.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqvparsers-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libqvparsers${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEV_DESCRIPTION "media-file parsers for DLNA media servers (development files)
 Headers, the CMake package and the pkg-config file of libqvParsers.")
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qvprobe)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "describes media files as a DLNA media server sees them
 qvprobe prints the technical metadata, tags, cover location and DLNA profile
 of media files, as text or JSON, and scans whole collections.")

set(QV_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
# Maintainer scripts of its own keep CPack from writing ones that call
# ldconfig directly.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA)
foreach(script triggers postinst postrm)
  configure_file(${QV_DEBIAN_DIR}/${script} ${CMAKE_CURRENT_BINARY_DIR}/debian/${script} COPYONLY)
  list(APPEND CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/${script})
endforeach()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The changelog (changelog.gz: the packages are native, their version has no
# Debian revision), compressed as policy 12.7 asks, and the copyright file, in
# every package's documentation folder.
find_program(QV_PACKAGE_GZIP gzip)
if(QV_PACKAGE_GZIP)
  set(changelog ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND ${QV_PACKAGE_GZIP} -9 -n -c ${QV_DEBIAN_DIR}/changelog > ${changelog}
    DEPENDS ${QV_DEBIAN_DIR}/changelog VERBATIM)
  add_custom_target(qv_debian_changelog ALL DEPENDS ${changelog})
endif()
install(FILES ${QV_DEBIAN_DIR}/libqvparsers0.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME libqvparsers${PROJECT_VERSION_MAJOR}
  COMPONENT runtime)
foreach(component runtime dev tools)
  string(TOUPPER ${component} upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  set(docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${QV_DEBIAN_DIR}/copyright DESTINATION ${docdir} COMPONENT ${component})
  if(QV_PACKAGE_GZIP)
    install(FILES ${changelog} DESTINATION ${docdir} COMPONENT ${component})
  endif()
endforeach()
if(QV_BUILD_TOOLS)
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/docs/record-keys.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_TOOLS_PACKAGE_NAME} COMPONENT tools)
endif()
include(CPack)
