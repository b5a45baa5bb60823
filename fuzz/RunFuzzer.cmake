# Runs one fuzz target briefly on a fresh copy of its seed corpus:
# cmake -DFUZZER=<program> -DSEEDS=<file;file...> -DCORPUS=<folder> -DRUNS=<n> -P RunFuzzer.cmake
# (at most 15 seconds each, so large seeds do not hold up the tests)
file(REMOVE_RECURSE ${CORPUS})
file(MAKE_DIRECTORY ${CORPUS})
foreach(seed ${SEEDS})
  if(EXISTS ${seed})
    file(COPY ${seed} DESTINATION ${CORPUS})
  endif()
endforeach()
execute_process(COMMAND ${FUZZER} -runs=${RUNS} -max_total_time=15 -max_len=300000 -rss_limit_mb=4096 ${CORPUS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed: ${result}")
endif()
