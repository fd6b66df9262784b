# Installs the programs, desktop integration, manual pages and licences in the usual places
# under the prefix, and describes the Debian package that `make package` builds.
include(GNUInstallDirs)
# Named after the package, in lower case, as Debian names documentation folders.
set(vextrel_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vextrel)
# Folders the install creates get the usual mode whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# `make install` builds everything first and `make package` only what the package holds
# (the programs and vextrel_install_files below), so installing need not build the tests and
# benchmarks.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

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

# What the installed tree adds to the programs on Linux: manual pages, the .vextrel file type
# with its icon, and completion of vextrel-cli's commands and options.
set(vextrel_generated_files)
if(NOT WIN32)
    set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
    # Manual pages and the changelog are installed compressed, as Debian's policy asks.
    set(compressed man/vextrel.1 man/vextrel-cli.1 debian/changelog)
    foreach(file ${compressed})
        set(output ${packaging_out}/${file}.gz)
        add_custom_command(OUTPUT ${output}
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/man
                                   ${packaging_out}/debian
                           COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/packaging/${file}
                                   -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
                           DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${file} cmake/gzip.cmake
                           VERBATIM)
        list(APPEND vextrel_generated_files ${output})
    endforeach()
    foreach(page vextrel vextrel-cli)
        if(TARGET ${page})
            install(FILES ${packaging_out}/man/${page}.1.gz
                    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endif()
    endforeach()
    install(FILES ${packaging_out}/debian/changelog.gz DESTINATION ${vextrel_docdir})
    install(FILES packaging/mime/vextrel.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
    install(FILES assets/images/appicon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/mimetypes
            RENAME application-x-vextrel.png)
    if(TARGET vextrel-cli)
        install(FILES packaging/completion/vextrel-cli
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
        # Where vextrel-cli is a static PIE (src/cli/CMakeLists.txt), lintian takes it for a
        # shared library that names no library it needs; the override says it needs none.
        get_target_property(cli_link_options vextrel-cli LINK_OPTIONS)
        if("-static-pie" IN_LIST cli_link_options)
            set(vextrel_cli_static ON)
            install(FILES packaging/debian/static-pie.lintian-overrides
                    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vextrel)
        endif()
    endif()
endif()

if(WIN32)
    # Windows has no copyright file to look for: the licence texts as they are.
    install(FILES LICENSE THIRD-PARTY.md assets/fonts/OFL.txt DESTINATION ${vextrel_docdir})
else()
    include(cmake/Copyright.cmake)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/debian/copyright THIRD-PARTY.md
            DESTINATION ${vextrel_docdir})
endif()

# Built by `make package` with the programs before CPack takes the installed tree.
add_custom_target(vextrel_install_files ALL DEPENDS ${vextrel_generated_files})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vextrel)
set(CPACK_PACKAGE_VENDOR "the Vextrel Encryption App developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Encrypt and decrypt text and files with a password")
# The extended description, in lines well inside Debian's 80 columns: what the program is, and
# the honest limits a user should know before choosing it.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "The Vextrel Encryption App encrypts and decrypts blocks of text and"
       "whole files with a password: vextrel is its window, vextrel-cli the"
       "command-line companion for scripts, on the same formats. Nothing is"
       "ever overwritten or deleted."
       ""
       "The cipher is the program's own design, built from SHA-512 and SHA-256"
       "but never externally audited and not a standard construction such as"
       "AES-GCM. The password is the only secret, so only a long passphrase"
       "protects the data; for secrets that must resist a determined attacker,"
       "prefer an audited, standard tool.")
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
