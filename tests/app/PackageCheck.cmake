# Builds the .deb from the build folder and holds it to what Debian users expect: lintian finds
# no error and no warning that the package does not override with its reason, and purging takes
# away the links a teacher made by hand (the README's procedure for a later test).
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -P PackageCheck.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
  string(JOIN "" message ${ARGN})
  message(FATAL_ERROR "${message}")
endfunction()

foreach(tool cpack lintian dpkg-deb dpkg-shlibdeps)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    fail("${tool} is missing: install the test command's packages (scripts/setup.sh test)")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${found_cpack} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB deb ${WORK_DIR}/*.deb)
if(NOT rc EQUAL 0 OR NOT deb)
  fail("cpack failed (${rc}):\n${out}")
endif()

execute_process(COMMAND ${found_lintian} --fail-on error,warning --display-info --show-overrides ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("lintian rejects the package:\n${out}")
endif()
message(STATUS "lintian:\n${out}")

# The package's own files, then a purge over a root of ours with a hand-made link in it.
execute_process(COMMAND ${found_dpkg-deb} -x ${deb} ${WORK_DIR}/root RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("dpkg-deb -x: ${out}")
endif()
foreach(f usr/share/doc/brovinta/copyright usr/share/doc/brovinta/changelog.gz
        usr/share/man/man1/brovinta.1.gz usr/share/icons/hicolor/scalable/apps/brovinta.svg
        usr/share/metainfo/org.brovinta.Brovinta.metainfo.xml)
  if(NOT EXISTS ${WORK_DIR}/root/${f})
    fail("the package lacks ${f}")
  endif()
endforeach()
set(purge_root ${WORK_DIR}/purge)
file(MAKE_DIRECTORY ${purge_root}/usr/lib/brovinta ${purge_root}/var/lib/brovinta)
file(TOUCH ${purge_root}/var/lib/brovinta/Test_9.tr ${purge_root}/usr/lib/brovinta/notes.txt)
file(CREATE_LINK /var/lib/brovinta/Test_9.tr ${purge_root}/usr/lib/brovinta/Test_9.tr SYMBOLIC)
file(CREATE_LINK /etc/hostname ${purge_root}/usr/lib/brovinta/other-link SYMBOLIC)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DPKG_ROOT=${purge_root} sh ${SOURCE_DIR}/resources/debian/postrm purge
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("postrm purge failed (${rc}):\n${out}")
endif()
if(EXISTS ${purge_root}/var/lib/brovinta OR IS_SYMLINK ${purge_root}/usr/lib/brovinta/Test_9.tr)
  fail("purge left the teachers' data or a link to it")
endif()
if(NOT EXISTS ${purge_root}/usr/lib/brovinta/notes.txt OR NOT IS_SYMLINK ${purge_root}/usr/lib/brovinta/other-link)
  fail("purge removed what was not the package's to remove")
endif()

# postinst configure over a scratch root: the teachers' group and the class results drop box.
# Creating a group and giving files to it needs root; anyone else is told the step was skipped.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
  message(WARNING "SKIPPED: postinst configure was not tried, it needs root (running as uid ${uid})")
else()
  set(install_root ${WORK_DIR}/install)
  file(MAKE_DIRECTORY ${install_root}/etc)
  file(WRITE ${install_root}/etc/group "root:x:0:\n")
  file(COPY ${WORK_DIR}/root/usr DESTINATION ${install_root})
  foreach(round 1 2) # a second configure is an upgrade: it must leave the same result
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DPKG_ROOT=${install_root}
                            sh ${SOURCE_DIR}/resources/debian/postinst configure
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT rc EQUAL 0)
      fail("postinst configure failed (${rc}):\n${out}")
    endif()
  endforeach()
  file(STRINGS ${install_root}/etc/group groups REGEX "^brovinta:")
  list(LENGTH groups group_lines)
  if(NOT group_lines EQUAL 1)
    fail("postinst did not create the group brovinta once in the root: ${groups}")
  endif()
  string(REGEX REPLACE "^brovinta:[^:]*:([0-9]+):.*$" "\\1" gid "${groups}")
  foreach(check "var/lib/brovinta 0 ${gid} 2775" "var/lib/brovinta/results 0 ${gid} 3773"
          "var/lib/brovinta/brovinta.ini 0 ${gid} 664")
    string(REPLACE " " ";" check "${check}")
    list(POP_FRONT check path)
    string(JOIN " " want ${check})
    execute_process(COMMAND stat -c "%u %g %a" ${install_root}/${path} OUTPUT_VARIABLE got
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0 OR NOT got STREQUAL want)
      fail("after postinst ${path} has owner, group and mode \"${got}\", not \"${want}\"")
    endif()
  endforeach()
  message(STATUS "postinst configure: the results drop box is root:${gid} 3773")
endif()
