# What the Windows programs load beside them: Qt's DLLs and the plugins they use, SQLite's DLL and
# DLLs of the compiler's runtime. The build's program folder gets copies, so that the
# programs and their tests run there as from a portable folder.
find_package(Qt6 REQUIRED COMPONENTS Sql)
find_package(SQLite3 REQUIRED)

set(VELMORA_RUNTIME_DLLS
    $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
    $<TARGET_FILE:Qt6::PrintSupport> $<TARGET_FILE:Qt6::Sql>)
# The DLL beside SQLite's import library's folder.
get_filename_component(sqlite_prefix ${SQLite3_LIBRARY} DIRECTORY)
file(GLOB sqlite_dll ${sqlite_prefix}/../bin/libsqlite3-*.dll)
list(APPEND VELMORA_RUNTIME_DLLS ${sqlite_dll})
# Of the compiler's runtime: threads, and Debian's zlib, which Qt's build took.
foreach(runtime_dll IN ITEMS libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime_dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND VELMORA_RUNTIME_DLLS ${found})
endforeach()

# Plugins by the folder Qt looks for them in, beside the program.
set(VELMORA_RUNTIME_PLUGINS
    platforms $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
    styles $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>
    sqldrivers $<TARGET_FILE:Qt6::QSQLiteDriverPlugin>
    imageformats $<TARGET_FILE:Qt6::QICOPlugin>)

# Qt's own Chinese texts, from the host's translations: data, the same on every system.
find_file(VELMORA_QT_CHINESE_TEXTS qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# Qt finds its plugins and translations from the program's folder, not from where it was built.
set(VELMORA_QT_CONF ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf)

set(runtime_folder ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
set(copies ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_RUNTIME_DLLS} ${runtime_folder})
list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::Test>
     ${runtime_folder})
list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_QT_CONF} ${runtime_folder}
     COMMAND ${CMAKE_COMMAND} -E make_directory ${runtime_folder}/translations
     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${VELMORA_QT_CHINESE_TEXTS}
             ${runtime_folder}/translations)
set(plugins ${VELMORA_RUNTIME_PLUGINS})
# The tests draw their windows off screen.
list(APPEND plugins platforms $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin>)
while(plugins)
  list(POP_FRONT plugins folder plugin)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E make_directory ${runtime_folder}/${folder}
       COMMAND ${CMAKE_COMMAND} -E copy_if_different ${plugin} ${runtime_folder}/${folder})
endwhile()
add_custom_target(velmora_windows_runtime ALL COMMAND ${copies} VERBATIM)
