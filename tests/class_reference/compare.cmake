# cmake -DBUILT=generated -DKEPT=kept [-DFROM=sources] -P compare.cmake: fails,
# saying how to bring the kept copy up to date, when the two differ.
if(NOT FROM)
  set(FROM "the class descriptions")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${KEPT} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${KEPT} is not the reference ${FROM} give: one of them changed without it. "
                      "Bring it up to date with\n  cp ${BUILT} ${KEPT}")
endif()
