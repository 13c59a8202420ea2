# quelmar-doc on files it must refuse or cannot hold: it ends with exit 1 and
# the message, never waits, never dies of a signal. Run by ctest through
# `cmake -P` with TOOL (the program) and WORK (scratch).
function(expect_run expected_rc expected_err)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 30)
  string(STRIP "${err}" err)
  if(NOT rc STREQUAL expected_rc OR NOT err MATCHES "${expected_err}")
    message(FATAL_ERROR "${ARGN}\n  exit ${rc} (want ${expected_rc})\n  err '${err}' (want /${expected_err}/)")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND mkfifo ${WORK}/fifo.rtf)
expect_run(1 "^Cannot open file \"${WORK}/fifo.rtf\"\\. Invalid argument$" ${TOOL} text ${WORK}/fifo.rtf)
expect_run(1 "^Cannot open file \"/dev/zero\"\\. Invalid argument$" ${TOOL} text /dev/zero)

# One 150 MB paragraph in 200 MB of address space: the text fits, its
# document does not.
if(LIMIT_ADDRESS_SPACE)
  execute_process(COMMAND sh -c "head -c 150000000 /dev/zero | tr '\\0' a > ${WORK}/long.txt")
  expect_run(1 "^Out of memory$" sh -c "ulimit -v 200000 && exec ${TOOL} text ${WORK}/long.txt")
  file(SIZE ${WORK}/long.txt size)
  file(READ ${WORK}/long.txt head LIMIT 3)
  if(NOT size EQUAL 150000000 OR NOT head STREQUAL "aaa")
    message(FATAL_ERROR "the long paragraph was not made: ${size} bytes")
  endif()
endif()
file(REMOVE_RECURSE ${WORK})
