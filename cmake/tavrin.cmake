# Helpers shared by the source, test and benchmark trees.

# Optimised GCC builds: the objects of `target` carry the compiler's
# link-time code beside their ordinary code ("fat"), so that the program's
# link optimises across the libraries (tavrin_link_time_program) while other
# executables link the ordinary code.
function(tavrin_link_time_code target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE "$<${TAVRIN_OPTIMISED_CODE}:-flto=auto;-ffat-lto-objects>")
  endif()
endfunction()

# The program's own link: across its libraries (GCC's link-time
# optimisation), dropping every section nothing reaches.
function(tavrin_link_time_program target)
  tavrin_link_time_code(${target})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${target} PRIVATE "$<${TAVRIN_OPTIMISED}:-flto=auto;-Wl,--gc-sections>")
  elseif(MSVC)
    target_link_options(${target} PRIVATE "$<${TAVRIN_OPTIMISED}:/OPT:REF;/OPT:ICF>")
  endif()
endfunction()

# A library made of every .cpp of one source folder. USES names the other
# source folders it may include and links their libraries; an include of any
# other folder stops the configuration, so the layers stay one-way.
function(tavrin_folder_library name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "USES")
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/win_main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  tavrin_link_time_code(${name})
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
  # tavrin_version.h: the version of project(VERSION).
  set(version_header ${CMAKE_BINARY_DIR}/generated/tavrin_version.h)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.h.in ${version_header} @ONLY)
  list(APPEND inputs ${version_header})
  set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS "${inputs}")
  target_sources(${target} PRIVATE ${script})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  if(MSVC)
    # The manifest is a resource of tavrin.rc; the linker's own would be a
    # second one of the same name.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()

# `tavrin_delay_<dll>`: link target of a system DLL that is loaded only when
# one of its functions is first called, so that the start does not pay for it.
# MSVC: /DELAYLOAD and delayimp.lib. MinGW: GNU ld has no --delay-load, but
# dlltool makes a delay-import library (its helper __delayLoadHelper2 is in
# libmingwex); its exports are read from the normal import library.
function(tavrin_delay_library dll)
  set(name tavrin_delay_${dll})
  add_library(${name} INTERFACE)
  if(MSVC)
    target_link_libraries(${name} INTERFACE ${dll} delayimp)
    target_link_options(${name} INTERFACE /DELAYLOAD:${dll}.dll)
  elseif(MINGW)
    find_library(import_${dll} NAMES lib${dll}.a ${dll} REQUIRED)
    find_program(TAVRIN_NM NAMES x86_64-w64-mingw32-nm nm REQUIRED)
    find_program(TAVRIN_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    set(def ${CMAKE_BINARY_DIR}/delay/${dll}.def)
    set(lib ${CMAKE_BINARY_DIR}/delay/lib${dll}_delay.a)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${CMAKE_COMMAND} -DNM=${TAVRIN_NM} -DIMPORT=${import_${dll}} -DDLL=${dll}.dll -DDEF=${def}
              -P ${CMAKE_SOURCE_DIR}/cmake/delay_def.cmake
      COMMAND ${TAVRIN_DLLTOOL} --input-def ${def} --dllname ${dll}.dll --output-delaylib ${lib}
      DEPENDS ${CMAKE_SOURCE_DIR}/cmake/delay_def.cmake
      COMMENT "delay-import library of ${dll}.dll"
      VERBATIM)
    add_custom_target(${name}_lib DEPENDS ${lib})
    add_dependencies(${name} ${name}_lib)
    target_link_libraries(${name} INTERFACE ${lib})
  else()
    target_link_libraries(${name} INTERFACE ${dll})
  endif()
endfunction()
