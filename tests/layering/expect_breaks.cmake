# Runs the layering check over a tree that breaks its rules: the check must fail by its exit
# status and name every break, in order, the way EXPECTED (a regular expression) says.
#   cmake -DCHECK=<check_layering.cmake> -DTREE=<tree> -DEXPECTED=<regex> -P expect_breaks.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DTREE=${TREE} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
message(NOTICE "${output}")
if(status EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree that breaks its rules")
endif()
if(NOT output MATCHES "${EXPECTED}")
  message(FATAL_ERROR "the layering check did not name the breaks as expected: ${EXPECTED}")
endif()
