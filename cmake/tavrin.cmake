# Helpers shared by the source, test and benchmark trees.

# A library made of every .cpp of one source folder. USES names the other
# source folders it may include and links their libraries; an include of any
# other folder stops the configuration, so the layers stay one-way.
function(tavrin_folder_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/win_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  foreach(used ${arg_USES})
    target_link_libraries(${name} PUBLIC tavrin_${used})
  endforeach()
  file(GLOB files ${folder}/*.cpp ${folder}/*.h)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" included "${line}")
      if(NOT included STREQUAL folder AND NOT included IN_LIST arg_USES)
        message(FATAL_ERROR "${file} includes ${included}/, which ${folder}/ does not use")
      endif()
    endforeach()
  endforeach()
endfunction()

# Resources (pictures, icons, manifest, version) live in the executable,
# not in a static library, so every exe that shows windows adds them.
# The compiler of the script does not tell the build which files it reads:
# every file beside it counts, so a changed picture or design rebuilds it.
function(tavrin_add_resources target)
  set(script ${CMAKE_SOURCE_DIR}/src/skin/res/tavrin.rc)
  file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/skin/res/*)
  list(REMOVE_ITEM inputs ${script})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${inputs}")
  target_sources(${target} PRIVATE ${script})
endfunction()
