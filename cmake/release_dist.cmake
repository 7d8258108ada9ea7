cmake_policy(VERSION 3.21)
# Run by the `release` target (see release.cmake). The SHA-256 files are in
# the form `sha256sum -c` reads ("<hex>  <file name>").
if(NOT CONFIG MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  message(FATAL_ERROR "release wants an optimised build (CMAKE_BUILD_TYPE Release or RelWithDebInfo), not '${CONFIG}'")
endif()

function(write_sha256 file)
  file(SHA256 ${file} hash)
  get_filename_component(name ${file} NAME)
  file(WRITE ${file}.sha256 "${hash}  ${name}\n")
  set(hash ${hash} PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${DIST})
set(exe ${DIST}/Tavrin.exe)
set(zip ${DIST}/${ZIP})
# dist/ holds one release: the zips of earlier versions go too.
file(GLOB zips ${DIST}/Tavrin-*-win-x64.zip ${DIST}/Tavrin-*-win-x64.zip.sha256)
file(REMOVE ${exe} ${exe}.sha256 ${zips})
file(REMOVE_RECURSE ${DIST}/winget ${DIST}/scoop)

# The exe.
if(STRIP)
  execute_process(COMMAND ${STRIP} --strip-all -o ${exe} ${EXE} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "strip failed (${rc})")
  endif()
else()
  # MSVC keeps its debugging data in the .pdb: the exe is shipped as built.
  file(COPY_FILE ${EXE} ${exe})
endif()
write_sha256(${exe})
file(SIZE ${exe} size)
message(STATUS "${exe}: ${size} bytes, SHA-256 ${hash}")
if(size GREATER_EQUAL 1048576)
  message(WARNING "Tavrin.exe is ${size} bytes, not under 1 MiB")
endif()

# The zip: its files side by side, no folder above them.
set(stage ${DIST}/zip-stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
set(contents Tavrin.exe README.ja.md README.en.md LICENSE CHANGELOG.md)
file(COPY_FILE ${exe} ${stage}/Tavrin.exe)
foreach(doc README.ja.md README.en.md LICENSE CHANGELOG.md)
  file(COPY_FILE ${SOURCE}/${doc} ${stage}/${doc})
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${contents}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${stage})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the zip could not be made (${rc})")
endif()
write_sha256(${zip})
message(STATUS "${zip}: SHA-256 ${hash}")

# The manifests, filled in for the zip.
set(ZIP_SHA256 ${hash})
string(TOUPPER ${hash} ZIP_SHA256_UPPER)
string(REPLACE "@VERSION@" "${VERSION}" URL "${URL}")
string(REPLACE "@ZIP@" "${ZIP}" URL "${URL}")
file(GLOB_RECURSE templates RELATIVE ${SOURCE}/packaging ${SOURCE}/packaging/*.in)
foreach(template ${templates})
  string(REGEX REPLACE "\\.in$" "" out ${template})
  configure_file(${SOURCE}/packaging/${template} ${DIST}/${out} @ONLY NEWLINE_STYLE LF)
  message(STATUS "${DIST}/${out}")
endforeach()
