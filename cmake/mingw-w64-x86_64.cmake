# Windows x64 programs from Debian's mingw-w64 cross compiler. The posix variant carries the
# standard threads the watch over Word's calls uses; libgcc and libstdc++ are linked statically so
# that the .exe files run without DLLs of the compiler beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Besides the compiler's own, the libraries scripts/build-windows-deps.sh builds for it: SQLite, Qt,
# libxlsxwriter. Not while that script builds them: a Qt built before must not stand in for the one
# being built. pkg-config reads no file of the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(ENV{PKG_CONFIG_LIBDIR} /usr/${MINGW_TRIPLET}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
if(NOT DEFINED ENV{VELMORA_BUILDING_WINDOWS_LIBRARIES})
  if(DEFINED ENV{VELMORA_MINGW_ROOT})
    set(VELMORA_MINGW_LIBRARIES $ENV{VELMORA_MINGW_ROOT})
  else()
    set(VELMORA_MINGW_LIBRARIES /opt/velmora-mingw)
  endif()
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELMORA_MINGW_LIBRARIES}/sqlite ${VELMORA_MINGW_LIBRARIES}/qt
       ${VELMORA_MINGW_LIBRARIES}/libxlsxwriter)
  set(ENV{PKG_CONFIG_LIBDIR} ${VELMORA_MINGW_LIBRARIES}/libxlsxwriter/lib/pkgconfig)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# winpthread too, which the posix threads bring in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
