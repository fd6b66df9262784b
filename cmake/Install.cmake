# Installs the programs, desktop integration and licences in the usual places under the
# prefix, and describes the Debian package that `make package` builds.
include(GNUInstallDirs)
# Named after the package, in lower case, as Debian names documentation folders.
set(vextrel_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vextrel)

foreach(program vextrel vextrel-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

if(TARGET vextrel)
    set(app_id org.vextrel.EncryptionApp)
    install(FILES packaging/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES packaging/${app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES assets/images/appicon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME vextrel.png)
endif()

set(licence_files LICENSE THIRD-PARTY.md)
if(EXISTS ${CMAKE_SOURCE_DIR}/assets/fonts/OFL.txt)
    list(APPEND licence_files assets/fonts/OFL.txt)
endif()
install(FILES ${licence_files} DESTINATION ${vextrel_docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vextrel)
set(CPACK_PACKAGE_VENDOR "the Vextrel Encryption App developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Encrypt and decrypt text and files with a password")
set(CPACK_PACKAGE_CONTACT "the Vextrel Encryption App developers <noreply@vextrel.invalid>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY vextrel)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plugin and a font are loaded at run time, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
