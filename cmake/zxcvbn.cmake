# zxcvbn-c, the password strength estimator, as the imported target zxcvbn::zxcvbn, with
# VEXTREL_ZXCVBN_FOUND.
#
# Debian's libzxcvbn-dev ships a static archive built without position-independent code, which
# no PIE can take in, and the shared library. The archive is used where it links into a PIE (as
# the Windows build's does, from scripts/build-zxcvbn-mingw); otherwise the shared library is,
# and VEXTREL_ZXCVBN_SHARED says so: a program linked with it cannot be a static PIE.
#
# A Linux build without it stops here (scripts/install-deps installs it). The Windows
# cross-build takes it from build/zxcvbn-mingw; where Debian's zxcvbn-c source could not be had
# to build it, the build goes on without the estimate, says so here, and the estimate's tests
# report themselves skipped.
set(VEXTREL_ZXCVBN_FOUND OFF)
set(VEXTREL_ZXCVBN_SHARED OFF)
if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(zxcvbn_mingw "${PROJECT_SOURCE_DIR}/build/zxcvbn-mingw")
    find_path(ZXCVBN_INCLUDE_DIR zxcvbn.h PATHS "${zxcvbn_mingw}/include" NO_DEFAULT_PATH
              NO_CMAKE_FIND_ROOT_PATH)
    find_library(ZXCVBN_STATIC_LIBRARY NAMES libzxcvbn.a PATHS "${zxcvbn_mingw}/lib"
                 NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ZXCVBN_INCLUDE_DIR OR NOT ZXCVBN_STATIC_LIBRARY)
        message(WARNING "zxcvbn-c for mingw not found in ${zxcvbn_mingw} (scripts/build-zxcvbn-mingw "
                        "makes it): this Windows build has no password strength estimate")
        return()
    endif()
else()
    find_path(ZXCVBN_INCLUDE_DIR zxcvbn.h)
    find_library(ZXCVBN_STATIC_LIBRARY NAMES libzxcvbn.a)
    find_library(ZXCVBN_SHARED_LIBRARY NAMES zxcvbn)
    if(NOT ZXCVBN_INCLUDE_DIR OR (NOT ZXCVBN_STATIC_LIBRARY AND NOT ZXCVBN_SHARED_LIBRARY))
        message(FATAL_ERROR "zxcvbn-c not found: install libzxcvbn-dev (scripts/install-deps does)")
    endif()
endif()
set(VEXTREL_ZXCVBN_FOUND ON)

set(zxcvbn_library "${ZXCVBN_STATIC_LIBRARY}")
if(ZXCVBN_STATIC_LIBRARY AND NOT WIN32)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES "${ZXCVBN_INCLUDE_DIR}")
    set(CMAKE_REQUIRED_LIBRARIES "${ZXCVBN_STATIC_LIBRARY}")
    set(CMAKE_REQUIRED_LINK_OPTIONS -pie)
    set(CMAKE_REQUIRED_FLAGS -fPIE)
    check_cxx_source_compiles(
        "#include <zxcvbn.h>\nint main() { return ZxcvbnMatch(\"x\", nullptr, nullptr) > 0; }"
        VEXTREL_ZXCVBN_ARCHIVE_IN_PIE)
    unset(CMAKE_REQUIRED_INCLUDES)
    unset(CMAKE_REQUIRED_LIBRARIES)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT VEXTREL_ZXCVBN_ARCHIVE_IN_PIE)
        set(zxcvbn_library "")
    endif()
endif()
if(NOT zxcvbn_library)
    if(NOT ZXCVBN_SHARED_LIBRARY)
        message(FATAL_ERROR "zxcvbn-c: ${ZXCVBN_STATIC_LIBRARY} cannot be linked into a PIE and "
                            "there is no shared library beside it")
    endif()
    set(zxcvbn_library "${ZXCVBN_SHARED_LIBRARY}")
    set(VEXTREL_ZXCVBN_SHARED ON)
endif()

add_library(zxcvbn::zxcvbn UNKNOWN IMPORTED)
set_target_properties(zxcvbn::zxcvbn PROPERTIES IMPORTED_LOCATION "${zxcvbn_library}"
                                                INTERFACE_INCLUDE_DIRECTORIES "${ZXCVBN_INCLUDE_DIR}")
if(NOT WIN32)
    # The C library's log() and pow() behind the entropy.
    set_property(TARGET zxcvbn::zxcvbn APPEND PROPERTY INTERFACE_LINK_LIBRARIES m)
endif()
