# Run by `cmake --install`: copies into the program folder every DLL the programs and Qt's
# plugins load, found in the given folders, and none of Windows' own. Windows' own are those of
# Wine's copy of Windows, against which they resolve here.
# Set by the caller: deploy_executables, deploy_modules, deploy_directories, windows_dlls.
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${CMAKE_OBJDUMP}")
file(GET_RUNTIME_DEPENDENCIES
  RESOLVED_DEPENDENCIES_VAR dlls
  EXECUTABLES ${deploy_executables}
  MODULES ${deploy_modules}
  DIRECTORIES ${deploy_directories} ${windows_dlls}
  PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
  POST_EXCLUDE_REGEXES "^${windows_dlls}/")
file(INSTALL ${dlls} DESTINATION "${CMAKE_INSTALL_PREFIX}")
