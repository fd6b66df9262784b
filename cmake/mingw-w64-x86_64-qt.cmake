# Cross-build of the Qt window for Windows x86-64: the mingw-w64 toolchain of
# mingw-w64-x86_64.cmake, with the Qt that scripts/build-qt-mingw cross-builds into
# build/qt-mingw and the host's moc, rcc and uic (QT_HOST_PATH). Qt is a set of DLLs here, so
# the program shares the GCC run-time DLLs with them instead of linking its own copy.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

get_filename_component(VEXTREL_QT_MINGW ${CMAKE_CURRENT_LIST_DIR}/../build/qt-mingw ABSOLUTE)
list(APPEND CMAKE_FIND_ROOT_PATH ${VEXTREL_QT_MINGW})
set(CMAKE_PREFIX_PATH /)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

set(CMAKE_EXE_LINKER_FLAGS_INIT "")
