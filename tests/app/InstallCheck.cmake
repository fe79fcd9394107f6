# Installs the built program into a scratch DESTDIR and runs the installed copy (through its link
# in bin) on the offscreen platform: it must start, list the shipped tests and find its help.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

set(prefix /opt/brovinta-check)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/cwd)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/root ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install failed (${rc}):\n${out}")
endif()
set(root ${WORK_DIR}/root${prefix})
set(program_dir ${root}/lib/brovinta)

# The layout.
file(GLOB shipped RELATIVE ${SOURCE_DIR}/resources/tests ${SOURCE_DIR}/resources/tests/*.tr)
set(expected lib/brovinta/brovinta lib/brovinta/help/index.html share/applications/brovinta.desktop
    share/mime/packages/brovinta.xml share/icons/hicolor/scalable/apps/brovinta.svg
    share/metainfo/org.brovinta.Brovinta.metainfo.xml share/man/man1/brovinta.1.gz
    share/man/ru/man1/brovinta.1.gz share/doc/brovinta/copyright share/doc/brovinta/changelog.gz)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/brovinta.png)
endforeach()
foreach(test ${shipped})
  list(APPEND expected lib/brovinta/${test})
endforeach()
foreach(f ${expected})
  if(NOT EXISTS ${root}/${f})
    fail("not installed: ${f}")
  endif()
endforeach()
if(NOT IS_SYMLINK ${root}/bin/brovinta)
  fail("bin/brovinta is not a link")
endif()
file(READ_SYMLINK ${root}/bin/brovinta target)
if(NOT target STREQUAL "../lib/brovinta/brovinta")
  fail("bin/brovinta points to '${target}', not into the program folder")
endif()
# The development build's debug and system-data pieces stay out of a plain installation.
if(EXISTS ${program_dir}/brovinta.ini OR EXISTS ${root}/share/brovinta)
  fail("the .deb's data pieces were installed by a plain cmake --install")
endif()

# The .deb's data layout: its own executable and the pristine tests for postinst, and nothing of
# the data in the program folder, which stays root's (the program reads /var/lib/brovinta).
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${WORK_DIR}/deb ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
          --component system_data
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install --component system_data failed (${rc}):\n${out}")
endif()
if(NOT EXISTS ${WORK_DIR}/deb/usr/lib/brovinta/brovinta)
  fail("the .deb's component has no executable")
endif()
file(GLOB data_in_program_folder ${WORK_DIR}/deb/usr/lib/brovinta/*.tr ${WORK_DIR}/deb/usr/lib/brovinta/*.ini)
if(data_in_program_folder)
  fail("the .deb's program folder holds data: ${data_in_program_folder}")
endif()
foreach(test ${shipped})
  if(NOT EXISTS ${WORK_DIR}/deb/usr/share/brovinta/tests/${test})
    fail("the .deb does not carry ${test} for postinst")
  endif()
endforeach()
foreach(script postinst postrm)
  execute_process(COMMAND sh -n ${SOURCE_DIR}/resources/debian/${script} RESULT_VARIABLE rc ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("${script}: ${out}")
  endif()
endforeach()

# The checkers come with the test command's packages; a missing one fails rather than passing
# a check that never ran.
function(require_program var name package)
  find_program(${var} ${name})
  if(NOT ${var})
    fail("${name} is missing: install ${package}")
  endif()
endfunction()
require_program(validate desktop-file-validate desktop-file-utils)
execute_process(COMMAND ${validate} ${root}/share/applications/brovinta.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  fail("desktop entry rejected:\n${out}")
endif()
require_program(update_mime update-mime-database shared-mime-info)
execute_process(COMMAND ${update_mime} ${root}/share/mime RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
file(STRINGS ${root}/share/mime/globs2 globs REGEX "application/x-brovinta-test:\\*\\.tr")
if(NOT rc EQUAL 0 OR NOT globs)
  fail("the MIME description does not give *.tr its type:\n${out}")
endif()
file(STRINGS ${root}/share/mime/globs2 globs REGEX "application/x-brovinta-assignment:\\*\\.tra")
if(NOT globs)
  fail("the MIME description does not give *.tra its type")
endif()
require_program(appstreamcli appstreamcli appstream)
execute_process(COMMAND ${appstreamcli} validate --no-net --explain
                        ${root}/share/metainfo/org.brovinta.Brovinta.metainfo.xml
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("the AppStream metainfo is not valid:\n${out}")
endif()

# The installed program, started through the link from a folder of its own.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen BROVINTA_TEST=startup-report
          ASAN_OPTIONS=detect_leaks=0 ${root}/bin/brovinta
  WORKING_DIRECTORY ${WORK_DIR}/cwd
  TIMEOUT 120
  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE errors)
if(NOT rc EQUAL 0)
  fail("the installed program failed (${rc}):\n${report}\n${errors}")
endif()
file(REAL_PATH ${program_dir} real_program_dir)
string(REGEX MATCH "folder: [^\n]*" folder "${report}")
if(NOT folder STREQUAL "folder: ${real_program_dir}")
  fail("the program did not find its folder through the link:\n${report}")
endif()
# A plain installation keeps its data beside the executable.
string(FIND "${report}" "\ndata: ${real_program_dir}\n" at)
if(at EQUAL -1)
  fail("the installed program does not keep its data in its folder:\n${report}")
endif()
string(FIND "${report}" "help: ${real_program_dir}/help/index.html" at)
if(at EQUAL -1)
  fail("the program did not find its help:\n${report}")
endif()
string(REGEX MATCHALL "test: [^\n]*" tests "${report}")
list(LENGTH tests listed)
list(LENGTH shipped count)
if(NOT listed EQUAL count)
  fail("${count} shipped tests, ${listed} listed:\n${report}")
endif()
string(FIND "${report}" "undo: &Undo" english)
if(NOT english EQUAL -1)
  fail("Qt's own texts are English (is qt6-translations-l10n installed?):\n${report}")
endif()
message(STATUS "installed program:\n${report}")
