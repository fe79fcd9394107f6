# Builds the .deb from the build folder and holds it to what Debian users expect: lintian finds
# no error and no warning that the package does not override with its reason; the program reads
# its tests from /var/lib/brovinta; purging removes the data folder, keeping a results folder that
# still holds records. As root, postinst runs over a scratch root, also as an upgrade from the
# layout of earlier versions (data files linked into the program folder), and real accounts work
# in the data folder it made: a teacher in the group brovinta changes tests, a student is refused
# and nothing changes.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DHELPER=<testcatalog_test>
#         -DDEFAULT_PASSWORD=... -P PackageCheck.cmake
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

execute_process(COMMAND ${found_lintian} --fail-on error,warning --display-info ${deb}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("lintian rejects the package:\n${out}")
endif()
message(STATUS "lintian:\n${out}")

# The package's own files: the program folder holds no data, and the program reads the data
# folder of the package.
execute_process(COMMAND ${found_dpkg-deb} -x ${deb} ${WORK_DIR}/root RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("dpkg-deb -x: ${out}")
endif()
foreach(f usr/share/doc/brovinta/copyright usr/share/doc/brovinta/changelog.gz
        usr/share/man/man1/brovinta.1.gz usr/share/icons/hicolor/scalable/apps/brovinta.svg
        usr/share/metainfo/org.brovinta.Brovinta.metainfo.xml usr/lib/brovinta/brovinta
        usr/share/brovinta/tests/Test_0.tr)
  if(NOT EXISTS ${WORK_DIR}/root/${f})
    fail("the package lacks ${f}")
  endif()
endforeach()
file(GLOB program_files ${WORK_DIR}/root/usr/lib/brovinta/*.tr ${WORK_DIR}/root/usr/lib/brovinta/*.ini)
if(program_files)
  fail("the program folder holds data files or links to them: ${program_files}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/cwd)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen BROVINTA_TEST=startup-report ASAN_OPTIONS=detect_leaks=0
          ${WORK_DIR}/root/usr/lib/brovinta/brovinta
  WORKING_DIRECTORY ${WORK_DIR}/cwd TIMEOUT 120
  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE errors)
string(FIND "${report}" "\ndata: /var/lib/brovinta\n" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  fail("the packaged program does not read /var/lib/brovinta (${rc}):\n${report}\n${errors}")
endif()

# Purging: the data folder goes; a results folder with records stays and the purge says so; links
# teachers made by hand in earlier versions go; anything else in the program folder stays.
foreach(results empty kept)
  set(purge_root ${WORK_DIR}/purge-${results})
  file(MAKE_DIRECTORY ${purge_root}/usr/lib/brovinta ${purge_root}/var/lib/brovinta/results
       ${purge_root}/var/lib/brovinta/deleted)
  file(TOUCH ${purge_root}/var/lib/brovinta/Test_9.tr ${purge_root}/var/lib/brovinta/deleted/Test_1_x.tr
       ${purge_root}/usr/lib/brovinta/notes.txt)
  if(results STREQUAL "kept")
    file(TOUCH ${purge_root}/var/lib/brovinta/results/record.json)
  endif()
  file(CREATE_LINK /var/lib/brovinta/Test_9.tr ${purge_root}/usr/lib/brovinta/Test_9.tr SYMBOLIC)
  file(CREATE_LINK /etc/hostname ${purge_root}/usr/lib/brovinta/other-link SYMBOLIC)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DPKG_ROOT=${purge_root} sh ${SOURCE_DIR}/resources/debian/postrm purge
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("postrm purge failed (${rc}):\n${out}")
  endif()
  if(IS_SYMLINK ${purge_root}/usr/lib/brovinta/Test_9.tr)
    fail("purge left a link to the teachers' data")
  endif()
  if(NOT EXISTS ${purge_root}/usr/lib/brovinta/notes.txt OR NOT IS_SYMLINK ${purge_root}/usr/lib/brovinta/other-link)
    fail("purge removed what was not the package's to remove")
  endif()
  file(GLOB_RECURSE left RELATIVE ${purge_root}/var ${purge_root}/var/*)
  if(results STREQUAL "empty")
    if(EXISTS ${purge_root}/var/lib/brovinta)
      fail("purge left the data folder: ${left}")
    endif()
  else()
    if(NOT left STREQUAL "lib/brovinta/results/record.json")
      fail("purge with class results left ${left}, not the results alone")
    endif()
    string(FIND "${out}" "results" said)
    if(said EQUAL -1)
      fail("purge kept the class results without saying so: ${out}")
    endif()
  endif()
endforeach()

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

  # An upgrade from the layout of earlier versions: the data files linked into the program folder
  # (the package's links and one a teacher made for a later test). The links go; every test a
  # teacher edited or added and the password stay byte for byte.
  set(old_root ${WORK_DIR}/upgrade)
  set(old_data ${old_root}/var/lib/brovinta)
  file(MAKE_DIRECTORY ${old_root}/etc ${old_data}/results ${old_root}/usr/lib/brovinta)
  file(WRITE ${old_root}/etc/group "root:x:0:\nbrovinta:x:${gid}:\n")
  file(GLOB shipped RELATIVE ${WORK_DIR}/root/usr/share/brovinta/tests ${WORK_DIR}/root/usr/share/brovinta/tests/*.tr)
  foreach(name ${shipped})
    file(COPY ${WORK_DIR}/root/usr/share/brovinta/tests/${name} DESTINATION ${old_data})
  endforeach()
  file(APPEND ${old_data}/Test_0.tr "__________\r\nEdited\r\na\r\nb\r\nc\r\n2\r\n")
  file(WRITE ${old_data}/Test_4.tr "Added later\r\n__________\r\nq\r\na\r\nb\r\nc\r\n1\r\n")
  file(WRITE ${old_data}/brovinta.ini "[Pas]\r\nPass=$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g\r\n")
  set(kept ${shipped} Test_4.tr brovinta.ini)
  foreach(name ${kept})
    file(CREATE_LINK /var/lib/brovinta/${name} ${old_root}/usr/lib/brovinta/${name} SYMBOLIC)
    file(SHA256 ${old_data}/${name} before_${name})
  endforeach()
  file(COPY ${WORK_DIR}/root/usr DESTINATION ${old_root})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env DPKG_ROOT=${old_root} sh ${SOURCE_DIR}/resources/debian/postinst configure
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    fail("postinst configure as an upgrade failed (${rc}):\n${out}")
  endif()
  foreach(name ${kept})
    if(IS_SYMLINK ${old_root}/usr/lib/brovinta/${name})
      fail("the upgrade left the link ${name} in the program folder")
    endif()
    file(SHA256 ${old_data}/${name} after)
    if(NOT after STREQUAL before_${name})
      fail("the upgrade changed ${name}")
    endif()
  endforeach()
  message(STATUS "upgrade: links removed, ${kept} kept byte for byte")

  # Real accounts, numeric ids only, in the data folder postinst made: a teacher in the group and a
  # student in none. Each runs one operation the way the windows run it, with a strict mask.
  find_program(setpriv setpriv)
  set(data ${install_root}/var/lib/brovinta)
  set(teacher_id 54503)
  set(student_id 54504)
  function(run_as who op)
    if(who STREQUAL "teacher")
      set(ids --reuid=${teacher_id} --regid=${teacher_id} --groups=${gid})
    else()
      set(ids --reuid=${student_id} --regid=${student_id} --clear-groups)
    endif()
    execute_process(COMMAND ${setpriv} ${ids} env ASAN_OPTIONS=detect_leaks=0 sh -c "umask 077; exec \"$0\" \"$@\""
                            ${HELPER} --account ${data} ${op} ${ARGN}
                    TIMEOUT 120 RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(rc "${rc}" PARENT_SCOPE)
    set(out "${out}" PARENT_SCOPE)
    set(err "${err}" PARENT_SCOPE)
  endfunction()
  function(snapshot var)
    file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE ${data} ${data}/*)
    list(SORT files)
    set(text "")
    foreach(f ${files})
      if(IS_DIRECTORY ${data}/${f})
        string(APPEND text "${f}/\n")
      else()
        file(SHA256 ${data}/${f} hash)
        string(APPEND text "${f} ${hash}\n")
      endif()
    endforeach()
    set(${var} "${text}" PARENT_SCOPE)
  endfunction()

  run_as(student list)
  if(NOT setpriv OR NOT rc EQUAL 0)
    message(WARNING "SKIPPED: the accounts' part needs setpriv and a helper other users can run (${rc}: ${out}${err})")
  else()
    file(WRITE ${WORK_DIR}/bank.txt "Какая функция?\nA. И\nB. ИЛИ\nC. НЕ\nANSWER: B\n")
    set(operations "import|${WORK_DIR}/bank.txt" "generate" "retitle|0|Переименованный" "move|0|1" "delete|2"
                   "append|Test_0.tr" "password|${DEFAULT_PASSWORD}|новый")
    snapshot(before)
    foreach(operation ${operations})
      string(REPLACE "|" ";" args "${operation}")
      run_as(student ${args})
      string(FIND "${out}" "только преподаватели" refused)
      if(NOT rc EQUAL 3 OR refused EQUAL -1)
        fail("the student was not refused ${operation} (${rc}): ${out}${err}")
      endif()
    endforeach()
    snapshot(after)
    if(NOT after STREQUAL before)
      fail("a refused student changed the data folder:\n${before}\nnow:\n${after}")
    endif()

    # A teacher who made the settings file anew (it was deleted) leaves it readable by all.
    file(REMOVE ${data}/brovinta.ini)
    foreach(operation ${operations})
      string(REPLACE "|" ";" args "${operation}")
      run_as(teacher ${args})
      if(NOT rc EQUAL 0)
        fail("the teacher could not ${operation} (${rc}): ${out}${err}")
      endif()
    endforeach()
    # Four shipped tests, two new, one deleted: Test_0 to Test_4, and the deleted one kept.
    foreach(name Test_0.tr Test_1.tr Test_2.tr Test_3.tr Test_4.tr brovinta.ini)
      execute_process(COMMAND stat -c "%g %a" ${data}/${name} OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(NOT got STREQUAL "${gid} 664")
        fail("after the teacher's work ${name} has group and mode \"${got}\", not \"${gid} 664\"")
      endif()
    endforeach()
    file(GLOB deleted ${data}/deleted/Test_2_*.tr)
    execute_process(COMMAND stat -c "%g %a" ${data}/deleted OUTPUT_VARIABLE got OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(EXISTS ${data}/Test_5.tr OR NOT deleted OR NOT got STREQUAL "${gid} 2775")
      fail("the tests were not renumbered with the deleted one kept (deleted folder \"${got}\")")
    endif()
    run_as(teacher list)
    string(REPLACE "\n" ";" titles "${out}")
    list(GET titles 1 title)
    if(NOT title STREQUAL "Переименованный")
      fail("the retitled test did not move down: the tests read ${titles}")
    endif()
    file(STRINGS ${data}/brovinta.ini pass REGEX "argon2id")
    if(NOT pass)
      fail("the teacher's new password is not in brovinta.ini")
    endif()
    # The student reads what the teacher made, whatever the teacher's mask.
    run_as(student list)
    string(FIND "${out}" "Сгенерированный тест" seen)
    if(NOT rc EQUAL 0 OR seen EQUAL -1)
      fail("the student cannot read the teacher's tests (${rc}): ${out}${err}")
    endif()
    message(STATUS "accounts: the teacher changed the tests, the student was refused and read them")
  endif()
endif()
