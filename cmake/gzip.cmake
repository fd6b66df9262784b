# cmake -DINPUT=... -DOUTPUT=... -P gzip.cmake: OUTPUT is INPUT compressed as Debian wants it,
# at the best ratio and without the name or time stamp that would make two builds differ.
execute_process(COMMAND gzip -9n -c "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "gzip -9n ${INPUT} failed: ${status}")
endif()
