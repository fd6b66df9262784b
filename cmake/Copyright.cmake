# Makes the copyright file in Debian's machine-readable form, packaging/debian/copyright in the
# build folder, from packaging/debian/copyright.in (cmake/Install.cmake installs it). The licence
# texts of LICENSE and assets/fonts/OFL.txt are taken in as they stand, indented as the form
# wants (a blank line is " ."), so the file cannot drift from them.
function(vextrel_licence_paragraph file variable)
    file(READ ${file} text)
    string(STRIP "${text}" text)
    string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    string(REGEX REPLACE "\n \n" "\n .\n" text "${text}")
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()
vextrel_licence_paragraph(${PROJECT_SOURCE_DIR}/LICENSE MIT_TEXT)
vextrel_licence_paragraph(${PROJECT_SOURCE_DIR}/assets/fonts/OFL.txt OFL_TEXT)
# A static vextrel-cli carries the C library and the C++ run-time too, and names their licences.
set(STATIC_RUNTIME_LICENSES "")
set(STATIC_RUNTIME_COMMENT "")
set(STATIC_RUNTIME_TEXT "")
if(vextrel_cli_static)
    set(STATIC_RUNTIME_LICENSES " and LGPL-2.1+ and GPL-3+ with GCC-exception-3.1 exception")
    string(CONCAT STATIC_RUNTIME_COMMENT "\n vextrel-cli is a static program: it carries the GNU C"
           " Library (LGPL-2.1+) and GCC's C++\n run-time (GPL-3+ with the GCC Runtime Library"
           " Exception 3.1), below.")
    file(READ ${PROJECT_SOURCE_DIR}/packaging/debian/copyright-static-runtime.in
         STATIC_RUNTIME_TEXT)
endif()
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/debian/copyright @ONLY)
