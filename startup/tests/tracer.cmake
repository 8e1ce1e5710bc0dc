# Fails unless the start-up tracer, tracing a program that dies of SIGNAL, ends within a
# minute with status 1 and says which signal the program died of.
#   cmake -DTRACER=startup_trace -DPROGRAM=dies -DSIGNAL=11 -P tracer.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND "${TRACER}" -o /dev/null "${PROGRAM}" INPUT_FILE /dev/null RESULT_VARIABLE status
                ERROR_VARIABLE said TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT said MATCHES "killed by signal ${SIGNAL} ")
  message(FATAL_ERROR "the tracer, on a program that dies of signal ${SIGNAL}, exited with ${status} (not 1) and "
                      "said: [${said}]")
endif()
