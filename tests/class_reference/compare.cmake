# cmake -DBUILT=generated -DKEPT=kept -P compare.cmake: fails, saying how to
# bring the kept copy up to date, when the two differ.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${BUILT} ${KEPT} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${KEPT} is not the reference the class descriptions give: a description "
                      "changed without it. Bring it up to date with\n  cp ${BUILT} ${KEPT}")
endif()
