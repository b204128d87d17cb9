# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (make deb): the program in /usr/bin, the desktop entry, icon and AppStream
# metadata where the desktop and the software centres look, the man page and the documents that
# Debian asks for; cpack -G DEB makes tarnwick_<version>_<arch>.deb of it.

include(GNUInstallDirs)
set(PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(DESKTOP_ID org.tarnwick.Tarnwick)

# The changelog and the metainfo keep every release; their newest must be this one.
file(STRINGS ${PACKAGING_DIR}/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^tarnwick \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${newest_entry}\", not with version ${PROJECT_VERSION}")
endif()
file(READ ${PACKAGING_DIR}/${DESKTOP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<releases>[ \t\r\n]*<release version=\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "the newest release in ${DESKTOP_ID}.metainfo.xml is not ${PROJECT_VERSION}")
endif()

set(EXEC tarnwick)
configure_file(${PROJECT_SOURCE_DIR}/resources/${DESKTOP_ID}.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${DESKTOP_ID}.desktop
               @ONLY)

# Compressed as Debian wants them, with no name or time stamp in the gzip header (reproducible).
find_program(GZIP gzip REQUIRED)
set(compressed "")
foreach(pair "tarnwick.1|tarnwick.1.gz" "changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}
    COMMAND ${GZIP} -9 -n -c ${PACKAGING_DIR}/${source} > ${CMAKE_CURRENT_BINARY_DIR}/${target}
    DEPENDS ${PACKAGING_DIR}/${source})
  list(APPEND compressed ${CMAKE_CURRENT_BINARY_DIR}/${target})
endforeach()
add_custom_target(package_documents ALL DEPENDS ${compressed})

install(TARGETS tarnwick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# main.cpp looks for the sheet in share/tarnwick beside bin/.
install(FILES resources/style.qss DESTINATION ${CMAKE_INSTALL_DATADIR}/tarnwick/resources)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${DESKTOP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/icons/tarnwick.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${DESKTOP_ID}.svg)
install(FILES ${PACKAGING_DIR}/${DESKTOP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarnwick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PACKAGING_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tarnwick)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "Tarnwick maintainers <maintainers@users.noreply.c-seed-d2dd13bd.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the synopsis (lintian counts its words by spaces, hence the spaced "Qt"); cpack
# indents the rest as the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "准备待办事情的 Qt 桌面程序：任务、人员、物品、工具
Tarnwick 是一个小巧的桌面程序，用来准备待办事情。每件事情有五个清单：
任务、人员、物品、工具和其他条目。把物品拖到需要它的任务上即可关联，
逐项勾选，进度条显示已完成的任务；可打印为核对清单或导出为 PDF。
所有数据保存在一个 JSON 文件中，每次修改后整体、原子地重写。")
# The libraries from what the program links (dpkg-shlibdeps), and the font that shows its Chinese.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-noto-cjk)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
