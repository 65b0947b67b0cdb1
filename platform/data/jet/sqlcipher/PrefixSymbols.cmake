# Writes an objcopy --redefine-syms file that gives every global symbol
# defined in ARCHIVE the prefix PREFIX. Run with cmake -P; needs NM, ARCHIVE,
# PREFIX and OUTPUT.
execute_process(
  COMMAND ${NM} -g --defined-only ${ARCHIVE}
  OUTPUT_VARIABLE listing
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${ARCHIVE}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(map "")
set(count 0)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; member headers and blank lines have no type.
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
    string(APPEND map "${CMAKE_MATCH_1} ${PREFIX}${CMAKE_MATCH_1}\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no global symbols found in ${ARCHIVE}")
endif()
file(WRITE ${OUTPUT} "${map}")
