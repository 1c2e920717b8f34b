# Fails when the committed column-width tables differ from what the generator makes of Unicode's
# data files, and says how to bring them up to date.
execute_process(COMMAND ${GENERATOR} ${UNICODE_DIR} OUTPUT_VARIABLE generated RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the generator failed on ${UNICODE_DIR} (is unicode-data installed?)")
endif()
file(READ ${TABLES} committed)
if(NOT generated STREQUAL committed)
    message(FATAL_ERROR "${TABLES} is not what Unicode's data files give; regenerate it:\n"
                        "  ${GENERATOR} ${UNICODE_DIR} > ${TABLES}")
endif()
message(STATUS "the column-width tables match ${UNICODE_DIR}")
